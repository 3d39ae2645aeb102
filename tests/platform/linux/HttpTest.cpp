// Web requests: the simulated web on the virtual clock, and Qt Network against a server of the
// test's own on 127.0.0.1.

#include "../PlatformApplication.h"
#include "base/VirtualClock.h"
#include "platform/qt/DesktopHttp.h"
#include "platform/linux/DesktopHostInfo.h"
#include "platform/virtual/VirtualHttp.h"
#include "support/LocalHttpServer.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace varnok::platform {
namespace {

using F = HttpResponse::Failure;

// Collects responses in the order they arrive. The callback from take() holds a pointer to this
// object, so it must stay in place and outlive the calls it was given to.
struct Answers {
    std::vector<HttpResponse> got;
    HttpCompletion take() {
        return [this](const HttpResponse& r) { got.push_back(r); };
    }
};

// Both calls are started at virtual time 0, and nothing is delivered until the test moves the
// clock, so the timing is exact and takes no real waiting.
TEST(VirtualHttp, AnswersAfterItsDelayAndTimesOutOnTheClock) {
    VirtualClock clock;
    VirtualHttp http(clock);
    // The last value is the delay: the answer is due at 2 s, and advancing by exactly 2 is enough
    // to deliver it.
    http.routes["https://example.com/a"] = {200, "A", "text/html", 2.0};
    http.routes["https://example.com/slow"] = {.never = true};
    Answers answers;
    http.get({.url = "https://example.com/a"}, answers.take());
    http.get({.url = "https://example.com/slow", .timeout = 20}, answers.take());
    EXPECT_TRUE(answers.got.empty());   // never inside the call
    clock.advance(2);
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0].body, "A");
    EXPECT_EQ(answers.got[0].finalURL, "https://example.com/a");
    // The clock now stands at 2 + 17.9 = 19.9 s, just short of the 20 s timeout. The next step
    // takes it to 20.1 s and past the limit.
    clock.advance(17.9);
    EXPECT_EQ(answers.got.size(), 1u);
    clock.advance(0.2);
    ASSERT_EQ(answers.got.size(), 2u);
    EXPECT_EQ(answers.got[1].failure, F::timedOut);
    // The call that timed out is recorded as a request too.
    EXPECT_EQ(http.requests.size(), 2u);
}

// Three calls run together: a redirect chain, a body over its cap and a cancelled call. The order
// of the answers is the order of delivery, not of the calls.
TEST(VirtualHttp, ChecksEachRedirectCapsTheBodyAndForgetsACancelledCall) {
    VirtualClock clock;
    VirtualHttp http(clock);
    http.routes["https://a/1"] = {.redirectTo = "https://a/2"};
    http.routes["https://a/2"] = {.redirectTo = "https://b/3"};
    http.routes["https://big"] = {200, std::string(100, 'x')};
    std::vector<std::string> asked;
    Answers answers;
    http.get({.url = "https://a/1", .allowRedirect = [&](const std::string& to) {
                  asked.push_back(to);
                  return to.starts_with("https://a/");
              }},
             answers.take());
    // The body has 100 bytes, so a cap of 99 is the tightest one that must fail.
    http.get({.url = "https://big", .maxBytes = 99}, answers.take());
    // The same route without a cap would succeed, so a missing answer can come only from the
    // cancel.
    http.get({.url = "https://big"}, answers.take())->cancel();
    clock.advance(5);
    EXPECT_EQ(asked, (std::vector<std::string>{"https://a/2", "https://b/3"}));
    // Three calls were made and two answered; the cancelled one adds nothing, not even a failure.
    ASSERT_EQ(answers.got.size(), 2u);
    EXPECT_EQ(answers.got[0].failure, F::tooLarge);
    EXPECT_EQ(answers.got[1].failure, F::redirectRefused);

    // Off the web a redirect is refused, asked or not.
    http.routes["https://a/local"] = {.redirectTo = "file:///etc/passwd"};
    // The target has a route that would answer 200, so the refusal comes from the redirect rule
    // and not from an unknown address.
    http.routes["file:///etc/passwd"] = {200, "local"};
    http.get({.url = "https://a/local"}, answers.take());
    // A callback that agrees to everything does not lift the rule; the result is the same as
    // without a callback.
    http.get({.url = "https://a/local", .allowRedirect = [](const std::string&) { return true; }}, answers.take());
    clock.advance(5);
    ASSERT_EQ(answers.got.size(), 4u);
    EXPECT_EQ(answers.got[2].failure, F::redirectRefused);
    EXPECT_EQ(answers.got[3].failure, F::redirectRefused);
}

