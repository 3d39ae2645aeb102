// The replacement script on the real /bin/sh in a temporary folder: names stay data, the swap, the
// trash entry, the relaunch, and a failed copy that changes nothing.

#include "update/InstallerScript.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

// POSIX leaves it to the program to declare this variable; it is the environment a spawned process
// gets by default.
extern char** environ;

namespace varnok::UpdateInstaller {
namespace {

// Starts a process and gives its pid. posix_spawn does not search PATH, so argv[0] must be a full
// path, and the caller has to reap the child with waitFor.
pid_t spawnProcess(const std::vector<std::string>& argv, char** environment = environ) {
    std::vector<char*> args;
    // posix_spawn takes non-const pointers but does not change the strings. The pointers stay
    // valid because argv outlives the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument list has to end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno; 0 is success.
    EXPECT_EQ(::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environment), 0);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as empty text, so a missing Info.json shows up as a failed
// comparison with "old" or "new".
std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::filesystem::path& file, const std::string& text, bool executable = false) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
    if (executable) std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

class InstallerScriptRun : public ::testing::Test {
protected:
    testing::TempFolder root{"varnok-script"};

    // Runs the script while a stand-in of the program is alive, ends that, and gives the exit status.
    int run(Replacement r) {
        // Lives far longer than the script needs to start, so the script finds the pid alive.
        const pid_t program = spawnProcess({"/bin/sleep", "60"});
        r.pid = program;
        // With "sh -c", the word after the script becomes $0, so the replacement's values begin at
        // $1. They never become part of the script text.
        std::vector<std::string> argv{"/bin/sh", "-c", installerScript(), "sh"};
        for (auto& a : arguments(r)) argv.push_back(a);
        const pid_t script = spawnProcess(argv);
        EXPECT_TRUE(std::filesystem::exists(r.dest)) << "nothing changes while the program runs";
        ::kill(program, SIGTERM);
        // The program must be reaped before the script is waited for. A killed child remains as a
        // zombie with a valid pid until then, so the script could go on seeing it as running while
        // the test waits for the script.
        waitFor(program);
        return waitFor(script);
    }

    // Lays out an installed folder and an unpacked new one. Their Info.json texts, "old" and
    // "new", tell later which folder ended up where. The trash paths are just named here, not
    // created.
    Replacement layout(const std::string& name, const std::string& trashName) {
        const auto dest = root / "opt" / name;
        writeFile(dest / "Info.json", "old");
        const auto work = root / "work";
        writeFile(work / "x/Varnok/Info.json", "new");
        // The stand-in of the new program notes that it was started.
        writeFile(work / "x/Varnok/bin/varnok", "#!/bin/sh\ntouch \"$(dirname \"$0\")/../relaunched\"\n", true);
        Replacement r;
        r.newFolder = (work / "x/Varnok").string();
        r.dest = dest.string();
        // The trash pairs files/NAME with info/NAME.trashinfo, so both paths are built from the
        // same name.
        r.trashedFolder = (root / "Trash/files" / trashName).string();
        r.trashInfoFile = (root / "Trash/info" / (trashName + ".trashinfo")).string();
        // Has no newline at its end; the script's file is expected to hold this text plus one.
        r.trashInfoText = "[Trash Info]\nPath=" + dest.string();
        r.workFolder = work.string();
        return r;
    }
};

// Each name holds something a shell would act on if it were pasted into the script: spaces,
// quotes, a command substitution, a leading dash, a semicolon or backticks. A name that ran as
// code would leave a file called "pwned".
TEST_F(InstallerScriptRun, SwapsTheFolderAndKeepsNamesAsData) {
    const char* names[] = {"Var nok", "Varnok（1.2 を置き換え 20261210-090500）", "Var\"n'ok", "$(touch pwned)",
                           "-Varnok", "a;b`touch pwned`"};
    for (const char* name : names) {
        const auto r = layout(name, std::string(name) + "（1.2 を置き換え 20261210-090500）");
        ASSERT_EQ(run(r), 0) << name;
        EXPECT_EQ(textOf(std::filesystem::path(r.dest) / "Info.json"), "new") << name;
        // The old folder is moved to the trash whole, so its content can still be read there.
        EXPECT_EQ(textOf(std::filesystem::path(r.trashedFolder) / "Info.json"), "old") << name;
        EXPECT_EQ(textOf(r.trashInfoFile), r.trashInfoText + "\n") << name;
        // After success neither the work folder nor a ".new" sibling of the destination may
        // remain.
        EXPECT_FALSE(std::filesystem::exists(r.workFolder)) << name;
        EXPECT_FALSE(std::filesystem::exists(r.dest + ".new")) << name;
        // The relaunch runs in the background; its mark comes soon after.
        for (int i = 0; i < 100 && !std::filesystem::exists(std::filesystem::path(r.dest) / "relaunched"); ++i) {
            ::usleep(50'000);
        }
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(r.dest) / "relaunched")) << name;
        // The script inherits the test's working directory, so a stray "touch pwned" would most
        // likely land there.
        EXPECT_FALSE(std::filesystem::exists("pwned"));
        EXPECT_FALSE(std::filesystem::exists(root / "pwned"));
        // The next name starts from an empty layout; the work folder is already gone, removed by
        // the script.
        std::filesystem::remove_all(root / "opt");
        std::filesystem::remove_all(root / "Trash");
    }
}

