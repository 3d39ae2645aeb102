#pragma once
// The settings window: fixed at its content's 720 × 560 points, titled "設定", closable but not
// resizable or minimisable. Made once and kept; closing only hides it, so the chosen tab, the hints
// and the place where the user left it survive a close and reopen.

#include "app/views/settings/SettingsServices.h"
#include "app/views/settings/SettingsTab.h"
#include "base/Subscription.h"

#include <QWidget>

#include <functional>

class QMenuBar;
class QVBoxLayout;

namespace varnok {

class SettingsView;

class SettingsWindow : public QWidget {
public:
    explicit SettingsWindow(SettingsServices services, SettingsTab initialTab = SettingsTab::general,
                            QWidget* parent = nullptr);

    SettingsView& view() const { return *view_; }
    // The main menu of this window, above the content; the window grows by its height.
    void setMenuBar(QMenuBar* bar);
    // Shows the window in front, centered the first time, with no control focused.
    void present();
    // Runs after the window was closed (the Dock rule counts this window too).
    void setOnClose(std::function<void()> fn) { onClose_ = std::move(fn); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A window manager that minimises the window anyway (not every one heeds the hint) gets it back.
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    SettingsView* view_;
    QVBoxLayout* layout_;
    bool placed_ = false;
    std::function<void()> onClose_;
    Subscription themed_;
};

} // namespace varnok
