// Folder triggers: the watcher of one folder over files in a temporary folder, where arrivals go, the
// chain limit, and one smoke test over a real inotify watch.

#include "TriggerFixture.h"

#include "base/Files.h"
#if VARNOK_HOST_LINUX
#include "platform/linux/InotifyFileWatch.h"
#endif

#include <fstream>
#include <poll.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using On = MacroTrigger::Kind;
using Arrival = MacroTriggerCenter::Arrival;

// Appends, so a second write to the same path makes the file longer instead of replacing it.
void write(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::app);
    out << bytes;
}

class FolderWatchTest : public TriggerTest {
public:
    // The folder has to exist before watch() is called: a watch over a missing path is not alive.
    FolderWatchTest() { fs::create_directories(in); }
    std::unique_ptr<FolderWatch> watch() {
        // Each report is kept as a list of its own, so a test can tell one report of three files
        // from three reports.
        return std::make_unique<FolderWatch>(in.string(), clock, &simulated.fileWatch,
                                             [this](const std::vector<FolderWatch::Arrival>& a) { reports.push_back(a); });
    }
    void event() {
        // The event carries the folder and the kind of change but no file name, so the watch has
        // to find what is new by itself.
        simulated.fileWatch.send(in, platform::FolderChange::entries);
        clock.runPending();
    }
    std::vector<std::string> reported() const {
        std::vector<std::string> out;
        for (const auto& list : reports)
            for (const auto& a : list) out.push_back(fs::path(a.path).filename().string());
        return out;
    }
    fs::path in = home() / "In";
    std::vector<std::vector<FolderWatch::Arrival>> reports;
};

// --- one folder -------------------------------------------------------------------------------------

TEST_F(FolderWatchTest, AFileIsReportedAboutThreeSecondsAfterItsFirstEvent) {
    // Written before the watch is made, so it belongs to what was already there. Written after it,
    // the file would count as an arrival.
    write(in / "old.pdf", "x");
    auto w = watch();
    const TimePoint first = clock.now();
    write(in / "new.pdf", "abc");
    event();
    // 2.9 s is just short of the wait; the next 0.2 s make 3.1 s, just past it.
    clock.advance(2.9);
    EXPECT_TRUE(reports.empty());
    clock.advance(0.2);
    ASSERT_EQ(reported(), (std::vector<std::string>{"new.pdf"}));
    // seen is the time of the event, not of the report about three seconds later.
    EXPECT_EQ(reports[0][0].seen, first);
    clock.advance(60);
    event();
    clock.advance(10);
    EXPECT_EQ(reports.size(), 1u);   // old.pdf never, new.pdf once
}

TEST_F(FolderWatchTest, AGrowingFileIsReportedOnceTwoReadingsAgree) {
    auto w = watch();
    // The file has 100, 200, 300 and 400 bytes as the delays pass, so no reading repeats the one
    // before. One more delay without a write leaves it at 400, and then it is reported. One event
    // is enough for all the readings.
    for (int i = 0; i < 4; ++i) {
        write(in / "big.mov", std::string(100, 'x'));
        if (i == 0) event();
        clock.advance(FolderWatch::rescanDelay);
    }
    EXPECT_TRUE(reports.empty());
    clock.advance(FolderWatch::rescanDelay);
    EXPECT_EQ(reported(), (std::vector<std::string>{"big.mov"}));
}

TEST_F(FolderWatchTest, HiddenFilesAndDownloadsInProgressAreNotReportedUntilRenamed) {
    auto w = watch();
    write(in / ".DS_Store", "x");
    // The endings are in upper and mixed case, so the match has to ignore case.
    write(in / "movie.mp4.CRDOWNLOAD", "xxxx");
    write(in / "a.Part", "x");
    event();
    clock.advance(10);
    EXPECT_TRUE(reports.empty());
    // Under its new name the file counts as an arrival with its own wait of about three seconds,
    // though its bytes have been there for ten.
    fs::rename(in / "movie.mp4.CRDOWNLOAD", in / "movie.mp4");
    event();
    clock.advance(3.1);
    EXPECT_EQ(reported(), (std::vector<std::string>{"movie.mp4"}));
}

