#pragma once
// Makes the program the handler of its own links (its URL scheme) on this desktop.

#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform {

// The scheme this edition's links use.
inline constexpr std::string_view kOwnURLScheme = "varnok-app";

class LinkTypes {
public:
    virtual ~LinkTypes() = default;
    // Throws std::exception with the system's description when the registration fails.
    virtual void registerHandler() = 0;
    // The schemes the program declares itself the handler of, whether or not registered yet.
    virtual std::vector<std::string> schemes() const = 0;
};

} // namespace varnok::platform
