#pragma once
// The system alert sound and named system sounds.

#include <string>

namespace varnok::platform {

class Sound {
public:
    virtual ~Sound() = default;
    virtual void beep() = 0;
    // A named system sound ("Tink", "Glass" …); unknown names play nothing.
    virtual void play(const std::string& name) = 0;
    // Whether a sound of that name would play.
    virtual bool exists(const std::string& name) const = 0;
};

} // namespace varnok::platform
