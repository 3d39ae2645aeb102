// The helper against a real child: a stand-in for `claude` at "~/.local/bin/claude" of a
// temporary home records how it was started and plays a scenario.

#include "ClaudeHelperFixture.h"
#include "platform/posix/PosixProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

class ClaudeStandInTest : public ::testing::Test, public ClaudeHelperFixture {
public:
    ClaudeStandInTest() {
        fs::create_directories(home / ".local/bin");
        fs::copy_file(VARNOK_CLAUDE_STAND_IN, tool);
        // The copy must be executable by its owner, or the helper would have no tool to start.
        fs::permissions(tool, fs::perms::owner_all);
        // Both variables are set before services() is called below, so the child's environment can
        // carry them.
        environment["STANDIN_SCENARIO"] = (folder / "scenario").string();
        environment["STANDIN_RECORD"] = (folder / "record").string();
        helper = std::make_unique<ClaudeHelper>(services(processes));
        attach(*helper);
    }
    void scenario(const std::vector<std::string>& lines) {
        std::ofstream out(folder / "scenario");
        for (const auto& l : lines) out << l << '\n';
    }
    // Until the run is over, or the wall-clock limit of a hung child.
    void waitForEnd(double wallSeconds = 20) {
        // Reaching the limit is no failure here; the function just returns, and the expectations
        // after it report a run that has not ended.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (helper->running() && std::chrono::steady_clock::now() < until) processes.waitForEnds(0.5);
    }
    void waitForStatus(const std::string& text) {
        // Waits for any activity and not for ends, since a status changes through output while the
        // child is still running.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (helper->status.get() != text && std::chrono::steady_clock::now() < until) processes.waitForAny(0.5);
    }
    std::string record() const {
        // A missing file gives an empty string, so a child that never started fails the comparison
        // with the expected text.
        std::ifstream in(folder / "record");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string readLine(const std::string& path) {
        // The path goes in without JSON escaping, so it must hold no quotes or backslashes.
        return R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Read","input":{"file_path":")" + path +
               R"("}}]}})";
    }

    // Built from the fixture's home, which is ready because base classes are constructed before
    // members.
    fs::path tool = home / ".local/bin/claude";
    platform::PosixProcesses processes{clock};
    std::unique_ptr<ClaudeHelper> helper;
};

TEST_F(ClaudeStandInTest, ASettingRequestRunsConfinedAndOpensItsDraft) {
    const fs::path draft = settingDrafts() / "挨拶.json";
    // The file is written before the line that reports it, so it exists when the helper reads of
    // it.
    scenario({"out " + readLine("/d/x.md"), "write " + draft.string() + R"( {"rules":[{"key":"f6","do":{"kind":"text","text":"こんにちは"}}]})",
              "out " + writeLine(draft), "out " + resultLine("入れる割り当てを1つ書きました", 0.04)});
    const ClaudeTask task = ClaudeTask::setting(DraftArea::remap, "F6 で挨拶");
    helper->start(task);
    waitForEnd();
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::done);
    EXPECT_DOUBLE_EQ(helper->cost.get(), 0.04);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"context", "show:挨拶.json"}));

    // The recorded arguments are each closed by a "--" line, since the role and the prompt can
    // contain line breaks of their own.
    std::string expected = "args\n";
    for (const auto& a : ClaudeCommand::arguments(task, data, settingDrafts(), "試しの Mac", MacroCheck::thisMachine(home.string())))
        expected += a + "\n--\n";
    // The first "/usr/bin" is the PATH handed to the helper, the second begins the fixed list
    // added behind it; repeats are not removed.
    expected += "cwd " + work.string() + "\npath /usr/bin:/usr/bin:/bin:/usr/sbin:/sbin:/opt/homebrew/bin:" +
                (home / ".local/bin").string() + "\ninput 0\n";
    EXPECT_EQ(record(), expected);
}

TEST_F(ClaudeStandInTest, ARetryRunsTheToolAgainOnce) {
    const fs::path draft = macroDrafts() / "壊れた.json";
    // Both runs play this same scenario, so the retry breaks the file again. The run still ends as
    // done, with twice 0.01 as its cost.
    scenario({"write " + draft.string() + " { broken", "out " + writeLine(draft), "out " + resultLine("", 0.01)});
    helper->start(ClaudeTask::build("作って"));
    waitForEnd();
    ASSERT_TRUE(helper->current());
    EXPECT_EQ(helper->current()->kind, ClaudeTask::Kind::retry);
    // This sentence belongs to the retry's prompt, so finding it proves that the second request
    // reached the child.
    EXPECT_NE(record().find("下書き「壊れた.json」をアプリで点検したところ"), std::string::npos);
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::done);
    EXPECT_NEAR(helper->cost.get(), 0.02, 1e-9);
    EXPECT_EQ(model.calls, (std::vector<std::string>{"refresh", "select:壊れた.json"}));
}

TEST_F(ClaudeStandInTest, ACrashAndLongErrorOutputEndTheRun) {
    // 200,000 bytes are more than a Linux pipe holds by default, so the child could not get to its
    // crash unless error output is read while it runs.
    scenario({"errbytes 200000", "err 最後の行", "crash"});
    helper->start(ClaudeTask::build("x"));
    waitForEnd();
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::failed);
    const std::string reply = helper->reply.get();
    // rfind with position 0 tests the beginning of the text. The code shown is the signal's
    // number, as the child died by SIGABRT.
    EXPECT_EQ(reply.rfind("Claude Code が途中で止まりました（終了コード " + std::to_string(SIGABRT) + "）。\n", 0), 0u);
    // 390 e's and the 4 characters of the last line make 394, within the 400 that are kept.
    // Counted in bytes they would be 402, so the tail has to be measured in characters.
    EXPECT_NE(reply.find(std::string(390, 'e') + "最後の行"), std::string::npos);
}

