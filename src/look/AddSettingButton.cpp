#include "look/AddSettingButton.h"

#include "base/L10n.h"

namespace varnok {

std::string addTitle(DraftArea area) {
    switch (area) {
    case DraftArea::swap: return L("入れ替えを追加");
    case DraftArea::launcher: return L("アプリを追加");
    case DraftArea::remap: return L("割り当てを追加");
    case DraftArea::palette: return L("パレットを追加");
    }
    return {};
}

AddSettingButton::AddSettingButton(DraftArea area, ActionKind kind, std::function<void()> manual, QWidget* parent)
    : ActionButton("add_circle", addTitle(area), kind, std::move(manual), parent), area_(area) {}

SettingDraftHost::SettingDraftHost(DraftArea area, QWidget* parent) : QWidget(parent), area_(area) {
    setFixedHeight(0);
    hide();
}

} // namespace varnok
