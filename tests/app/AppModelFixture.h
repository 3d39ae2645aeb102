#pragma once
// The model on the simulated desktop and the virtual clock, with the real key machinery and
// recording stand-ins for the features above it. The model is made by make(), so that a test can
// prepare files and user defaults first.

#include "app/AppModel.h"
#include "app/Prefs.h"
#include "base/NotificationCenter.h"
#include "base/VirtualClock.h"
#include "keyboard/CapsMapping.h"
#include "keyboard/FeatureSwitch.h"
#include "keyboard/HotKeyCenter.h"
#include "keyboard/KeyTap.h"
#include "keyboard/Launcher.h"
#include "keyboard/StepRunner.h"
#include "platform/Platform.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualServices.h"
#include "remap/RulesFile.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {

namespace fs = std::filesystem;

// Keeps each settings value it is given, in order. A test sets answer to false to play a
// configuration that fails.
struct FakeWindowDrag final : WindowDragControl {
    std::vector<WindowSettings> configured;
    bool answer = true;
    bool configure(const WindowSettings& s) override {
        configured.push_back(s);
        return answer;
    }
};
struct FakePresent final : PresentControl {
    int applied = 0;
    void applySettings() override { ++applied; }
};
struct FakeClipboard final : ClipboardWatch {
    int updates = 0;
    void update() override { ++updates; }
};
struct FakeTriggerPause final : TriggerPause {
    std::vector<bool> seen;
    void setPaused(bool p) override { seen.push_back(p); }
};
struct FakeToast final : Toast {
    // The title comes first in the pair, although show() takes the text first.
    std::vector<std::pair<std::string, std::string>> shown;   // title, text
    void show(const std::string& text, const std::string& title) override { shown.emplace_back(title, text); }
};
struct FakeChooser final : AppChooser {
    // Left empty, it plays a chooser from which nothing was picked; the prompt is recorded either
    // way.
    std::optional<ChosenApp> answer;
    std::vector<std::string> prompts;
    std::optional<ChosenApp> chooseApplication(const std::string& prompt) override {
        prompts.push_back(prompt);
        return answer;
    }
};

