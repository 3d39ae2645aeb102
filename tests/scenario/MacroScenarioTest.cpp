/*
 * Runs a macro from start to end on a virtual desktop described in JSON and checks its exit
 * status, the text it wrote and a PNG of the screen. The two JSON texts belong together: the macro
 * names the application, menu, picture and files that the desktop sets up, so a title or path
 * changed in one must be changed in the other. A second test gives the desktop reader bad
 * documents, then writes a good one out and reads it back.
 */
#include "base/Json.h"
#include "platform/virtual/VirtualImages.h"
#include "tools/scenario/MacroScenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace varnok::scenario {
namespace {

// Two screens, an application that is not running yet with its menus and window, a picture patch on
// the second screen and its template file, and a file to rename.
constexpr const char* kDesk = R"({
  "screens": [{"frame": [0, 0, 1440, 900], "visible": [0, 25, 1440, 875], "scale": 2},
              {"frame": [1440, 0, 1280, 800], "visible": [1440, 0, 1280, 800], "scale": 2}],
  "apps": [{"app": "com.example.Notes", "name": "Notes", "running": false}],
  "windows": [{"app": "com.example.Notes", "name": "Notes", "title": "メモ", "frame": [400, 300, 600, 400]}],
  "menus": {"com.example.Notes": [{"title": "ファイル", "items": ["新規", "開く…", "", "閉じる"]}]},
  "patches": [{"at": [900, 600], "size": [48, 32], "seed": 7}],
  "files": [{"path": "~/マクロの画像/ボタン.png", "patch": 0}, {"path": "~/書類/下書き.txt", "text": "メモ"}]
})";

// The order matters: nextScreen moves the window from the place that placeWindow has just given
// it.
constexpr const char* kMacros = R"([{"name": "シナリオ", "steps": [
  {"kind": "openApp", "bundleID": "com.example.Notes"},
  {"kind": "menu", "menu": ["ファイル", "新規"]},
  {"kind": "placeWindow", "spot": "topLeft", "dx": 100, "dy": 100},
  {"kind": "windowOp", "mode": "nextScreen"},
  {"kind": "click", "mode": "image", "path": "~/マクロの画像/ボタン.png"},
  {"kind": "fileOp", "mode": "rename", "path": "~/書類/下書き.txt", "dest": "清書.txt"}]}])";

TEST(MacroScenarioTest, TheDesktopScenarioRunsToOk) {
    MacroScenario s;
    s.macros = kMacros;
    s.name = "シナリオ";
    s.desktop = DesktopFile::read(kDesk);
    s.picture = (std::filesystem::temp_directory_path() / "varnok-macro-scenario.png").string();
    std::ostringstream out;
    EXPECT_EQ(s.run(out), 0) << out.str();
    const std::string text = out.str();
    EXPECT_TRUE(text.starts_with("ok\n")) << text;
    EXPECT_NE(text.find("press com.example.Notes: ファイル > 新規\n"), std::string::npos) << text;
    // The visible part of the first screen starts at y 25, so an offset of 100,100 from its top
    // left gives 100,125.
    EXPECT_NE(text.find("frame メモ 100,125,600,400\n"), std::string::npos) << text;
    // (100, 125) keeps its place on the next screen: 100 / 840 and 100 / 475 of the room.
    EXPECT_NE(text.find("frame メモ 1521,84,600,400\n"), std::string::npos) << text;
    // The patch is 48 by 32 pixels at a scale of 2, so 24 by 16 points; half of that added to
    // 900,600 gives 912,608.
    EXPECT_NE(text.find("click 912,608\n"), std::string::npos) << "the patch's center: " << text;

    std::ifstream picture(s.picture, std::ios::binary);
    // Reads raw bytes; a formatted istream_iterator would skip those that look like white space
    // and spoil the PNG.
    const std::string png((std::istreambuf_iterator<char>(picture)), {});
    const auto decoded = platform::VirtualImages::readPng(png);
    // Stops here on failure, because the next check dereferences the result.
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 2880) << "the main display at its scale";
    std::filesystem::remove(s.picture);
}

TEST(MacroScenarioTest, TheDocumentNamesItsBadValue) {
    // Each text is well-formed JSON, so it is the value that must be refused: a zero scale, a
    // missing or fractional size, a path outside the home folder, a patch number with no patch
    // behind it.
    for (const char* bad : {R"({"screens": [{"frame": [0, 0, 9, 9], "scale": 0}]})", R"({"patches": [{"at": [1, 2]}]})",
                            R"({"patches": [{"at": [1, 2], "size": [0.5, 3]}]})", R"({"files": [{"path": "/etc/x"}]})",
                            R"({"files": [{"path": "~/../x"}]})", R"({"files": [{"path": "~/x", "patch": 0}]})",
                            R"({"tabs": [[]]})", R"({"apps": [{"name": "x"}]})"})
        EXPECT_THROW(DesktopFile::read(bad), JsonError) << bad;
    const auto d = DesktopFile::read(kDesk);
    // A field that the writer forgot would come back with its default and make the two unequal.
    EXPECT_EQ(DesktopFile::read(d.write()), d);
    EXPECT_EQ(d.patches[0].picture().width, 48);
}

} // namespace
} // namespace varnok::scenario
