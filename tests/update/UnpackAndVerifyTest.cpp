// The checks a downloaded archive passes before it counts as the new version: digest and signature
// before any unpacking, then the entries, this program's folder and its version.

#include "update/SafeUnpack.h"
#include "update/Signature.h"
#include "update/UpdateInstaller.h"

#include "UpdateArchives.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace varnok::UpdateInstaller {
namespace {

using testing::ZipEntry;

// Builds the JSON by joining text without escaping, so neither argument may contain a quote or a
// backslash.
const std::string infoOf(const std::string& identifier, const std::string& version) {
    return R"({"CFBundleIdentifier":")" + identifier + R"(","CFBundleName":"Varnok","CFBundleShortVersionString":")" +
           version + R"("})";
}

// Each test starts from a correct archive and correct expectations and then spoils one thing, so a
// refusal can be traced to that one change. The key is made for the test; its public half goes
// into the expectations as the release key.
class UnpackAndVerify : public ::testing::Test {
protected:
    testing::TempFolder work{"varnok-verify"};
    testing::TestSigningKey key;

    // Writes update.zip and gives what a correct feed and signature file would.
    Expected archive(const std::vector<ZipEntry>& entries) {
        testing::writeZip(work / "update.zip", entries);
        Expected e;
        e.bundleIdentifier = "com.example.varnok";
        e.currentVersion = "1.2";
        // Taken from the file on disk, so the archive has to be written first. Changing update.zip
        // later makes this digest wrong.
        e.sha256 = *UpdatePrompt::sha256OfFile(work / "update.zip");
        // What is signed is the prefix followed by the digest's text, not the archive's bytes. A
        // test that changes the digest must therefore sign again if the signature is to stay
        // valid.
        e.signature = key.sign(std::string(UpdatePrompt::signedPrefix) + *e.sha256);
        e.publicKey = key.publicKey();
        return e;
    }
    std::vector<ZipEntry> app(const std::string& version, const std::string& identifier = "com.example.varnok",
                              const std::string& folder = "Varnok") {
        // The smallest program folder used here: its Info.json and an executable file with mode
        // 0755.
        return {{folder + "/Info.json", infoOf(identifier, version)}, {folder + "/bin/varnok", "#!/bin/sh\n", AE_IFREG, 0755}};
    }
};

TEST_F(UnpackAndVerify, AcceptsThisProgramNewerAndSigned) {
    const auto result = unpackAndVerify(work.path(), archive(app("1.3")));
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(result));
    EXPECT_EQ(std::get<std::filesystem::path>(result), work / "x" / "Varnok");
    struct stat info {};
    ASSERT_EQ(::stat((work / "x/Varnok/bin/varnok").c_str(), &info), 0);
    // The mask removes the file type and keeps the permissions. The execute bits have to survive
    // unpacking, or the new version could not be started.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

// Digest and signature are both required, and each row breaks one of them. In "digest of other
// bytes, signed" the signature is valid for the given digest, so the comparison with the archive
// has to refuse it; in "signed with another key" the digest is right and the key check has to. The
// headline is the same in each row.
TEST_F(UnpackAndVerify, FailsClosedOnDigestOrSignature) {
    const std::string headline = "署名を確認できませんでした。";
    testing::TestSigningKey otherKey;
    const struct {
        const char* name;
        // Runs after archive(), so it alters just the expectations and leaves update.zip as it
        // was.
        std::function<void(Expected&)> spoil;
    } cases[] = {
        {"no digest in the feed", [](Expected& e) { e.sha256.reset(); }},
        {"wrong digest", [](Expected& e) { e.sha256 = std::string(64, '0'); }},
        {"digest of other bytes, signed", [&](Expected& e) {
             e.sha256 = std::string(64, 'a');
             e.signature = key.sign(std::string(UpdatePrompt::signedPrefix) + *e.sha256);
         }},
        {"no signature file", [](Expected& e) { e.signature.reset(); }},
        {"signature not base64", [](Expected& e) { e.signature = "not a signature"; }},
        {"signature of another text", [&](Expected& e) { e.signature = key.sign(*e.sha256); }},
        {"signed with another key", [&](Expected& e) {
             e.signature = otherKey.sign(std::string(UpdatePrompt::signedPrefix) + *e.sha256);
         }},
        {"no release key", [](Expected& e) { e.publicKey.clear(); }},
    };
    for (const auto& c : cases) {
        // Cleared so that a folder found after the call can come from this row alone.
        std::filesystem::remove_all(work / "x");
        Expected e = archive(app("1.3"));
        c.spoil(e);
        const auto result = unpackAndVerify(work.path(), e);
        ASSERT_TRUE(std::holds_alternative<Failure>(result)) << c.name;
        EXPECT_EQ(std::get<Failure>(result).headline, headline) << c.name;
        // The work folder must hold no "x" at all, which shows that the checks come before the
        // first entry is unpacked.
        EXPECT_FALSE(std::filesystem::exists(work / "x")) << c.name << ": nothing unpacked";
    }
}

