// Around the quit: the swap started for a verified folder, the silent preparation and the quit, the
// launch record and the announcement, and the folder name's repair, in a temporary home.

#include "update/AfterQuit.h"
#include "update/InstallerScript.h"
#include "update/UpdatePrompt.h"
#include "update/UpdateRecords.h"

#include "support/TempFolder.h"

#include "base/VirtualClock.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualEnvironment.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

#include <map>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace varnok::UpdateInstaller {
namespace {

namespace fs = std::filesystem;

// Records what would start; answers with a pid, or fails when told.
class RecordingProcesses final : public platform::Processes {
public:
    std::vector<platform::ProcessRequest> started;
    std::string failWith;
    // The request is recorded before the failure is decided, so a start that fails still counts in
    // started.
    platform::DetachedStart startDetached(const platform::ProcessRequest& r) override {
        started.push_back(r);
        if (!failWith.empty()) return {0, failWith};
        return {4242, ""};
    }
    // The rest of the interface is inert: start never calls its callback, and running is false for
    // every id.
    Id start(const platform::ProcessRequest&, std::function<void(platform::ProcessEnd)>) override { return 0; }
    void signal(Id, int) override {}
    void abandonPipes(Id) override {}
    bool running(Id) const override { return false; }
    int ownId() const override { return 1; }
    std::map<std::string, std::string> ownEnvironment() const override { return {}; }
};

// A file that is missing reads as an empty string, so a comparison fails with a readable message
// instead of an exception.
std::string afterQuitText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the parent folders as needed and replaces the text of an existing file, which the folder
// name test relies on when it rewrites Info.json in a loop.
void afterQuitWrite(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The name and version are pasted into the JSON unescaped, so neither may hold a quote or a
// backslash.
std::string afterQuitInfo(const std::string& name, const std::string& version) {
    return R"({"CFBundleIdentifier":"app.varnok.Varnok","CFBundleName":")" + name +
           R"(","CFBundleShortVersionString":")" + version + R"("})";
}

