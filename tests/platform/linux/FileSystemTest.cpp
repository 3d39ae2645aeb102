/*
 * Checks how the Linux platform finds its folders, moves items to the trash and answers questions
 * about files, along with the virtual file service that stands in for it. A trashed item becomes a
 * pair: the item under "files" and a record of its origin and date under "info", tied together by
 * name. Many of the tests are about keeping that pair consistent through name clashes, long names,
 * other volumes and failures. The trash tests share a fixture with a fixed clock and time zone, so
 * the records can be compared as exact text.
 */
#include "base/Files.h"
#include "platform/linux/DesktopBundleInfo.h"
#include "platform/linux/DesktopFileSystem.h"
#include "platform/virtual/VirtualServices.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ctime>

namespace varnok::platform {
namespace {

using varnok::testing::TempFolder;

// One row of the table below: the variables to set and the two folders expected from them. The
// name is printed on failure to show which row broke.
struct XdgCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    const char* config;
    const char* data;
};

const XdgCase kXdg[] = {
    {"defaults under home", {{"HOME", "/h"}}, "/h/.config", "/h/.local/share"},
    {"absolute XDG folders", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}}, "/c", "/d"},
    {"relative XDG folders ignored", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "c"}, {"XDG_DATA_HOME", ""}},
     "/h/.config", "/h/.local/share"},
};

TEST(XdgFolders, followTheBaseDirectoryRules) {
    for (const auto& c : kXdg) {
        // A fresh environment for each row, so variables from an earlier one cannot leak in, and
        // the process's own environment plays no part.
        VirtualEnvironment env;
        for (const auto& [k, v] : c.env) env.set(k, v);
        auto f = XdgFolders::from(env);
        EXPECT_EQ(f.home, "/h") << c.name;
        EXPECT_EQ(f.configHome, c.config) << c.name;
        EXPECT_EQ(f.dataHome, c.data) << c.name;
    }
}

