// The self-test of the built program, headless over a fresh home: its report and the exit status
// CI reads.

#include "shell/BuiltProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace varnok {
namespace {

namespace fs = std::filesystem;

// The keys area alone waits about 40 s of its own.
constexpr int kSelfTestWaitMs = 180'000;

// Runs the built program with VARNOK_SELFTEST naming the report file, then gathers exit status,
// standard error and report lines into an Outcome. Tests set up env before run(), which starts the
// program and waits for its end.
class SelfTestProcess : public testing::BuiltProgram {
protected:
    SelfTestProcess() : BuiltProgram("varnok-selftest", kSelfTestWaitMs) {
        env.insert("VARNOK_SELFTEST", QString::fromStdString(report.string()));
    }

    struct Outcome {
        int status = -1;
        std::string err;
        std::vector<std::string> lines;
        // Compares whole lines, while starting() compares only how a line begins, for lines whose
        // rest varies from run to run.
        bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
        std::vector<std::string> starting(const std::string& prefix) const {
            std::vector<std::string> out;
            for (const std::string& l : lines)
                if (l.rfind(prefix, 0) == 0) out.push_back(l);
            return out;
        }
    };
    // The report is read after the process has ended, so its lines are complete. The wait is
    // checked with EXPECT because gtest's fatal assertions cannot stand in a function that returns
    // a value; a timeout is recorded and the outcome is filled in all the same.
    Outcome run() {
        QProcess& p = start({});
        EXPECT_TRUE(p.waitForFinished(kSelfTestWaitMs));
        Outcome o{p.exitCode(), p.readAllStandardError().toStdString(), {}};
        // This is the fixture's own report path, even when a test points VARNOK_SELFTEST
        // elsewhere. A file that cannot be opened leaves lines empty.
        std::ifstream in(report);
        for (std::string line; std::getline(in, line);) o.lines.push_back(line);
        return o;
    }

    // Once the copy listens on the one-instance socket; false when it never does.
    bool holdsThePlace(QProcess& copy) {
        const fs::path socket = root / "run" / "varnok.sock";
        // waitForFinished serves as the pause: up to 300 waits of 100 ms, about 30 s, while the
        // copy lives. Once it has exited the waits return at once, so a failed start does not use
        // up the whole time.
        for (int i = 0; i < 300 && fs::status(socket).type() != fs::file_type::socket; ++i) copy.waitForFinished(100);
        return fs::status(socket).type() == fs::file_type::socket;
    }

    // Built from the base's root, and ready before the constructor's body puts it into env.
    const fs::path report = root / "report.txt";
};

TEST_F(SelfTestProcess, ThreeRoundsOfOneAreaPassOnEitherBackend) {
    env.insert("VARNOK_SELFTEST_ROUNDS", "3");
    env.insert("VARNOK_SELFTEST_ONLY", "conflict");
    for (const char* backend : {"virtual", ""}) {
        SCOPED_TRACE(backend);
        // env carries over from one pass to the next, so the pass without a name has to take the
        // variable out, or it would run on the backend of the pass before.
        if (*backend) env.insert("VARNOK_PLATFORM", backend);
        else env.remove("VARNOK_PLATFORM");
        const Outcome o = run();
        EXPECT_EQ(o.status, 0) << o.err;
        // front() and back() below need at least one line.
        ASSERT_FALSE(o.lines.empty());
        EXPECT_EQ(o.lines.front(), "絞り込み: conflict（全部を流すのは VARNOK_SELFTEST_ONLY を付けないとき）");
        EXPECT_EQ(o.starting("OK メモリ: ").size(), 4u);   // the start, the two usage checks, the growth
        // One line for each of the three rounds; the space after the word keeps the breakdown
        // lines, which begin with メモリの内訳, out of the count.
        EXPECT_EQ(o.starting("メモリ ").size(), 3u);
        EXPECT_EQ(o.starting("メモリの内訳 1周目 conflict: ").size(), 1u);
        // Of three rounds, two repeat the first.
        EXPECT_TRUE(o.has("OK くり返し: 2周ぶんの動作 NG 0件"));
        EXPECT_EQ(o.starting("OK メモリ: 1周目 ").size(), 1u);
        EXPECT_EQ(o.lines.back().rfind("合計: OK ", 0), 0u);
        // " / NG 0" is 7 bytes long, so finding it at size - 7 means that the line ends there. A
        // total with failures, such as " / NG 3", gives npos and fails.
        EXPECT_EQ(o.lines.back().find(" / NG 0"), o.lines.back().size() - 7);
    }
}

TEST_F(SelfTestProcess, AHeldBackLeakFailsTheGrowth) {
    env.insert("VARNOK_PLATFORM", "virtual");
    env.insert("VARNOK_SELFTEST_ROUNDS", "3");
    env.insert("VARNOK_SELFTEST_ONLY", "conflict");
    env.insert("VARNOK_SELFTEST_LEAK", "4");
    const Outcome o = run();
    EXPECT_EQ(o.status, 1) << o.err;
    // The same growth line that a run without the leak reports as OK, now as NG.
    EXPECT_EQ(o.starting("NG メモリ: 1周目 ").size(), 1u);
}

TEST_F(SelfTestProcess, AStrangerAreaStopsWithStatusOne) {
    env.insert("VARNOK_PLATFORM", "virtual");
    env.insert("VARNOK_SELFTEST_ONLY", "nope");
    const Outcome o = run();
    // The total below holds no NG, yet the status is 1: a run that tested nothing must not look
    // like a pass.
    EXPECT_EQ(o.status, 1);
    ASSERT_EQ(o.lines.size(), 2u);
    EXPECT_EQ(o.lines.back(), "合計: OK 0 / NG 0");
}

TEST_F(SelfTestProcess, AReportItCannotWriteEndsWithStatusTwoAndSaysWhere) {
    env.insert("VARNOK_PLATFORM", "virtual");
    env.insert("VARNOK_SELFTEST_ONLY", "nope");
    const std::string missing = (root / "missing" / "report.txt").string();
    env.insert("VARNOK_SELFTEST", QString::fromStdString(missing));
    const Outcome o = run();
    // With a writable report this area name ends with 1, so the 2 shows that the failed write
    // decides the status.
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(missing), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(SelfTestProcess, ARunningCopyIsWaitedForThenRefusedWithItsPid) {
    env.insert("VARNOK_PLATFORM", "virtual");
    // Copied before the area is chosen and without VARNOK_SELFTEST, so this copy starts as the
    // ordinary program.
    QProcessEnvironment plain = env;
    plain.remove("VARNOK_SELFTEST");
    QProcess& running = start({}, plain);
    // The self-test may start only after the copy holds the socket; otherwise it could take the
    // place itself and run.
    ASSERT_TRUE(holdsThePlace(running));
    env.insert("VARNOK_SELFTEST_ONLY", "conflict");
    const Outcome o = run();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.lines.at(1), "中止: Varnokの本体が動いています（pid " + std::to_string(running.processId()) +
                                 "）。本体を終了してから流してください");
    // The question claimed nothing: the copy still runs.
    EXPECT_EQ(running.state(), QProcess::Running);
}

TEST_F(SelfTestProcess, ASecondSelfTestWaitsForTheFirstThenIsRefusedAndTheFirstGoesOn) {
    env.insert("VARNOK_PLATFORM", "virtual");
    // The keys area runs for longer than the second one waits.
    QProcessEnvironment first = env;
    first.insert("VARNOK_SELFTEST_ONLY", "keys");
    // A report of its own keeps the first run from writing into the file that run() reads for the
    // second.
    first.insert("VARNOK_SELFTEST", QString::fromStdString((root / "first.txt").string()));
    QProcess& running = start({}, first);
    ASSERT_TRUE(holdsThePlace(running));
    env.insert("VARNOK_SELFTEST_ONLY", "conflict");
    const Outcome o = run();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"絞り込み: conflict（全部を流すのは VARNOK_SELFTEST_ONLY を付けないとき）",
                                                 "中止: Varnokの本体が動いています（pid " +
                                                     std::to_string(running.processId()) +
                                                     "）。本体を終了してから流してください",
                                                 "合計: OK 0 / NG 0"}));
    EXPECT_EQ(running.state(), QProcess::Running);
    // The first run is still under way, so its report is not there yet.
    EXPECT_FALSE(fs::exists(root / "first.txt"));
}