// Gives each test a temporary home and virtual services. A test builds an AfterQuit from
// services(), drives it, and then reads what was left in processes.started, log, defaults and
// terminated.
class AfterQuitTest : public ::testing::Test {
protected:
    testing::TempFolder home{"varnok-afterquit"};
    VirtualClock clock{1'765'357'500};   // 2025-12-10 09:05:00 UTC
    RecordingProcesses processes;
    platform::VirtualBundleInfo bundle;
    platform::VirtualEnvironment env;
    platform::VirtualSystemLog log;
    // Built from bundle, so it has to be declared after it.
    platform::VirtualUserDefaults defaults{bundle};
    std::vector<UpdatePrompt::Feed> downloads;
    std::vector<DownloadCallbacks> pending;
    int terminated = 0;

    // Lays out a version 1.2 install on disk and points the bundle at it. The folder and the name
    // are separate so that a test can have them disagree, as with the folder Varnok-1.2 whose info
    // says Varnok.
    fs::path installed(const std::string& folder = "Varnok", const std::string& name = "Varnok") {
        const fs::path at = home / ".local/opt" / folder;
        afterQuitWrite(at / "Info.json", afterQuitInfo(name, "1.2"));
        afterQuitWrite(at / "bin/varnok", "#!/bin/sh\n");
        bundle.setInstallFolder(at);
        bundle.setShortVersion("1.2");
        return at;
    }
    // The process starter is a parameter so that the last test can pass one that really starts
    // programs; the others pass the recorder.
    AfterQuitServices services(platform::Processes& p) {
        AfterQuitServices s{clock, p, bundle, env, log, defaults};
        s.pid = 77;
        s.home = home.path();
        s.trash = home / ".local/share/Trash";
        s.environment = {{"PATH", "/usr/bin:/bin"}};
        // Nothing is downloaded. The feed and its callbacks are stored at the same index of
        // downloads and pending, and the download stays in flight until the test calls
        // pending[i].completion itself.
        s.download = [this](const UpdatePrompt::Feed& feed, DownloadCallbacks c) {
            downloads.push_back(feed);
            pending.push_back(std::move(c));
            return std::make_shared<Task>();
        };
        s.terminate = [this] { ++terminated; };
        return s;
    }
    static UpdatePrompt::Feed feedWithZip() {
        UpdatePrompt::Feed f;
        f.version = "1.3";
        f.zip = Url::parse("https://example.com/apps/varnok/Varnok-1.3.zip");
        return f;
    }
};

// Both switches are dropped by the start of their names. X_UPDATE_PROMPT_ holds the same text two
// characters in and must stay, so a filter that searched the whole name would fail here.
TEST(AfterQuitEnvironment, ScriptsGetNoTestSwitch) {
    std::string a = "PATH=/bin", b = "UPDATE_PROMPT_TEST_NO_RELAUNCH=1", c = "APP_BUNDLE_NAME_TEST_ALLOW_ANYWHERE=1",
                d = "HOME=/home/u", e = "X_UPDATE_PROMPT_=kept";
    char* vars[] = {a.data(), b.data(), c.data(), d.data(), e.data(), nullptr};
    EXPECT_EQ(scriptEnvironment(vars),
              (std::map<std::string, std::string>{{"HOME", "/home/u"}, {"PATH", "/bin"}, {"X_UPDATE_PROMPT_", "kept"}}));
}

TEST_F(AfterQuitTest, TheSwapStartsOnceWithItsPathsAsArguments) {
    const fs::path at = installed();
    AfterQuit q(services(processes));
    // Neither path in this test exists on disk. They differ only in nowhere against update-app-1,
    // so the working folder is recognised by its name within the path, and a path without one is
    // refused before anything starts.
    EXPECT_EQ(q.replaceAfterQuit(home / "tmp/nowhere/x/Varnok", true), "作業用のフォルダが見つかりません " + (home / "tmp/nowhere/x/Varnok").string());
    EXPECT_TRUE(processes.started.empty());

    ASSERT_EQ(q.replaceAfterQuit(home / "tmp/update-app-1/x/Varnok", true), std::nullopt);
    ASSERT_EQ(processes.started.size(), 1u);
    const auto& r = processes.started[0];
    EXPECT_EQ(r.program, "/bin/sh");
    // The script receives its values by position, so the order checked here must change together
    // with the script: process id, new folder, installed folder, the two trash paths, the trash
    // info text, working folder, relaunch flag.
    ASSERT_EQ(r.args.size(), 11u);
    EXPECT_EQ(r.args[3], "77");
    EXPECT_EQ(r.args[4], (home / "tmp/update-app-1/x/Varnok").string());
    EXPECT_EQ(r.args[5], at.string());
    // The virtual clock has not moved since the request, so the same name comes out here as in the
    // swap.
    const std::string name = trashName("Varnok", "1.2", clock.now());
    EXPECT_EQ(r.args[6], (home / ".local/share/Trash/files" / name).string());
    EXPECT_EQ(r.args[7], (home / ".local/share/Trash/info" / (name + ".trashinfo")).string());
    EXPECT_TRUE(r.args[8].starts_with("[Trash Info]\nPath=" + percentEncoded(at.string(), "/") + "\nDeletionDate="));
    // The working folder lies two levels above the new copy: update-app-1/x/Varnok gives
    // update-app-1.
    EXPECT_EQ(r.args[9], (home / "tmp/update-app-1").string());
    EXPECT_EQ(r.args[10], "1");
    // Exactly the map set in services(), with nothing added from the environment of the test
    // process.
    EXPECT_EQ(r.environment, (std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}}));

    // A second request (the quit's own) starts nothing more.
    EXPECT_EQ(q.replaceAfterQuit(home / "tmp/update-app-1/x/Varnok", false), std::nullopt);
    EXPECT_EQ(processes.started.size(), 1u);
}

