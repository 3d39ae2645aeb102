#pragma once
// One page of the settings window. Pages are built once and keep no copy of the settings: refresh()
// reads everything again from the preferences, the model and the store and updates in place.

#include "app/views/settings/SettingsServices.h"

#include <QWidget>

namespace varnok {

class SettingsPage : public QWidget {
public:
    explicit SettingsPage(SettingsServices& services, QWidget* parent = nullptr)
        : QWidget(parent), s_(services) {}

    virtual void refresh() = 0;
    // The page became the one shown, or stopped being shown (tab change, window shown or hidden).
    virtual void shown() {}
    virtual void hidden() {}

protected:
    SettingsServices& s_;
};

} // namespace varnok
