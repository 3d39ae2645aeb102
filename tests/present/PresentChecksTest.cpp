/*
 * Runs the program's own self-tests and its screenshot run on the simulated desktop and checks
 * both their results and what they leave behind. Unit lists return at once, while live lists are
 * tasks that need the virtual clock moved forward before they finish. Much of the checking is
 * about traces: settings, pointer, running tools and the user's board file must be as they were
 * before the run.
 */
#include "PresentActionsFixture.h"

#include "checks/SelfTest.h"
#include "base/Files.h"
#include "base/Text.h"
#include "present/views/CursorOverlayPanel.h"
#include "present/views/PresentShots.h"
#include "platform/virtual/VirtualProcessMemory.h"

#include <sys/stat.h>

namespace varnok {
namespace {

class PresentChecksTest : public testing::PresentActionsFixture {
protected:
    // Runs a live list to its end on the virtual clock.
    SelfTest::Results run(Task<SelfTest::Results> task) {
        // Stays empty if the task gives no results or needs more than 100 steps of 0.1 s, ten
        // virtual seconds. The caller then gets an empty list, which its count check catches.
        std::optional<SelfTest::Results> got;
        start(std::move(task), [&](std::optional<SelfTest::Results> r, std::exception_ptr) { got = std::move(r); });
        for (int i = 0; i < 100 && !got; ++i) clock.advance(0.1);
        settle();
        return got.value_or(SelfTest::Results{});
    }
    static void expectAllOk(const SelfTest::Results& results, std::size_t count) {
        // The count matters as much as the loop, since an empty list would pass the loop without a
        // single check.
        EXPECT_EQ(results.size(), count);
        for (const auto& r : results) EXPECT_TRUE(r.ok) << r.title << " — " << r.detail;
    }
    // The pointer leads into the caller's list, so that list must be a named variable that
    // outlives it. An unknown title gives null.
    static const SelfTest::Result* find(const SelfTest::Results& results, const std::string& title) {
        for (const auto& r : results)
            if (r.title == title) return &r;
        return nullptr;
    }
};

TEST(SelfTestForms, DefaultTextualForms) {
    // A lone number keeps at least one decimal, so 16 becomes "16.0", while frameText below writes
    // whole numbers bare.
    EXPECT_EQ(SelfTest::number(16), "16.0");
    EXPECT_EQ(SelfTest::number(276.25), "276.25");
    EXPECT_EQ(SelfTest::point({300, 752}), "(300.0, 752.0)");
    EXPECT_EQ(SelfTest::rect({476.5, 276.25, 48, 48}), "(476.5, 276.25, 48.0, 48.0)");
    EXPECT_EQ(SelfTest::frameText({0, 0, 1440, 900}), "{{0, 0}, {1440, 900}}");
    EXPECT_EQ(SelfTest::format("%+.1f", 0.0), "+0.0");
    const std::string longer(100, 'x');
    // The hundred leading characters make the result long enough to show a formatter that cuts its
    // text at a short buffer.
    EXPECT_EQ(SelfTest::format((longer + "%.1f、上限 5 MB）").c_str(), 2.0), longer + "2.0、上限 5 MB）");
    platform::VirtualProcessMemory memory;
    memory.footprint = 12.5;
    EXPECT_EQ(SelfTest::footprintMB(memory), 12.5);
}

TEST_F(PresentChecksTest, TimerChecks) {
    const auto unit = actions().timer().selfTests();
    expectAllOk(unit, 22);
    EXPECT_EQ(find(unit, "タイマー: 単位の部品だけが小さく描く印を持つ")->detail, "9 分(単位) 58 秒(単位)");
    // rfind with position 0 looks for the text at the very start, so this checks the first pair
    // and leaves the rest of the detail open.
    EXPECT_EQ(find(unit, "タイマー: 残り1分の知らせは、2分以上で60秒を切ったときだけ")->detail.rfind("30.0/600.0→true ", 0), 0u);
    // Taking one sound away must fail the sound check and name exactly what is missing.
    desktop.sound.names.erase("Purr");
    const auto withoutPurr = actions().timer().selfTests();   // find points into it
    const auto* sounds = find(withoutPurr, "タイマー: 選べる終わりの音が macOS にある");
    EXPECT_FALSE(sounds->ok);
    EXPECT_EQ(sounds->detail, "Purr");

    const auto live = run(actions().timer().liveTests());
    expectAllOk(live, 7);
    EXPECT_EQ(find(live, "タイマー（実物）: パネルが画面いっぱい")->detail, "frame {{0, 0}, {1440, 900}}");
    EXPECT_EQ(actions().timer().phase(), PresentTimer::Phase::idle);
    EXPECT_TRUE(bar.items().empty());
    EXPECT_TRUE(desktop.sound.played.empty());

    // With a timer already running, the live list gives one failed result and does not take the
    // timer over.
    actions().timer().start(30.0, false);
    const auto busy = run(actions().timer().liveTests());
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_FALSE(busy[0].ok);
    EXPECT_TRUE(actions().timer().running()) << "left alone";
    actions().timer().stop();
    settle();
}

TEST_F(PresentChecksTest, CursorChecks) {
    const auto unit = PresentCursor::selfTests();
    expectAllOk(unit, 14);
    EXPECT_EQ(unit[0].title, "カーソルの強調: 輪の枠がカーソルの中心にそろう");
    // The frame's centre is the cursor's: 476.5 + 24 = 500.5 and 276.25 + 24 = 300.25. The
    // 14-point frame below has the same centre, 493.5 + 7 and 293.25 + 7.
    EXPECT_EQ(unit[0].detail, "枠 (476.5, 276.25, 48.0, 48.0)");
    EXPECT_EQ(unit[2].detail, "枠 (493.5, 293.25, 14.0, 14.0)");
    // Sizes are held between 12 and 400, and a value that is not a number falls to the lower end.
    EXPECT_EQ(unit[6].detail, "1→12.0・10000→400.0・nan→12.0");
    EXPECT_EQ(unit[13].detail, "枠 (478.5, 276.25, 48.0, 48.0)");

    twoScreens();
    settings.cursor.enabled = true;
    settings.cursor.style = CursorStyle::disc;
    apply();
    // An odd pointer position and a non-empty set of settings make it visible if the live run
    // fails to put them back.
    desktop.warpPointer({111, 222});
    const auto live = run(actions().cursorLiveTests());
    expectAllOk(live, 6);
    EXPECT_EQ(actions().settings(), settings) << "the settings are back";
    EXPECT_TRUE(actions().cursor().running()) << "running again, as before";
    EXPECT_EQ(desktop.pointerLocation(), (platform::Point{111, 222}));
    EXPECT_FALSE(actions().cursor().hiddenByDrawing());
}

TEST_F(PresentChecksTest, CursorChecksWithoutAScreen) {
    desktop.screens.list.clear();
    // With no screen the list stops at one failed result and never starts the highlight.
    const auto live = run(actions().cursorLiveTests());
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].title, "カーソルの強調（実地）: 画面がない");
    EXPECT_FALSE(live[0].ok);
    EXPECT_FALSE(actions().cursor().running());
}

