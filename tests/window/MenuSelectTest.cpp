/*
 * Chooses menu items by their titles in a virtual menu bar and reads such a bar as a tree. Presses
 * are checked through the list the desktop records. A failure surfaces as a MenuSelect::Failure
 * from the direct call, as a stored exception from the off-main call, and as a beep with a log
 * line from the front-application call. Queued work waits for the virtual clock, so those tests
 * run it before they look.
 */
#include "base/VirtualClock.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "window/MenuSelect.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using platform::VirtualMenuItem;
using Path = std::vector<std::string>;
constexpr const char* kEditor = platform::VirtualDesktop::kEditorBundleID;

class MenuSelectTest : public ::testing::Test {
protected:
    // menus is given the clock, the desktop's parts and the log, so it is declared after them.
    MenuSelectTest()
        : desktop(clock), menus(desktop.axWindows, desktop.workspace, clock, &desktop.sound, &log, "jp.varnok") {
        desktop.addEditor();
        // The data covers the awkward cases: an untitled item as separator, a disabled one, a
        // submenu two levels down, and コピー, which is also the beginning of its neighbour.
        desktop.axWindows.setMenus(kEditor, {
            {"ファイル", true, {{"新規", true, {}},
                                {"開く…", true, {}},
                                {"最近使った項目", true, {{"書類A", true, {}}, {"書類B", true, {{"深い項目", true, {}}}}}},
                                {"", true, {}},
                                {"保存", false, {}}}},
            {"編集", true, {{"コピー", true, {}}, {"コピーして貼り付け", true, {}}, {"ペースト", true, {}}}},
        });
    }
    std::int32_t pid() { return desktop.workspace.app(kEditor)->info.pid; }
    // Holds the titles as the menu spells them, not as the caller typed them. The list grows over
    // the whole test.
    std::vector<Path> pressed() const {
        std::vector<Path> out;
        for (const auto& p : desktop.axWindows.menuPresses()) out.push_back(p.path);
        return out;
    }

    VirtualClock clock;
    platform::VirtualDesktop desktop;
    platform::VirtualSystemLog log;
    MenuSelect menus;
};

// An equal title wins over a longer one that starts the same, so Export gives 2 and not 3.
// Otherwise a beginning is enough if it fits one title: "Print S" gives 5, but "Pr" fits both
// Print and Print Setup and gives none. Blank text matches nothing.
TEST(MenuMatch, TitlesCompareWithoutCaseSpaceOrTheFormOfTheEllipsis) {
    const std::vector<std::string> titles{"保存…", "Save As...", "Export", "Export PDF", "Print", "Print Setup"};
    struct Case {
        const char* sought;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"保存...", 0},          {"save as…", 1},     {"  SAVE AS...\n", 1},
        {"Export", 2},            {"Print S", 5},      {"Pr", std::nullopt},
        {"", std::nullopt},       {"  ", std::nullopt}, {"Open", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuSelect::match(c.sought, titles), c.expected) << c.sought;
    // Trims the ends, lowers the case and turns three dots into the single ellipsis character.
    EXPECT_EQ(MenuSelect::normalize(" Save As...\t"), "save as…");
}

// Matching applies at each step, so 最近, 書類b, 深い arrive at the full titles. A path may stop at a
// menu, which is then pressed itself. A failure names the title that could not be found or chosen,
// and an empty path fails with an empty title.
TEST_F(MenuSelectTest, PathsPressTheirItemOrFailNamingTheTitle) {
    struct Case {
        Path path;
        std::optional<Path> pressed;   // none: fails with the message
        std::string message;
    } cases[] = {
        {{"ファイル", "新規"}, Path{"ファイル", "新規"}, ""},
        {{"ファイル"}, Path{"ファイル"}, ""},
        {{"ファイル", "開く..."}, Path{"ファイル", "開く…"}, ""},
        {{"ファイル", "最近", "書類b", "深い"}, Path{"ファイル", "最近使った項目", "書類B", "深い項目"}, ""},
        {{"編集", "コピー"}, Path{"編集", "コピー"}, ""},
        {{"ファイル", "新規", "ひな形"}, std::nullopt, "メニューに「ひな形」が見つかりませんでした"},
        {{"編集", "ペ"}, Path{"編集", "ペースト"}, ""},
        {{"ファイル", "保存"}, std::nullopt, "メニューの「保存」は、今は選べません"},
        {{"ヘルプ"}, std::nullopt, "メニューに「ヘルプ」が見つかりませんでした"},
        {{"Apple", "スリープ"}, Path{"Apple", "スリープ"}, ""},
        {{}, std::nullopt, "メニューに「」が見つかりませんでした"},
    };
    for (const Case& c : cases) {
        // Earlier rows leave their presses in the list, so each row compares with the count before
        // it.
        const auto before = pressed().size();
        try {
            MenuSelect::press(desktop.axWindows, c.path, pid());
            ASSERT_TRUE(c.pressed) << c.message;
            ASSERT_EQ(pressed().size(), before + 1);
            EXPECT_EQ(pressed().back(), *c.pressed);
        } catch (const MenuSelect::Failure& f) {
            EXPECT_FALSE(c.pressed) << f.what();
            EXPECT_EQ(f.what(), c.message);
            EXPECT_EQ(pressed().size(), before) << "nothing pressed";
        }
    }
}

