#pragma once
// Plays a scenario: a set of rules (and launcher entries) on the simulated desktop, a short script of
// the user's actions on the virtual clock, and the transcript of what came out. The key-engine
// scenario tests, the self-test's key cases and varnok-sim all run through it. The engines are the
// production core's over the simulated platform; only the hand-offs to other features are recorded.

#include "app/Core.h"
#include "base/Subscription.h"
#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"
#include "platform/virtual/VirtualPlatform.h"
#include "settings/LaunchEntry.h"
#include "tools/scenario/DesktopFile.h"
#include "tools/scenario/Script.h"
#include "window/WindowSettings.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::scenario {

struct ScenarioOptions {
    // The application in front when the script starts; the simulated editor unless set.
    std::string front = platform::VirtualDesktop::kEditorBundleID;
    bool accessibility = true;
    // The drawing overlay is on screen.
    bool drawing = false;
    // The double-tap interval setting in seconds; none leaves it unset (0.45 s).
    std::optional<double> tapInterval;
    // Virtual seconds the runner waits at most, after the script, for pending work.
    double idleLimit = 600;
    // At the end, the pasteboard's plain text ("pb:…") and the simulated editor's text ("ed:…").
    bool pasteboard = false;
    bool editor = false;
    // Windows and screens to start with.
    std::optional<DesktopFile> desktop;
    // The window drag runs with these settings: the transcript adds each window's new frame
    // ("frame:TITLE=X,Y,W,H"), the snap preview ("preview:X,Y,W,H", bottom-left, or "preview:none") and
    // each new last result ("result:TEXT", "refused:TEXT").
    std::optional<WindowSettings> windowSettings;
};

struct ScenarioResult {
    std::vector<std::string> tokens;
    std::vector<double> times;   // of each token: milliseconds since the script started
    std::string text() const;
    // Each token followed by "@" and its time in whole milliseconds ("dn:kp5*@450").
    std::string timedText() const;
};

class ScenarioRunner {
public:
    ScenarioRunner(std::vector<RemapRule> rules, std::vector<LaunchEntry> entries = {}, ScenarioOptions options = {});
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Plays the script and returns what came out while it ran. At the end every key still held is
    // released and the clock runs until nothing is pending. Throws ScriptError or RuleError.
    ScenarioResult run(std::string_view script);

    // One compact rule per line (see RuleShorthand.h); empty lines and lines starting "#" are skipped.
    static std::vector<RemapRule> compactRules(std::string_view text);
    // The rules document and the launcher document in their JSON file forms; throw JsonError.
    static std::vector<RemapRule> readRules(std::string_view json);
    static std::vector<LaunchEntry> readEntries(std::string_view json);
    // rules in the compact form; the transcript as text.
    static std::string play(std::string_view rules, std::string_view script, ScenarioOptions options = {});

    // The script and transcript forms, as varnok-sim --help prints them.
    static const char* help();

    platform::VirtualDesktop& desktop() { return virtual_.desktop; }
    VirtualClock& clock() { return clock_; }
    Engines& engines() { return core_->engines(); }
    KeyTap& tap() { return engines().keyTap; }
    // Caps Lock arrives as F18 (the mapping is in force).
    bool capsMapped() const { return core_->engines().caps.applied; }
    const std::vector<RemapRule>& rules() const { return rules_; }
    const platform::Platform& platform() const { return core_->platform(); }

private:
    void note(std::string text);
    void registerHotKeys();
    void perform(const Step& step);
    void settle() { clock_.runPending(); }
    void noteWindows();

    std::filesystem::path root_;
    ScenarioOptions options_;
    VirtualClock clock_;
    platform::VirtualPlatform virtual_;
    handoff::RecordingHandoffs handoffs_;
    std::unique_ptr<Core> core_;
    Subscription pauseToggles_;

    std::vector<RemapRule> rules_;
    std::vector<LaunchEntry> entries_;
    std::set<platform::MouseButton> buttonsHeld_;   // by the script's own hand
    // Keys held when the permission went: no tap sees their ups, which reach the application as
    // they are and are not the program's to balance.
    std::multiset<std::string> unseenUps_;
    bool paused_ = false;
    bool recording_ = false;
    struct WindowRig;
    std::unique_ptr<WindowRig> window_;
};

} // namespace varnok::scenario
