// Fetching an archive and its signature into the work folder, what is reported, and that the work
// folder is gone after every failure and every cancel.

#include "update/Signature.h"
#include "update/UpdateDownload.h"

#include "UpdateArchives.h"
#include "support/TempFolder.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualHttp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace varnok::UpdateInstaller {
namespace {

using Route = platform::VirtualHttp::Route;

// Binary, since the archive becomes a route's body: one changed byte and it would no longer match
// the digest taken from the file. A file that can't be opened gives an empty string.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The archive is built in source, while temp becomes TMPDIR, so that the work folders are made
// there and can be counted. The members are public because the arrange lambdas of the tables reach
// them through a plain reference to the fixture.
class UpdateDownload : public ::testing::Test {
public:
    // Kept apart from source because workFolders takes whatever lies in here for a work folder.
    testing::TempFolder temp{"varnok-download"};
    testing::TempFolder source{"varnok-download-src"};
    testing::TestSigningKey key;
    VirtualClock clock;
    platform::VirtualHttp http{clock};
    std::string savedTmp;
    const std::string zipURL = "https://example.com/apps/varnok/Varnok-1.3.zip";

    // Sets TMPDIR for the whole process, so the old value is saved first and a test may call
    // download only after this.
    void SetUp() override {
        if (const char* t = std::getenv("TMPDIR")) savedTmp = t;
        ::setenv("TMPDIR", temp.path().c_str(), 1);
    }
    void TearDown() override {
        // An empty savedTmp means that there was no value to go back to, so the variable is
        // removed rather than set to nothing.
        if (savedTmp.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }

    // The archive of a newer Varnok, served with its signature; gives what the feed says of it.
    Expected serve(const std::string& version = "1.3") {
        // The one entry lies in a folder Varnok, which is the folder a successful run reports. Its
        // identifier equals the expected one, and its version, 1.3 by default, is above the
        // current 1.2.
        testing::writeZip(source / "a.zip", {{"Varnok/Info.json",
                                              R"({"CFBundleIdentifier":"com.example.varnok","CFBundleShortVersionString":")" +
                                                  version + R"("})"}});
        Expected e;
        e.bundleIdentifier = "com.example.varnok";
        e.currentVersion = "1.2";
        // Taken from the finished file, so writeZip has to run first. A case that changes this
        // digest later leaves archive and signature as they are.
        e.sha256 = *UpdatePrompt::sha256OfFile(source / "a.zip");
        e.publicKey = key.publicKey();
        // What is signed is the prefix followed by the text of the digest, not the archive itself.
        // Archive, digest and signature are therefore renewed together on each call.
        const std::string signature = key.sign(std::string(UpdatePrompt::signedPrefix) + *e.sha256);
        // Assigning both routes afresh also undoes what an earlier case did: an erased signature
        // is back, and a longer delay returns to 0.05 seconds.
        http.routes[zipURL] = testing::httpRoute<Route>(200, fileText(source / "a.zip"));
        // The signature's 64 bytes make 22 groups of up to three, so 88 characters of Base64; the
        // case past the cap serves 5000.
        http.routes[zipURL + ".sig"] = testing::httpRoute<Route>(200, signature);
        // The copy beside the archive is for LocalArchive, which installs the same archive from a
        // file address.
        std::ofstream(source / "a.zip.sig") << signature;
        return e;
    }

    // The equality compares the fraction exactly, which suits 1.0; the half way fraction is
    // checked with EXPECT_DOUBLE_EQ instead.
    struct Progress {
        double fraction;
        std::int64_t received;
        std::int64_t expected;
        bool operator==(const Progress&) const = default;
    };
    // result stays empty until the run reports its end, so after a cancel it tells that neither
    // success nor failure was reported.
    struct Reports {
        int progress = 0;
        std::vector<Progress> reported;
        int verifying = 0;
        std::optional<Result> result;
    };
    // The callbacks hold a reference to r, so r has to live until the run has ended; the tests
    // advance the clock far enough for that before r goes out of scope.
    DownloadCallbacks recordInto(Reports& r) {
        return {[&r](double f, std::int64_t got, std::int64_t of) {
                    ++r.progress;
                    r.reported.push_back({f, got, of});
                },
                [&r] { ++r.verifying; }, [&r](const Result& result) { r.result = result; }};
    }
    std::vector<std::filesystem::path> workFolders() const {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(temp.path())) found.push_back(e.path());
        return found;
    }
    DownloadServices services() { return {clock, http}; }
};

// The web delivers the archive in two parts here, and the half is rounded down: an archive of 301
// bytes would be reported as 150 of 301, then 301 of 301. The work folder stays after a success
// because the result, x/Varnok, lies inside it.
TEST_F(UpdateDownload, SuccessKeepsTheArchiveAndTheUnpackedFolder) {
    Reports r;
    download(services(), *Url::parse(zipURL), serve(), recordInto(r));
    clock.advance(5);
    ASSERT_TRUE(r.result && std::holds_alternative<std::filesystem::path>(*r.result));
    EXPECT_EQ(r.verifying, 1);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(source / "a.zip"));
    ASSERT_EQ(r.reported.size(), 2u) << "half way, then all";
    EXPECT_EQ(r.reported[0].received, size / 2);
    EXPECT_EQ(r.reported[0].expected, size);
    EXPECT_DOUBLE_EQ(r.reported[0].fraction, static_cast<double>(size / 2) / static_cast<double>(size));
    EXPECT_EQ(r.reported[1], (Progress{1.0, size, size}));
    const auto folders = workFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(folders[0].filename().string().starts_with("update-com.example.varnok-"));
    struct stat info {};
    ASSERT_EQ(::stat(folders[0].c_str(), &info), 0);
    // The mask drops the file type bits; what is left has to let the owner in and nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(folders[0] / "update.zip"));
    EXPECT_EQ(std::get<std::filesystem::path>(*r.result), folders[0] / "x/Varnok");
}

