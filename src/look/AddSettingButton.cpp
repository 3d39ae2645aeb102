/*
 * Makes an add button titled for its area and a draft host that starts hidden, with no height of
 * its own.
 */
#include "look/AddSettingButton.h"

namespace varnok {

AddSettingButton::AddSettingButton(DraftArea area, ActionKind kind, std::function<void()> manual, QWidget* parent)
    : ActionButton("add_circle", addTitle(area), kind, std::move(manual), parent), area_(area) {}

SettingDraftHost::SettingDraftHost(DraftArea area, QWidget* parent) : QWidget(parent), area_(area) {
    setFixedHeight(0);
    hide();
}

} // namespace varnok
