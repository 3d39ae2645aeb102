/*
 * Implements the shell's link interfaces without doing the real work: most calls just add a line
 * to the journal, and the questions are answered from public fields. links hands out this one
 * object for the interfaces, so it has to outlive the ShellLinks it returns. The macro list is the
 * one part with a listener: changing it through changeMenubarMacros notifies whoever registered
 * through setOnMenubarChange.
 */
#include "app/shell/StandIns.h"

#include <algorithm>
#include <cctype>

namespace varnok {

void StandIns::record(std::string line) {
    // The sink reads the line before it is moved into the journal; the other way round it would
    // see a moved-from string.
    if (sink) sink(line);
    journal.push_back(std::move(line));
}

ShellLinks StandIns::links(std::function<void()> terminate) {
    ShellLinks l;
    l.updates = this;
    l.mainMenu = this;
    l.modes = this;
    l.windows = this;
    l.macros = this;
    l.urls = this;
    // A plain function rather than an interface, so it records through a captured this.
    l.registerFont = [this] { record("font.register"); };
    l.terminate = std::move(terminate);
    return l;
}

void StandIns::changeMenubarMacros(std::vector<MenuMacro> now) {
    // Stored before the callback, so a listener that asks for menubarMacros again gets the new
    // list. Assigning the field directly would notify nobody.
    macros = std::move(now);
    if (onMenubarChange_) onMenubarChange_();
}

bool StandIns::beginLaunch() {
    record("updates.beginLaunch");
    return relaunchScheduled;
}
void StandIns::setTint(std::uint32_t, std::uint32_t) { record("updates.setTint"); }
void StandIns::checkAtLaunch(const std::string&, const std::string&, const UpdatePrompt::Source&) {
    record("updates.checkAtLaunch");
}
void StandIns::checkNow(const std::string&, const std::string&, const UpdatePrompt::Source&) {
    record("updates.checkNow");
}
// The quit is journalled as "terminate" already; nothing is made ready to install here.
void StandIns::willTerminate() {}
void StandIns::build() { record("mainMenu.build"); }
void StandIns::runSelfTest() { record("modes.selfTest"); }
void StandIns::runPresentShots(const std::string& folder, std::function<void()> done) {
    record("modes.presentShots " + folder);
    // When held, the callback is parked in presentShotsDone for the holder to call, which keeps
    // the task open; otherwise it runs before this returns.
    if (holdPresentShots)
        presentShotsDone = std::move(done);
    else if (done)
        done();
}
void StandIns::runSnapshot() { record("modes.snapshot"); }
void StandIns::showMainWindow() { record("windows.showMainWindow"); }
void StandIns::showSettings() { record("windows.showSettings"); }
void StandIns::showOnboarding() { record("windows.showOnboarding"); }
void StandIns::addEntry() { record("windows.addEntry"); }
void StandIns::applyDock() { record("windows.applyDock"); }
// A question, not an action: it leaves no journal line.
bool StandIns::onboardingShouldShow() { return onboardingPending; }
void StandIns::prepareFresh(AppModel&) { record("windows.prepareFresh"); }
void StandIns::applyAppearance(std::optional<Appearance> forced) {
    record("windows.appearance " + std::string(forced ? caseName(*forced) : "none"));
}
std::vector<MenuMacro> StandIns::menubarMacros() { return macros; }
void StandIns::setOnMenubarChange(std::function<void()> fn) { onMenubarChange_ = std::move(fn); }
void StandIns::runFromMenu(const Uuid& id) { record("macros.run " + id.string()); }
void StandIns::showFinder() { record("macros.finder"); }

bool StandIns::isRun(const std::string& url) {
    const auto sep = url.find("://");
    if (sep == std::string::npos) return false;
    std::string host = url.substr(sep + 3, url.find_first_of("/?#", sep + 3) - (sep + 3));
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    return host == "run";
}
void StandIns::handle(const std::string& url) { record("urls.handle " + url); }

} // namespace varnok
