#pragma once
// Who listens for a key to record. A control takes a claim when it starts listening and releases
// only its own; taking one stops every other control that listens, so at most one listens and a
// control that leaves the screen never re-arms the keys under another. The model's recording flag
// is on while a claim is held.

#include "base/Published.h"

#include <cstdint>
#include <functional>
#include <map>

namespace varnok {

class RecordingClaims {
public:
    using Id = std::uint64_t;

    explicit RecordingClaims(Published<bool>& recording) : recording_(recording) {}
    RecordingClaims(const RecordingClaims&) = delete;
    RecordingClaims& operator=(const RecordingClaims&) = delete;

    // stop: how the control stops listening when another one starts (it releases its claim there or
    // right after).
    Id claim(std::function<void()> stop);
    // Does nothing for a claim that is not held.
    void release(Id id);
    bool holds(Id id) const { return claims_.contains(id); }
    bool any() const { return !claims_.empty(); }

private:
    Published<bool>& recording_;
    std::map<Id, std::function<void()>> claims_;
    Id next_ = 1;
};

} // namespace varnok
