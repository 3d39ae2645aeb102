// What a pick does on the simulated desktop: the pages, files and folders it opens (and arranges),
// what it reports missing, the macro hand-off and the paste with the user's contents kept.

#include "keyboard/Handoffs.h"
#include "launcher/StepRunner.h"
#include "palette/PaletteArranging.h"
#include "palette/PaletteRunner.h"
#include "platform/virtual/VirtualAppDirectory.h"
#include "platform/virtual/VirtualEditor.h"
#include "support/SimulatedDesktop.h"

#include "base/Text.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using Kind = PaletteItem::Kind;

// Records what the runner asks of the window arranger, in order.
struct RecordingArranger final : PaletteRunner::Arranger {
    // Mutable because the arranger's methods are const here, yet each of them has to append to
    // this one log. Entries are colon-joined text, so a test can compare a whole run, order
    // included, with one list.
    mutable std::vector<std::string> calls;
    // Set in the fixture's constructor; both waits dereference it, so it must be in place before a
    // pick that arranges.
    Scheduler* scheduler = nullptr;
    // What focusedTitle answers. Left empty it stands for a browser with no focused title; a test
    // that sets it can then look for the same text in the "change:" entry.
    std::optional<std::string> title;
    std::optional<std::string> focusedTitle(const std::string& b) const override {
        calls.push_back("title:" + b);
        return title;
    }
    // The strings are taken by value since a coroutine outlives the call that starts it, and a
    // reference could dangle across the co_await. The half second is virtual: whatever the runner
    // does after this wait appears only once a test advances the clock.
    Task<void> waitForChange(std::string b, std::optional<std::string> from) const override {
        // No earlier title is written as "-", which keeps "wait for any window" apart from "wait
        // until this title changes".
        calls.push_back("change:" + b + ":" + from.value_or("-"));
        co_await sleep(*scheduler, 0.5);
    }
    Task<void> waitForTitle(std::string b, std::string t) const override {
        calls.push_back("waitTitle:" + b + ":" + t);
        co_await sleep(*scheduler, 0.2);
    }
    void placeBrowser(const std::string& b) const override { calls.push_back("browser:" + b); }
    // Spot and offsets go into one entry, such as "place:com.apple.finder:topLeft:100,100", so
    // both the corner and the cascade step are checked by a single comparison.
    void place(const std::string& b, WindowSpot spot, int dx, int dy) const override {
        calls.push_back("place:" + b + ":" + std::string(caseName(spot)) + ":" + std::to_string(dx) + "," +
                        std::to_string(dy));
    }
};

// SimulatedDesktop is a base rather than a member so that its clock, platform and services are
// built before the members below, whose initializers already use them.
class PaletteRunnerTest : public ::testing::Test, public SimulatedDesktop {
public:
    // The two folders and the memo are really created under the simulated home. A path that names
    // nothing would come back as missing instead of being opened.
    PaletteRunnerTest() : SimulatedDesktop("palette-runner"), steps(platform), runner(services_()) {
        arranger.scheduler = &clock;
        fs::create_directories(home() / "資料");
        fs::create_directories(home() / "経理");
        std::ofstream(home() / "memo.txt") << "m";
    }
    // Builds the runner's services from the fixture's parts. The runner keeps working with these
    // parts after the call, so they have to outlive it. The last test calls this again and swaps
    // in another arranger.
    PaletteRunner::Services services_() {
        PaletteRunner::Services s{clock, steps, desktop.workspace, services.apps, services.files};
        s.fileInfo = platform.fileInfo;
        s.log = platform.log;
        // A function rather than a value, so the hand-off is looked up when it is called for and
        // not while the fixture is still being built.
        s.macros = [this] { return handoffs.all().macros; };
        s.arranger = &arranger;
        return s;
    }
    fs::path home() const { return services.files.homeFolder(); }
    // Registers the browser twice, in the application directory and in the workspace, under the
    // same identifier and folder. The tests then read what was opened from the workspace's entry.
    void installChrome() {
        const fs::path at = root / "Applications" / "Google Chrome.app";
        fs::create_directories(at);
        services.apps.install(PaletteRunner::chrome, at, "Google Chrome");
        desktop.workspace.install(PaletteRunner::chrome, "Google Chrome", at);
    }
    platform::VirtualApp* chrome() { return desktop.workspace.app(PaletteRunner::chrome); }
    // The title is the same for each item built here, as these tests look only at the targets and
    // the two flags.
    static PaletteItem open(std::vector<std::string> targets, bool newWindow = false, bool arrange = false) {
        PaletteItem i = PaletteItem::make(Kind::open, "資料", {}, std::move(targets));
        i.newWindow = newWindow;
        i.arrange = arrange;
        return i;
    }
    std::string fileURL(const fs::path& p) const { return "file://" + p.string(); }

    StepRunner steps;
    RecordingArranger arranger;
    handoff::RecordingHandoffs handoffs;
    // Declared last on purpose: its initializer calls services_(), which refers to steps, arranger
    // and handoffs, and members are built in the order of their declaration.
    PaletteRunner runner;
};