// The editor takes 5 seconds to answer, but the press gives up after 1. The end time is taken
// inside the callback because the clock may run on afterwards.
TEST_F(MenuSelectTest, AnApplicationThatDoesNotAnswerFailsAfterOneSecond) {
    desktop.axWindows.setAnswerSeconds(kEditor, 5);
    std::optional<std::string> failure;
    double ended = 0;
    const double start = clock.now();
    menus.pressOffMain({"ファイル", "新規"}, pid()).detach([&](std::exception_ptr e) {
        ended = clock.now();
        // An exception_ptr does not reveal its type, so it is rethrown to catch the Failure and
        // read its message.
        try {
            if (e) std::rethrow_exception(e);
        } catch (const MenuSelect::Failure& f) {
            failure = f.what();
        }
    });
    clock.runUntilIdle(30);
    EXPECT_EQ(failure, "アプリのメニューバーを読めませんでした（アクセシビリティの許可を確認してください）");
    EXPECT_NEAR(ended - start, 1.0, 1e-4);
    EXPECT_TRUE(MenuSelect::tree(desktop.axWindows, pid(), 3).empty());
}

// The disabled third item fails without affecting the two presses before it, and its log line
// carries the whole path. Sounds and log lines add up over the test: the press without a front
// application brings the beeps to 2 and leaves the log at 1.
TEST_F(MenuSelectTest, FrontPressesRunInOrderAndFailuresAreLoggedWithABeep) {
    menus.pressInFront({"ファイル", "新規"});
    menus.pressInFront({"編集", "ペースト"});
    menus.pressInFront({"ファイル", "保存"});
    EXPECT_TRUE(pressed().empty()) << "on the queue, not in the call";
    clock.runUntilIdle(5);
    EXPECT_EQ(pressed(), (std::vector<Path>{{"ファイル", "新規"}, {"編集", "ペースト"}}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Varnok: メニューを選べませんでした: メニューの「保存」は、今は選べません（ファイル / 保存）"}));
    EXPECT_EQ(desktop.sound.played, (std::vector<std::string>{"beep"}));

    desktop.workspace.quit(kEditor);
    desktop.workspace.quit("com.apple.finder");
    // Both applications have to be gone for this case, so the setup is confirmed before the press.
    ASSERT_FALSE(desktop.workspace.frontmostApplication());
    menus.pressInFront({"ファイル", "新規"});
    clock.runUntilIdle(5);
    EXPECT_EQ(desktop.sound.played.size(), 2u) << "no front application: a beep";
    EXPECT_EQ(log.lines().size(), 1u) << "and nothing logged";
}

// The depth counts levels below the top menus: 3 reaches 深い項目, while 1 gives the items of ファイル
// without their submenus. With the separator dropped, 保存 is child 3 although it stands fifth in
// the menu.
TEST_F(MenuSelectTest, TheTreeLeavesOutTheSharedMenuAndSeparatorsAndStopsAtItsDepth) {
    auto titles = [](const std::vector<MenuSelect::Node>& nodes) {
        std::vector<std::string> out;
        for (const auto& n : nodes) out.push_back(n.title);
        return out;
    };
    const auto tree = MenuSelect::tree(desktop.axWindows, pid(), 3);
    ASSERT_EQ(titles(tree), (std::vector<std::string>{"ファイル", "編集"}));
    EXPECT_EQ(titles(tree[0].children), (std::vector<std::string>{"新規", "開く…", "最近使った項目", "保存"}));
    EXPECT_FALSE(tree[0].children[3].enabled);
    EXPECT_EQ(titles(tree[0].children[2].children[1].children), std::vector<std::string>{"深い項目"});
    EXPECT_NE(tree[0].id, tree[1].id);

    const auto shallow = MenuSelect::tree(desktop.axWindows, pid(), 1);
    EXPECT_EQ(shallow[0].children.size(), 4u);
    EXPECT_TRUE(shallow[0].children[2].children.empty()) << "the depth ran out";

    // The optional tells a callback that has not come yet from one that came with an empty list.
    std::optional<std::vector<MenuSelect::Node>> got;
    menus.treeAsync("com.example.none", [&](std::vector<MenuSelect::Node> n) { got = std::move(n); });
    ASSERT_TRUE(got) << "not running: at once";
    EXPECT_TRUE(got->empty());
    got.reset();
    menus.treeAsync(kEditor, [&](std::vector<MenuSelect::Node> n) { got = std::move(n); });
    EXPECT_FALSE(got) << "later, on the main thread";
    clock.runUntilIdle(5);
    ASSERT_TRUE(got);
    EXPECT_EQ(titles(*got), (std::vector<std::string>{"ファイル", "編集"}));
    // The queue's name is the prefix given to the constructor with ".menu-select" added.
    EXPECT_EQ(menus.queue(), "jp.varnok.menu-select");
}

} // namespace
} // namespace varnok
