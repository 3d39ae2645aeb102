/*
 * Appends each requested sound name to a list, then passes it to an optional callback with the
 * prefix "sound:". A beep takes the same path under the name "beep".
 */
#pragma once
// Records every sound instead of playing it.

#include "platform/Sound.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace varnok::platform {

class VirtualSound final : public Sound {
public:
    void beep() override { play("beep"); }
    // Names are not checked against the known set, so unknown sounds are recorded too.
    void play(const std::string& name) override {
        played.push_back(name);
        if (onNote) onNote("sound:" + name);
    }
    bool exists(const std::string& name) const override { return names.count(name) > 0; }
    std::vector<std::string> played;
    // The sounds the simulated system has.
    std::set<std::string> names{"Basso", "Blow", "Bottle", "Frog", "Funk", "Glass", "Hero", "Morse",
                                "Ping", "Pop", "Purr", "Sosumi", "Submarine", "Tink"};
    std::function<void(const std::string&)> onNote;
};

} // namespace varnok::platform