TEST_F(PaletteRunnerTest, APageAFolderAndAMissingPath) {
    installChrome();
    // The blanks around the folder's path must not matter: it is opened below and does not appear
    // among the missing ones.
    const auto missing = runner.run(open({"https://example.com/a", " ~/資料 ", "/nope/x"}));
    EXPECT_EQ(missing, std::vector<std::string>{"/nope/x"});
    // The missing paths are already returned before the clock moves; the openings are checked only
    // after it has.
    clock.advance(2);
    ASSERT_TRUE(chrome()->running);
    EXPECT_EQ(chrome()->openedFiles, std::vector<std::string>{"https://example.com/a"});
    // The folder goes out as a file URL with its name percent-encoded from UTF-8, three bytes for
    // each of the two characters.
    EXPECT_EQ(desktop.workspace.openedURLs, std::vector<std::string>{"file://" + (home() / "%E8%B3%87%E6%96%99").string()});
    // The browser's title is asked even though this item is not arranged; without the flag no wait
    // or placing follows.
    EXPECT_EQ(arranger.calls, std::vector<std::string>{"title:com.google.Chrome"});
}

TEST_F(PaletteRunnerTest, WhatCountsAsAWebAddress) {
    installChrome();
    const auto missing = runner.run(open({"HTTPS://EXAMPLE.COM/A", "file:///tmp", "example.com", "https://a b"}));
    EXPECT_EQ(missing, (std::vector<std::string>{"file:///tmp", "example.com"}));
    clock.advance(2);
    // Its case kept; the address with a blank inside forms no URL and is left out silently.
    EXPECT_EQ(chrome()->openedFiles, std::vector<std::string>{"HTTPS://EXAMPLE.COM/A"});
    EXPECT_TRUE(runner.run(open({})).empty());
}

TEST_F(PaletteRunnerTest, ANewWindowAsksForAnotherInstanceOnlyOfARunningBrowser) {
    installChrome();
    runner.run(open({"https://a.jp", "https://b.jp"}, true));
    clock.advance(2);
    // Both pages travel in one opening, after a single "--new-window", so they share one window
    // instead of getting one each.
    ASSERT_EQ(chrome()->openings.size(), 1u);
    // The browser was not running yet, so there is no instance to ask a second one of.
    EXPECT_FALSE(chrome()->openings[0].newInstance);
    EXPECT_EQ(chrome()->openings[0].arguments, (std::vector<std::string>{"--new-window", "https://a.jp", "https://b.jp"}));
    EXPECT_TRUE(chrome()->openings[0].activate);

    runner.run(open({"https://c.jp"}, true));
    clock.advance(2);
    ASSERT_EQ(chrome()->openings.size(), 2u);
    // The first pick left the browser running, and that alone turns the flag on for the same kind
    // of item.
    EXPECT_TRUE(chrome()->openings[1].newInstance);
    EXPECT_EQ(chrome()->openings[1].arguments, (std::vector<std::string>{"--new-window", "https://c.jp"}));
}

TEST_F(PaletteRunnerTest, ArrangedPagesAndFoldersCascadeAndADocumentOnlyWaits) {
    installChrome();
    // Asked before the page opens, this title is what the wait must see replaced.
    arranger.title = "前のページ";
    // The page stands second in the list and the folders around it, yet the expected calls deal
    // with the page first.
    runner.run(open({"~/資料", "https://a.jp", "~/経理", "~/memo.txt"}, true, true));
    clock.advance(5);
    // Each folder is waited for by its own name before it is placed. The offset grows by 100
    // points both ways per folder: 0,0 for the first, 100,100 for the second. The memo leaves no
    // entry, as a document is not placed.
    EXPECT_EQ(arranger.calls, (std::vector<std::string>{
                                  "title:com.google.Chrome",
                                  "change:com.google.Chrome:前のページ",
                                  "browser:com.google.Chrome",
                                  "waitTitle:com.apple.finder:資料",
                                  "place:com.apple.finder:topLeft:0,0",
                                  "waitTitle:com.apple.finder:経理",
                                  "place:com.apple.finder:topLeft:100,100",
                              }));
    // Two folders and the memo; the page went to the browser's own entry and is not counted here.
    EXPECT_EQ(desktop.workspace.openedURLs.size(), 3u);

    // Without a new window the wait looks for any focused window.
    arranger.calls.clear();
    runner.run(open({"https://b.jp"}, false, true));
    clock.advance(2);
    // Entry 0 is again the title query. The title set above still stands, but without a new window
    // it is not passed on, hence "-".
    EXPECT_EQ(arranger.calls[1], "change:com.google.Chrome:-");
}

