// What a feed read reports, by outcome, and the log line each failure leaves.

#include "update/FeedReader.h"

#include "UpdateArchives.h"
#include "support/TempFolder.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualHttp.h"
#include "platform/virtual/VirtualSystemLog.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::UpdatePrompt {
namespace {

// answered tells a callback that never came from one that came with no feed; without it both would
// look the same.
struct ReadOutcome {
    bool answered = false;
    std::optional<Feed> feed;
    bool notPublished = false;
};

class FeedRead : public ::testing::Test {
protected:
    VirtualClock clock;
    platform::VirtualHttp http{clock};
    platform::VirtualSystemLog log;
    // Built from the three members above, so it has to stay below them.
    FeedReaderServices services{clock, http, log};

    // The callback writes into a local variable, so the answer has to arrive before this function
    // returns.
    ReadOutcome read(const Source& source) {
        ReadOutcome outcome;
        fetchChecked(services, source, [&](std::optional<Feed> feed, bool notPublished) {
            outcome = {true, std::move(feed), notPublished};
        });
        EXPECT_FALSE(outcome.answered) << "answers only later";
        // Longer than the 15 s request timeout, so even a server that never answers has led to an
        // outcome by now.
        clock.advance(20);
        return outcome;
    }
    // Reads a file directly, without a Source. No request timeout has to pass here, so one second
    // of virtual time is enough.
    ReadOutcome readFile(const std::filesystem::path& file, bool folderMode = false) {
        ReadOutcome outcome;
        fetchLocal(services, file, folderMode, [&](std::optional<Feed> feed, bool notPublished) {
            outcome = {true, std::move(feed), notPublished};
        });
        clock.advance(1);
        return outcome;
    }
};

const std::string feedURL = "https://example.com/apps/varnok/version.json";

using Route = platform::VirtualHttp::Route;

Route unreachable() {
    Route route;
    route.unreachable = true;
    return route;
}

// A request to this route can end only by its timeout.
Route never() {
    Route route;
    route.never = true;
    return route;
}

TEST_F(FeedRead, RemoteOutcomes) {
    // Only 404 and 410 count as not published; other failures give neither a feed nor that flag. A
    // null logLine means that nothing may be logged. The body of maxFeedBytes + 1 spaces is one
    // byte over the limit and is reported as a failed connection, not as text that does not
    // decode.
    const struct {
        const char* name;
        Route route;
        bool feed;
        bool notPublished;
        const char* logLine;
    } cases[] = {
        {"a feed", testing::httpRoute<Route>(200, R"({"version":"1.3"})"), true, false, nullptr},
        {"404", testing::httpRoute<Route>(404, "gone"), false, true, "UpdatePrompt: 応答 404"},
        {"410", testing::httpRoute<Route>(410, ""), false, true, "UpdatePrompt: 応答 410"},
        {"500", testing::httpRoute<Route>(500, ""), false, false, "UpdatePrompt: 応答 500"},
        {"403", testing::httpRoute<Route>(403, ""), false, false, "UpdatePrompt: 応答 403"},
        {"empty body", testing::httpRoute<Route>(200, ""), false, false, nullptr},
        {"does not decode, not logged", testing::httpRoute<Route>(200, R"({"version":1})"), false, false, nullptr},
        {"unreachable", unreachable(), false, false, "UpdatePrompt: 接続できませんでした: "},
        {"past the cap", testing::httpRoute<Route>(200, std::string(maxFeedBytes + 1, ' ')), false, false, "UpdatePrompt: 接続できませんでした: "},
        {"never answers", never(), false, false, "UpdatePrompt: 接続できませんでした: "},
    };
    for (const auto& c : cases) {
        log.clear();
        http.routes[feedURL] = c.route;
        const auto outcome = read(Source::remote(feedURL));
        ASSERT_TRUE(outcome.answered) << c.name;
        EXPECT_EQ(outcome.feed.has_value(), c.feed) << c.name;
        EXPECT_EQ(outcome.notPublished, c.notPublished) << c.name;
        const auto lines = log.lines();
        if (c.logLine) {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            // Only the start is compared, because the connection failures carry further text after
            // the colon.
            EXPECT_TRUE(lines[0].starts_with(c.logLine)) << c.name << ": " << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << c.name;
        }
    }
    EXPECT_EQ(http.requests.back().timeout, 15);
}

TEST_F(FeedRead, RemoteRedirectOnlyToHttps) {
    http.routes[feedURL].redirectTo = "http://example.com/version.json";
    // The target would serve a valid feed, so getting none shows that the redirect itself was
    // refused.
    http.routes["http://example.com/version.json"] = testing::httpRoute<Route>(200, R"({"version":"1.3"})");
    const auto outcome = read(Source::remote(feedURL));
    EXPECT_FALSE(outcome.feed);
    EXPECT_FALSE(outcome.notPublished);
}

TEST_F(FeedRead, TheTestFeedFileStandsInForAnySource) {
    testing::TempFolder folder{"varnok-testfeed"};
    std::ofstream(folder / "version.json") << R"({"version":"1.3","zip":"a.zip"})";
    services.testFeedFile = folder / "version.json";
    const auto outcome = read(Source::remote(feedURL));
    ASSERT_TRUE(outcome.feed);
    // The relative zip name is resolved against the folder of the feed file, not against the
    // remote address asked for.
    EXPECT_EQ(outcome.feed->zip->decodedPath(), (folder / "a.zip").string());
    EXPECT_TRUE(http.requests.empty());
    services.testFeedFile = folder / "missing.json";
    const auto missing = read(Source::portal("Varnok"));
    EXPECT_FALSE(missing.feed);
    // The missing file decides this: a portal source without a test feed file reports false, as
    // the next test shows.
    EXPECT_TRUE(missing.notPublished);
}

TEST_F(FeedRead, PortalAndPlainHttpFailWithoutNetwork) {
    for (const auto& source : {Source::portal("Varnok"), Source::remote("http://example.com/version.json"),
                               Source::remote("file:///tmp/version.json")}) {
        const auto outcome = read(source);
        // A refused source must still call back, or a caller would wait forever.
        EXPECT_TRUE(outcome.answered);
        EXPECT_FALSE(outcome.feed);
        EXPECT_FALSE(outcome.notPublished);
    }
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(FeedRead, LocalOutcomes) {
    testing::TempFolder folder("varnok-feedfile");
    // A missing file means not published, while an empty one is merely no feed; only text that
    // does not parse is logged.
    const struct {
        const char* name;
        const char* content;   // null: no file
        bool feed;
        bool notPublished;
        bool logged;
    } cases[] = {
        {"missing", nullptr, false, true, false},
        {"empty", "", false, false, false},
        {"not a feed", "{", false, false, true},
        {"a feed", R"({"version":"1.3","zip":"a b.zip"})", true, false, false},
    };
    for (const auto& c : cases) {
        log.clear();
        // Removes the previous row's file, so that a row with null content really finds none;
        // removing a file that is not there is no error.
        std::filesystem::remove(folder / "version.json");
        if (c.content) std::ofstream(folder / "version.json") << c.content;
        const auto outcome = readFile(folder / "version.json");
        ASSERT_TRUE(outcome.answered) << c.name;
        EXPECT_EQ(outcome.feed.has_value(), c.feed) << c.name;
        EXPECT_EQ(outcome.notPublished, c.notPublished) << c.name;
        EXPECT_EQ(log.lines().size(), c.logged ? 1u : 0u) << c.name;
        if (c.logged) {
            EXPECT_EQ(log.lines()[0], "UpdatePrompt: version.json の形が正しくありません: " + (folder / "version.json").string());
        }
        if (outcome.feed) {
            // The space must survive the trip through the URL: the decoded path has to name the
            // file as it is on disk.
            EXPECT_EQ(outcome.feed->zip->decodedPath(), (folder / "a b.zip").string());
        }
    }
}

// The feed holds nothing but a version, so the page, the zip and the notes can come only from the
// folder: its own path with a closing slash, and the two files written beside the feed.
TEST_F(FeedRead, FolderModeFillsInFromTheFolder) {
    testing::TempFolder folder("varnok-feedfolder");
    std::ofstream(folder / "version.json") << R"({"version":"1.3"})";
    std::ofstream(folder / "Varnok-1.3.zip") << "z";
    std::ofstream(folder / "改定履歴.md") << "## 1.3";
    const auto feed = readFile(folder / "version.json", true).feed;
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->page->decodedPath(), folder.path().string() + "/");
    EXPECT_EQ(feed->zip->decodedPath(), (folder / "Varnok-1.3.zip").string());
    // A name outside ASCII has to come back unchanged once the URL is decoded.
    EXPECT_EQ(feed->notes->decodedPath(), (folder / "改定履歴.md").string());
}

} // namespace
} // namespace varnok::UpdatePrompt
