// The maker's pack: an install folder laid out and packed with its signature, what it refuses to
// pack, and a packed folder installed through the feed, the verified download and the swap.

#include "update/AfterQuit.h"
#include "update/FeedReader.h"
#include "update/Signature.h"
#include "update/UpdateDownload.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateModel.h"
#include "update/UpdatePack.h"

#include "UpdateArchives.h"
#include "support/TempFolder.h"

#include "base/VirtualClock.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualEnvironment.h"
#include "platform/virtual/VirtualHttp.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

// Builds a tiny program and resource tree in a temporary folder, lays it out as an install folder,
// packs it and signs the digest, then hands the result to the installer's own checks. The order
// matters: lay out, pack, take the digest of the finished archive, sign that digest. Functions
// here report trouble as a returned reason, so an empty optional means success. The last test runs
// the download on virtual HTTP and a virtual clock, but the running program, the swap and the
// relaunch are real processes and files, so it ends with a wait in real time.
extern char** environ;

namespace varnok::UpdatePack {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes, so it serves for the zip as well as for text. A file that cannot be opened
// gives an empty string, which shows up as a mismatch in the comparison and not as an exception.
std::string packedText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that closes at the end of its statement, so the content is on disk
// before the mode is set. Setting the mode explicitly keeps the umask out of it: 0755 stays 0755.
void packedWrite(const fs::path& file, const std::string& text, unsigned mode = 0644) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, fs::perms(mode));
}

// The work folders go where the test says while it runs.
struct TemporaryFolderSwitch {
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // after setenv.
    explicit TemporaryFolderSwitch(const fs::path& to) {
        if (const char* t = std::getenv("TMPDIR")) saved = t;
        ::setenv("TMPDIR", to.c_str(), 1);
    }
    // Runs on an early return from a failed ASSERT too, so the changed variable does not leak into
    // later tests of the same process.
    ~TemporaryFolderSwitch() {
        if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    // Empty optional means the variable was not set at all, which differs from being set to an
    // empty string.
    std::optional<std::string> saved;
};

class UpdatePackTest : public ::testing::Test {
protected:
    testing::TempFolder root{"varnok-pack"};
    testing::TestSigningKey key;

