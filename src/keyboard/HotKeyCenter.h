#pragma once
// The launcher's system-wide hot keys. Combinations with the fn bit are never registered here: the
// key tap catches those. Every registration replaces the earlier ones.

#include "platform/HotKeys.h"
#include "settings/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_set>

namespace varnok {

class HotKeyCenter {
public:
    static constexpr std::uint32_t signature = platform::fourCharCode("VNAL");

    explicit HotKeyCenter(platform::HotKeys& hotKeys);
    ~HotKeyCenter();
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Returns the combinations the system refused; fn combinations are skipped, not refused.
    std::unordered_set<KeyCombo> registerCombos(const std::unordered_set<KeyCombo>& combos);
    void unregisterAll();

    // Called for every press of a registered hot key, on the main thread.
    std::function<void(const KeyCombo&)> onPress;

    const std::map<std::uint32_t, KeyCombo>& registered() const { return combos_; }

private:
    void pressed(platform::HotKeyID id);

    platform::HotKeys& hotKeys_;
    bool handlerInstalled_ = false;
    std::map<std::uint32_t, platform::HotKeyRef> refs_;
    std::map<std::uint32_t, KeyCombo> combos_;
    std::uint32_t nextID_ = 1;   // never reused within a process
};

} // namespace varnok
