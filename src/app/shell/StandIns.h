#pragma once
// The shell's links before any feature fills them, and after, for a link no feature fills (the Dock,
// which a Linux desktop lacks; a feature a test's core leaves out): each call is recorded as one line
// in order ("mainMenu.build", "windows.showMainWindow", "urls.handle <url>"), and the answers are
// settable. Tests read the journal to check the start-up order.

#include "app/ShellLinks.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

class StandIns final : public UpdateHooks,
                       public MainMenu,
                       public SpecialModes,
                       public Windows,
                       public MacroMenu,
                       public UrlActions {
public:
    std::vector<std::string> journal;
    // Sees each line as it is recorded (the production wiring logs them).
    std::function<void(const std::string&)> sink;

    // Answers.
    bool relaunchScheduled = false;
    bool onboardingPending = false;
    std::vector<MenuMacro> macros;
    // The screenshot task ends at once unless held.
    bool holdPresentShots = false;
    std::function<void()> presentShotsDone;

    ShellLinks links(std::function<void()> terminate = {});
    void changeMenubarMacros(std::vector<MenuMacro> now);

    // UpdateHooks
    bool beginLaunch() override;
    void setTint(std::uint32_t light, std::uint32_t dark) override;
    void checkAtLaunch(const std::string& appName, const std::string& version,
                       const UpdatePrompt::Source& source) override;
    void checkNow(const std::string& appName, const std::string& version, const UpdatePrompt::Source& source) override;
    void willTerminate() override;
    // MainMenu
    void build() override;
    // SpecialModes
    void runSelfTest() override;
    void runPresentShots(const std::string& folder, std::function<void()> done) override;
    void runSnapshot() override;
    // Windows
    void showMainWindow() override;
    void showSettings() override;
    void showOnboarding() override;
    void addEntry() override;
    void applyDock() override;
    bool onboardingShouldShow() override;
    void prepareFresh(AppModel& model) override;
    void applyAppearance(std::optional<Appearance> forced) override;
    // MacroMenu
    std::vector<MenuMacro> menubarMacros() override;
    void setOnMenubarChange(std::function<void()> fn) override;
    void runFromMenu(const Uuid& id) override;
    void showFinder() override;
    // UrlActions: a URL whose host is "run" asks to run a macro.
    bool isRun(const std::string& url) override;
    void handle(const std::string& url) override;

private:
    void record(std::string line);
    std::function<void()> onMenubarChange_;
};

} // namespace varnok