TEST_F(InstallerScriptRun, AFailedCopyChangesNothing) {
    auto r = layout("Varnok", "Varnok (old)");
    // The new folder does not exist, so the copy fails while the old folder is still in its place.
    r.newFolder = (root / "missing").string();
    // No relaunch is wanted in a run that is meant to fail.
    r.relaunch = false;
    EXPECT_NE(run(r), 0);
    EXPECT_EQ(textOf(std::filesystem::path(r.dest) / "Info.json"), "old");
    // A failure must clean up after itself: no partial copy beside the destination and no entry in
    // the trash.
    EXPECT_FALSE(std::filesystem::exists(r.dest + ".new"));
    EXPECT_FALSE(std::filesystem::exists(r.trashedFolder));
}

TEST_F(InstallerScriptRun, ATakenTrashNameChangesNothing) {
    auto r = layout("Varnok", "Varnok (old)");
    r.relaunch = false;
    // The trash entry's name is taken: the old folder is never moved into it.
    writeFile(std::filesystem::path(r.trashedFolder) / "other", "x");
    // A taken name is a failure with a non-zero status, after which the installed folder is still
    // the old one.
    EXPECT_NE(run(r), 0);
    EXPECT_EQ(textOf(std::filesystem::path(r.dest) / "Info.json"), "old");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(r.trashedFolder) / "Info.json"));
    EXPECT_FALSE(std::filesystem::exists(r.dest + ".new"));
}

// Here the program outlives the script: it is killed just after the script has given up with
// status 1. The run helper cannot be used, since it ends the program first.
TEST_F(InstallerScriptRun, GivesUpWithNothingChangedWhenTheProgramNeverEnds) {
    auto r = layout("Varnok", "Varnok (old)");
    r.relaunch = false;
    // Its waits cost nothing here: a sleep that returns at once stands in for "sleep 0.2".
    std::filesystem::create_directories(root / "bin");
    // /bin/true ignores its arguments and returns at once, so under the name "sleep" it turns each
    // wait into nothing.
    std::filesystem::create_symlink("/bin/true", root / "bin/sleep");
    // The link's folder comes first, so the script's "sleep" resolves to it. The string is not
    // const because the environment array needs a writable pointer, and it must live until the
    // spawn.
    std::string path = "PATH=" + (root / "bin").string() + ":/usr/bin:/bin";
    char* environment[] = {path.data(), nullptr};
    // Started by its full path, so this one is the real sleep and stays alive.
    const pid_t program = spawnProcess({"/bin/sleep", "60"});
    r.pid = program;
    std::vector<std::string> argv{"/bin/sh", "-c", installerScript(), "sh"};
    for (auto& a : arguments(r)) argv.push_back(a);
    EXPECT_EQ(waitFor(spawnProcess(argv, environment)), 1);
    ::kill(program, SIGTERM);
    waitFor(program);
    EXPECT_EQ(textOf(std::filesystem::path(r.dest) / "Info.json"), "old");
    EXPECT_FALSE(std::filesystem::exists(r.dest + ".new"));
    EXPECT_FALSE(std::filesystem::exists(r.trashedFolder));
    // Giving up leaves the work folder in place, unlike a successful swap, which removes it.
    EXPECT_TRUE(std::filesystem::exists(r.workFolder));
}

TEST_F(InstallerScriptRun, RenameScriptRenamesOrStartsTheOldName) {
    // Same order as in the run helper: the script starts while the program is alive, then the
    // program is ended and reaped, and the script's status is read last.
    const auto runRename = [&](const std::filesystem::path& src, const std::filesystem::path& dest) {
        const pid_t program = spawnProcess({"/bin/sleep", "60"});
        const pid_t script = spawnProcess({"/bin/sh", "-c", renameScript(), "sh", std::to_string(program), src.string(),
                                           dest.string(), "1"});
        ::kill(program, SIGTERM);
        waitFor(program);
        return waitFor(script);
    };
    // The relaunched program runs on its own after the script has ended, so its mark is polled
    // for, at most 100 times 50 ms, or 5 seconds.
    const auto waitForMark = [](const std::filesystem::path& mark) {
        for (int i = 0; i < 100 && !std::filesystem::exists(mark); ++i) ::usleep(50'000);
        return std::filesystem::exists(mark);
    };
    const auto standIn = "#!/bin/sh\ntouch \"$(dirname \"$0\")/../relaunched\"\n";
    // The leading dash and the command substitution test that the rename script, too, takes paths
    // as plain data.
    const auto src = root / "opt/-Varnok-1.2 $(touch pwned)";
    writeFile(src / "bin/varnok", standIn, true);
    ASSERT_EQ(runRename(src, root / "opt/Varnok"), 0);
    // The old path has to be gone: the folder was moved, not copied.
    EXPECT_FALSE(std::filesystem::exists(src));
    EXPECT_TRUE(waitForMark(root / "opt/Varnok/relaunched"));
    EXPECT_FALSE(std::filesystem::exists(root / "opt/pwned"));

    // A folder that appeared at the destination: nothing moves into it; the old name starts again.
    const auto other = root / "opt/Varnok-1.3";
    writeFile(other / "bin/varnok", standIn, true);
    std::filesystem::create_directories(root / "opt/Taken");
    // The status is 0 although nothing was renamed, because the program could be started again
    // under its old name.
    ASSERT_EQ(runRename(other, root / "opt/Taken"), 0);
    // Moving a folder onto an existing one would normally put it inside, so the empty folder shows
    // that no such move took place.
    EXPECT_TRUE(std::filesystem::is_empty(root / "opt/Taken"));
    EXPECT_TRUE(waitForMark(other / "relaunched"));
}

} // namespace
} // namespace varnok::UpdateInstaller
