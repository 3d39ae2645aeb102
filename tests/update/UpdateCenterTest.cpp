// The launch check and the menu check on the virtual clock and the virtual web.

#include "update/UpdateCenter.h"
#include "update/UpdateRecords.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualHttp.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

namespace varnok::UpdatePrompt {
namespace {

// Every test of UpdateChecks publishes and reads its feed here. The folder part matters as well:
// when a read fails, the menu check is expected to hand over the page left after dropping
// version.json, so moving the feed means changing the pages in MenuCheckAlwaysOpensTheWindow too.
const std::string centerFeedURL = "https://example.com/apps/varnok/version.json";

// One center serves a whole test, and its hooks write into the fixture: a window that would open
// lands in shown, an archive that would be prepared lands in prepared. A test publishes a feed,
// starts a check, advances the clock and then counts what arrived.
class UpdateChecks : public ::testing::Test {
protected:
    // The order of the members matters: http is built from clock, defaults from bundle, and center
    // from all of them. Its hooks also reach shown, prepared and replaceable through this, so
    // center stays last, to be built after them and destroyed before them.
    VirtualClock clock;
    platform::VirtualHttp http{clock};
    platform::VirtualSystemLog log;
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    struct Shown {
        Feed feed;
        Phase phase;
    };
    std::vector<Shown> shown;
    std::vector<Feed> prepared;
    // Read when the center asks, not when it is built, so a case can change it between two checks
    // of the same center.
    bool replaceable = true;
    // The running version is 1.2: a feed with 1.2.0 counts as the same, one with 1.3 as newer.
    UpdateCenter center{FeedReaderServices{clock, http, log}, defaults,
                        UpdateCenterHooks{[this](const Feed& f, const std::optional<Source>&, Phase p) {
                                              shown.push_back({f, p});
                                          },
                                          [this](const Feed& f) { prepared.push_back(f); },
                                          [this] { return replaceable; }},
                        "1.2"};

    // Replaces what the address answered before. The delay is left at the route's default, which
    // has to fit into the single second a menu check is given.
    void publish(int status, const std::string& body) {
        platform::VirtualHttp::Route route;
        route.status = status;
        route.body = body;
        http.routes[centerFeedURL] = route;
    }
};

TEST_F(UpdateChecks, LaunchCheckWaitsTenSecondsThenOffers) {
    publish(200, R"({"version":"1.3","zip":"a.zip"})");
    center.checkAtLaunch(Source::remote(centerFeedURL));
    clock.advance(9.9);
    EXPECT_TRUE(http.requests.empty());
    clock.advance(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].phase, Phase::offer);
    EXPECT_EQ(shown[0].feed.version, "1.3");
}

// A preparation needs three things at once: automatic install on, an archive in the feed, and an
// app that can be replaced. Where automatic install is on and one of the other two is missing, the
// newer version is offered in a window instead. Failed reads give neither, so a launch without a
// network stays silent.
TEST_F(UpdateChecks, LaunchCheckDecision) {
    const struct {
        const char* name;
        const char* feed;
        int status;
        const char* skipped;
        bool autoInstallOn;
        bool replaceableHere;
        int offers, preparations;
    } cases[] = {
        {"not newer", R"({"version":"1.2.0"})", 200, nullptr, false, true, 0, 0},
        {"skipped", R"({"version":"1.3"})", 200, "1.3", false, true, 0, 0},
        {"newer than the skipped", R"({"version":"1.4"})", 200, "1.3", false, true, 1, 0},
        {"automatic", R"({"version":"1.3","zip":"a.zip"})", 200, nullptr, true, true, 0, 1},
        {"automatic without an archive", R"({"version":"1.3"})", 200, nullptr, true, true, 1, 0},
        {"automatic, not replaceable", R"({"version":"1.3","zip":"a.zip"})", 200, nullptr, true, false, 1, 0},
        {"failed read stays quiet", "", 500, nullptr, false, true, 0, 0},
        {"not published stays quiet", "", 404, nullptr, false, true, 0, 0},
    };
    for (const auto& c : cases) {
        shown.clear();
        prepared.clear();
        // Records belong to the fixture and outlast a case: without this, the skipped 1.3 would
        // also silence the automatic cases, which use 1.3 as well. It has to come before skip and
        // setAutoInstall, which write this case's own records.
        clearRecords(defaults);
        if (c.skipped) skip(defaults, c.skipped);
        setAutoInstall(defaults, c.autoInstallOn);
        replaceable = c.replaceableHere;
        publish(c.status, c.feed);
        center.checkAtLaunch(Source::remote(centerFeedURL));
        // Covers the ten second wait and the answer, with time left in which a second window would
        // show up as a wrong count.
        clock.advance(30);
        EXPECT_EQ(static_cast<int>(shown.size()), c.offers) << c.name;
        EXPECT_EQ(static_cast<int>(prepared.size()), c.preparations) << c.name;
    }
}

// Each outcome opens exactly one window, including those the launch check keeps quiet about: a
// skipped version, the same version and a failed read. Where no feed could be read, the window
// gets the running version, 1.2, in its place.
TEST_F(UpdateChecks, MenuCheckAlwaysOpensTheWindow) {
    const struct {
        const char* name;
        int status;
        const char* feed;
        Phase phase;
        const char* version;
        // nullptr: not compared. The two failed reads bring no page of their own, so the expected
        // one comes from the feed's address.
        const char* page;
    } cases[] = {
        {"newer, though skipped", 200, R"({"version":"1.3"})", Phase::offer, "1.3", nullptr},
        {"same", 200, R"({"version":"1.2"})", Phase::upToDate, "1.2", nullptr},
        {"not published", 410, "", Phase::notPublished, "1.2", "https://example.com/apps/varnok/"},
        {"failed", 500, "", Phase::checkFailed, "1.2", "https://example.com/apps/varnok/"},
    };
    skip(defaults, "1.3");
    setAutoInstall(defaults, true);
    for (const auto& c : cases) {
        shown.clear();
        publish(c.status, c.feed);
        center.checkNow(Source::remote(centerFeedURL));
        // Far below the ten seconds of the launch check: a menu check that waited as long would
        // leave shown empty and end the test at the next line.
        clock.advance(1);
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].phase, c.phase) << c.name;
        EXPECT_EQ(shown[0].feed.version, c.version) << c.name;
        if (c.page) {
            ASSERT_TRUE(shown[0].feed.page) << c.name;
            EXPECT_EQ(shown[0].feed.page->text(), c.page) << c.name;
        }
    }
    EXPECT_TRUE(prepared.empty());
}