TEST_F(UnpackAndVerify, DigestCaseDoesNotMatter) {
    Expected e = archive(app("1.3"));
    // The signature was made before this loop, over the digest as sha256OfFile wrote it. Changing
    // the letters must break neither the comparison with the archive nor the signature check. The
    // cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : *e.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(std::holds_alternative<std::filesystem::path>(unpackAndVerify(work.path(), e)));
}

// Digest and signature are correct in each row, so the refusal has to come from the content.
// Against the current 1.2, an equal version is refused as well as a lower one: 1.1.9 is older
// because 1 < 2 in the second part, although it has more parts. A missing version is shown as "?".
TEST_F(UnpackAndVerify, RefusesWhatIsNotTheNewVersion) {
    const struct {
        const char* name;
        std::vector<ZipEntry> entries;
        const char* headline;
        // nullptr where the detail is left open; then just the headline is compared.
        const char* detail;
    } cases[] = {
        {"same version", app("1.2"), "ダウンロードしたものが、新しいバージョンではありませんでした。", "中身のバージョン: 1.2"},
        {"older", app("1.1.9"), "ダウンロードしたものが、新しいバージョンではありませんでした。", "中身のバージョン: 1.1.9"},
        {"no version", {{"Varnok/Info.json", R"({"CFBundleIdentifier":"com.example.varnok"})"}},
         "ダウンロードしたものが、新しいバージョンではありませんでした。", "中身のバージョン: ?"},
        {"another program only", app("9.0", "com.example.other"),
         "ダウンロードしたファイルに、このアプリが入っていませんでした。", "ダウンロードページから、もう一度インストールしてください。"},
        {"not a zip", {}, "ダウンロードしたファイルを展開できませんでした。", nullptr},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(work / "x");
        Expected e = archive(c.entries);
        // No entries marks the "not a zip" row. The archive is overwritten with plain text, and
        // digest and signature are made again for those bytes; otherwise the signature check would
        // refuse it first, with another headline.
        if (c.entries.empty()) {
            std::ofstream(work / "update.zip", std::ios::trunc) << "plain text";
            e = Expected{e.bundleIdentifier, e.currentVersion, *UpdatePrompt::sha256OfFile(work / "update.zip"), {}, e.publicKey};
            // Set after the braces above, because it is computed from the new digest in e.
            e.signature = key.sign(std::string(UpdatePrompt::signedPrefix) + *e.sha256);
        }
        const auto result = unpackAndVerify(work.path(), e);
        ASSERT_TRUE(std::holds_alternative<Failure>(result)) << c.name;
        EXPECT_EQ(std::get<Failure>(result).headline, c.headline) << c.name;
        if (c.detail) {
            EXPECT_EQ(std::get<Failure>(result).detail, c.detail) << c.name;
        }
    }
}

// The search goes down into folders without an Info.json: "B" has none and is entered, so B/Varnok
// is found. The two decoys carry this program's identifier and versions above 1.2, so a search
// that reached them could return a wrong folder.
TEST_F(UnpackAndVerify, FindsThisProgramBesideAnother) {
    auto entries = app("2.0", "com.example.other", "A Other");
    for (auto& e : app("1.3", "com.example.varnok", "B/Varnok")) entries.push_back(e);
    // A folder holding Info.json is not entered: this one inside another's is not found.
    entries.push_back({"A Other/inner/Info.json", infoOf("com.example.varnok", "5.0")});
    // A folder whose name starts with a dot is passed over, even with a matching identifier.
    entries.push_back({".hidden/Info.json", infoOf("com.example.varnok", "6.0")});
    const auto result = unpackAndVerify(work.path(), archive(entries));
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(result));
    EXPECT_EQ(std::get<std::filesystem::path>(result), work / "x/B/Varnok");
}