// Reads the raw bytes with no newline translation or skipped whitespace. A file that cannot be
// opened gives an empty string, so the tests check a file's absence with exists() instead.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps the progress reports as pairs of bytes received and bytes expected, in order. As with
// Answers, the callback points back to this object, which must outlive the download.
struct Progressed {
    std::vector<std::pair<std::int64_t, std::int64_t>> got;
    HttpProgress take() {
        return [this](std::int64_t received, std::int64_t expected) { got.emplace_back(received, expected); };
    }
};

// A download answers like a get, but the bytes go to the file and the body stays empty. The second
// half covers an error status, a cap and a cancel, and which of them leave a file behind.
TEST(VirtualHttp, DownloadsToAFileInPartsAndRemovesItOnAFailureOrACancel) {
    VirtualClock clock;
    VirtualHttp http(clock);
    varnok::testing::TempFolder temp{"varnok-http"};
    http.routes["https://a/f"] = {200, std::string(100, 'x'), "application/zip", 1.0};
    // Four parts over the 1 s delay make 25 bytes every 0.25 s. At 0.6 s the parts due at 0.25 and
    // 0.5 have arrived, hence the reports of 25 and 50.
    http.routes["https://a/f"].parts = 4;
    http.routes["https://a/gone"] = {404, "nope"};
    Answers answers;
    Progressed progress;
    http.download({.url = "https://a/f"}, temp / "f", progress.take(), answers.take());
    clock.advance(0.6);
    EXPECT_EQ(progress.got, (std::vector<std::pair<std::int64_t, std::int64_t>>{{25, 100}, {50, 100}}));
    clock.advance(1);
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0].status, 200);
    EXPECT_TRUE(answers.got[0].body.empty());
    EXPECT_EQ(fileBytes(temp / "f"), std::string(100, 'x'));
    EXPECT_EQ(progress.got.back(), (std::pair<std::int64_t, std::int64_t>{100, 100}));
    struct stat info {};
    ASSERT_EQ(::stat((temp / "f").c_str(), &info), 0);
    // Only the owner may read or write the downloaded file; group and others get no access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    http.download({.url = "https://a/gone"}, temp / "gone", {}, answers.take());
    // This is the 100-byte route again, now one byte over the cap, so the download fails and its
    // file must be gone.
    http.download({.url = "https://a/f", .maxBytes = 99}, temp / "big", {}, answers.take());
    Progressed cancelled;
    // Cancelled before the clock moves, so there is no progress report, no answer and no file.
    http.download({.url = "https://a/f"}, temp / "c", cancelled.take(), answers.take())->cancel();
    clock.advance(2);
    // One answer from the first download and two from this group; the cancelled download does not
    // count.
    ASSERT_EQ(answers.got.size(), 3u);
    EXPECT_EQ(answers.got[1].status, 404) << "the body of any status lands in the file";
    EXPECT_EQ(fileBytes(temp / "gone"), "nope");
    EXPECT_EQ(answers.got[2].failure, F::tooLarge);
    EXPECT_FALSE(std::filesystem::exists(temp / "big"));
    EXPECT_FALSE(std::filesystem::exists(temp / "c"));
    EXPECT_TRUE(cancelled.got.empty());
}

// The application comes first: a server made before it has no event loop to tell it of connections.
struct WithApplication {
    WithApplication() { ensureApplication(); }
};

// Base classes are constructed before members, so inheriting from WithApplication guarantees that
// the application exists when server and http are built. Calling ensureApplication() in this
// class's own constructor body would be too late.
class DesktopHttpTest : public ::testing::Test, protected WithApplication {
protected:

    // Turns the asynchronous get into a plain call: it starts the request, checks that nothing was
    // answered synchronously, then spins until the callback has stored the response. If the wait
    // gives up, the expectation fails and a default response is returned, so the caller's checks
    // still run.
    HttpResponse fetch(HttpRequest request) {
        std::optional<HttpResponse> answer;
        http.get(request, [&](const HttpResponse& r) { answer = r; });
        EXPECT_FALSE(answer);   // never inside the call
        EXPECT_TRUE(varnok::testing::spinUntil([&] { return answer.has_value(); }));
        return answer.value_or(HttpResponse{});
    }