// Each case breaks one thing in an otherwise good set. A file that can't be fetched gives the
// download headline, but a 404 for the signature counts as a missing signature and gives the same
// headline as a wrong digest or another key.
TEST_F(UpdateDownload, FailuresRemoveTheWorkFolder) {
    const struct {
        const char* name;
        // Runs between serve, which would overwrite its routes, and download, which has to see the
        // change to the expected values.
        std::function<void(UpdateDownload&, Expected&)> arrange;
        const char* headline;
        // nullptr: the detail is not compared.
        const char* detail;
    } cases[] = {
        {"archive 404 with a body", [](UpdateDownload& t, Expected&) { t.http.routes[t.zipURL] = testing::httpRoute<Route>(404, "not here"); },
         "ダウンロードできませんでした。", "サーバーの応答: 404"},
        {"signature unreachable", [](UpdateDownload& t, Expected&) { t.http.routes.erase(t.zipURL + ".sig"); },
         "ダウンロードできませんでした。", nullptr},
        {"signature file 404", [](UpdateDownload& t, Expected&) { t.http.routes[t.zipURL + ".sig"] = testing::httpRoute<Route>(404, "no"); },
         "署名を確認できませんでした。", "ダウンロードしたものが、開発元の署名と一致しません。ダウンロードページから、もう一度インストールしてください。"},
        {"signature past its cap",
         [](UpdateDownload& t, Expected&) { t.http.routes[t.zipURL + ".sig"] = testing::httpRoute<Route>(200, std::string(5000, 'A')); },
         "ダウンロードできませんでした。", nullptr},
        {"wrong digest", [](UpdateDownload&, Expected& e) { e.sha256 = std::string(64, 'f'); }, "署名を確認できませんでした。", nullptr},
        {"another key", [](UpdateDownload&, Expected& e) { e.publicKey = testing::TestSigningKey().publicKey(); },
         "署名を確認できませんでした。", nullptr},
    };
    for (const auto& c : cases) {
        Expected e = serve();
        c.arrange(*this, e);
        Reports r;
        download(services(), *Url::parse(zipURL), e, recordInto(r));
        clock.advance(70);
        ASSERT_TRUE(r.result && std::holds_alternative<Failure>(*r.result)) << c.name;
        EXPECT_EQ(std::get<Failure>(*r.result).headline, c.headline) << c.name;
        if (c.detail) {
            EXPECT_EQ(std::get<Failure>(*r.result).detail, c.detail) << c.name;
        }
        EXPECT_TRUE(workFolders().empty()) << c.name;
    }
}

// A file address works with the signature that serve wrote beside the archive. An archive of zero
// bytes gets a headline of its own, that the file is not on this Mac yet, although no signature
// lies beside it either.
TEST_F(UpdateDownload, LocalArchive) {
    Expected e = serve();
    Reports r;
    download(services(), *Url::parse("file://" + (source / "a.zip").string()), e, recordInto(r));
    clock.advance(1);
    ASSERT_TRUE(r.result && std::holds_alternative<std::filesystem::path>(*r.result));

    // The temporary stream creates the file and closes it at once, which leaves zero bytes.
    std::ofstream(source / "empty.zip");
    Reports empty;
    download(services(), *Url::parse("file://" + (source / "empty.zip").string()), e, recordInto(empty));
    clock.advance(1);
    ASSERT_TRUE(empty.result && std::holds_alternative<Failure>(*empty.result));
    EXPECT_EQ(std::get<Failure>(*empty.result).headline, "アップデートのファイルが、まだこの Mac にありません。");
    EXPECT_EQ(workFolders().size(), 1u) << "only the first, successful one";
}