TEST_F(AfterQuitTest, APreparationInFlightCountsAsPreparedAndTheQuitSwapsOnce) {
    installed();
    AfterQuit q(services(processes));
    q.prepareForQuit(feedWithZip());
    // The first download has not completed yet, so this request arrives while it is in flight.
    q.prepareForQuit(feedWithZip());
    EXPECT_EQ(downloads.size(), 1u) << "one download, however often asked";
    defaults.set(UpdatePrompt::autoInstallKey, true);
    // Completes the download by hand with the path of the unpacked new version, which is what the
    // quit will swap in.
    pending[0].completion(Result(home / "tmp/update-app-1/x/Varnok"));
    EXPECT_TRUE(q.prepared());
    EXPECT_EQ(log.lines().back(), "UpdatePrompt: 1.3 を用意しました。終了したときに差し替えます");
    q.prepareForQuit(feedWithZip());
    EXPECT_EQ(downloads.size(), 1u);
    q.willTerminate();
    // The repeated call must not start a second swap; the size check below would see 2.
    q.willTerminate();
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_EQ(processes.started[0].args.back(), "0") << "not started again after a silent install";
}

TEST_F(AfterQuitTest, TheQuitHonoursTheSwitchAndLogsFailures) {
    installed();
    {
        // The inner scope ends this object before the second half builds a new one, which then
        // begins with no preparation of its own.
        AfterQuit q(services(processes));
        q.prepareForQuit(feedWithZip());
        // The two texts of the Failure end up in one log line, joined by a space.
        pending.back().completion(Result(Failure{"署名を確認できませんでした。", "x"}));
        EXPECT_FALSE(q.prepared());
        EXPECT_EQ(log.lines().back(), "UpdatePrompt: 自動インストールの用意ができませんでした: 署名を確認できませんでした。 x");
        q.prepareForQuit(feedWithZip());
        EXPECT_EQ(downloads.size(), 2u) << "a failed preparation may be tried again";
        pending.back().completion(Result(home / "tmp/update-app-1/x/Varnok"));
        q.willTerminate();   // the switch is off
        EXPECT_TRUE(processes.started.empty());
        EXPECT_EQ(log.lines().back(), "UpdatePrompt: 自動インストールがオフになったので、差し替えません");
    }
    defaults.set(UpdatePrompt::autoInstallKey, true);
    // From here startDetached answers with pid 0 and this text, which must appear at the end of
    // the log line.
    processes.failWith = "No such file";
    AfterQuit q(services(processes));
    q.prepareForQuit(feedWithZip());
    pending.back().completion(Result(home / "tmp/update-app-1/x/Varnok"));
    q.willTerminate();
    EXPECT_EQ(log.lines().back(), "UpdatePrompt: 終了時の差し替えを始められませんでした: No such file");
}