    // A build's program and resources, laid out as version.
    fs::path laidOut(const std::string& version, const std::string& program = "#!/bin/sh\n") {
        // The program ends up as bin/varnok and the resources under share/varnok, beside an
        // Info.json holding the identifier, name and version. Call this once per test: layOut
        // refuses a folder that already exists.
        packedWrite(root / "build/varnok", program, 0755);
        packedWrite(root / "build/resources/改定履歴.md", "## " + version + "\n- 新しい\n");
        Layout layout{root / "build/varnok", root / "build/resources", "app.varnok.Varnok", "Varnok", version};
        const fs::path folder = root / "out/Varnok";
        // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
        // returning void.
        EXPECT_EQ(layOut(layout, folder), std::nullopt);
        return folder;
    }
};

TEST_F(UpdatePackTest, APackedFolderVerifiesAndUnpacksWithItsModes) {
    const fs::path folder = laidOut("1.3");
    const fs::path archive = root / "Varnok-1.3.zip";
    // The digest and signature below cover these exact bytes, so the archive must not be written
    // again after this step.
    ASSERT_EQ(packFolder(folder, archive), std::nullopt);
    const auto digest = UpdatePrompt::sha256OfFile(archive);
    ASSERT_TRUE(digest);
    const auto signedDigest = signDigest(*digest, key.privateKeyPem());
    // The text after << is evaluated only on failure. On success the variant holds Signed, and
    // std::get for the string would throw.
    ASSERT_TRUE(std::holds_alternative<Signed>(signedDigest)) << std::get<std::string>(signedDigest);
    const Signed s = std::get<Signed>(signedDigest);
    EXPECT_EQ(s.publicKey, key.publicKey());
    // The signature is a line of text with its newline. It goes into the check below unchanged, so
    // verification has to accept that ending.
    EXPECT_TRUE(s.signature.ends_with("\n"));

    fs::create_directories(root / "work");
    // unpackAndVerify is told only the work folder, so the archive has to be there as update.zip
    // before the call.
    fs::copy_file(archive, root / "work/update.zip");
    // The installed version is given as 1.2, which makes the packed 1.3 an upgrade.
    UpdateInstaller::Expected expected{"app.varnok.Varnok", "1.2", digest, s.signature, key.publicKey()};
    const auto result = UpdateInstaller::unpackAndVerify(root / "work", expected);
    ASSERT_TRUE(std::holds_alternative<fs::path>(result)) << std::get<UpdateInstaller::Failure>(result).headline;
    const fs::path unpacked = std::get<fs::path>(result);
    EXPECT_EQ(unpacked, root / "work/x/Varnok");
    struct stat info {};
    ASSERT_EQ(::stat((unpacked / "bin/varnok").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. An archive that lost the
    // execute bits would yield a program that cannot be started.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // The Japanese file name has to survive the zip as well as the content.
    EXPECT_EQ(packedText(unpacked / "share/varnok/改定履歴.md"), "## 1.3\n- 新しい\n");

    // Another key's signature of the same archive does not verify.
    testing::TestSigningKey other;
    const auto foreign = std::get<Signed>(signDigest(*digest, other.privateKeyPem()));
    // Digest and expected key are the same as above, so the refusal can come only from the foreign
    // signature.
    EXPECT_FALSE(UpdatePrompt::signatureValid(*digest, foreign.signature, key.publicKey()));
}

// A release is packed with the version of the program it packs, and nothing else.
TEST_F(UpdatePackTest, TheVersionIsTheProgramsOwn) {
    EXPECT_EQ(UpdatePack::versionMismatch("0.38.1", "0.38.1"), std::nullopt);
    EXPECT_NE(UpdatePack::versionMismatch("1.3", "0.38.1"), std::nullopt);
    const fs::path folder = root / "packed";
    // The paths are in single quotes so that the shell keeps each as one argument.
    const std::string command = std::string(VARNOK_PACK_TOOL) + " --program '" + (root / "varnok").string() +
                                "' --resources '" + root.path().string() + "' --version 9.9 '" + folder.string() + "' '" +
                                (root / "a.zip").string() + "' '" + (root / "key.pem").string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, hence the macros. Exactly 1 is asked
    // for: a shell that could not find the tool would give 127, and that must not pass as a
    // refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(root / "a.zip"));
}

TEST_F(UpdatePackTest, RefusesWhatWouldNotInstall) {
    const fs::path folder = laidOut("1.3");
    // Kept to mend Info.json after the cases that spoil it, and to show at the end that it was
    // left alone.
    const std::string info = packedText(folder / "Info.json");
    const fs::path archive = root / "Varnok.zip";
    // A marker in the target's place: a refused pack must leave an earlier archive as it was.
    packedWrite(archive, "the old archive");
    // Each case breaks one thing in a good folder and undoes exactly that. The reason is a part of
    // the message, so the wording around it may change.
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        const char* reason;
    } cases[] = {
        {"no Info.json", [&] { fs::remove(folder / "Info.json"); },
         [&] { packedWrite(folder / "Info.json", info); }, "Info.json: missing"},
        {"no version", [&] { packedWrite(folder / "Info.json", R"({"CFBundleIdentifier":"a","CFBundleName":"Varnok"})"); },
         [&] { packedWrite(folder / "Info.json", info); }, "CFBundleShortVersionString is no text"},
        {"a name that is no folder name",
         [&] {
             packedWrite(folder / "Info.json",
                         R"({"CFBundleIdentifier":"a","CFBundleName":"-x","CFBundleShortVersionString":"1.3"})");
         },
         [&] { packedWrite(folder / "Info.json", info); }, "CFBundleName is no usable folder name"},
        {"no program", [&] { fs::rename(folder / "bin/varnok", root / "program"); },
         [&] { fs::rename(root / "program", folder / "bin/varnok"); }, "bin/varnok: missing"},
        {"a link", [&] { fs::create_symlink("/etc/passwd", folder / "share/varnok/link"); },
         [&] { fs::remove(folder / "share/varnok/link"); }, "a link cannot be packed"},
        {"a FIFO", [&] { ::mkfifo((folder / "share/fifo").c_str(), 0644); },
         [&] { fs::remove(folder / "share/fifo"); }, "only folders and plain files"},
    };
    // A failed ASSERT leaves the loop before mend runs, so no later case is tried on a folder
    // still broken by an earlier one.
    for (const auto& c : cases) {
        c.spoil();
        const auto why = packFolder(folder, archive);
        ASSERT_TRUE(why) << c.name;
        EXPECT_NE(why->find(c.reason), std::string::npos) << c.name << ": " << *why;
        EXPECT_EQ(packedText(archive), "the old archive") << c.name;
        c.mend();
    }
    // An archive written inside the packed folder would become part of its own input, so the path
    // is refused before anything is created there.
    const auto inside = packFolder(folder, folder / "share/Varnok.zip");
    ASSERT_TRUE(inside);
    EXPECT_NE(inside->find("cannot lie in the folder it packs"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "share/Varnok.zip"));
    // Packing now succeeds over the old archive. This also shows that the mends restored the
    // folder and that the refusals came from the spoiled parts.
    EXPECT_EQ(packFolder(folder, archive), std::nullopt);

    // An existing folder is never laid out over.
    Layout layout{root / "build/varnok", root / "build/resources", "app.varnok.Varnok", "Varnok", "1.4"};
    // The layout asks for 1.4 while the folder holds 1.3, so any write to Info.json would show in
    // the next comparison.
    EXPECT_TRUE(layOut(layout, folder));
    EXPECT_EQ(packedText(folder / "Info.json"), info);
}

TEST_F(UpdatePackTest, OnlyAnEd25519PrivateKeySigns) {
    // X25519 belongs to the same curve family and has the same PEM header, but it is for key
    // agreement and cannot sign. Reading the PEM is therefore not enough; the key's type has to be
    // checked.
    EVP_PKEY* x25519 = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &x25519);
    EVP_PKEY_CTX_free(context);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, x25519, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The data pointer leads into the BIO's own buffer, so the text is copied before BIO_free.
    const long size = BIO_get_mem_data(bio, &data);
    const std::string otherPem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    EVP_PKEY_free(x25519);
    // The right kind of key with only its public half, which can verify but not sign.
    const std::string publicOnly = "-----BEGIN PUBLIC KEY-----\n" + key.publicKey() + "\n-----END PUBLIC KEY-----\n";
    for (const std::string& pem : {std::string(), std::string("not a key"), otherPem, publicOnly}) {
        const auto result = signDigest("ab", pem);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << pem;
        EXPECT_EQ(std::get<std::string>(result), "not an Ed25519 private key in PEM form");
    }
}

// The whole road in process: the maker packs and signs, the feed names the archive, the window's
// install downloads and verifies it, and the swap puts it in place once the program has ended.
TEST_F(UpdatePackTest, APackedFolderInstallsThroughTheFeed) {
    const fs::path home = root / "home";
    fs::create_directories(home / "tmp");
    // Set before the download makes its work folder. Being a local, it is undone before the
    // fixture deletes root.
    const TemporaryFolderSwitch tmp(home / "tmp");

    // The maker's side.
    const fs::path folder = laidOut("1.3", "#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/../started\"\n");
    const fs::path archive = root / "Varnok-1.3.zip";
    ASSERT_EQ(packFolder(folder, archive), std::nullopt);
    const std::string digest = *UpdatePrompt::sha256OfFile(archive);
    const Signed s = std::get<Signed>(signDigest(digest, key.privateKeyPem()));

    VirtualClock clock{1'765'357'500};
    platform::VirtualHttp http{clock};
    using Route = platform::VirtualHttp::Route;
    const std::string site = "https://example.com/apps/varnok/";
    // The feed names the archive relative to its own address, so Varnok-1.3.zip leads to the route
    // below. The signature is served at the archive's address with .sig added.
    http.routes[site + "version.json"] =
        testing::httpRoute<Route>(200, R"({"version":"1.3","zip":"Varnok-1.3.zip","sha256":")" + digest + R"("})");
    http.routes[site + "Varnok-1.3.zip"] = testing::httpRoute<Route>(200, packedText(archive));
    http.routes[site + "Varnok-1.3.zip.sig"] = testing::httpRoute<Route>(200, s.signature);

    // The installed 1.2.
    const fs::path installed = home / ".local/opt/Varnok";
    packedWrite(installed / "Info.json",
                R"({"CFBundleIdentifier":"app.varnok.Varnok","CFBundleName":"Varnok","CFBundleShortVersionString":"1.2"})");
    packedWrite(installed / "bin/varnok", "#!/bin/sh\n", 0755);
    platform::VirtualBundleInfo bundle;
    bundle.setInstallFolder(installed);
    bundle.setShortVersion("1.2");
    platform::VirtualEnvironment env;
    platform::VirtualSystemLog log;
    platform::VirtualUserDefaults defaults{bundle};
    platform::PosixProcesses processes(clock);

    // The running program is a stand-in that the test ends.
    std::string sleepPath = "/bin/sleep", seconds = "60";
    // posix_spawn takes pointers to non-const characters and a null at the end, so the strings are
    // local variables that outlive the call.
    char* argv[] = {sleepPath.data(), seconds.data(), nullptr};
    pid_t program = 0;
    ASSERT_EQ(::posix_spawn(&program, argv[0], nullptr, nullptr, argv, environ), 0);
    UpdateInstaller::AfterQuitServices aq{clock, processes, bundle, env, log, defaults};
    // The swap waits for this process to end, not for the test's own.
    aq.pid = program;
    aq.home = home;
    aq.trash = home / ".local/share/Trash";
    aq.environment = {{"PATH", "/usr/bin:/bin"}};
    UpdateInstaller::AfterQuit afterQuit(aq);
    ASSERT_TRUE(afterQuit.canReplaceRunningApp());

    std::optional<UpdatePrompt::Feed> feed;
    UpdatePrompt::fetchChecked({clock, http, log}, UpdatePrompt::Source::remote(site + "version.json"),
                               [&](std::optional<UpdatePrompt::Feed> f, bool) { feed = f; });
    // The answer arrives only when the virtual clock moves. The assertion below matters for what
    // follows, since zip and sha256 are dereferenced later.
    clock.advance(1);
    ASSERT_TRUE(feed && feed->zip && feed->sha256);

    int terminated = 0;
    UpdatePrompt::UpdateModelServices ms{clock, &http, defaults, log};
    ms.canReplace = [&] { return afterQuit.canReplaceRunningApp(); };
    ms.hasReleaseKey = true;
    // The digest comes from the feed but the public key does not: a feed must not be able to
    // choose the key it is checked with. The signature is left unset because the download fetches
    // it.
    ms.download = [&](const UpdatePrompt::Feed& f, UpdateInstaller::DownloadCallbacks callbacks) {
        UpdateInstaller::Expected expected;
        expected.bundleIdentifier = "app.varnok.Varnok";
        expected.currentVersion = "1.2";
        expected.sha256 = f.sha256;
        expected.publicKey = key.publicKey();
        return UpdateInstaller::download({clock, http}, *f.zip, expected, std::move(callbacks));
    };
    ms.replaceAfterQuit = [&](const fs::path& verified, bool relaunch) {
        return afterQuit.replaceAfterQuit(verified, relaunch);
    };
    // Only counts, since really ending the program here would end the test.
    ms.terminate = [&] { ++terminated; };
    auto model = std::make_shared<UpdatePrompt::UpdateModel>(ms, "Varnok", "1.2", *feed, std::nullopt,
                                                             UpdatePrompt::Phase::offer);
    model->install();
    // These virtual seconds carry the archive, the signature, the verification and the handover to
    // the swap.
    clock.advance(5);
    ASSERT_EQ(terminated, 1);
    EXPECT_EQ(packedText(installed / "Info.json").find("1.3"), std::string::npos) << "nothing changes while it runs";

    ::kill(program, SIGTERM);
    ::waitpid(program, nullptr, 0);
    // The relaunched new version's mark is the event waited for, with a guard against a hang.
    for (int i = 0; i < 500 && !fs::exists(installed / "started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The packed script writes its own path to a file one level above bin, so this text proves
    // that the program was started from the install folder and not from the work folder. The wait
    // above gives up after 500 × 20 ms, 10 seconds; the file would then be missing and read as
    // empty.
    EXPECT_EQ(packedText(installed / "started"), (installed / "bin/varnok").string() + "\n");
    EXPECT_NE(packedText(installed / "Info.json").find("\"1.3\""), std::string::npos);
    EXPECT_EQ(packedText(installed / "share/varnok/改定履歴.md"), "## 1.3\n- 新しい\n");
    EXPECT_TRUE(fs::is_empty(home / "tmp")) << "the work folder is gone";
    // Named at the time of the swap's start, somewhere in the virtual seconds the download took.
    std::vector<std::string> trashedNames;
    for (const auto& e : fs::directory_iterator(home / ".local/share/Trash/files")) trashedNames.push_back(e.path().filename());
    // Checked before the first element is used: one swap puts exactly one folder in the trash.
    ASSERT_EQ(trashedNames.size(), 1u);
    const std::string trashed = trashedNames[0];
    // The rest of the name depends on the time, so only the start is compared.
    EXPECT_TRUE(trashed.starts_with("Varnok（1.2 を置き換え ")) << trashed;
    EXPECT_NE(packedText(home / ".local/share/Trash/files" / trashed / "Info.json").find("\"1.2\""), std::string::npos);
    // The desktop trash layout pairs each entry in files with a .trashinfo of the same name in
    // info, which file managers need to restore it.
    EXPECT_TRUE(fs::exists(home / ".local/share/Trash/info" / (trashed + ".trashinfo")));
}

} // namespace
} // namespace varnok::UpdatePack