// Refused for its scheme before a request goes out, so the missing route for this address plays no
// part.
TEST_F(UpdateDownload, PlainHttpArchiveRefused) {
    Expected e = serve();
    Reports r;
    download(services(), *Url::parse("http://example.com/a.zip"), e, recordInto(r));
    clock.advance(1);
    ASSERT_TRUE(r.result && std::holds_alternative<Failure>(*r.result));
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(workFolders().empty());
}

TEST_F(UpdateDownload, CancelReportsNothingAndLeavesNothing) {
    for (const double cancelAfter : {0.0, 0.07}) {   // fetching the signature, then the archive
        Expected e = serve();
        // The signature answers after 0.05 seconds and the archive 0.1 later, at 0.15. Cancelling
        // at 0.0 thus meets the first fetch, and at 0.07 the second.
        http.routes[zipURL].delay = 0.1;
        Reports r;
        auto task = download(services(), *Url::parse(zipURL), e, recordInto(r));
        clock.advance(cancelAfter);
        task->cancel();
        // Runs well past the end of an uncancelled download, so that a late report or a folder
        // made afterwards would be noticed.
        clock.advance(70);
        EXPECT_FALSE(r.result) << cancelAfter;
        EXPECT_EQ(r.progress, 0) << cancelAfter;
        EXPECT_TRUE(workFolders().empty()) << cancelAfter;
    }

    Expected e = serve();
    Reports r;
    // Declared ahead of the callback, which captures it by reference: the callback cancels the
    // very run it belongs to, and download has returned the task by the time the clock moves and
    // verifying is called.
    std::shared_ptr<Task> task;
    auto callbacks = recordInto(r);
    callbacks.verifying = [&] { task->cancel(); };
    task = download(services(), *Url::parse(zipURL), e, callbacks);
    clock.advance(70);
    EXPECT_FALSE(r.result) << "cancelled while verifying";
    EXPECT_TRUE(workFolders().empty()) << "removed once the verification ended";
}

// Four parts give four reports. With no total known, fraction and expected stay 0 instead of being
// guessed, and the run still succeeds.
TEST_F(UpdateDownload, ProgressWithoutASizeIsAFractionOfNothing) {
    Expected e = serve();
    http.routes[zipURL].sizeUnknown = true;
    http.routes[zipURL].parts = 4;
    Reports r;
    download(services(), *Url::parse(zipURL), e, recordInto(r));
    clock.advance(5);
    ASSERT_EQ(r.reported.size(), 4u);
    for (const Progress& p : r.reported) {
        EXPECT_EQ(p.fraction, 0.0);
        EXPECT_EQ(p.expected, 0);
    }
    EXPECT_TRUE(r.result && std::holds_alternative<std::filesystem::path>(*r.result));
}

TEST_F(UpdateDownload, AnEndedRunLetsGoOfItsCallbacks) {
    // The callbacks hold a token; once the run has ended on any path, only the test still does.
    const struct {
        const char* name;
        std::function<void(UpdateDownload&)> arrange;
        double cancelAfter;   // below 0: not cancelled
    } cases[] = {
        {"success", [](UpdateDownload&) {}, -1},
        {"archive 404", [](UpdateDownload& t) { t.http.routes[t.zipURL] = testing::httpRoute<Route>(404, "x"); }, -1},
        {"no signature", [](UpdateDownload& t) { t.http.routes.erase(t.zipURL + ".sig"); }, -1},
        {"cancelled fetching the signature", [](UpdateDownload&) {}, 0.0},
        {"cancelled fetching the archive", [](UpdateDownload& t) { t.http.routes[t.zipURL].delay = 0.1; }, 0.07},
    };
    for (const auto& c : cases) {
        Expected e = serve();
        c.arrange(*this);
        auto token = std::make_shared<int>(0);
        DownloadCallbacks callbacks{[token](double, std::int64_t, std::int64_t) {}, [token] {},
                                    [token](const Result&) {}};
        // Moved, not copied: a copy left in this scope would hold the token too and keep the count
        // above 1.
        auto task = download(services(), *Url::parse(zipURL), e, std::move(callbacks));
        if (c.cancelAfter >= 0) {
            clock.advance(c.cancelAfter);
            task->cancel();
        }
        clock.advance(70);
        // task is still in scope here, so a caller that keeps a finished or cancelled task must
        // not keep the callbacks alive with it.
        EXPECT_EQ(token.use_count(), 1) << c.name;
        // Success alone keeps its folder. The name is compared as a string, since two char
        // pointers would compare addresses.
        EXPECT_EQ(workFolders().size(), c.cancelAfter < 0 && std::string(c.name) == "success" ? 1u : 0u) << c.name;
        // Removes the folder kept by the success case; the next case expects none and would count
        // it.
        for (const auto& f : workFolders()) std::filesystem::remove_all(f);
    }
}

} // namespace
} // namespace varnok::UpdateInstaller
