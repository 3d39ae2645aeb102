#pragma once
// Makes the program the handler of its own links (its URL scheme) on this desktop.

namespace varnok::platform {

class LinkTypes {
public:
    virtual ~LinkTypes() = default;
    // Throws std::exception with the system's description when the registration fails.
    virtual void registerHandler() = 0;
};

} // namespace varnok::platform