TEST_F(PaletteRunnerTest, WithoutTheBrowserPagesGoToTheDefaultAndNothingIsArranged) {
    services.apps.uninstall(PaletteRunner::chrome);
    runner.run(open({"https://a.jp", "https://b.jp"}, true, true));
    clock.advance(2);
    // With the browser gone each page is handed to the workspace as a URL of its own.
    EXPECT_EQ(desktop.workspace.openedURLs, (std::vector<std::string>{"https://a.jp", "https://b.jp"}));
    // The title is asked before the browser turns out to be absent; after that neither a wait nor
    // a placing happens, though the item asks for both.
    EXPECT_EQ(arranger.calls, std::vector<std::string>{"title:com.google.Chrome"});
}

TEST_F(PaletteRunnerTest, MacroItemsGoToTheHandOff) {
    PaletteItem m = PaletteItem::make(Kind::macro, "m");
    EXPECT_TRUE(runner.run(m).empty());
    // An item with no macro chosen hands nothing over and reports nothing missing.
    EXPECT_TRUE(handoffs.calls.empty());
    m.macro = Uuid::random();
    runner.run(m);
    // The hand-off gets the macro's id together with a fixed word for where the call came from.
    EXPECT_EQ(handoffs.calls, std::vector<std::string>{"macro:" + m.macro->string() + ":パレット"});
    EXPECT_TRUE(runner.run(PaletteItem::make(Kind::header, "h")).empty());
}

TEST_F(PaletteRunnerTest, ATextIsPastedWithItsDateAndTheUsersContentsComeBack) {
    platform::VirtualApp& editor = desktop.addEditor();
    desktop.workspace.bringToFront(editor.info.bundleID);
    // One item in two forms: a restore that kept only the plain text would fail the comparison of
    // whole items at the end.
    desktop.pasteboard.copyFromOtherApp({platform::PasteboardItem{{{"public.utf8-plain-text", "mine"}, {"public.html", "<b>mine</b>"}}}});
    const auto before = desktop.pasteboard.items();
    const TimePoint start = clock.now();
    runner.run(PaletteItem::make(Kind::text, "t", "日付 {日時:yyyy}"));
    // The paste falls between 0.02 and 0.04 virtual seconds after the pick. Checking on both sides
    // pins the delay without naming it exactly.
    clock.advance(0.02);
    EXPECT_EQ(editor.editor->text(), "");
    clock.advance(0.02);
    EXPECT_EQ(editor.editor->text(), "日付 " + formatDate(start, "yyyy", "en_US_POSIX"));
    EXPECT_NE(desktop.pasteboard.items(), before);
    // The contents must be back by 0.39 seconds after the pick; by then the editor has long taken
    // the text.
    clock.advance(0.35);
    EXPECT_EQ(desktop.pasteboard.items(), before);
}

TEST_F(PaletteRunnerTest, OtherUsersHomes) {
    services.files.addUser("hana", root / "hana");
    fs::create_directories(root / "hana" / "共有");
    EXPECT_TRUE(runner.run(open({"~hana/共有"})).empty());
    // An unknown user's home cannot be resolved, so the path is reported exactly as the item has
    // it.
    EXPECT_EQ(runner.run(open({"~taro/x"})), std::vector<std::string>{"~taro/x"});
    // A name without a slash after it expands to the home folder itself.
    EXPECT_EQ(runner.expand("~hana"), (root / "hana").string());
}

// The window arranger itself over the simulated desktop, whose Finder focuses a window named after
// each folder it opens.
TEST_F(PaletteRunnerTest, ArrangedFoldersCascadeFromTheVisibleTopLeft) {
    std::vector<std::string> actions;
    // The callback only records. It has to stay unused: the cascade is made by writing frames
    // directly, not by running a window action.
    WindowArranger windows(desktop.axWindows, desktop.workspace, desktop.screens, clock,
                           [&](WindowAction a, std::optional<platform::AXElement>, bool) { actions.push_back(std::string(caseName(a))); });
    PaletteArranging arranging(windows);
    PaletteRunner::Services s = services_();
    s.arranger = &arranging;
    // Declared after the windows and the arranging it refers to, so that it is destroyed before
    // them.
    PaletteRunner real(s);
    real.run(open({"~/資料", "~/経理"}, false, true));
    clock.advance(6);
    // Frames are gathered folder by folder, so the first belongs to 資料 and the last to 経理 whatever
    // the order of the writes. A window written more than once appears more than once, each time
    // with its present frame, hence "at least two" below.
    std::vector<platform::Rect> frames;
    for (const char* name : {"資料", "経理"})
        for (const auto& w : desktop.axWindows.frameWrites())
            if (auto v = desktop.axWindows.window(w.window); v && v->title == name) frames.push_back(*desktop.axWindows.frame(w.window));
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().x, 0);
    // The visible area starts at y 25, below the top of the screen. The second folder is one step
    // on: 0 + 100 across and 25 + 100 = 125 down.
    EXPECT_EQ(frames.front().y, 25);
    EXPECT_EQ(frames.back().x, 100);
    EXPECT_EQ(frames.back().y, 125);
    EXPECT_TRUE(actions.empty());
}

} // namespace
} // namespace varnok::testing