TEST_F(AfterQuitTest, TheLaunchRecordAndTheAnnouncement) {
    // One row is one launch of version 1.2. before is the version on record (nullopt: none),
    // completedFrom the value of the test variable (null: unset), announced what is shown, and
    // recorded what is on record afterwards. The row that is not replaceable keeps 1.1 on record
    // and announces nothing. With the variable set to x, 1.2 is announced but the record stays at
    // 1.0; an empty value behaves as if it were unset.
    const struct {
        const char* name;
        std::optional<std::string> before;
        bool replaceable;
        const char* completedFrom;
        std::optional<std::string> announced;
        std::optional<std::string> recorded;
    } cases[] = {
        {"first launch", std::nullopt, true, nullptr, std::nullopt, "1.2"},
        {"same version", "1.2", true, nullptr, std::nullopt, "1.2"},
        {"older version", "1.3", true, nullptr, std::nullopt, "1.2"},
        {"after an update", "1.1", true, nullptr, "1.2", "1.2"},
        {"not replaceable", "1.1", false, nullptr, std::nullopt, "1.1"},
        {"test hook", "1.0", true, "x", "1.2", "1.0"},
        {"test hook empty", "1.1", true, "", "1.2", "1.2"},
    };
    // The defaults, the environment and the bundle carry over from row to row, so each row has to
    // set or clear every one of them.
    for (const auto& c : cases) {
        if (c.replaceable) installed();
        else bundle.setInstallFolder(std::nullopt);
        bundle.setShortVersion("1.2");
        if (c.before) defaults.set("updatePrompt.lastLaunchedVersion", *c.before);
        else defaults.remove("updatePrompt.lastLaunchedVersion");
        if (c.completedFrom) env.set("UPDATE_PROMPT_TEST_COMPLETED_FROM", c.completedFrom);
        else env.unset("UPDATE_PROMPT_TEST_COMPLETED_FROM");
        AfterQuit q(services(processes));
        std::vector<std::string> shown;
        EXPECT_FALSE(q.beginLaunch([&](const std::string& v) { shown.push_back(v); })) << c.name;
        // Nothing may show at 0.7 s, but it must have shown at 0.7 + 0.2 = 0.9 s, so the
        // announcement's delay lies between the two. shown is captured by reference and has to
        // live through both steps.
        clock.advance(0.7);
        EXPECT_TRUE(shown.empty()) << c.name;
        clock.advance(0.2);
        EXPECT_EQ(shown.empty() ? std::nullopt : std::optional(shown[0]), c.announced) << c.name;
        EXPECT_EQ(defaults.string("updatePrompt.lastLaunchedVersion"), c.recorded) << c.name;
    }
    // The log is never cleared, so this covers all seven rows: two lines in total, which means
    // that the row with the variable set to x announces without logging.
    EXPECT_EQ(log.lines(), std::vector<std::string>(2, "UpdatePrompt: 1.1 から 1.2 へのアップデートが完了しました"))
        << "after an update, and with an empty test hook";
}

TEST_F(AfterQuitTest, TheFolderTakesTheNameItsInfoAsksFor) {
    const fs::path at = installed("Varnok-1.2");
    AfterQuit q(services(processes));
    EXPECT_TRUE(q.fixIfNeeded());
    ASSERT_EQ(processes.started.size(), 1u);
    // After the script and its name sh come the process id, the present path, the wanted path and
    // the relaunch flag.
    EXPECT_EQ(processes.started[0].args,
              (std::vector<std::string>{"-c", renameScript(), "sh", "77", at.string(), (home / ".local/opt/Varnok").string(), "1"}));
    EXPECT_EQ(log.lines().back(), "AppBundleName: Varnok-1.2 を Varnok に変えて開き直します");
    // Lets work that is due at this very moment run, without moving the time, before the count is
    // read.
    clock.advance(0);
    EXPECT_EQ(terminated, 1);

    // Within ten minutes: refused; a clock set back counts as no attempt.
    EXPECT_FALSE(q.fixIfNeeded());
    EXPECT_EQ(log.lines().back(), "AppBundleName: 10分以内に名前を変えようとしたので、今回は変えません");
    // The attempt now lies an hour ahead, so the time since it is -3600 s. That is less than 600
    // s, yet it must not be taken for a recent attempt.
    defaults.set("appBundleName.lastAttempt", clock.now() + 3600);
    env.set("APP_BUNDLE_NAME_TEST_NO_RELAUNCH", "1");
    EXPECT_TRUE(q.fixIfNeeded());
    EXPECT_EQ(processes.started.back().args.back(), "0");

    // Without this the ten-minute refusal could answer first, and the check for an existing target
    // would not be reached.
    defaults.remove("appBundleName.lastAttempt");
    fs::create_directories(home / ".local/opt/Varnok");
    EXPECT_FALSE(q.fixIfNeeded());
    EXPECT_EQ(log.lines().back(), "AppBundleName: " + (home / ".local/opt/Varnok").string() + " がすでにあるので、名前を変えません");

    // Elsewhere nothing happens, without a line; the test switch allows it.
    const std::size_t lines = log.lines().size();
    const fs::path elsewhere = home / "Downloads/Varnok-1.2";
    afterQuitWrite(elsewhere / "Info.json", afterQuitInfo("Varnok", "1.2"));
    bundle.setInstallFolder(elsewhere);
    EXPECT_FALSE(q.fixIfNeeded());
    EXPECT_EQ(log.lines().size(), lines);
    env.set("APP_BUNDLE_NAME_TEST_ALLOW_ANYWHERE", "1");
    // lastAttempt was last removed before the two refusals above and the clock has not moved, so
    // this success also shows that a refusal records no attempt.
    EXPECT_TRUE(q.fixIfNeeded());

    // A name that is no plain folder name, or the right name already: nothing.
    for (const std::string name : {"Varnok-1.2", "", "..", "-x", "a/b"}) {
        afterQuitWrite(elsewhere / "Info.json", afterQuitInfo(name, "1.2"));
        // Cleared for every name, and the switch that allows any place is still set, so only the
        // name itself can cause the refusal.
        defaults.remove("appBundleName.lastAttempt");
        EXPECT_FALSE(q.fixIfNeeded()) << name;
    }
}

