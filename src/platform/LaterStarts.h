#pragma once
// One running program per user. A later start hands its links (or, with none, a plain reopen) to
// the running program and ends; the running one hears of each on the main thread. Only the
// program's own links pass, as data: the filter the caller gives decides which, and how many.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::platform {

struct LinkFilter {
    std::function<bool(std::string_view url)> accept;
    std::size_t maxURLs = 64;
};

class LaterStarts {
public:
    enum class Claim {
        first,        // no other instance: this one now hears the later starts
        handedOver,   // a running instance took the links: this process ends
        refused,      // one runs but does not answer: this process ends without starting
    };

    virtual ~LaterStarts() = default;
    // Before anything loads, so that nothing a later start sends is lost.
    virtual Claim claim(const std::vector<std::string>& urls) = 0;
    // The process ids of the other running copies that hold the one-instance place; none where
    // that cannot be asked. Asking claims nothing.
    virtual std::vector<std::int32_t> otherInstances() const { return {}; }

    // Set by the program before the event loop runs.
    std::function<void(const std::vector<std::string>& urls)> onURLs;
    std::function<void()> onReopen;
};

} // namespace varnok::platform
