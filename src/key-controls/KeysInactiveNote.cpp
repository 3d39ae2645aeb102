#include "key-controls/KeysInactiveNote.h"

#include "base/L10n.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Platform.h"

namespace varnok {

ThemeLabel* keysInactiveNote(bool keysAct, QWidget* parent, bool inTray) {
    if (keysAct) return nullptr;
    const std::string text = inTray ? L("このデスクトップでは、ここで決めたキーはまだ効きません。トレイの印のメニューから開けます。")
                                    : L("このデスクトップでは、ここで決めたキーはまだ効きません。");
    auto* note = new ThemeLabel(text, UIType::note(), Theme::warn, parent);
    note->setObjectName("keysInactive");
    // One line that does not wrap: a wrapping label would make the whole page size by its width.
    return note;
}

ThemeLabel* keysInactiveNote(const platform::Platform& platform, QWidget* parent, bool inTray) {
    return keysInactiveNote(platform.keysActOnDesktop, parent, inTray);
}

} // namespace varnok
