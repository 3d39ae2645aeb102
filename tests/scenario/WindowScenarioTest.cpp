/*
 * Plays short input scripts on a desktop described in JSON and compares the text of what came out
 * with the wanted text. DesktopFile::read turns the JSON into the desktop of the options and
 * throws JsonError on a bad value, and write turns it back, so a document can be checked by a
 * round trip. ScenarioRunner::play takes the rules, the script and those options together.
 */
#include "base/Json.h"
#include "tools/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

namespace varnok::scenario {
namespace {

TEST(WindowScenarioTest, AModifierDragSnapsTheWindowToTheLeftHalf) {
    ScenarioOptions options;
    options.desktop = DesktopFile::read(
        R"({"windows": [{"app": "com.example.Notes", "name": "Notes", "title": "Todo", "frame": [300, 300, 600, 400]}]})");
    WindowSettings settings;
    settings.move = true;
    options.windowSettings = settings;
    // The rules text is empty, so the snap comes from the window settings. The press at 500,400
    // lands inside the 600 by 400 window at 300,300, and x 3 is close enough to the left edge to
    // offer the half.
    const std::string out =
        ScenarioRunner::play("", "m:500,400 d:lctrl d:lshift cd:left m:3,450 cu:left u:lshift u:lctrl", options);
    EXPECT_NE(out.find("preview:0,0,720,875 "), std::string::npos) << out;
    EXPECT_NE(out.find("frame:Todo=0,25,720,875 preview:none result:\"寄せる: 左半分\""), std::string::npos) << out;
    EXPECT_EQ(out.find("cd:left"), std::string::npos) << "the application saw no click: " << out;
}

TEST(WindowScenarioTest, TheDesktopDocumentNamesItsBadValue) {
    for (const char* bad : {R"({"windows": [{"frame": [1, 2, 3, 4]}]})", R"({"windows": [{"app": "a", "frame": [1, 2, 3]}]})",
                            R"({"screens": [{"frame": [0, 0, -1, 9]}]})", R"({"front": 3})"})
        EXPECT_THROW(DesktopFile::read(bad), JsonError) << bad;
    const auto d = DesktopFile::read(R"({"screens": [{"frame": [0, 0, 800, 600]}], "windows": [{"app": "a", "frame": [1, 2, 3, 4]}]})");
    // A screen without "visible" takes its whole frame, and a window without "name" takes its app.
    EXPECT_EQ(d.screens[0].visible, d.screens[0].frame);
    EXPECT_EQ(d.windows[0].name, "a");
    EXPECT_EQ(DesktopFile::read(d.write()), d);
}

TEST(WindowScenarioTest, AMenuTargetPressesTheItemOfTheFrontApplication) {
    ScenarioOptions options;
    options.desktop = DesktopFile::read(R"({"menus": {"jp.varnok.sim.Editor": [
        {"title": "ファイル", "items": ["新規", "", {"title": "保存", "enabled": false}]}]}})");
    const std::string out = ScenarioRunner::play("f1: press menu \"ファイル>新規\"\nf2: press menu \"ファイル>保存\"", "p:f1 p:f2", options);
    // The disabled item is not pressed: it beeps instead.
    EXPECT_EQ(out, "menu:\"jp.varnok.sim.Editor:ファイル > 新規\" sound:beep");
}

TEST(WindowScenarioTest, MenusRoundTripThroughTheDesktopDocument) {
    const auto d = DesktopFile::read(R"({"menus": {"a": [{"title": "File", "items": ["New", "", {"title": "Save", "enabled": false},
        {"title": "Recent", "items": ["Notes"]}]}]}})");
    // The empty string counts as an item of its own: New, "", Save and Recent make four, which
    // puts Save at index 2.
    ASSERT_EQ(d.menus.at("a").at(0).items.size(), 4u);
    EXPECT_FALSE(d.menus.at("a")[0].items[2].enabled);
    EXPECT_EQ(DesktopFile::read(d.write()), d);
    EXPECT_THROW(DesktopFile::read(R"({"menus": {"a": [{"enabled": true}]}})"), JsonError);
    EXPECT_THROW(DesktopFile::read(R"({"menus": {"a": [3]}})"), JsonError);
}

} // namespace
} // namespace varnok::scenario
