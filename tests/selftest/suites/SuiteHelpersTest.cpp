/*
 * Tests the helpers that the suites are built from, without running any suite. They cover text in
 * the platform's printed form, test images, simulated typing, window geometry, scratch files and
 * the reading of menus. Most tests are plain calls with fixed answers; the menu tests start a
 * coroutine and need a virtual clock to bring it to its end.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/SuiteHelpers.h"

#include "base/Files.h"
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualDesktop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok {
namespace {

using platform::Rect;
using platform::VirtualMenuItem;

TEST(SuiteDetail, PrintsListsOptionalsAndNumbersAsThePlatformDoes) {
    EXPECT_EQ(SelfTest::arrayText({"a", "b"}), R"(["a", "b"])");
    EXPECT_EQ(SelfTest::arrayText({}), "[]");
    EXPECT_EQ(SelfTest::describe(std::optional<bool>(false)), "Optional(false)");
    EXPECT_EQ(SelfTest::describe(std::optional<bool>()), "nil");
    EXPECT_EQ(SelfTest::describe(std::optional<std::string>("x")), R"(Optional("x"))");
    EXPECT_EQ(SelfTest::describe(std::vector<double>{14.5, 14.5}), "[14.5, 14.5]");
    // A whole number held as a double keeps its .0, unlike the integers in the next line.
    EXPECT_EQ(SelfTest::describe(std::vector<double>{15}), "[15.0]");
    EXPECT_EQ(SelfTest::describe(std::vector<int>{105, 106}), "[105, 106]");
    EXPECT_EQ(SelfTest::describe(std::vector<bool>{false, true}), "[false, true]");
    EXPECT_EQ(SelfTest::describe(std::vector<std::vector<std::string>>{{"jp.example.other"}, {}}),
              R"([["jp.example.other"], []])");
    // Quotes, backslashes and newlines are escaped, so the text stays on one line.
    EXPECT_EQ(SelfTest::quotedText("a\"b\\c\nd"), R"("a\"b\\c\nd")");
}

TEST(SuiteHelpers, PatternIsTheSameForOneSeedAndKeepsItsBorder) {
    const GrayImage a = SelfTest::pattern(7, 5, 42);
    EXPECT_EQ(a, SelfTest::pattern(7, 5, 42));
    EXPECT_NE(a, SelfTest::pattern(7, 5, 43));
    ASSERT_EQ(a.w, 7);
    ASSERT_EQ(a.h, 5);
    ASSERT_EQ(a.px.size(), 35u);
    // The raw sequence, before the smoothing.
    std::vector<std::uint8_t> raw(35);
    // Repeats the generator behind the pattern: 32-bit unsigned arithmetic that wraps, with the
    // top byte taken as the pixel. From 42 the first step gives 1083814273, whose top byte is 64,
    // so the first raw pixel is 64.
    std::uint32_t x = 42;
    for (auto& b : raw) {
        x = x * 1664525u + 1013904223u;
        b = std::uint8_t(x >> 24);
    }
    for (int y = 0; y < 5; ++y)
        for (int c = 0; c < 7; ++c) {
            const std::size_t i = std::size_t(y * 7 + c);
            // Pixels on the edge lack a neighbour on some side, so they keep their raw values.
            if (y == 0 || y == 4 || c == 0 || c == 6) {
                EXPECT_EQ(a.px[i], raw[i]) << c << "," << y;
            }
        }
    // The first inner pixel from its raw neighbours; the next one from the smoothed left neighbour.
    const int first = (raw[1] + raw[15] + raw[7] + raw[9]) / 4;
    // Pixel 8 is column 1 of row 1 in an image 7 wide, so its neighbours are 1 above, 15 below, 7
    // left and 9 right. Smoothing works in place from left to right: pixel 9 reads the already
    // smoothed 8, and a version with a separate output buffer would give other values. The
    // division drops the remainder.
    EXPECT_EQ(a.px[8], first);
    EXPECT_EQ(a.px[9], (raw[2] + raw[16] + first + raw[10]) / 4);
    // A size of zero gives an empty image.
    EXPECT_TRUE(SelfTest::pattern(0, 0, 1).px.empty());
}

TEST(SuiteHelpers, ImageFromBytesTakesTheFirst128) {
    // Two bytes more than the 16 by 8 image needs, with each byte equal to its index, so a shifted
    // read would show in the values.
    std::string bytes(130, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i);
    const auto img = SelfTest::imageFromBytes(bytes);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->w, 16);
    EXPECT_EQ(img->h, 8);
    ASSERT_EQ(img->px.size(), 128u);
    // Index 17 is row 1, column 1 in rows of 16.
    EXPECT_EQ(img->px[17], 17);
    // One byte too few gives no image, not a partly filled one.
    EXPECT_FALSE(SelfTest::imageFromBytes(std::string(127, 'x')));
}

TEST(SuiteHelpers, TypeInFeedsDeleteReturnAndSpaceAsTheirKeys) {
    const AbbrWatch::Abbrs abbrs{{"ttl", Uuid::random()}, {";d", Uuid::random()}};
    // The symbols in `text` stand for key presses. For the second row the word grows as t, tx,
    // back to t, tt, ttl, and so matches. `ascii` false is the input mode case, where a space
    // inside the abbreviation ends the word.
    struct Case {
        const char* text;
        bool ascii;
        std::optional<std::string> expected;
    } cases[] = {
        {"ttl", true, "ttl"},
        {"tx⌫tl", true, "ttl"},          // delete takes the x back
        {"tt⏎l", true, std::nullopt},     // return starts a new word
        {"x␣ttl", true, "ttl"},
        {"t␣tl", false, std::nullopt},    // in an input mode the space ends the word
        {"␣ttl", false, "ttl"},
        {"ttl;d", true, ";d"},            // the last completed one
        {"", true, std::nullopt},
        {"abc", true, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SelfTest::typeIn(c.text, abbrs, c.ascii), c.expected) << c.text;
}

TEST(SuiteHelpers, ListTestsAnswerForEmptyListsAndStopAtTheFirstMiss) {
    // On an empty list the tests that ask whether everything fits say yes, and the one that asks
    // whether something is mentioned says no.
    EXPECT_TRUE(SelfTest::allStepsValid({}));
    EXPECT_TRUE(SelfTest::allActionsInside({}));
    EXPECT_TRUE(SelfTest::allInsideScreen({}));
    EXPECT_TRUE(SelfTest::roundTrips({}));
    EXPECT_FALSE(SelfTest::mentionsRepeatSteps({}));
    EXPECT_TRUE(SelfTest::actionsOf(std::vector<WindowSpot>{}).empty());

    const Rect inside{10, 40, 100, 100};
    // The usable screen is 0, 33, 1470 by 923, and a frame that fills it exactly is inside.
    // Starting at y 0 lies above it, and 1400 + 100 passes the right edge at 1470. A missing frame
    // is a miss, even between two good ones.
    EXPECT_TRUE(SelfTest::allInsideScreen({inside, Rect{0, 33, 1470, 923}}));
    EXPECT_FALSE(SelfTest::allInsideScreen({inside, std::nullopt, inside}));
    EXPECT_FALSE(SelfTest::allInsideScreen({Rect{0, 0, 100, 100}}));
    EXPECT_FALSE(SelfTest::allInsideScreen({Rect{1400, 40, 100, 100}}));
}

TEST(SuiteHelpers, WindowGeometryOverTheFixedFrames) {
    const auto left = SelfTest::actionFrame(WindowAction::leftHalf);
    ASSERT_TRUE(left);
    // Half of the width 1470 is 735, with the full height of 923.
    EXPECT_EQ(*left, (Rect{0, 33, 735, 923}));
    EXPECT_TRUE(SelfTest::roundTrips({Rect{0, 33, 1470, 923}, Rect{300, 200, 600, 400}}));
    EXPECT_TRUE(SelfTest::allActionsInside({WindowAction::leftHalf, WindowAction::maximize}));
    EXPECT_TRUE(SelfTest::actionsHaveSpots({WindowAction::leftHalf, WindowAction::maximize}));
    const std::vector<WindowAction> all = SelfTest::actionsOf(windowActionSections());
    EXPECT_FALSE(all.empty());
    // Spots without a window action of this kind are skipped, so three spots give one action.
    EXPECT_EQ(SelfTest::actionsOf({WindowSpot::browser, WindowSpot::leftHalf, WindowSpot::center}),
              std::vector<WindowAction>{WindowAction::leftHalf});
}

TEST(SuiteHelpers, FlowStandIns) {
    EXPECT_TRUE(SelfTest::isFinder("com.apple.finder"));
    // The comparison respects case.
    EXPECT_FALSE(SelfTest::isFinder("com.apple.Finder"));
    EXPECT_EQ(SelfTest::fixedFileAnswer(), "/試し/試し.txt");
    // Neither path is created by the test, so the two answers come from the text of the path.
    EXPECT_TRUE(SelfTest::pathExists("/tmp/ある"));
    EXPECT_FALSE(SelfTest::pathExists("/tmp/ない"));
    EXPECT_TRUE(SelfTest::mentionsRepeatSteps({"a", "「繰り返す手順」の中"}));
    EXPECT_EQ(SelfTest::clipboardSubstitute(), "CB");
    // Text that cannot be parsed gives an empty result instead of an exception.
    EXPECT_FALSE(SelfTest::macroFromData("{"));
    const auto m = SelfTest::macroFromData(R"({"name":"x","steps":[]})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "x");
    MacroTrigger t;
    // Works out the expected answer on a copy with its days cleared, so the test does not depend
    // on whether a default trigger is valid.
    EXPECT_EQ(SelfTest::validWithoutDays(t), [&] { MacroTrigger c = t; c.days.clear(); return c.isValid(); }());
}

TEST(SuiteHelpers, ClicksReadsASignedNumberOrMinusOne) {
    testing::TempFolder folder("varnok-clicks");
    const auto file = folder.path() / "clicks";
    // The whole content has to be one number with at most one sign. Empty text, a sign alone, two
    // signs, trailing letters and a missing file all give -1.
    struct Case {
        std::optional<std::string> content;   // none: no file
        int expected;
    } cases[] = {
        {"+3", 3}, {"-2", -2}, {"17", 17}, {"", -1}, {"x", -1}, {"3x", -1}, {"+", -1}, {"+-3", -1}, {std::nullopt, -1},
    };
    for (const Case& c : cases) {
        // Clears the previous case's file, so the last row really has none to read.
        std::filesystem::remove(file);
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before `clicks` opens the file.
        if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
        EXPECT_EQ(SelfTest::clicks(file), c.expected) << c.content.value_or("(missing)");
    }
}

TEST(SuiteHelpers, ScreenUnderAPointAndTheCleanUp) {
    const std::vector<SnapScreen> screens{{Rect{0, 0, 100, 100}, Rect{0, 20, 100, 80}},
                                          {Rect{100, 0, 50, 50}, Rect{100, 0, 50, 50}}};
    // The point is above the usable area, which starts at y 20, but inside the full frame, and the
    // full frame decides. The last point is below the second screen, which ends at y 50, so it has
    // no screen.
    EXPECT_EQ(SelfTest::screenUnder(screens, {10, 5}), 0u);
    EXPECT_EQ(SelfTest::screenUnder(screens, {120, 10}), 1u);
    EXPECT_EQ(SelfTest::screenUnder(screens, {120, 60}), std::nullopt);

    testing::TempFolder folder("varnok-cleanup");
    const auto file = folder.path() / "scratch";
    std::ofstream(file) << "1";
    int ended = 0;
    {
        // The guard acts when the block ends: it calls the function once and removes the file.
        SelfTest::CleanUp guard([&ended] { ++ended; }, file);
    }
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    { SelfTest::CleanUp guard([&ended] { ++ended; }, file); }   // the file is gone already
    EXPECT_EQ(ended, 2);
}

TEST(SuiteHelpers, AllMenuItemsAndPlaceSetup) {
    // A local type is enough here, because the helper needs just an `items` list. A menu without
    // items adds nothing, and the order is kept.
    struct Menu {
        std::vector<std::string> items;
    };
    EXPECT_EQ(SelfTest::allMenuItems(std::vector<Menu>{{{"a", "b"}}, {{}}, {{"c"}}}),
              (std::vector<std::string>{"a", "b", "c"}));

    testing::TempFolder folder("varnok-place");
    const auto root = folder.path() / "root";
    // Present beforehand to show that the setup clears the root before building its own folders.
    std::filesystem::create_directories(root / "leftover");
    const SelfTest::PlaceFolders f = SelfTest::placeSetup(root, "app.varnok.Varnok");
    EXPECT_EQ(f.oldFolder, root / "Varnok");
    // The empty last part gives the path a trailing separator. Path comparison counts that as a
    // component, so the same folder without it would not be equal.
    EXPECT_EQ(f.newFolder, root / "app.varnok.Varnok" / "");
    EXPECT_FALSE(std::filesystem::exists(root / "leftover"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "Varnok" / "クリップボード"));
    EXPECT_EQ(readFile(root / "Varnok" / "macros.json"), "[]");
    // Despite its name, it takes away a whole folder with its contents.
    SelfTest::removeFile(root);
    EXPECT_FALSE(std::filesystem::exists(root));
    SelfTest::removeFile(root);   // a second time is no error
}

// Drives `readMenus` over a simulated desktop with an editor running. Tests set the editor's menus
// first and then call `read`, which looks up the process and advances the clock until the
// coroutine delivers its result.
class MenuReaderTest : public ::testing::Test {
protected:
    MenuReaderTest() : desktop(clock) { desktop.addEditor(); }
    // Uses the looked-up application directly, which relies on the constructor having added the
    // editor.
    std::int32_t pid() { return desktop.workspace.app(platform::VirtualDesktop::kEditorBundleID)->info.pid; }
    // The callback stores the result while the clock moves, for at most 1000 steps of 0.01 s, or
    // 10 s of virtual time. If no reading arrives, a failure is recorded and an empty reading
    // returned, so the calling test can go on.
    SelfTest::MenuReading read() {
        std::optional<SelfTest::MenuReading> got;
        start(SelfTest::readMenus(clock, desktop.axWindows, pid()), [&got](std::optional<SelfTest::MenuReading> r, std::exception_ptr) { got = r; });
        for (int i = 0; i < 1000 && !got; ++i) clock.advance(0.01);
        EXPECT_TRUE(got);
        return got.value_or(SelfTest::MenuReading{});
    }
    // Declared before the desktop, which is constructed with it: members are initialised in order
    // of declaration.
    VirtualClock clock;
    platform::VirtualDesktop desktop;
};

TEST_F(MenuReaderTest, FindsTheFirstLeafAndTriesTheImpossibleItem) {
    // The empty 表示 is passed over. In ファイル the first entry is a submenu and is not entered, so the
    // path ends at 新規, the first plain item directly under a menu.
    desktop.axWindows.setMenus(platform::VirtualDesktop::kEditorBundleID,
                               {{"表示", true, {}},
                                {"ファイル", true, {{"最近", true, {{"A", true, {}}}}, {"新規", true, {}}}},
                                {"編集", true, {{"コピー", true, {}}}}});
    const SelfTest::MenuReading r = read();
    EXPECT_EQ(r.topLevel, 3u);
    EXPECT_EQ(r.path, (std::vector<std::string>{"ファイル", "新規"}));
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(r.impossibleThrew);
}

TEST_F(MenuReaderTest, WithoutALeafItFindsNothingAndStillTriesTheImpossibleItem) {
    desktop.axWindows.setMenus(platform::VirtualDesktop::kEditorBundleID, {{"表示", true, {}}});
    const SelfTest::MenuReading r = read();
    EXPECT_EQ(r.topLevel, 1u);
    // Allows an empty path or one with the menu's name alone, since neither reaches an item.
    EXPECT_LT(r.path.size(), 2u);
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.impossibleThrew);
}

} // namespace
} // namespace varnok