// For a feed address the query and the last path segment are dropped, so version.json?x=1 leaves
// its folder with the closing slash. A portal, or no source, has no such folder and gives no page.
TEST(UpdateFallback, PageByKindOfSource) {
    EXPECT_FALSE(fallbackURL(std::nullopt));
    EXPECT_FALSE(fallbackURL(Source::portal("Varnok")));
    EXPECT_EQ(fallbackURL(Source::remote("https://example.com/apps/varnok/version.json?x=1"))->text(),
              "https://example.com/apps/varnok/");
}

// A version learnt elsewhere: what is offered, from which feed, and when it stays quiet at once.
class OfferLatest : public ::testing::Test {
protected:
    VirtualClock clock;
    platform::VirtualHttp http{clock};
    platform::VirtualSystemLog log;
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    // Keeps the source where UpdateChecks keeps the phase: the hook checks the phase itself, and
    // the source tells which feed was asked.
    struct Shown {
        Feed feed;
        std::optional<Source> source;
    };
    std::vector<Shown> shown;
    std::vector<Feed> prepared;

    // Each call builds a new center over the same clock, web and defaults, so a record stored
    // before one center is there for the next. Tests that fetch hold the pointer while the clock
    // runs; the calls on a temporary pass no page and are answered within offer itself.
    std::unique_ptr<UpdateCenter> center(bool snapshotting = false, bool resetRecords = false) {
        UpdateCenterHooks hooks{[this](const Feed& f, const std::optional<Source>& s, Phase p) {
                                    EXPECT_EQ(p, Phase::offer);
                                    shown.push_back({f, s});
                                },
                                [this](const Feed& f) { prepared.push_back(f); }, [] { return true; }};
        hooks.snapshotting = snapshotting;
        hooks.resetRecords = resetRecords;
        return std::make_unique<UpdateCenter>(FeedReaderServices{clock, http, log}, defaults, std::move(hooks), "1.2");
    }
    void publishAt(const std::string& url, int status, const std::string& body) {
        platform::VirtualHttp::Route route;
        route.status = status;
        route.body = body;
        http.routes[url] = route;
    }
};

