// Whether an install folder may be swapped, the name it asks for and the rename guard.

#include "update/InstallPlace.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace varnok::UpdateInstaller {
namespace {

// Each row's folder receives an Info.json and a writable parent, so its location alone decides.
// The same media/usb/Varnok is refused at first and accepted once allowAnywhere is true, which
// shows that the flag lifts the location rule.
TEST(InstallPlace, ReplaceableOnlyInAPlainWritableFolder) {
    testing::TempFolder root("varnok-place");
    const struct {
        const char* name;
        const char* relative;
        bool allowAnywhere;
        bool replaceable;
    } cases[] = {
        {"per-user opt", ".local/opt/Varnok", false, true},
        {"Dropbox", "Dropbox/Varnok", false, false},
        {"cloud storage", "Library/CloudStorage/Dropbox-X/Varnok", false, false},
        {"iCloud", "Library/Mobile Documents/Varnok", false, false},
        {"translocated", "AppTranslocation/1/Varnok", false, false},
        {"Volumes", "Volumes/usb/Varnok", false, false},
        {"media", "media/usb/Varnok", false, false},
        {"run media", "run/media/u/usb/Varnok", false, false},
        {"mnt", "mnt/Varnok", false, false},
        {"an AppImage mount", ".mount_Varnok/Varnok", false, false},
        {"media, allowed anywhere", "media/usb/Varnok", true, true},
    };
    for (const auto& c : cases) {
        // The folders lie below a temporary root, so parts such as "Volumes" or "mnt" have to be
        // recognized inside a path and not just at its start.
        const auto folder = root / c.relative;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Info.json") << "{}";
        EXPECT_EQ(canReplace(folder, c.allowAnywhere), c.replaceable) << c.name;
    }
}

TEST(InstallPlace, NeedsInfoAndAWritableParent) {
    testing::TempFolder root("varnok-place");
    const auto folder = root / "opt/Varnok";
    std::filesystem::create_directories(folder / "bin");
    EXPECT_FALSE(canReplace(folder, false)) << "a build tree holds no Info.json";
    std::ofstream(folder / "Info.json") << "{}";
    EXPECT_TRUE(canReplace(folder, false));
    // The parent stays readable and searchable but loses its write permission. Swapping a folder
    // renames entries in its parent, so a writable folder is not enough, and allowAnywhere does
    // not lift this rule.
    std::filesystem::permissions(root / "opt", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) {   // root writes anywhere
        EXPECT_FALSE(canReplace(folder, true)) << "unwritable parent";
    }
    // Write permission comes back so that the temporary tree can be deleted afterwards.
    std::filesystem::permissions(root / "opt", std::filesystem::perms::owner_all);
}

// The name becomes a single path component. "." and ".." would point to other folders, "a/b" would
// name two levels, a NUL would end a C string early, and a leading "-" could be read as an option
// by a command. Spaces and full-width characters are fine. A value that is no string, a missing
// key and broken JSON give no name.
TEST(InstallPlace, ExpectedFileName) {
    const struct {
        const char* info;
        std::optional<std::string> name;
    } cases[] = {
        {R"({"CFBundleName":"Varnok"})", "Varnok"},
        {R"({"CFBundleName":"Var nok（β）"})", "Var nok（β）"},
        {R"({"CFBundleName":""})", std::nullopt},
        {R"({"CFBundleName":"."})", std::nullopt},
        {R"({"CFBundleName":".."})", std::nullopt},
        {R"({"CFBundleName":"a/b"})", std::nullopt},
        {R"({"CFBundleName":"a\u0000b"})", std::nullopt},
        {R"({"CFBundleName":"-rf"})", std::nullopt},
        {R"({"CFBundleName":3})", std::nullopt},
        {R"({})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(expectedFileName(c.info), c.name) << c.info;
}

// A rename is refused up to and including 600 after the last one: 10'000 - 9'400 = 600 is blocked,
// 10'000 - 9'399 = 601 passes. A last time of 0 lies far outside that span, and one later than now
// is not held against the rename.
TEST(InstallPlace, RenameGuard) {
    EXPECT_TRUE(renameAllowed(10'000, 0));
    EXPECT_FALSE(renameAllowed(10'000, 9'500));
    EXPECT_FALSE(renameAllowed(10'000, 9'400));
    EXPECT_TRUE(renameAllowed(10'000, 9'399));
    EXPECT_TRUE(renameAllowed(10'000, 50'000)) << "a clock set back blocks nothing";
}

} // namespace
} // namespace varnok::UpdateInstaller