class ModelFixture : public ::testing::Test {
public:
    // Static, because it runs in the constructor's initialiser list before the other members
    // exist. mkdtemp replaces the X's in the string itself, so the returned pattern is the real
    // path. It throws on failure, as there is nothing to test without a folder.
    static fs::path makeRoot() {
        std::string pattern = (fs::temp_directory_path() / "varnok-model-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    // The order matters: the platform is filled before the objects that are built from it, and
    // each of those gets pointers to earlier ones, such as prefs to switches and center.
    ModelFixture() : root(makeRoot()), services(root), desktop(clock) {
        services.fill(platform);
        desktop.fill(platform);
        // Set after both fill calls, so that the virtual clock is the scheduler in any case.
        platform.scheduler = &clock;
        // This is shared by the whole process and points into this fixture, so the destructor has
        // to take it back.
        InstalledApps::use(&services.apps);
        center = std::make_unique<NotificationCenter>(clock);
        switches = std::make_unique<FeatureSwitch>(&services.defaults, &services.env, center.get());
        prefs = std::make_unique<Prefs>(services.defaults, *switches, center.get());
        store = std::make_unique<Store>(platform);
        tap = std::make_unique<KeyTap>(platform);
        hotKeys = std::make_unique<HotKeyCenter>(desktop.hotKeys);
        caps = std::make_unique<CapsMapping>(desktop.tools, &services.log, &services.defaults);
        launcher = std::make_unique<Launcher>(platform);
        steps = std::make_unique<StepRunner>(platform);
        failures = center->addObserver(Notifications::launcherFailed,
                                       [this](const NotificationCenter::UserInfo& info) {
                                           auto it = info.find("body");
                                           // A notification without a body is recorded as an empty
                                           // string, so the number of entries still equals the
                                           // number of failures.
                                           failedBodies.push_back(it == info.end() ? "" : it->second);
                                       });
    }
    ~ModelFixture() override {
        // The model uses nearly everything else here, so it goes while all of that still exists.
        // The installed apps pointer is cleared next, before services is destroyed.
        model.reset();
        InstalledApps::use(nullptr);
        std::error_code ec;
        // The form with an error code does not throw for a file that cannot be removed, which
        // would end the program from inside a destructor.
        fs::remove_all(root, ec);
    }

    AppModel& make() {
        // The old model is destroyed before the new one is made, so two never share these
        // services. Files and defaults stay, so a second make() acts like a restart; references to
        // the earlier model are then dead.
        model.reset();
        AppModel::Services s;
        s.platform = &platform;
        s.store = store.get();
        s.notifications = center.get();
        s.switches = switches.get();
        s.prefs = prefs.get();
        s.keyTap = tap.get();
        s.hotKeys = hotKeys.get();
        s.caps = caps.get();
        s.launcher = launcher.get();
        s.steps = steps.get();
        // The links are given by position, so their order has to follow the members of ModelLinks.
        s.links = ModelLinks{&drag, &present, &clipboard, &triggerPause, &toast, &chooser};
        model = std::make_unique<AppModel>(s);
        return *model;
    }
    AppModel& loaded() {
        make().load();
        return *model;
    }

    // --- places and files ---
    fs::path localFolder() const { return store->folder(SyncMode::local); }
    fs::path sharedFolder() const { return store->folder(SyncMode::dropbox); }
    // Makes missing folders and replaces the whole file. The stream is a temporary, so the file is
    // closed, and its text written out, when the statement ends.
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // A file that does not exist reads as an empty string, so a test that cares about the
    // difference has to check for the file itself.
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Another Mac's write: new content and a later modification date.
    void writeAsOtherMac(const fs::path& file, const std::string& text) {
        write(file, text);
        // The step grows with each call, 10 seconds and then 20, so two quick writes to one file
        // still get different dates.
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(++otherWrites * 10));
    }
    // Goes through the store, so the file has the form that the program itself writes.
    void writeEntries(const fs::path& folder, const std::vector<LaunchEntry>& list) {
        store->save(list, folder / "entries.json");
    }
    void writeRules(const fs::path& folder, const std::vector<RemapRule>& list) {
        saveRules(*store, list, folder / "remap-rules.json");
    }
    std::vector<LaunchEntry> entriesIn(const fs::path& folder) const {
        return store->load(folder / "entries.json").value;
    }
    std::vector<RemapRule> rulesIn(const fs::path& folder) const { return loadRules(*store, folder / "remap-rules.json").value; }
    void useSharedMode() { services.defaults.set("syncMode", std::string("dropbox")); }

    // --- values ---
    platform::VirtualApp& installApp(const std::string& bundleID, const std::string& name) {
        fs::path location = root / "Applications" / (name + ".app");
        fs::create_directories(location);
        services.apps.install(bundleID, location, name);
        return desktop.workspace.install(bundleID, name, location);
    }
    // entry("New") points to Applications/New.app with the ID "com.example.New". It installs
    // nothing; installApp("com.example.New", "New") gives the app at that same path.
    LaunchEntry entry(const std::string& title, std::optional<KeyCombo> key = std::nullopt, TapKind tap = TapKind::single) {
        LaunchEntry e = LaunchEntry::make(title, (root / "Applications" / (title + ".app")).string(), "com.example." + title);
        e.key = key;
        e.tap = tap;
        return e;
    }
    static RemapRule keyRule(std::uint32_t from, std::uint32_t to) {
        RemapRule r = RemapRule::make(true, from, 0, RemapTrigger::press);
        r.target.key = KeyCombo{to, 0};
        return r;
    }
    // Needs a model from make() or loaded(). Without a notice the text is empty, and
    // noticeFailed() is false.
    std::string noticeText() const { return model->notice.get() ? model->notice.get()->text : ""; }
    bool noticeFailed() const { return model->notice.get() && model->notice.get()->failed; }

    // Members are made in this order and destroyed in reverse. The clock comes before the desktop
    // that is built on it, and the root before the services that take it, so moving a line can
    // break the constructor.
    VirtualClock clock;
    fs::path root;
    platform::VirtualServices services;
    platform::VirtualDesktop desktop;
    platform::Platform platform;
    std::unique_ptr<NotificationCenter> center;
    std::unique_ptr<FeatureSwitch> switches;
    std::unique_ptr<Prefs> prefs;
    std::unique_ptr<Store> store;
    std::unique_ptr<KeyTap> tap;
    std::unique_ptr<HotKeyCenter> hotKeys;
    std::unique_ptr<CapsMapping> caps;
    std::unique_ptr<Launcher> launcher;
    std::unique_ptr<StepRunner> steps;
    FakeWindowDrag drag;
    FakePresent present;
    FakeClipboard clipboard;
    FakeTriggerPause triggerPause;
    FakeToast toast;
    FakeChooser chooser;
    Subscription failures;
    std::vector<std::string> failedBodies;
    std::unique_ptr<AppModel> model;
    int otherWrites = 0;
};

} // namespace varnok::testing