TEST_F(FolderWatchTest, FilesFoundInOneRescanComeTogetherAscending) {
    auto w = watch();
    // Written as c, a, b, so the ascending order cannot come from the order of writing.
    for (const char* name : {"c.txt", "a.txt", "b.txt"}) write(in / name, "x");
    event();
    clock.advance(3.1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reported(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(FolderWatchTest, TheFolderGoingEndsTheWatch) {
    auto w = watch();
    ASSERT_TRUE(w->alive());
    simulated.fileWatch.send(in, platform::FolderChange::gone);
    clock.runPending();
    EXPECT_FALSE(w->alive());
    EXPECT_FALSE(FolderWatch("/nowhere/at/all", clock, &simulated.fileWatch, {}).alive());
}

// --- the rules ----------------------------------------------------------------------------------------

TEST(FolderRules, ClassifyArrival) {
    // Cases are offsets from T. During a run that began at T, a file seen at T - 0.5 is held and
    // one at T - 0.6 is not. With the end at T + 3, T + 5.5 is 2.5 s later and still counts as
    // after the run, while T + 7 is 4 s later and does not. A missing start holds the file during
    // a run; a missing end lets it run now.
    const TimePoint T = 1'000'000;
    struct Case {
        const char* name;
        TimePoint seen;
        bool running;
        std::optional<TimePoint> start, end;
        Arrival expected;
    } cases[] = {
        {"running, seen at the start", T + 1, true, T, std::nullopt, Arrival::hold},
        {"running, seen just before the start", T - 0.5, true, T, std::nullopt, Arrival::hold},
        {"running, seen well before", T - 0.6, true, T, std::nullopt, Arrival::now},
        {"running, no start recorded", T, true, std::nullopt, std::nullopt, Arrival::hold},
        {"came before the run", T - 3, false, T, T + 3, Arrival::now},
        {"1 s after the end", T + 4, false, T, T + 3, Arrival::afterRun},
        {"2.5 s after the end", T + 5.5, false, T, T + 3, Arrival::afterRun},
        {"4 s after the end", T + 7, false, T, T + 3, Arrival::now},
        {"never ran", T + 5, false, std::nullopt, std::nullopt, Arrival::now},
        {"no end recorded", T + 5, false, T, std::nullopt, Arrival::now},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacroTriggerCenter::classifyArrival(c.seen, c.running, c.start, c.end), c.expected) << c.name;
}

TEST(FolderRules, PlanHeld) {
    using Plan = MacroTriggerCenter::HeldPlan;
    // The predicate decides which held paths may still run. With only2, 1.pdf falls out and the
    // doubled 2.pdf is taken once, using one turn.
    const auto only2 = [](const std::string& p) { return p == "/x/2.pdf"; };
    const auto all = [](const std::string&) { return true; };
    EXPECT_EQ(MacroTriggerCenter::planHeld({"/x/2.pdf"}, 0, 3, all), (Plan{{"/x/2.pdf"}, 1, {}}));
    EXPECT_EQ(MacroTriggerCenter::planHeld({"/x/1.pdf", "/x/2.pdf", "/x/2.pdf"}, 0, 3, only2), (Plan{{"/x/2.pdf"}, 1, {}}));
    // All 3 turns are used: nothing runs, the count stays at 3 and both paths come back in the
    // last field as the ones left out.
    EXPECT_EQ(MacroTriggerCenter::planHeld({"/x/a", "/x/b"}, 3, 3, all), (Plan{{}, 3, {"/x/a", "/x/b"}}));
    EXPECT_EQ(MacroTriggerCenter::planHeld({}, 3, 3, all), (Plan{{}, 3, {}}));
    // No path passes the predicate, so no turn is used and the count stays at 2.
    EXPECT_EQ(MacroTriggerCenter::planHeld({"/x/1.pdf"}, 2, 3, only2), (Plan{{}, 2, {}}));
}

// --- the center's folder side ------------------------------------------------------------------------

TEST_F(FolderWatchTest, AnArrivalRunsWithTheFileAsVariables) {
    // A names the folder by "~" and by its full path, and B puts a space before the "~". All three
    // have to lead to the same folder.
    Macro a = macro("A", {trigger(On::folder, [](auto& t) { t.path = "~/In"; }),
                          trigger(On::folder, [this](auto& t) { t.path = in.string(); })});
    Macro b = macro("B", {trigger(On::folder, [](auto& t) { t.path = " ~/In"; })});
    arm({a, b});
    write(in / "報告.pdf", "x");
    event();
    clock.advance(3.1);
    // Each macro once, one after the other.
    ASSERT_EQ(gate.lines(), (std::vector<std::string>{"A:フォルダ 報告.pdf"}));
    EXPECT_EQ(gate.runs[0].vars,
              (MacroVariables{{"ファイル", (in / "報告.pdf").string()}, {"ファイル名", "報告.pdf"}}));
    // B's run follows with no step of the clock: A's completion is what moves the queue on.
    gate.finish(0);
    EXPECT_EQ(gate.lines().back(), "B:フォルダ 報告.pdf");
}

// One folder named with and without a trailing "/" in two triggers of one macro: one run a file.
TEST_F(FolderWatchTest, AFolderNamedTwoWaysRunsEachFileOnce) {
    Macro a = macro("A", {trigger(On::folder, [](auto& t) { t.path = "~/In"; }),
                          trigger(On::folder, [](auto& t) { t.path = "~/In/"; })});
    arm({a});
    write(in / "a.pdf", "x");
    // The system tells every watch of the folder, however its path was written.
    simulated.fileWatch.send(in.string() + "/", platform::FolderChange::entries);
    // The send before this one named the folder with a slash, this one without, so the one file is
    // announced twice.
    event();
    clock.advance(3.1);
    ASSERT_EQ(gate.lines(), (std::vector<std::string>{"A:フォルダ a.pdf"}));
    gate.finish(0);
    // Time for a second run to show up, had one been queued behind the first.
    clock.advance(5);
    EXPECT_EQ(gate.lines().size(), 1u);
}

TEST_F(FolderWatchTest, AFileThatCameWhileItsMacroRanRunsAfterIt) {
    Macro a = macro("A", {trigger(On::folder, [](auto& t) { t.path = "~/In"; })});
    arm({a});
    // This run has an empty completion, so the center is not told when it ends. It learns of both
    // start and end by polling, hence the pollSeconds after finish below.
    gate.startByKey(a);
    clock.advance(MacroTriggerCenter::pollSeconds);   // the poll sees the key's run
    write(in / "1.pdf", "x");
    event();
    clock.advance(3.1);
    EXPECT_EQ(gate.runs.size(), 1u);
    gate.finish(0);
    clock.advance(MacroTriggerCenter::pollSeconds);
    EXPECT_EQ(gate.lines().back(), "A:フォルダ 1.pdf");

    // A held file that went before the end is not run.
    write(in / "2.pdf", "x");
    event();
    clock.advance(3.1);
    // Removed after it was reported and before the run ends, so the check for the file has to
    // happen when held files are taken up, not when they arrive.
    fs::remove(in / "2.pdf");
    gate.finish(1);
    clock.advance(MacroTriggerCenter::pollSeconds + MacroTriggerCenter::retryDelay);
    EXPECT_EQ(gate.runs.size(), 2u);
}

TEST_F(FolderWatchTest, AMacroFeedingItsOwnFolderStopsOnTheFourthTurn) {
    Macro a = macro("出力", {trigger(On::folder, [](auto& t) { t.path = "~/In"; })});
    arm({a});
    write(in / "in.txt", "x");
    event();
    clock.advance(3.1);
    ASSERT_EQ(gate.runs.size(), 1u);
    // Every run writes one file into the folder it watches, and it comes while the run lasts.
    for (int turn = 1; turn <= 4; ++turn) {
        // out1.txt arrives during the run for in.txt and gives the first re-run, out2.txt and
        // out3.txt the second and third. out4.txt meets the limit of 3 and is named in the message
        // instead of run.
        write(in / ("out" + std::to_string(turn) + ".txt"), "x");
        event();
        clock.advance(3.1);
        gate.finish(gate.runs.size() - 1);
        clock.advance(MacroTriggerCenter::retryDelay + 0.1);
    }
    ASSERT_EQ(gate.runs.size(), 4u);   // the first and three re-runs
    EXPECT_EQ(gate.runs.back().trigger, "フォルダ out3.txt");
    const std::string message =
        "動いている間に入ったファイルから続けて 3 回動いたので、止めました（自分で出したファイルで回り続けないため）。"
        "きっかけにしなかったファイル: out4.txt";
    EXPECT_EQ(services.log.lines(), (std::vector<std::string>{"Varnok: 「出力」 " + message}));
    clock.runPending();
    const auto entry = runLog.lastEntry(a.id.string());
    ASSERT_TRUE(entry);
    // The log entry has the bare kind of trigger; the file's name is in the message.
    EXPECT_EQ(entry->trigger, "フォルダ");
    EXPECT_EQ(entry->result, "cancelled");
    EXPECT_EQ(entry->message, message);
    EXPECT_EQ(entry->macro, "出力");
}

TEST_F(FolderWatchTest, WhilePausedArrivalsAreDropped) {
    arm({macro("A", {trigger(On::folder, [](auto& t) { t.path = "~/In"; })})});
    center->pause.paused = true;
    write(in / "1.pdf", "x");
    event();
    clock.advance(3.1);
    // Lifted after the arrival was reported. The 30 s that follow show that it was dropped and not
    // kept for later.
    center->pause.paused = false;
    clock.advance(30);
    EXPECT_TRUE(gate.runs.empty());
}

// --- a real folder --------------------------------------------------------------------------------

#if VARNOK_HOST_LINUX
TEST_F(FolderWatchTest, ARealInotifyEventLeadsToOneArrival) {
    // Only the file watch is real. poll waits up to 2 s of real time for the kernel's event, while
    // the wait before a report still passes on the virtual clock.
    platform::InotifyFileWatch real;
    ASSERT_GE(real.fd(), 0);
    FolderWatch w(in.string(), clock, &real, [this](const std::vector<FolderWatch::Arrival>& a) { reports.push_back(a); });
    ASSERT_TRUE(w.alive());
    write(in / "scan.pdf", "%PDF");
    pollfd p{real.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_GE(real.pump(), 1u);
    clock.advance(3.1);
    EXPECT_EQ(reported(), (std::vector<std::string>{"scan.pdf"}));

    fs::remove_all(in);
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    real.pump();
    // False right after pump, without a step of the clock.
    EXPECT_FALSE(w.alive());
}
#endif

} // namespace
} // namespace varnok::testing