// A page leads to version.json in its folder: index.html?from=menu#top first loses file name,
// query and fragment. The fetched feed is used when it says 1.3, as given; 1.3.0 or a 404 falls
// back to a feed with just the version and page passed in.
TEST_F(OfferLatest, TheFeedBesideThePageOrTheVersionAsItStands) {
    // The table keeps c_str() pointers into this string, so it has to be declared before cases and
    // stay unchanged.
    const std::string folderFeed = "https://example.com/apps/varnok/version.json";
    const struct {
        const char* name;
        const char* page;        // nullptr: none known
        int status;
        const char* feed;        // what the feed beside the page holds
        const char* requested;   // nullptr: nothing fetched
        bool fromFeed;           // the fetched feed is offered, else the basic one
    } cases[] = {
        {"no page", nullptr, 200, R"({"version":"1.3","zip":"a.zip"})", nullptr, false},
        {"a folder", "https://example.com/apps/varnok/", 200, R"({"version":"1.3","zip":"a.zip"})", folderFeed.c_str(), true},
        {"a file", "https://example.com/apps/varnok/index.html?from=menu#top", 200,
         R"({"version":"1.3","zip":"a.zip"})", folderFeed.c_str(), true},
        {"another version", "https://example.com/apps/varnok/", 200, R"({"version":"1.3.0","zip":"a.zip"})",
         folderFeed.c_str(), false},
        {"no feed there", "https://example.com/apps/varnok/", 404, "", folderFeed.c_str(), false},
    };
    for (const auto& c : cases) {
        shown.clear();
        // Requests pile up across cases. Uncleared, the third case would count two instead of its
        // one.
        http.requests.clear();
        publishAt(folderFeed, c.status, c.feed);
        auto checks = center();
        const auto page = c.page ? Url::parse(c.page) : std::nullopt;
        EXPECT_TRUE(checks->offer("1.3", page)) << c.name;
        clock.advance(1);
        ASSERT_EQ(shown.size(), 1u) << c.name;
        const Shown& s = shown[0];
        EXPECT_EQ(s.feed.version, "1.3") << c.name;
        // The archive tells the two feeds apart: it can come from the web alone, as offer was
        // given only a version and a page.
        EXPECT_EQ(s.feed.zip.has_value(), c.fromFeed) << c.name;
        if (!c.fromFeed) {
            EXPECT_EQ(s.feed.page, page) << c.name;
        }
        if (c.requested) {
            ASSERT_EQ(http.requests.size(), 1u) << c.name;
            EXPECT_EQ(http.requests[0].url, c.requested) << c.name;
            // The source names the feed that was asked, even when its answer was a 404 or another
            // version and the basic feed is shown.
            EXPECT_EQ(s.source, Source::remote(c.requested)) << c.name;
        } else {
            EXPECT_TRUE(http.requests.empty()) << c.name;
            EXPECT_EQ(s.source, std::nullopt) << c.name;
        }
    }
    EXPECT_TRUE(prepared.empty());
}

// Quiet for 1.2, the running version, for the older 1.1, for the skipped 1.5, and for 1.4, which
// is newer than 1.2 but not than the skipped one. 1.6 is above both and passes.
TEST_F(OfferLatest, QuietAtOnceUnlessNewerAndNotSkipped) {
    skip(defaults, "1.5");
    auto checks = center();
    for (const char* latest : {"1.2", "1.1", "1.5", "1.4"}) {
        EXPECT_FALSE(checks->offer(latest, Url::parse("https://example.com/apps/varnok/"))) << latest;
    }
    clock.advance(1);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(shown.empty());
    // Without a page there is nothing to fetch, so the window opens before offer returns and the
    // clock need not move.
    EXPECT_TRUE(checks->offer("1.6", std::nullopt));
    EXPECT_EQ(shown.size(), 1u);
}

// offer returns true once the version passes, before it is settled whether a window or a
// preparation follows. The version and page given hold no archive; the fetched feed does, and so
// automatic install can take it.
TEST_F(OfferLatest, TheDecisionRunsOnTheFetchedFeed) {
    setAutoInstall(defaults, true);
    publishAt("https://example.com/apps/varnok/version.json", 200, R"({"version":"1.3","zip":"a.zip"})");
    auto checks = center();
    EXPECT_TRUE(checks->offer("1.3", Url::parse("https://example.com/apps/varnok/")));
    clock.advance(1);
    ASSERT_EQ(prepared.size(), 1u);
    // The feed says just a.zip, which is resolved against the feed's own folder.
    EXPECT_EQ(prepared[0].zip->text(), "https://example.com/apps/varnok/a.zip");
    EXPECT_TRUE(shown.empty());
}

// With snapshotting on, 1.0 is shown although 1.2 is running, and automatic install with an
// archive at hand opens a window where the test above got a preparation.
TEST_F(OfferLatest, TheScreenshotShowsAnyVersionAndTheResetClearsOnlyWhenAsked) {
    publishAt("https://example.com/apps/varnok/version.json", 200, R"({"version":"1.0","zip":"a.zip"})");
    setAutoInstall(defaults, true);
    auto shooting = center(true);
    EXPECT_TRUE(shooting->offer("1.0", Url::parse("https://example.com/apps/varnok/")));
    clock.advance(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].feed.zip) << "the fetched feed of the same version";
    EXPECT_TRUE(prepared.empty()) << "a screenshot prepares nothing";

    shown.clear();
    skip(defaults, "1.3");
    // The order counts: the center without resetRecords has to come first and find the skip still
    // stored. The second one clears it, offers 1.3, and leaves no skip behind.
    EXPECT_FALSE(center(false, false)->offer("1.3", std::nullopt));
    EXPECT_TRUE(center(false, true)->offer("1.3", std::nullopt));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(isSkipped(defaults, "1.3"));
}

} // namespace
} // namespace varnok::UpdatePrompt
