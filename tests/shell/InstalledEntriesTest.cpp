// An installed program's command link and entries at each start, in a temporary home: they name
// the install folder, follow it when it moves, change nothing the second time, and leave a command
// of someone else's alone.

#include "platform/linux/DesktopIntegration.h"
#include "platform/linux/DesktopLoginItem.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "support/TempFolder.h"

#include "base/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace varnok {
namespace {

namespace fs = std::filesystem;
namespace DesktopIntegration = platform::DesktopIntegration;

// What desktop-file-validate says of an entry; empty when it passes.
std::string installedValidatorSays(const fs::path& entry) {
    // The entry's path stands in single quotes so that a space in it stays one argument; the path
    // must hold no single quote of its own. Standard error is folded into the output because popen
    // reads only one stream.
    const std::string command = std::string(VARNOK_DESKTOP_FILE_VALIDATE) + " '" + entry.string() + "' 2>&1";
    std::string said;
    FILE* run = ::popen(command.c_str(), "r");
    if (!run) return "could not run the validator";
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, run)) said += chunk;
    // Callers compare the answer with "" alone, so a failing status without output needs a word of
    // its own. Output with status 0, such as a warning, counts as a complaint too.
    if (::pclose(run) != 0 && said.empty()) said = "failed";
    return said;
}

// The identity of a file on disk: a rewrite makes a new one.
std::pair<ino_t, long> installedStamp(const fs::path& path) {
    // lstat looks at the link itself, not at the program it names, which these tests never create.
    // When it fails, the zeroed struct gives the stamp {0, 0}, so two missing paths compare equal.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // Seconds are scaled to nanoseconds before the sum: 2 s and 5 ns give 2'000'000'005. A rewrite
    // that keeps the inode still shows by its time.
    return {info.st_ino, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1'000'000'000L};
}

// The members build on each other in order of declaration: home has to come first, and folders,
// bin and program before the paths and tests that use them.
class InstalledEntries : public ::testing::Test {
protected:
    testing::TempFolder home{"varnok-installed"};
    DesktopIntegration::Folders folders{home / ".local/share", home / ".config"};
    fs::path bin = home / ".local/bin";
    fs::path program = home / ".local/opt/My Varnok/bin/varnok";
    fs::path link = bin / "varnok";
    fs::path entry = folders.dataHome / "applications" / DesktopIntegration::entryName;
    fs::path autostart = folders.configHome / "autostart" / DesktopIntegration::entryName;
};

TEST_F(InstalledEntries, TheLinkAndTheEntryNameTheInstallFolder) {
    EXPECT_TRUE(DesktopIntegration::refreshInstalled(folders, bin, program, "Varnok").empty());
    // read_symlink throws on anything but a link, so the test stops here when there is none.
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), program);
    EXPECT_EQ(readFile(entry), DesktopIntegration::desktopEntry(program, "Varnok"));
    // The expected text above comes from desktopEntry as well, so the validator is the independent
    // judge, here of a program path with a space in it.
    EXPECT_EQ(installedValidatorSays(entry), "");
    // No start at login was chosen, so none is made.
    EXPECT_FALSE(fs::exists(autostart));
    EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 1) << "no temporary left";
}

TEST_F(InstalledEntries, ASecondStartWritesNothing) {
    // Start at login is switched on first so that there is an autostart entry to stamp; a missing
    // one would give {0, 0} both times and prove nothing.
    DesktopIntegration::setLaunchAtLogin(folders, program, "Varnok", true);
    ASSERT_TRUE(DesktopIntegration::refreshInstalled(folders, bin, program, "Varnok").empty());
    const auto before = std::vector{installedStamp(link), installedStamp(entry), installedStamp(autostart)};
    ASSERT_TRUE(DesktopIntegration::refreshInstalled(folders, bin, program, "Varnok").empty());
    EXPECT_EQ((std::vector{installedStamp(link), installedStamp(entry), installedStamp(autostart)}), before);
}

TEST_F(InstalledEntries, AMovedFolderTakesTheLinkAndBothEntriesAlong) {
    const fs::path old = home / ".local/opt/Varnok-1.2/bin/varnok";
    DesktopIntegration::refreshInstalled(folders, bin, old, "Varnok");
    DesktopIntegration::setLaunchAtLogin(folders, old, "Varnok", true);
    // setLaunchAtLogin is not called again for the new path: the refresh alone has to bring the
    // autostart entry along.
    EXPECT_TRUE(DesktopIntegration::refreshInstalled(folders, bin, program, "Varnok").empty());
    EXPECT_EQ(fs::read_symlink(link), program);
    EXPECT_EQ(readFile(entry), DesktopIntegration::desktopEntry(program, "Varnok"));
    EXPECT_EQ(readFile(autostart), DesktopIntegration::autostartEntry(program, "Varnok"));
    EXPECT_EQ(installedValidatorSays(autostart), "");
    EXPECT_EQ(installedValidatorSays(entry), "");
}

TEST_F(InstalledEntries, ACommandThatIsNoLinkIsLeftAlone) {
    fs::create_directories(bin);
    writeFileAtomically(link, "#!/bin/sh\necho mine\n", 0755);
    const auto problems = DesktopIntegration::refreshInstalled(folders, bin, program, "Varnok");
    // Stops before problems[0] is read from an empty list.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("not a link; left as it is"), std::string::npos) << problems[0];
    EXPECT_EQ(readFile(link), "#!/bin/sh\necho mine\n");
    // The entries are written all the same.
    EXPECT_EQ(readFile(entry), DesktopIntegration::desktopEntry(program, "Varnok"));
}

TEST_F(InstalledEntries, TheStartsRegistrationDoesItForAnInstalledProgramOnly) {
    platform::VirtualSystemLog log;
    platform::DesktopLinkTypes plain(folders, "/usr/bin/varnok", "Varnok");
    plain.registerHandler();
    // fs::exists on the link's own path would follow it and say false for a link to a missing
    // program. symlink_status asks about the link itself, so one made by mistake is noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(readFile(entry), DesktopIntegration::desktopEntry("/usr/bin/varnok", "Varnok"));

    // Passing bin is what makes this registration place the link. It runs over the entry the plain
    // one left, so the entry must change from /usr/bin/varnok to program.
    platform::DesktopLinkTypes installed(folders, program, "Varnok", bin, &log);
    installed.registerHandler();
    EXPECT_EQ(fs::read_symlink(link), program);
    EXPECT_EQ(readFile(entry), DesktopIntegration::desktopEntry(program, "Varnok"));
    EXPECT_NE(readFile(folders.configHome / "mimeapps.list").find("x-scheme-handler/varnok-app=varnok.desktop"),
              std::string::npos);
}

} // namespace
} // namespace varnok
