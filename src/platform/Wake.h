#pragma once
// The end of a system sleep, as the machine reports it.

#include <cstdint>
#include <functional>
#include <map>

namespace varnok::platform {

class Wake {
public:
    virtual ~Wake() = default;
    // Called on the main thread each time the machine has woken; set by the program.
    std::function<void()> onWake;

    // Further listeners (the macro triggers), told after onWake, in the order they came.
    std::uint64_t observe(std::function<void()> fn) {
        observers_[++next_] = std::move(fn);
        return next_;
    }
    void removeObserver(std::uint64_t id) { observers_.erase(id); }

protected:
    void woke() {
        if (onWake) onWake();
        auto copy = observers_;
        for (auto& [id, fn] : copy)
            if (observers_.count(id)) fn();
    }

private:
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t next_ = 0;
};

} // namespace varnok::platform