TEST_F(SelfTestProcess, AnEmptyReportPathStillRunsTheTestAndEndsWithStatusTwo) {
    env.insert("VARNOK_PLATFORM", "virtual");
    env.insert("VARNOK_SELFTEST_ONLY", "conflict");
    env.insert("VARNOK_SELFTEST", "");
    const Outcome o = run();
    // The conflict area ends with 0 when its report can be written, so the 2 comes from the report
    // alone.
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("the self-test report could not be written"), std::string::npos) << o.err;
}

TEST_F(SelfTestProcess, TheKeysAreaTypesItsCasesIntoItsOwnWindow) {
    env.insert("VARNOK_SELFTEST_ONLY", "keys");
    const Outcome o = run();
    EXPECT_EQ(o.status, 0) << o.err;
    const auto first = std::find(o.lines.begin(), o.lines.end(), "OK 押す: テンキー1 → a");
    // The two lines after this one are read through the iterator, so it must point at a line.
    ASSERT_NE(first, o.lines.end());
    EXPECT_EQ(first[1], "    期待: ↓a#0");
    EXPECT_EQ(first[2], "    実際: ↓a#0");
    EXPECT_TRUE(o.has("OK マウスの移動の量: 20px"));
    EXPECT_TRUE(o.has("OK キーと文字を続けて: 貼り付けのあと、クリップボードを元の中身に戻す"));
    EXPECT_EQ(o.starting("メモリの内訳 1周目 keys: ").size(), 1u);
    // Comparing with an empty list rather than a count makes a failure print the NG lines
    // themselves.
    EXPECT_EQ(o.starting("NG "), std::vector<std::string>{});
    // The exact total also catches cases that silently did not run; adding or removing a case in
    // the keys area changes the 51.
    EXPECT_EQ(o.lines.back(), "合計: OK 51 / NG 0");
}

TEST_F(SelfTestProcess, TheAbortStepStopsTheKeysWithStatusOne) {
    env.insert("VARNOK_SELFTEST_ONLY", "keys");
    env.insert("VARNOK_SELFTEST_ABORT_AT", "5");
    const Outcome o = run();
    EXPECT_EQ(o.status, 1);
    // The line names the round and the case at which the abort came, so it depends on the order
    // and wording of the keys cases as well as on the step number.
    EXPECT_TRUE(o.has("中止: 「中断」を押した（1周目 押し続ける（修飾キー）: テンキー3 を押したまま L → ⌃⌥L、b は出ない）"));
}

} // namespace
} // namespace varnok
