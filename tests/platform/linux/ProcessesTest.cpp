// Real children through posix_spawn: what of their output is kept, and how much of it the program
// holds at once, whatever the child writes.

#include "base/VirtualClock.h"
#include "platform/posix/PosixProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace varnok::platform {
namespace {

// The second field of statm is the resident size in pages, so it is multiplied by the page size to
// get bytes.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs the command through sh -c, so that the tests can use pipes, redirections and background
// jobs.
ProcessRequest shell(const std::string& command) {
    ProcessRequest r;
    r.program = "/bin/sh";
    r.args = {"-c", command};
    return r;
}

// Holds the end of one child. It stays empty until the callback runs, and must outlive the child
// because the callback points to it.
struct Ended {
    std::optional<ProcessEnd> end;
    std::function<void(ProcessEnd)> take() {
        return [this](ProcessEnd e) { end = std::move(e); };
    }
};

// Until the end came or 30 s of real time passed.
void waitFor(PosixProcesses& processes, const Ended& ended) {
    // The limit uses the steady clock because the VirtualClock given to the processes is not
    // advanced in these tests.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended.end && std::chrono::steady_clock::now() < until) processes.waitForAny(0.1);
}

TEST(PosixProcesses, StandardOutputIsKeptUpToItsBoundAndTheChildEndedPastIt) {
    VirtualClock clock;
    PosixProcesses processes(clock);
    struct Case {
        std::string command;
        bool cut;
    };
    // With a limit of 1000, exactly 1000 bytes pass uncut and 1001 are cut. The yes commands never
    // end by themselves, so an end arrives only if the program stops them; in the last one two
    // background children share the shell's output.
    for (const Case& c : {Case{"head -c 1000 /dev/zero", false}, Case{"head -c 1001 /dev/zero", true},
                          Case{"yes", true}, Case{"yes & yes & wait", true}}) {
        ProcessRequest r = shell(c.command);
        r.outputLimit = 1000;
        Ended ended;
        processes.start(r, ended.take());
        waitFor(processes, ended);
        ASSERT_TRUE(ended.end) << c.command;
        EXPECT_EQ(ended.end->outputCut, c.cut) << c.command;
        EXPECT_LE(ended.end->output.size(), 1000u) << c.command;
        if (!c.cut) {
            EXPECT_EQ(ended.end->output, std::string(1000, '\0'));
            EXPECT_TRUE(ended.end->exited);
        }
    }
}

TEST(PosixProcesses, StandardErrorKeepsItsHeadOrItsTail) {
    VirtualClock clock;
    PosixProcesses processes(clock);
    ProcessRequest r = shell("echo first >&2; head -c 200000 /dev/zero | tr '\\0' x >&2; echo last >&2");
    r.errorHead = 100;
    Ended head;
    processes.start(r, head.take());
    waitFor(processes, head);
    ASSERT_TRUE(head.end);
    // The first 100 bytes: 6 for "first" with its newline, then 94 of the x's.
    EXPECT_EQ(head.end->errorOutput, "first\n" + std::string(94, 'x'));
    EXPECT_EQ(head.end->status, 0);
    // errorHead is still set on this request, yet the result is the tail alone: 95 x's and the 5
    // bytes of "last" with its newline.
    r.errorTail = 100;
    Ended tail;
    processes.start(r, tail.take());
    waitFor(processes, tail);
    ASSERT_TRUE(tail.end);
    EXPECT_EQ(tail.end->errorOutput, std::string(95, 'x') + "last\n");
}

TEST(PosixProcesses, AStreamingChildWaitsWhileItsOutputIsNotTaken) {
    VirtualClock clock;
    PosixProcesses processes(clock);
    // At 256 MiB the output is far above the 64 MiB of growth allowed below, so a program that
    // buffered it all would be noticed.
    constexpr std::size_t total = 256u * 1024u * 1024u;
    ProcessRequest r = shell("head -c " + std::to_string(total) + " /dev/zero");
    std::size_t streamed = 0;
    r.onOutput = [&](const std::string& chunk) { streamed += chunk.size(); };
    const std::size_t before = residentBytes();
    Ended ended;
    processes.start(r, ended.take());
    // Nobody takes the output for a while: the child writes what fits and then waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(residentBytes(), before + 64u * 1024u * 1024u);
    // Output is handed over only while the caller waits for processes, not from a background
    // thread, so the callback can change streamed without a lock.
    EXPECT_EQ(streamed, 0u);
    waitFor(processes, ended);
    ASSERT_TRUE(ended.end);
    EXPECT_EQ(streamed, total);
    EXPECT_FALSE(ended.end->outputCut);
    EXPECT_EQ(ended.end->status, 0);
}

} // namespace
} // namespace varnok::platform