    // Members are destroyed in reverse order, so http goes away before the server it talks to.
    varnok::testing::LocalHttpServer server;
    DesktopHttp http;
};

TEST_F(DesktopHttpTest, GivesStatusBodyTypeAndTheAddressReached) {
    // The route key includes the query string.
    server.routes["/page?x=1"] = {200, "<p>ページ</p>"};
    server.routes["/old"] = {.location = "/page?x=1"};
    server.routes["/gone"] = {404, "<p>ありません</p>"};
    const HttpResponse page = fetch({.url = server.url("/old")});
    EXPECT_FALSE(page.failed()) << page.error;
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>ページ</p>");
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    // The address reported is the one reached after the redirect, not the /old that was asked for.
    EXPECT_EQ(page.finalURL, server.url("/page?x=1"));
    const HttpResponse gone = fetch({.url = server.url("/gone")});
    // An HTTP error status is still a completed exchange: failed() stays false and the body is
    // delivered.
    EXPECT_FALSE(gone.failed());
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body, "<p>ありません</p>");
}

TEST_F(DesktopHttpTest, ARefusedRedirectIsNotFollowed) {
    server.routes["/old"] = {.location = "/elsewhere"};
    std::vector<std::string> asked;
    // The server sends the relative location /elsewhere, but the callback receives it resolved to
    // a full address.
    const HttpResponse r = fetch({.url = server.url("/old"), .allowRedirect = [&](const std::string& to) {
                                      asked.push_back(to);
                                      return false;
                                  }});
    EXPECT_EQ(r.failure, F::redirectRefused);
    EXPECT_EQ(asked, std::vector<std::string>{server.url("/elsewhere")});
    // The server saw one request, so the refusal came before anything was sent to the new address.
    EXPECT_EQ(server.requests, std::vector<std::string>{"/old"});
}

// Whatever the caller allows, a redirect leads only to the web: never to a file of this machine.
TEST_F(DesktopHttpTest, ARedirectToAFileIsNeverFollowed) {
    varnok::testing::TempFolder temp{"varnok-http"};
    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // request could reach it.
    std::ofstream(temp / "secret") << "local";
    const std::string local = "file://" + (temp / "secret").string();
    server.routes["/to-file"] = {.location = local};
    server.routes["/to-data"] = {.location = "data:text/plain,local"};
    // Each target is tried three ways: with a callback that agrees, with no callback, and as a
    // download. All three must end in redirectRefused.
    for (const std::string path : {"/to-file", "/to-data"}) {
        std::vector<std::string> asked;
        const HttpResponse r = fetch({.url = server.url(path), .allowRedirect = [&](const std::string& to) {
                                          asked.push_back(to);
                                          return true;
                                      }});
        // Checked apart from the failure code, because a leak of the local content would matter
        // even if a failure were reported with it.
        EXPECT_NE(r.body, "local") << path;
        EXPECT_EQ(r.failure, F::redirectRefused) << path << " " << r.status << " " << r.finalURL;
        const HttpResponse unasked = fetch({.url = server.url(path)});
        EXPECT_NE(unasked.body, "local") << path;
        EXPECT_EQ(unasked.failure, F::redirectRefused) << path;
        std::optional<HttpResponse> answer;
        http.download({.url = server.url(path)}, temp / "got", {}, [&](const HttpResponse& d) { answer = d; });
        ASSERT_TRUE(varnok::testing::spinUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->failure, F::redirectRefused) << path;
        // A refused download must not leave a file, not even an empty one.
        EXPECT_FALSE(std::filesystem::exists(temp / "got")) << path;
    }
}

TEST_F(DesktopHttpTest, FailuresSayWhatWentWrong) {
    server.routes["/big"] = {200, std::string(5000, 'x')};
    server.routes["/never"] = {.never = true};
    // The cap is inclusive: 5000 bytes fail under a cap of 4999 and pass, complete, under a cap of
    // 5000.
    EXPECT_EQ(fetch({.url = server.url("/big"), .maxBytes = 4999}).failure, F::tooLarge);
    EXPECT_EQ(fetch({.url = server.url("/big"), .maxBytes = 5000}).body.size(), 5000u);
    const std::string refused = "http://127.0.0.1:" + std::to_string(varnok::testing::LocalHttpServer::refusedPort()) + "/";
    const HttpResponse r = fetch({.url = refused});
    EXPECT_EQ(r.failure, F::transport);
    EXPECT_FALSE(r.error.empty());
    // This client runs on real time, so the timeout is kept short; the route itself would never
    // answer.
    EXPECT_EQ(fetch({.url = server.url("/never"), .timeout = 0.2}).failure, F::timedOut);
    // A scheme other than the web's is reported as a transport failure through the normal
    // callback.
    EXPECT_EQ(fetch({.url = "ftp://127.0.0.1/"}).failure, F::transport);
}

