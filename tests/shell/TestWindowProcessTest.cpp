// The test-window helper as the self-test starts it: the built program with VARNOK_TESTWINDOW.

#include <QProcess>
#include <QProcessEnvironment>

#include "base/Files.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnok {
namespace {

TEST(TestWindowProcessTest, WritesNoughtAndEndsWhenItsParentGoes) {
    testing::TempFolder root("varnok-testwindow");
    const auto file = root.path() / "count";
    // Orphans come to this process, so that it can wait for the helper after its parent ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString::fromStdString(root.path().string()));
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("VARNOK_TESTWINDOW", QString::fromStdString(file.string()));
    env.insert("F", QString::fromStdString(file.string()));
    env.insert("B", VARNOK_BINARY);
    QProcess parent;
    parent.setProcessEnvironment(env);
    // The parent waits for the first count, then gives the helper's id and ends. The helper writes
    // nowhere near the parent's pipes, which close with the parent: a late warning there would end
    // it with SIGPIPE.
    parent.start("/bin/sh", {"-c", "\"$B\" >/dev/null 2>&1 & while [ ! -s \"$F\" ]; do sleep 0.05; done; echo $!"});
    ASSERT_TRUE(parent.waitForFinished(30'000));
    const pid_t helper = static_cast<pid_t>(parent.readAllStandardOutput().trimmed().toLongLong());
    ASSERT_GT(helper, 0);
    EXPECT_EQ(readFile(file), "0");

    int status = -1;
    pid_t ended = -1;
    // Qt's own child handling may interrupt the wait.
    do ended = ::waitpid(helper, &status, 0);
    while (ended < 0 && errno == EINTR);
    ASSERT_EQ(ended, helper) << std::strerror(errno);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace varnok