TEST_F(PresentChecksTest, DrawChecks) {
    const auto unit = draw().selfTests();
    expectAllOk(unit, 26);
    // The end point snaps to a direction and keeps its distance: (10, 1) is √101 = 10.05 long and
    // becomes level, while (10, 9) is √181 = 13.45 long and lands on the diagonal, 13.45 / √2 =
    // 9.51 each way.
    EXPECT_EQ(unit[0].detail, "(10,1) → (10.05, 0.00)、(10,9) → (9.51, 9.51)");
    EXPECT_EQ(unit[8].detail, "2→1→0→やり直す 1、足すとやり直せない true、全部消す 0→戻す 2、消しゴム 1→戻す 2");
    EXPECT_EQ(unit[20].detail, "上 (300.0, 752.0)・下 (300.0, 8.0)・左 (8.0, 100.0)・右 (946.0, 100.0)");
    EXPECT_EQ(unit[25].detail, "描く false・太さ 6.0・分 15");

    const auto users = boards->file();
    std::filesystem::create_directories(users.parent_path());
    // Stands for a board the user already had. Its text is compared after the run, so a live test
    // that saves over it is noticed.
    writeFileAtomically(users, "{\"version\":2,\"strokes\":[]}");
    const std::string mine = readFile(users);
    settings.draw.autoClear = DrawAutoClear::keep;
    apply();
    const auto live = run(actions().drawLiveTests());
    expectAllOk(live, 14);
    // The longest title, whole: a fixed buffer cut it mid-character.
    for (const auto& r : live) EXPECT_TRUE(isValidUtf8(r.title) && isValidUtf8(r.detail)) << r.title;
    EXPECT_TRUE(std::any_of(live.begin(), live.end(), [](const SelfTest::Result& r) {
        // The measured megabytes sit in the middle of the title and vary, so just the start and
        // the end are matched.
        return r.title.starts_with("描く（本物）: PNG に書き出したあと、写しを残さない（") && r.title.ends_with(" MB、上限 5 MB）");
    }));
    EXPECT_EQ(actions().settings(), settings);
    EXPECT_EQ(readFile(users), mine) << "the user's board is not touched";
    EXPECT_FALSE(boards->overrideURL) << "cleared";
    EXPECT_FALSE(draw().overlay());
    EXPECT_FALSE(draw().board());
}