TEST_F(DesktopHttpTest, ACancelledRequestNeverAnswers) {
    server.routes["/never"] = {.never = true};
    server.routes["/page"] = {200, "p"};
    bool answered = false;
    http.get({.url = server.url("/never")}, [&](const HttpResponse&) { answered = true; })->cancel();
    // A later request's answer is the round trip that the first would have come before.
    EXPECT_EQ(fetch({.url = server.url("/page")}).body, "p");
    EXPECT_FALSE(answered);
}

TEST_F(DesktopHttpTest, DownloadsToAFileWithProgressAndACap) {
    varnok::testing::TempFolder temp{"varnok-http"};
    server.routes["/a.zip"] = {200, std::string(300000, 'z'), "application/zip"};
    server.routes["/gone"] = {404, "nope"};
    std::optional<HttpResponse> answer;
    Progressed progress;
    http.download({.url = server.url("/a.zip")}, temp / "a.zip", progress.take(),
                  [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(varnok::testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->failed()) << answer->error;
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(answer->body.empty());
    EXPECT_EQ(fileBytes(temp / "a.zip"), std::string(300000, 'z'));
    // How the network splits the data varies from run to run, so the number of reports is left
    // open and just the last one is fixed.
    ASSERT_FALSE(progress.got.empty());
    EXPECT_EQ(progress.got.back(), (std::pair<std::int64_t, std::int64_t>{300000, 300000}));

    // Without the reset the next spinUntil would see the previous answer and return at once.
    answer.reset();
    http.download({.url = server.url("/a.zip"), .maxBytes = 1000}, temp / "big", {},
                  [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(varnok::testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->failure, F::tooLarge);
    EXPECT_FALSE(std::filesystem::exists(temp / "big"));

    answer.reset();
    http.download({.url = server.url("/gone")}, temp / "gone", {}, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(varnok::testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, 404);
    EXPECT_EQ(fileBytes(temp / "gone"), "nope");

    // An existing file is never written over.
    std::ofstream(temp / "there") << "mine";
    answer.reset();
    http.download({.url = server.url("/a.zip")}, temp / "there", {}, [&](const HttpResponse& r) { answer = r; });
    ASSERT_TRUE(varnok::testing::spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->failed());
    EXPECT_EQ(fileBytes(temp / "there"), "mine");
}

// Checks the parsing on fixed texts first, then a few answers from the real host.
TEST(DesktopHostInfo, TheKernelReleaseGivesThreeNumbers) {
    const struct {
        const char* release;
        SystemVersion version;
    } cases[] = {{"6.1.0-18-amd64", {6, 1, 0}}, {"5.15.146.1-microsoft-standard-WSL2", {5, 15, 146}},
                 {"6.8", {6, 8, 0}}, {"rolling", {0, 0, 0}}, {"4.19.0+", {4, 19, 0}}};
    for (const auto& c : cases) EXPECT_EQ(DesktopHostInfo::versionOfRelease(c.release), c.version) << c.release;
    EXPECT_EQ(DesktopHostInfo::modelOfProductName("ThinkPad X1 Carbon\n"), "ThinkPad X1 Carbon");
    // A name that is blank once its newline is removed counts as no name at all.
    EXPECT_EQ(DesktopHostInfo::modelOfProductName("\n"), std::nullopt);
    // The byte FF is never valid in UTF-8; it is replaced by U+FFFD, which is EF BF BD, so the
    // result is always valid text.
    EXPECT_EQ(DesktopHostInfo::modelOfProductName("PC\xFF\n"), "PC\xEF\xBF\xBD");
    DesktopHostInfo host;
    EXPECT_EQ(host.systemName(), "Linux");
    EXPECT_EQ(host.modelLabel(), "PC");
}

} // namespace
} // namespace varnok::platform
