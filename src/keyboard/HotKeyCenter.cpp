#include "keyboard/HotKeyCenter.h"

namespace varnok {

HotKeyCenter::HotKeyCenter(platform::HotKeys& hotKeys) : hotKeys_(hotKeys) {}

HotKeyCenter::~HotKeyCenter() {
    unregisterAll();
    if (handlerInstalled_) hotKeys_.installPressHandler({});
}

std::unordered_set<KeyCombo> HotKeyCenter::registerCombos(const std::unordered_set<KeyCombo>& combos) {
    if (!handlerInstalled_) {
        hotKeys_.installPressHandler([this](platform::HotKeyID id) { pressed(id); });
        handlerInstalled_ = true;
    }
    unregisterAll();
    std::unordered_set<KeyCombo> failures;
    for (const KeyCombo& combo : combos) {
        if (combo.hasFn()) continue;
        const std::uint32_t id = nextID_++;   // a refused attempt uses up its id too
        auto ref = hotKeys_.registerHotKey(combo.keyCode, combo.modifiers, {signature, id});
        if (!ref) {
            failures.insert(combo);
            continue;
        }
        refs_[id] = *ref;
        combos_[id] = combo;
    }
    return failures;
}

void HotKeyCenter::unregisterAll() {
    for (const auto& [id, ref] : refs_) hotKeys_.unregisterHotKey(ref);
    refs_.clear();
    combos_.clear();
}

void HotKeyCenter::pressed(platform::HotKeyID id) {
    // Only the number is looked up: a press after a re-registration carries an id no longer known.
    auto it = combos_.find(id.id);
    if (it == combos_.end() || !onPress) return;
    KeyCombo combo = it->second;   // onPress may re-register and invalidate the entry
    onPress(combo);
}

} // namespace varnok
