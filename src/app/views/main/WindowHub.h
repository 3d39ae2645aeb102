#pragma once
// The application delegate's windows: the main window (made once, on first need), its frame
// memory, the onboarding sheet's opening, the settings window, the Dock rule and the look, plus the
// screen-snapshot mode. Plugged into the delegate as its Windows and SpecialModes links.

#include "app/ShellLinks.h"
#include "app/views/main/ContentView.h"
#include "base/WeakGuard.h"
#include "keyboard/FeatureSwitch.h"
#include "platform/LoginItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenuBar;
class QWidget;

namespace varnok {

class AppDelegate;
class Engines;
class MainWindow;
class SettingsWindow;
class WindowPlacement;

class WindowHub final : public Windows, public SpecialModes {
public:
    static constexpr const char* legacyAutosaveName = "VarnokMain";
    static constexpr double onboardingDelay = 0.2;

    // others: the self-test and presentation screenshots, not handled here; may be null.
    WindowHub(Engines& engines, SpecialModes* others = nullptr);
    ~WindowHub() override;

    // Once the delegate exists; before that nothing can be shown.
    void attach(AppDelegate& delegate);
    void setLoginItem(platform::LoginItem* item) { loginItem_ = item; }
    // Gives each window its own main menu as it is made.
    void setMenuBarFactory(std::function<QMenuBar*(QWidget* window)> make) { makeMenuBar_ = std::move(make); }
    // The Dock (task bar) rule's answer, whenever it changes: true shows the program there.
    void setOnDockChange(std::function<void(bool regular)> fn) { onDock_ = std::move(fn); }
    // How the snapshot mode ends the process; by default the application quits with the status.
    void setExit(std::function<void(int status)> exit) { exit_ = std::move(exit); }

    // Windows
    void showMainWindow() override;
    void showSettings() override;
    void showOnboarding() override;
    void addEntry() override;
    void applyDock() override;
    bool onboardingShouldShow() override;
    void prepareFresh(AppModel& model) override;
    void applyAppearance(std::optional<Appearance> forced) override;
    // SpecialModes
    void runSelfTest() override;
    void runPresentShots(const std::string& folder, std::function<void()> done) override;
    void runSnapshot() override;

    // Builds the main window if there is none yet; it is not shown.
    void makeWindow();
    // The screens were rearranged.
    void screensChanged();
    // Lets every window go (the application quits).
    void closeAll();

    MainWindow* mainWindow() const { return window_.get(); }
    SettingsWindow* settingsWindow() const { return settings_.get(); }
    WindowPlacement* placement() const { return placement_.get(); }
    // The activation policy last chosen: true is regular (shown in the Dock or task bar).
    bool dockRegular() const { return dockRegular_; }

private:
    // Each feature's pane from the plug that offers it; without one its place stays empty.
    ContentView::PaneFactory composedPanes();
    std::function<int()> clipboardCount();
    std::function<Subscription(std::function<void()>)> watchClipboard();
    void setDockRegular(bool regular);
    void applyDockClosing(const QWidget* closing);
    void exit(int status);

    Engines& engines_;
    SpecialModes* others_;
    AppDelegate* delegate_ = nullptr;
    platform::LoginItem* loginItem_ = nullptr;
    std::function<QMenuBar*(QWidget*)> makeMenuBar_;
    std::function<void(bool)> onDock_;
    std::function<void(int)> exit_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowPlacement> placement_;
    std::unique_ptr<SettingsWindow> settings_;
    std::unique_ptr<class SnapshotRun> snapshot_;
    bool loginOnboardingDone_ = false;
    bool dockRegular_ = true;
    WeakGuard guard_;
};

} // namespace varnok