class DesktopTrash : public ::testing::Test {
protected:
    // The deletion date is written as local time without a zone, so the zone is pinned to UTC to
    // make the text the same on machines everywhere. The old value is copied before setenv can
    // invalidate it, and tzset makes the C library take up the change.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Puts the zone back, or unsets it if there was none, and calls tzset again so later tests do
    // not keep running in UTC.
    void TearDown() override {
        if (savedTz_) ::setenv("TZ", savedTz_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    // The declaration order matters: folders is built from tmp, and files from folders.
    TempFolder tmp;
    XdgFolders folders{tmp / "home", tmp / "home/.config", tmp / "home/.local/share", {}};
    // 2026-01-05 09:00:00 UTC
    DesktopFileSystem files{folders, [] { return 1767603600.0; }};

private:
    std::optional<std::string> savedTz_;
};

TEST_F(DesktopTrash, movesTheItemAndWritesItsOriginAndDate) {
    fs::path item = tmp / "home" / "my file%.json";
    writeFileAtomically(item, "x");
    fs::path put = files.moveToTrash(item);
    EXPECT_EQ(put, files.trashFolder() / "files" / "my file%.json");
    EXPECT_FALSE(fs::exists(item));
    EXPECT_EQ(readFile(put), "x");
    std::string info = readFile(files.trashFolder() / "info" / "my file%.json.trashinfo");
    // Compares the complete record, so an added, missing or reordered line fails. The home trash
    // stores the absolute path, encoded because a raw % in a name would be misread on decoding:
    // "my file%.json" is written as my%20file%25.json.
    EXPECT_EQ(info, "[Trash Info]\nPath=" + DesktopFileSystem::percentEncoded(item.string()) +
                        "\nDeletionDate=2026-01-05T09:00:00\n");
    EXPECT_NE(info.find("my%20file%25.json"), std::string::npos);
}

TEST_F(DesktopTrash, sameNameTwiceGetsANewNameAndFoldersMoveWhole) {
    writeFileAtomically(tmp / "a" / "notes.txt", "1");
    writeFileAtomically(tmp / "b" / "notes.txt", "2");
    writeFileAtomically(tmp / "folder" / "inner.txt", "3");
    EXPECT_EQ(files.moveToTrash(tmp / "a" / "notes.txt").filename(), "notes.txt");
    // The number goes in front of the extension, so the second file still opens as a text file.
    // The info file must follow the new name, or the two records would collide.
    EXPECT_EQ(files.moveToTrash(tmp / "b" / "notes.txt").filename(), "notes.2.txt");
    EXPECT_TRUE(fs::exists(files.trashFolder() / "info" / "notes.2.txt.trashinfo"));
    // The path ends in a slash, and filename() of such a path is empty. The name has to be taken
    // from the folder itself for the item to land in a place of its own.
    fs::path put = files.moveToTrash(tmp / "folder/");
    EXPECT_EQ(readFile(put / "inner.txt"), "3");
}

TEST_F(DesktopTrash, namesUpToTheLimitFitWithTheirInfoFile) {
    // A file name may have 255 bytes, and ".trashinfo" takes 10 of them, so 245 is the longest
    // name that fits unchanged. 246 is the first that has to be shortened, and 255 is the longest
    // a file can have.
    for (std::size_t length : {245u, 246u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".txt";
        // Written directly: an atomic write's temporary name would not fit beside it.
        std::ofstream(tmp / name) << "x";
        fs::path put = files.moveToTrash(tmp / name);
        EXPECT_FALSE(fs::exists(tmp / name));
        EXPECT_LE(put.filename().string().size() + std::string_view(".trashinfo").size(), 255u);
        // Shortening takes bytes from the stem and keeps the extension.
        EXPECT_EQ(put.extension(), ".txt");
        EXPECT_EQ(readFile(put), "x");
        // The shortened name is used just for the pair in the trash. The record keeps the full
        // original path, without which the item could not be put back under its own name.
        const std::string info = readFile(files.trashFolder() / "info" / (put.filename().string() + ".trashinfo"));
        EXPECT_NE(info.find("Path=" + DesktopFileSystem::percentEncoded((tmp / name).string()) + "\n"),
                  std::string::npos);
    }
    // Japanese names are cut between characters, never inside one.
    std::string name;
    while (name.size() < 250) name += "あ";
    std::ofstream(tmp / name) << "y";
    fs::path put = files.moveToTrash(tmp / name);
    // Each of these characters takes 3 bytes, so the loop stops at 84 of them, 252 bytes, too long
    // for the 245 available. A plain cut at 245 would leave a remainder of 2 and half a character,
    // so the length must stay a multiple of 3.
    EXPECT_EQ(put.filename().string().size() % 3, 0u);
}

TEST_F(DesktopTrash, anItemOnAnotherFileSystemGoesToItsVolumesTrash) {
    // /dev/shm is a memory file system of its own on most Linux machines.
    struct stat shm {}, here {};
    // A differing device number shows that the two paths are on separate file systems. If there is
    // no second one, or it is not writable, the case cannot be set up and the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(tmp.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system here";
    const fs::path volumeTrash = fs::path("/dev/shm") / (".Trash-" + std::to_string(::getuid()));
    // Remembered so that the cleanup removes the volume's trash just when this test created it,
    // and leaves alone one that already held the user's items.
    const bool hadTrash = fs::exists(volumeTrash);
    const fs::path item = fs::path("/dev/shm") / ("varnok-trash-test-" + std::to_string(::getpid()));
    writeFileAtomically(item, "z");

    fs::path put = files.moveToTrash(item);
    EXPECT_EQ(put, volumeTrash / "files" / item.filename());
    EXPECT_EQ(readFile(put), "z");
    const fs::path info = volumeTrash / "info" / (item.filename().string() + ".trashinfo");
    // On another volume the record holds a path relative to the volume's top folder, here the bare
    // file name, so it still holds when the volume is mounted elsewhere. The home trash writes
    // absolute paths.
    EXPECT_NE(readFile(info).find("Path=" + item.filename().string() + "\n"), std::string::npos);
    // The volume is shared with other users, so its trash folder must be open to the owner alone,
    // mode 0700.
    EXPECT_EQ(fs::status(volumeTrash).permissions() & fs::perms::all, fs::perms::owner_all);

    // The error_code overloads keep a failed cleanup from throwing and failing a test whose checks
    // have passed.
    std::error_code ec;
    fs::remove(put, ec);
    fs::remove(info, ec);
    if (!hadTrash) fs::remove_all(volumeTrash, ec);
}

// A failed move must clean up after itself. A record left behind would list an item that the trash
// does not hold.
TEST_F(DesktopTrash, missingItemFailsAndLeavesNoInfo) {
    EXPECT_THROW(files.moveToTrash(tmp / "nothing"), FileError);
    EXPECT_FALSE(fs::exists(files.trashFolder() / "info" / "nothing.trashinfo"));
}

TEST(PercentEncoding, keepsUnreservedAndSlashes) {
    // Encoding works on the UTF-8 bytes, so one Japanese character becomes three escapes. Slashes
    // stay as they are, which keeps the result readable as a path.
    EXPECT_EQ(DesktopFileSystem::percentEncoded("/a b/設定~x_y-z.json"),
              "/a%20b/%E8%A8%AD%E5%AE%9A~x_y-z.json");
}

TEST(VirtualFiles, folderRootedInTheGivenFolderAndTrashRecorded) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    EXPECT_EQ(v.files.homeFolder(), tmp / "home");
    EXPECT_EQ(v.files.applicationSupportFolder(), tmp / "home/Library/Application Support");
    writeFileAtomically(tmp / "x.txt", "x");
    writeFileAtomically(tmp / "sub/x.txt", "y");
    v.files.moveToTrash(tmp / "x.txt");
    v.files.moveToTrash(tmp / "sub/x.txt");
    ASSERT_EQ(v.files.trashed().size(), 2u);
    // Records are kept in the order of the moves, so index 1 is the second file. Both are called
    // x.txt, and they must still get different places in the trash.
    EXPECT_EQ(v.files.trashed()[1].original, tmp / "sub/x.txt");
    EXPECT_EQ(readFile(v.files.trashed()[1].trashed), "y");
    EXPECT_NE(v.files.trashed()[0].trashed, v.files.trashed()[1].trashed);
    // Makes later moves fail on request, so callers can be tested against a failing trash. The
    // move throws and the file stays where it was.
    v.files.setTrashFails(true);
    writeFileAtomically(tmp / "z.txt", "z");
    EXPECT_THROW(v.files.moveToTrash(tmp / "z.txt"), FileError);
    EXPECT_TRUE(fs::exists(tmp / "z.txt"));
}

TEST(FileSystemQueries, answerForMissingAndPresentItems) {
    TempFolder tmp;
    VirtualServices v(tmp.path());
    const FileSystem& f = v.files;
    EXPECT_FALSE(f.exists(tmp / "none"));
    // Missing items give nullopt rather than 0 or an empty list, which keeps them apart from an
    // empty file, whose size is 0 below, and from an empty folder.
    EXPECT_EQ(f.size(tmp / "none"), std::nullopt);
    EXPECT_EQ(f.modified(tmp / "none"), std::nullopt);
    EXPECT_EQ(f.list(tmp / "none"), std::nullopt);
    writeFileAtomically(tmp / "d" / "b", "12");
    writeFileAtomically(tmp / "d" / "a", "");
    EXPECT_EQ(f.size(tmp / "d" / "b"), 2u);
    EXPECT_EQ(f.size(tmp / "d" / "a"), 0u);
    EXPECT_EQ(f.size(tmp / "d"), std::nullopt);
    EXPECT_TRUE(f.modified(tmp / "d" / "b").has_value());
    // The file b was written first but a comes first here: the listing is sorted and holds bare
    // names, not paths.
    EXPECT_EQ(f.list(tmp / "d"), (std::vector<std::string>{"a", "b"}));
    fs::create_symlink(tmp / "gone", tmp / "dangling");
    // The link's target does not exist, yet the answer is true, so the link itself is what counts.
    // std::filesystem::exists would follow it and say false.
    EXPECT_TRUE(f.exists(tmp / "dangling"));
}

TEST(DesktopBundle, resourcesPreferTheInstalledFolder) {
    TempFolder tmp;
    fs::create_directories(tmp / "src-resources");
    // The installed folder is worked out from the program's path, bin/varnok leading to
    // share/varnok beside bin. The program file need not exist. As share/varnok is not there yet,
    // the folder given as second argument is used.
    EXPECT_EQ(DesktopBundleInfo::resourcesFor(tmp / "bin" / "varnok", tmp / "src-resources"), tmp / "src-resources");
    fs::create_directories(tmp / "share" / "varnok");
    EXPECT_EQ(DesktopBundleInfo::resourcesFor(tmp / "bin" / "varnok", tmp / "src-resources"), tmp / "share" / "varnok");
}

} // namespace
} // namespace varnok::platform
