// The update's road through Qt Network against a server of the test's own on 127.0.0.1: the feed,
// its notes, the signature and the archive, verified into a work folder; plain http only while the
// loopback switch is on.

#include "update/FeedReader.h"
#include "update/Signature.h"
#include "update/UpdateDownload.h"
#include "update/UpdateModel.h"

#include "update/UpdateArchives.h"
#include "support/LocalHttpServer.h"
#include "support/OffscreenApplication.h"
#include "support/TempFolder.h"

#include "platform/qt/DesktopHttp.h"
#include "platform/qt/QtScheduler.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace varnok::UpdatePrompt {
namespace {

// Runs the update's network steps with the real Qt client against a local server, while log and
// defaults stay virtual. The routes hold a feed, its notes, an archive and a signature made with
// the fixture's key, so the whole chain verifies unless a test breaks one link. Answers arrive
// through the Qt event loop: a test starts a request, spins until its callback has stored a
// result, and only then looks at it. The second test swaps single routes for redirects and expects
// the download to fail.
std::string overHttpBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class UpdateOverHttp : public ::testing::Test {
protected:
    // The members already exist when SetUp runs, so the work folder is there to be named.
    // Downloads then unpack inside it, and it is removed with the fixture.
    void SetUp() override {
        if (const char* t = std::getenv("TMPDIR")) savedTmp = t;
        ::setenv("TMPDIR", work.path().c_str(), 1);
    }
    void TearDown() override {
        // An empty saved value stands for a variable that was not set.
        if (savedTmp.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", savedTmp.c_str(), 1);
    }

    // Before the members: the server, the scheduler and the web need the application.
    bool application = (testing::ensureApplication(), true);
    // Members are destroyed in reverse order, so the client, scheduler and server are gone before
    // the folders are deleted.
    testing::TempFolder work{"varnok-overhttp"};
    testing::TempFolder source{"varnok-overhttp-src"};
    std::string savedTmp;
    testing::TestSigningKey key;
    testing::LocalHttpServer server;
    platform::QtScheduler scheduler;
    platform::DesktopHttp http;
    platform::VirtualSystemLog log;
};

TEST_F(UpdateOverHttp, FeedNotesSignatureAndArchive) {
    // The program entry carries its type and mode 0755 explicitly. The version 1.3 is above the
    // 1.2 that the checks below treat as installed.
    testing::writeZip(source / "a.zip", {{"Varnok/Info.json",
                                          R"({"CFBundleIdentifier":"app.varnok.Varnok","CFBundleName":"Varnok","CFBundleShortVersionString":"1.3"})"},
                                         {"Varnok/bin/varnok", "#!/bin/sh\n", AE_IFREG, 0755}});
    const std::string zip = overHttpBytes(source / "a.zip");
    const std::string digest = *sha256OfFile(source / "a.zip");
    server.routes["/apps/varnok/version.json"] = {200, R"({"version":"1.3","zip":"Varnok-1.3.zip","notes":"notes.md","sha256":")" +
                                                           digest + R"("})"};
    server.routes["/apps/varnok/Varnok-1.3.zip"] = {200, zip, "application/zip"};
    // What is signed is the fixed prefix followed by the digest, not the archive's bytes. A
    // signature over the bare digest would not match.
    server.routes["/apps/varnok/Varnok-1.3.zip.sig"] = {200, key.sign(std::string(signedPrefix) + digest), "text/plain"};
    server.routes["/apps/varnok/notes.md"] = {200, "## 1.3（2026年12月10日）\n- 速くなりました\n", "text/markdown"};

    // Plain http is refused unless the loopback switch is on.
    std::optional<std::optional<Feed>> refused;
    // The outer optional tells whether the callback has run, the inner one whether it brought a
    // feed. Without the outer one, a refusal would look the same as no answer yet.
    fetchChecked({scheduler, http, log, false}, Source::remote(server.url("/apps/varnok/version.json")),
                 [&](std::optional<Feed> f, bool) { refused = f; });
    ASSERT_TRUE(testing::spinUntil([&] { return refused.has_value(); }));
    EXPECT_FALSE(*refused);
    // The refusal comes before any connection, so the server has seen nothing.
    EXPECT_TRUE(server.requests.empty());

    std::optional<Feed> feed;
    // A flag of its own, so that an answer without a feed ends the wait at once and fails at the
    // next assertion.
    bool answered = false;
    fetchChecked({scheduler, http, log, true}, Source::remote(server.url("/apps/varnok/version.json")),
                 [&](std::optional<Feed> f, bool) {
                     feed = f;
                     answered = true;
                 });
    ASSERT_TRUE(testing::spinUntil([&] { return answered; }));
    ASSERT_TRUE(feed);
    ASSERT_TRUE(feed->zip && feed->notes);
    // The feed gives only a file name, which is resolved against the feed's own address.
    EXPECT_EQ(feed->zip->text(), server.url("/apps/varnok/Varnok-1.3.zip"));
    EXPECT_EQ(feed->sha256, digest);

    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    UpdateModelServices s{scheduler, &http, defaults, log};
    // The model has its own loopback switch; the one passed to fetchChecked does not reach it, and
    // the notes lie on plain http too.
    s.loopbackAllowed = true;
    auto model = std::make_shared<UpdateModel>(s, "Varnok", "1.2", *feed, std::nullopt, Phase::offer);
    model->loadNotes();
    ASSERT_TRUE(testing::spinUntil([&] { return *model->notesLoaded; }));
    ASSERT_EQ(model->notes->size(), 1u);
    EXPECT_EQ((*model->notes)[0].items, std::vector<std::string>{"速くなりました"});