TEST_F(ClaudeStandInTest, HugeAndBrokenLinesAreSkipped) {
    scenario({"bigline 20000000", "out \\xff\\xfe{", "raw " + resultLine("残りました", 0.5)});
    helper->start(ClaudeTask::build("x"));
    // A longer limit than usual, as 20 million bytes have to pass through the pipe.
    waitForEnd(60);
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::done);
    EXPECT_EQ(helper->reply.get(), "残りました");
    EXPECT_DOUBLE_EQ(helper->cost.get(), 0.5);
}

TEST_F(ClaudeStandInTest, AStopEndsAToolThatIgnoresSigterm) {
    scenario({"term ignore", "out " + readLine("/d/待つ.md"), "wait"});
    helper->start(ClaudeTask::build("x"));
    // The scenario sets "term ignore" before this output, so once the status shows, the child
    // already ignores the signal.
    waitForStatus("「待つ.md」を読んでいます");
    helper->stop();
    EXPECT_FALSE(processes.waitForEnds(0.3));   // still there
    // Moves the virtual clock past the grace, which sends the SIGKILL that the child cannot
    // ignore.
    clock.advance(ClaudeHelper::killAfter);
    waitForEnd();
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::failed);
    EXPECT_EQ(helper->reply.get(), "止めました。");
}

TEST_F(ClaudeStandInTest, AStopDoesNotWaitForAGrandchildHoldingTheOutput) {
    scenario({"grandchild 4000", "out " + readLine("/d/孫.md"), "term await"});
    helper->start(ClaudeTask::build("x"));
    waitForStatus("「孫.md」を読んでいます");
    helper->stop();
    const auto began = std::chrono::steady_clock::now();
    // The clock is not advanced, so the run has to end without the SIGKILL. If it does not, this
    // wait gives up after 3 seconds and the next line fails.
    waitForEnd(3);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
    EXPECT_EQ(helper->reply.get(), "止めました。");
}

// Gone or a zombie no one has reaped yet; a real process's end, waited for up to a wall-clock limit.
bool goneWithin(pid_t pid, double wallSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    // The body runs before the time is checked, so a limit of 0 still takes one look.
    do {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // The file cannot be read once the process has been reaped, and then the first read fails.
        if (!std::getline(stat, line)) return true;
        // The command name stands in parentheses and may itself contain spaces or a ")". In "12
        // (a) b) Z 1" the last ")" is the right one, and the state letter stands two places after
        // it.
        const auto close = line.rfind(')');
        if (close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// A tool that answers the stop with status 0 after writing a draft with problems, and leaves behind
// a process of its group that ignores SIGTERM.
class StoppedRunTest : public ClaudeStandInTest {
public:
    pid_t stopRun() {
        const fs::path draft = macroDrafts() / "途中.json";
        scenario({"stubborn " + (folder / "pid").string(), "write " + draft.string() + " { broken", "out " + writeLine(draft),
                  "out " + readLine("/d/止める.md"), "term zero"});
        helper->start(ClaudeTask::build("x"));
        // By this status the pid file and the broken draft have been written, since the scenario
        // has them first.
        waitForStatus("「止める.md」を読んでいます");
        helper->stop();
        waitForEnd();
        // Stays 0 if the file is missing or holds no number; the callers assert a positive pid
        // before they look for the process.
        pid_t pid = 0;
        std::ifstream(folder / "pid") >> pid;
        return pid;
    }
};

TEST_F(StoppedRunTest, AStopAnsweredWithStatusZeroEndsAsStoppedAndItsGroupDiesAfterTheGrace) {
    const pid_t pid = stopRun();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::failed);
    EXPECT_EQ(helper->reply.get(), "止めました。");
    EXPECT_EQ(helper->current()->kind, ClaudeTask::Kind::build);   // no retry of a stopped run
    // The run is over, yet the process left behind lives on until the grace has passed.
    EXPECT_FALSE(goneWithin(pid, 0));
    // The kill is still due after the tool's own exit, and it goes to the group, which is how it
    // reaches this process.
    clock.advance(ClaudeHelper::killAfter);
    EXPECT_TRUE(goneWithin(pid, 10));
}

TEST_F(StoppedRunTest, TheQuitKillsTheGroupOfAStoppedRun) {
    const pid_t pid = stopRun();
    ASSERT_GT(pid, 0);
    // Destroying the helper has to kill the group at once: the clock stands still, so the end of
    // the grace never comes.
    helper.reset();
    EXPECT_TRUE(goneWithin(pid, 10));
}

TEST_F(ClaudeStandInTest, NoCandidateLaunchesNothing) {
    fs::remove(tool);
    helper->start(ClaudeTask::build("x"));
    EXPECT_EQ(helper->phase.get(), ClaudeHelper::Phase::failed);
    // The failure comes before any process is made, so there is no child to wait for.
    EXPECT_EQ(processes.count(), 0u);
}

} // namespace
} // namespace varnok::testing
