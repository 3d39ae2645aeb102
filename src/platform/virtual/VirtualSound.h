#pragma once
// Records every sound instead of playing it.

#include "platform/Sound.h"

#include <functional>
#include <vector>

namespace varnok::platform {

class VirtualSound final : public Sound {
public:
    void beep() override { play("beep"); }
    void play(const std::string& name) override {
        played.push_back(name);
        if (onNote) onNote("sound:" + name);
    }
    std::vector<std::string> played;
    std::function<void(const std::string&)> onNote;
};

} // namespace varnok::platform