TEST_F(PresentChecksTest, DrawLiveChecksWithoutAScreen) {
    desktop.screens.list.clear();
    const auto live = run(actions().drawLiveTests());
    // Unlike the cursor's list, this one still runs in full. Its layer check compares layers with
    // screens, and none against none passes.
    ASSERT_EQ(live.size(), 14u);
    EXPECT_EQ(live[1].detail, "出ている true・層 0 枚／画面 0 枚");
    EXPECT_TRUE(live[1].ok);
}

TEST_F(PresentChecksTest, ScreenshotsWriteTheSixteenPicturesAndDone) {
    const auto out = tmp / "shots";
    std::filesystem::create_directories(boards->file().parent_path());
    writeFileAtomically(boards->file(), "{\"version\":2,\"strokes\":[]}");
    const std::string mine = readFile(boards->file());
    desktop.warpPointer({123, 456});
    PresentShots::Services s;
    s.tools = &actions();
    s.post = &desktop;
    s.marker = 0x5641524E4F4B;
    std::vector<bool> looks;
    s.setDark = [&](bool dark) { looks.push_back(dark); };
    bool done = false;
    // The callback sets done whether the run succeeded or threw, so done just means it ended. The
    // comparison of the written files shows that it worked.
    start(PresentShots::run(out, s), [&](std::exception_ptr) { done = true; });
    for (int i = 0; i < 1000 && !done; ++i) clock.advance(0.1);
    settle();
    ASSERT_TRUE(done);
    std::set<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(out)) written.insert(e.path().filename().string());
    const auto names = PresentShots::fileNames();
    std::set<std::string> want(names.begin(), names.end());
    want.insert("done.txt");
    // The sets must be equal, so a stray file fails the test as surely as a missing picture.
    EXPECT_EQ(written, want);
    EXPECT_EQ(PresentShots::fileNames().front(), "timer-light.png");
    // The look is switched just twice, light first and then dark, not once per picture.
    EXPECT_EQ(looks, (std::vector<bool>{false, true}));
    EXPECT_EQ(readFile(out / "done.txt"), "done");
    EXPECT_EQ(readFile(boards->file()), mine);
    // Another override may remain; what must not remain is one that points into the run's
    // temporary folder.
    EXPECT_FALSE(boards->overrideURL && boards->overrideURL->string().find("varnok-shots-") != std::string::npos);
    EXPECT_EQ(desktop.pointerLocation(), (platform::Point{123, 456}));
    // The board was drawn on: five strokes in the second board's picture.
    const QImage board(QString::fromStdString((out / "whiteboard-black-dark.png").string()));
    // Twice the 1440 points of the simulated screen's width, so the picture is saved at double
    // scale.
    EXPECT_EQ(board.width(), 2880);
}

TEST(PrivateFolders, MadeExclusivelyAndForTheUserAlone) {
    const auto a = SelfTest::makePrivateFolder("varnok-test-");
    ASSERT_TRUE(a);
    struct stat st {};
    ASSERT_EQ(::stat(a->c_str(), &st), 0);
    // The mask strips the file type bits and leaves the permissions: 0700 lets the owner in and
    // nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto b = SelfTest::makePrivateFolder("varnok-test-");
    ASSERT_TRUE(b);
    // The same prefix twice must give two folders, so one run never lands in another's.
    EXPECT_NE(*a, *b);
    std::filesystem::remove_all(*a);
    std::filesystem::remove_all(*b);
}

} // namespace
} // namespace varnok
