// The trigger feature in the core: the model's list reaches the centre through the gate, the status
// menu's macro items and the pause come from it, and the open panel chooses applications.

#include "base/Files.h"
#include "macro/views/MacroFeature.h"
#include "macro/views/TriggerFeature.h"
#include "support/ModelOverDesktop.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

class TriggerFeatureTest : public ::testing::Test, public ModelOverDesktop {
public:
    TriggerFeatureTest() : ModelOverDesktop("trigger-feature", {macroFeature(), triggerFeature()}) {}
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
    clock.advance(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(menu->menubarMacros(), (std::vector<MenuMacro>{{m.id, "出す"}}));

    menu->runFromMenu(Uuid::random());
    EXPECT_EQ(desktop.sound.played, (std::vector<std::string>{"beep"}));
}

// The run log's lines, wherever the store keeps it.
std::string runLogText(const std::filesystem::path& root) {
    std::string out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.path().extension() == ".jsonl") out += readFile(e.path());
    return out;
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
    clock.advance(10);
    EXPECT_EQ(runLogText(root).find("スリープから戻ったとき"), std::string::npos);
    simulated.wake.wake();
    clock.advance(10);
    EXPECT_NE(runLogText(root).find("\"trigger\":\"スリープから戻ったとき\""), std::string::npos);
}

} // namespace
} // namespace varnok::testing