TEST(SafeUnpack, RefusesEntriesLeavingTheFolder) {
    const struct {
        const char* name;
        ZipEntry entry;
        // 0 leaves the entry as written. Any other value replaces the mode stored in the finished
        // archive, which turns the plain "dev" entry into a character device.
        unsigned patchedMode = 0;
    } cases[] = {
        {"parent", {"../x", "escaped"}},
        {"parent inside", {"a/../../x", "escaped"}},
        {"absolute", {"/tmp/varnok-abs-x", "escaped"}},
        {"symbolic link", {"link", "", AE_IFLNK, 0777, "/etc"}},
        {"character device", {"dev", "", AE_IFREG, 0644}, AE_IFCHR | 0644},
    };
    for (const auto& c : cases) {
        testing::TempFolder scratch("varnok-unpack");
        // A harmless entry comes first, so the refusal has to work in the middle of an archive
        // too.
        testing::writeZip(scratch / "a.zip", {{"a.txt", "a"}, c.entry});
        if (c.patchedMode) testing::setZipEntryMode(scratch / "a.zip", c.entry.name, c.patchedMode);
        const auto reason = UpdatePrompt::unpackZip(scratch / "a.zip", scratch / "out");
        EXPECT_TRUE(reason.has_value()) << c.name;
        // From scratch/out, both "../x" and "a/../../x" lead to scratch/x, so this one path covers
        // both rows.
        EXPECT_FALSE(std::filesystem::exists(scratch / "x")) << c.name;
        for (const char* name : {"link", "dev"}) {
            // symlink_status looks at the link itself. Following it would judge the target, /etc,
            // instead of what was put into the folder.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(scratch / "out" / name))) << c.name;
        }
    }
    // The absolute entry would land outside the scratch folder, where no cleanup reaches it, so it
    // has its own check.
    EXPECT_FALSE(std::filesystem::exists("/tmp/varnok-abs-x"));
}

TEST(SafeUnpack, MakesNoFifo) {
    // The ZIP reader hands a FIFO's entry over as a plain file; either way no FIFO lands.
    testing::TempFolder scratch("varnok-unpack");
    // Written as a plain file first; its stored mode is then changed to that of a FIFO.
    testing::writeZip(scratch / "a.zip", {{"fifo", ""}});
    testing::setZipEntryMode(scratch / "a.zip", "fifo", AE_IFIFO | 0644);
    UpdatePrompt::unpackZip(scratch / "a.zip", scratch / "x");
    EXPECT_FALSE(std::filesystem::is_fifo(scratch / "x/fifo"));
}

TEST(SafeUnpack, KeepsNoSpecialBits) {
    testing::TempFolder scratch("varnok-unpack");
    // 06755 is setuid and setgid on top of 0755, and 01777 is a sticky folder open to everybody.
    testing::writeZip(scratch / "a.zip", {{"run", "x", AE_IFREG, 06755}, {"dir/", "", AE_IFDIR, 01777}, {"dir/f", "y"}});
    // unpackZip gives a reason when it fails, so an empty result is success.
    ASSERT_FALSE(UpdatePrompt::unpackZip(scratch / "a.zip", scratch / "x"));
    struct stat info {};
    ASSERT_EQ(::stat((scratch / "x/run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((scratch / "x/dir").c_str(), &info), 0);
    // For the folder just the special bits are checked; its ordinary permissions are left open.
    EXPECT_EQ(info.st_mode & 07000, 0u);
}

// The limits are the number of entries, then the total bytes. The archive has 3 entries and 5 + 5
// + 1 = 11 bytes: {2, 1'000} fails on the count, {10, 8} on the bytes, and {3, 11} passes because
// reaching a limit exactly is allowed.
TEST(SafeUnpack, StopsPastItsCaps) {
    testing::TempFolder scratch("varnok-unpack");
    testing::writeZip(scratch / "a.zip", {{"a", "12345"}, {"b", "67890"}, {"c", "x"}});
    EXPECT_TRUE(UpdatePrompt::unpackZip(scratch / "a.zip", scratch / "x1", {2, 1'000}));
    EXPECT_TRUE(UpdatePrompt::unpackZip(scratch / "a.zip", scratch / "x2", {10, 8}));
    EXPECT_FALSE(UpdatePrompt::unpackZip(scratch / "a.zip", scratch / "x3", {3, 11}));
}

TEST(SafeUnpack, RefusesADuplicateEntry) {
    testing::TempFolder scratch("varnok-unpack");
    // Two entries with one name: the archive is refused, so neither content silently replaces the
    // other.
    testing::writeZip(scratch / "a.zip", {{"a", "first"}, {"a", "second"}});
    EXPECT_TRUE(UpdatePrompt::unpackZip(scratch / "a.zip", scratch / "x"));
}

// One newline at the end is accepted, as in "YWI=\n", but two are not. Also refused are empty
// text, a length that is no multiple of four, a space, padding before the end, data after padding
// and padding alone.
TEST(UpdateSignature, Base64IsStrict) {
    EXPECT_EQ(UpdatePrompt::base64Decoded("YWJj"), "abc");
    EXPECT_EQ(UpdatePrompt::base64Decoded("YWI=\n"), "ab");
    EXPECT_EQ(UpdatePrompt::base64Decoded("YQ=="), "a");
    for (const char* bad : {"", "YWJ", "Y=Jj", "YW J", "YQ==YWJj", "YWJj\n\n", "====" }) {
        EXPECT_FALSE(UpdatePrompt::base64Decoded(bad)) << bad;
    }
}

} // namespace
} // namespace varnok::UpdateInstaller