// Runs the real script against real files: the swap is requested while the program still runs,
// then the program is ended, and the new version must start from the installed path.
TEST_F(AfterQuitTest, TheRealSwapOutlivesItsStarter) {
    platform::PosixProcesses real(clock);
    const fs::path at = installed();
    // Exists only in the old version, so finding it in the trash shows that the old folder was
    // moved there with its contents.
    afterQuitWrite(at / "old.txt", "old");
    const fs::path work = home / "tmp/update-app-1";
    afterQuitWrite(work / "update.zip", "zip");
    afterQuitWrite(work / "x/Varnok/Info.json", afterQuitInfo("Varnok", "1.3"));
    // The new program leaves its mark one level above its own bin folder, so the mark turns up in
    // the installed folder only if the program was started from there.
    afterQuitWrite(work / "x/Varnok/bin/varnok", "#!/bin/sh\necho started > \"$(dirname \"$0\")/../started\"\n");
    // A file written through ofstream is not executable, and the relaunch has to run this one.
    fs::permissions(work / "x/Varnok/bin/varnok", fs::perms::owner_all);

    std::string sleepPath = "/bin/sleep", seconds = "60";
    char* argv[] = {sleepPath.data(), seconds.data(), nullptr};
    pid_t program = 0;
    ASSERT_EQ(::posix_spawn(&program, argv[0], nullptr, nullptr, argv, environ), 0);
    AfterQuitServices s = services(real);
    // The sleeping process takes the place of the running app, so the test decides when the app
    // quits.
    s.pid = program;
    AfterQuit q(s);
    // The kill that follows is not enough alone: an ended child keeps its process id until waitpid
    // collects it, and would still look alive to anyone checking that id.
    ASSERT_EQ(q.replaceAfterQuit(work / "x/Varnok", true), std::nullopt);
    ::kill(program, SIGTERM);
    ::waitpid(program, nullptr, 0);
    // The relaunched stand-in's mark is the event the test waits for (with a guard against a hang).
    for (int i = 0; i < 500 && !fs::exists(at / "started"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop gives up after 500 x 20 ms = 10 s; the missing file then reads as empty and the
    // test fails here.
    EXPECT_EQ(afterQuitText(at / "started"), "started\n");
    EXPECT_NE(afterQuitText(at / "Info.json").find("1.3"), std::string::npos);
    EXPECT_FALSE(fs::exists(work));
    // Real time has passed but the virtual clock has not moved, so the name computed now is still
    // the one used for the swap.
    const std::string name = trashName("Varnok", "1.2", clock.now());
    EXPECT_EQ(afterQuitText(home / ".local/share/Trash/files" / name / "old.txt"), "old");
    EXPECT_TRUE(fs::exists(home / ".local/share/Trash/info" / (name + ".trashinfo")));
}

} // namespace
} // namespace varnok::UpdateInstaller
