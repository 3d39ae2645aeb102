#include "remap/RemapKeyboardMath.h"

#include "base/L10n.h"
#include "settings/KeyCombo.h"

namespace varnok::RemapKeyboardMath {

std::string label(std::uint32_t mask) {
    std::string text = KeyCombo{0, mask}.modifierText();
    return text.empty() ? L("なし") : text;
}

} // namespace varnok::RemapKeyboardMath
