/*
 * Joins a test fixture to the core that its base builds over the simulated desktop. The engines
 * exist from construction on, so a test first writes files and defaults through the helpers, then
 * calls make() for a bare model or loaded() for one that has read them. The files go to the
 * folders the store itself names. The model belongs to the core and is only borrowed here, so it
 * is null before make() and after dropModel().
 */
#pragma once
// The model on the simulated desktop and the virtual clock, with the real key machinery and
// recording stand-ins for the features above it. The model is made by make(), so that a test can
// prepare files and user defaults first.

#include "app/AppModel.h"
#include "base/NotificationCenter.h"
#include "remap/RulesFile.h"
#include "support/ModelOverDesktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace varnok::testing {

namespace fs = std::filesystem;

class ModelFixture : public ::testing::Test, public ModelOverDesktop {
public:
    ModelFixture() {
        // The observer writes into this object. Its subscription is a member, so it goes before
        // the base with the core and its notification center.
        failures = center->addObserver(Notifications::launcherFailed,
                                       [this](const NotificationCenter::UserInfo& info) {
                                           auto it = info.find("body");
                                           // A notice without a body is recorded as an empty
                                           // string, so the number of failures still adds up.
                                           failedBodies.push_back(it == info.end() ? "" : it->second);
                                       });
    }
    ~ModelFixture() override { dropModel(); }

    AppModel& make() {
        // The base's make() is hidden by this one, and without the qualifier the call would
        // recurse.
        model = &ModelOverDesktop::make();
        return *model;
    }
    // Lets the model go; the next make() builds a new one.
    void dropModel() {
        // Cleared first, so the pointer never outlasts the model.
        model = nullptr;
        core->dropModel();
    }
    AppModel& loaded() {
        make().load();
        return *model;
    }

    // --- places and files ---
    fs::path localFolder() const { return store->folder(SyncMode::local); }
    fs::path sharedFolder() const { return store->folder(SyncMode::dropbox); }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Another Mac's write: new content and a later modification date.
    void writeAsOtherMac(const fs::path& file, const std::string& text) {
        write(file, text);
        // The step grows with each call, 10 seconds, then 20, so two writes in quick succession
        // still get different, rising dates.
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(++otherWrites * 10));
    }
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
    // Uses the same path scheme as installApp: entry("A") points to Applications/A.app with the ID
    // com.example.A, so it matches an app installed under that ID and name.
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
    // Needs a model, but not a notice: without one the text is empty.
    std::string noticeText() const { return model->notice.get() ? model->notice.get()->text : ""; }
    bool noticeFailed() const { return model->notice.get() && model->notice.get()->failed; }

    Subscription failures;
    std::vector<std::string> failedBodies;
    AppModel* model = nullptr;
    int otherWrites = 0;
};

} // namespace varnok::testing