    UpdateInstaller::Expected expected;
    expected.bundleIdentifier = "app.varnok.Varnok";
    expected.currentVersion = "1.2";
    expected.sha256 = feed->sha256;
    // The key comes from the fixture and not from the server. No signature is set, as the download
    // gets it from the .sig address.
    expected.publicKey = key.publicKey();
    std::optional<UpdateInstaller::Result> result;
    std::int64_t lastReceived = 0;
    UpdateInstaller::DownloadCallbacks callbacks;
    // Keeps the latest count, so that after the end it can be compared with the archive's size.
    callbacks.progress = [&](double, std::int64_t received, std::int64_t) { lastReceived = received; };
    callbacks.completion = [&](const UpdateInstaller::Result& r) { result = r; };
    UpdateInstaller::download({scheduler, http, true}, *feed->zip, expected, callbacks);
    // The callbacks write to locals by reference, so the test has to stay in this scope until the
    // result is there.
    ASSERT_TRUE(testing::spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(*result))
        << std::get<UpdateInstaller::Failure>(*result).headline << " " << std::get<UpdateInstaller::Failure>(*result).detail;
    const auto verified = std::get<std::filesystem::path>(*result);
    EXPECT_EQ(verified.filename(), "Varnok");
    EXPECT_TRUE(std::filesystem::exists(verified / "bin/varnok"));
    // The count ends at the archive's exact size: the small signature file is not added to it.
    EXPECT_EQ(lastReceived, static_cast<std::int64_t>(zip.size()));
}

// A redirect leads only where the feed's address could: never to a file of this Mac (whose archive
// and signature would otherwise pass), for the archive and the signature alike, nor elsewhere off
// https and loopback http.
TEST_F(UpdateOverHttp, ARedirectToALocalFileIsNeverFollowed) {
    testing::writeZip(source / "a.zip", {{"Varnok/Info.json",
                                          R"({"CFBundleIdentifier":"app.varnok.Varnok","CFBundleName":"Varnok","CFBundleShortVersionString":"1.3"})"},
                                         {"Varnok/bin/varnok", "#!/bin/sh\n", AE_IFREG, 0755}});
    const std::string zip = overHttpBytes(source / "a.zip");
    const std::string digest = *sha256OfFile(source / "a.zip");
    const std::string signature = key.sign(std::string(signedPrefix) + digest);
    // The signature lies beside the archive on disk, so a redirect that was followed would find a
    // matching pair and pass. A failure below therefore shows that the redirect itself was
    // refused.
    std::ofstream(source / "a.zip.sig", std::ios::binary) << signature;
    const std::string localZip = "file://" + (source / "a.zip").string();
    const std::string localSig = localZip + ".sig";
    const std::string otherScheme = "ftp://127.0.0.1/a.zip";
    struct Case {
        std::string zipLocation, sigLocation;   // empty: served here
    };
    // The first case sends only the archive to a local file, the second only the signature, the
    // third both. The last one carries the correct signature inside a data address, so its content
    // would verify if it were accepted.
    const std::vector<Case> cases = {
        {localZip, ""}, {"", localSig}, {localZip, localSig}, {otherScheme, ""}, {"", "data:text/plain," + signature},
    };
    // The archive at path and its signature, downloaded and checked; none when it never ends.
    const auto download = [&](const std::string& path) -> std::optional<UpdateInstaller::Result> {
        UpdateInstaller::Expected expected;
        expected.bundleIdentifier = "app.varnok.Varnok";
        expected.currentVersion = "1.2";
        expected.sha256 = digest;
        expected.publicKey = key.publicKey();
        std::optional<UpdateInstaller::Result> result;
        UpdateInstaller::DownloadCallbacks callbacks;
        callbacks.completion = [&](const UpdateInstaller::Result& r) { result = r; };
        UpdateInstaller::download({scheduler, http, true}, *Url::parse(server.url(path)), expected, callbacks);
        // Running out of time gives no result, which keeps a download that hangs apart from one
        // that fails properly.
        if (!testing::spinUntil([&] { return result.has_value(); })) return std::nullopt;
        return result;
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has a path of its own, /1/a.zip, /2/a.zip and so on, so nothing kept from an
        // earlier case can answer for it.
        const std::string base = "/" + std::to_string(++n) + "/a.zip";
        // A route with only a location answers with a redirect; the other form serves the real
        // content, so just the chosen part of the pair is diverted.
        server.routes[base] = c.zipLocation.empty() ? testing::LocalHttpServer::Route{200, zip, "application/zip"}
                                                    : testing::LocalHttpServer::Route{.location = c.zipLocation};
        server.routes[base + ".sig"] = c.sigLocation.empty() ? testing::LocalHttpServer::Route{200, signature, "text/plain"}
                                                             : testing::LocalHttpServer::Route{.location = c.sigLocation};
        const auto result = download(base);
        ASSERT_TRUE(result) << base;
        ASSERT_TRUE(std::holds_alternative<UpdateInstaller::Failure>(*result)) << c.zipLocation << " " << c.sigLocation;
        // The headline says that the download failed. A failed digest or signature check is not
        // what is wanted here, since it would mean the redirect had been followed.
        EXPECT_EQ(std::get<UpdateInstaller::Failure>(*result).headline, "ダウンロードできませんでした。")
            << c.zipLocation << " " << c.sigLocation << ": " << std::get<UpdateInstaller::Failure>(*result).detail;
    }
    // The same archive served here, without a redirect, passes.
    server.routes["/ok/a.zip"] = {200, zip, "application/zip"};
    server.routes["/ok/a.zip.sig"] = {200, signature, "text/plain"};
    // Same bytes, key and expectations as in the cases above, which rules out that those failed
    // for a reason other than the redirect.
    const auto result = download("/ok/a.zip");
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<std::filesystem::path>(*result));
}

} // namespace
} // namespace varnok::UpdatePrompt
