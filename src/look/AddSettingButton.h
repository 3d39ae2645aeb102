#pragma once
// The add button of a settings page and the place where a page shows the progress and review of a
// setting draft. Until the drafts exist, the button runs the page's own add action at once and the
// host shows nothing; the pages use both already, so the drafts only fill them in.

#include "look/ActionButton.h"
#include "settings/DraftArea.h"

#include <QWidget>

#include <functional>
#include <string>

namespace varnok {

class AddSettingButton : public ActionButton {
public:
    AddSettingButton(DraftArea area, ActionKind kind, std::function<void()> manual, QWidget* parent = nullptr);
    DraftArea area() const { return area_; }

private:
    DraftArea area_;
};

class SettingDraftHost : public QWidget {
public:
    explicit SettingDraftHost(DraftArea area, QWidget* parent = nullptr);
    DraftArea area() const { return area_; }

private:
    DraftArea area_;
};

} // namespace varnok
