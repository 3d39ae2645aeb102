// The trigger feature in the core: the model's list reaches the center through the gate, the status
// menu's macro items and the pause come from it, and the open panel chooses applications.

#include "app/AppModel.h"
#include "base/Files.h"
#include "base/L10nDate.h"
#include "macro/MacroTriggerCenter.h"
#include "macro/views/MacroFeature.h"
#include "macro/views/TriggerFeature.h"
#include "support/ModelOverDesktop.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::testing {
namespace {

// Inherits ModelOverDesktop instead of holding one, so the tests use the clock, the core and the
// simulated devices as their own members. The trigger feature is laid over the macro feature.
class TriggerFeatureTest : public ::testing::Test, public ModelOverDesktop {
public:
    TriggerFeatureTest() : ModelOverDesktop("trigger-feature", {macroFeature(), triggerFeature()}) {}
    // The program quits and starts again over the same files and user defaults.
    AppModel& restart() {
        // The model goes before the core that holds it, and the old core is gone before a new one
        // opens the same files. References to the earlier model end here; the caller goes on with
        // the one returned.
        core->dropModel();
        core.reset();
        Core::Options options;
        // This core is built by hand, so it has to be given its features again.
        for (FeatureMaker f : {feature(), macroFeature(), triggerFeature()}) options.features.push_back(std::move(f));
        core = std::make_unique<Core>(platform, std::move(options));
        AppModel& model = make();
        model.load();
        return model;
    }
};

TEST_F(TriggerFeatureTest, TheModelsMacrosReachTheStatusMenu) {
    AppModel& model = make();
    MacroMenu* menu = core->shellLinks().macros;
    ASSERT_NE(menu, nullptr);
    int changes = 0;
    menu->setOnMenubarChange([&] { ++changes; });
    Macro m = Macro::make("出す");
    m.triggers = {MacroTrigger::make(MacroTrigger::Kind::menubar, "")};
    model.macros.set({m});
    // The menu hears of the change once the clock has moved on; one edit must give one notice.
    clock.advance(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(menu->menubarMacros(), (std::vector<MenuMacro>{{m.id, "出す"}}));

    // An id that belongs to no macro is answered with a beep.
    menu->runFromMenu(Uuid::random());
    EXPECT_EQ(desktop.sound.played, (std::vector<std::string>{"beep"}));
}

// The run log's lines, wherever the store keeps it.
std::string runLogText(const std::filesystem::path& root) {
    std::string out;
    // The files come in no fixed order, so the callers only search the text for fragments.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.path().extension() == ".jsonl") out += readFile(e.path());
    return out;
}

// After a restart whose file equals the cache, every trigger works at once, with no edit first.
TEST_F(TriggerFeatureTest, EveryTriggerKindFiresAfterARestartOverTheSameFiles) {
    using On = MacroTrigger::Kind;
    // This is the folder that the trigger's "~/In" names, created before anything watches it.
    const auto in = services.files.homeFolder() / "In";
    std::filesystem::create_directories(in);
    desktop.permissions.set(platform::Permission::accessibility, true);
    std::vector<Macro> list;
    const auto add = [&](const char* name, On kind, std::function<void(MacroTrigger&)> f = {}) {
        Macro m = Macro::make(name, {MacroStep::make(MacroStep::Kind::wait)});
        MacroTrigger t = MacroTrigger::make(kind, "");
        if (f) f(t);
        m.triggers = {t};
        list.push_back(m);
        return m;
    };
    // An hour ahead, cut to the minute: at 10:20:30 this gives "11:20", 3570 s away, which the
    // last advance below passes.
    add("時刻", On::time, [&](MacroTrigger& t) { t.time = formatDate(clock.now() + 3600, "HH:mm", "en_US_POSIX", {}); });
    add("起動", On::start);
    add("起床", On::wake);
    add("アプリ", On::app, [](MacroTrigger& t) { t.bundleID = "com.example.Editor"; t.appName = "Editor"; });
    add("フォルダ", On::folder, [](MacroTrigger& t) { t.path = "~/In"; });
    const Macro menu = add("メニュー", On::menubar);
    AppModel& first = make();
    first.load();
    first.macros.set(list);
    clock.advance(5);   // written to the file and the cache
    ASSERT_TRUE(std::filesystem::exists(store->folder() / "macros.json"));

    // The boot time is moved up to the restart, so the start trigger meets a Mac that has just
    // started.
    services.host.boot = clock.now();
    AppModel& model = restart();
    ASSERT_EQ(model.macros.get(), list);
    MacroMenu* status = core->shellLinks().macros;
    clock.advance(1);
    EXPECT_EQ(status->menubarMacros(), (std::vector<MenuMacro>{{menu.id, "メニュー"}}));
    status->runFromMenu(menu.id);
    // Each event is given its own delay and one second more, so its run is due before the next
    // event comes.
    clock.advance(MacroTriggerCenter::startCheckDelay + 1);
    simulated.wake.wake();
    clock.advance(MacroTriggerCenter::wakeDelay + 1);
    desktop.workspace.install("com.example.Editor", "Editor", "/Applications/Editor.app");
    desktop.workspace.launchNow("com.example.Editor", true);
    clock.advance(MacroTriggerCenter::launchDelay + 1);
    // The file is on disk before the change is announced, so a look into the folder finds it; the
    // log names it.
    std::ofstream(in / "届いた.pdf") << "x";
    simulated.fileWatch.send(in, platform::FolderChange::entries);
    clock.advance(5);
    clock.advance(3600);
    const std::string lines = runLogText(root);
    // The time trigger is matched only by its beginning, because the rest depends on the clock.
    for (const char* trigger : {"\"trigger\":\"メニューバー\"", "\"trigger\":\"Mac の起動\"", "\"trigger\":\"スリープから戻ったとき\"",
                                "\"trigger\":\"Editor を開いたとき\"", "\"trigger\":\"フォルダ 届いた.pdf\"", "\"trigger\":\"時刻 "})
        EXPECT_NE(lines.find(trigger), std::string::npos) << trigger << "\n" << lines;
    EXPECT_TRUE(desktop.sound.played.empty());
}

TEST_F(TriggerFeatureTest, AWakeRunsThroughTheGateUnlessPaused) {
    AppModel& model = make();
    Macro m = Macro::make("起きたら");
    m.triggers = {MacroTrigger::make(MacroTrigger::Kind::wake, "")};
    model.macros.set({m});
    clock.advance(1);
    model.paused.set(true);
    simulated.wake.wake();
    clock.advance(10);
    model.paused.set(false);
    // The wake during the pause is dropped, not kept for later: ten seconds after the pause ends
    // the log still has no run.
    clock.advance(10);
    EXPECT_EQ(runLogText(root).find("スリープから戻ったとき"), std::string::npos);
    // The same event now runs, which shows that the pause alone held back the first.
    simulated.wake.wake();
    clock.advance(10);
    EXPECT_NE(runLogText(root).find("\"trigger\":\"スリープから戻ったとき\""), std::string::npos);
}

} // namespace
} // namespace varnok::testing
