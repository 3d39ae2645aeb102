// The feed file's bytes as a feed entry, and the newest archive of a folder.

#include "update/Feed.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace varnok::UpdatePrompt {
namespace {

// Gives an optional address as optional text, so an absent one compares as nullopt with the O
// columns of the tables below.
std::optional<std::string> addressText(const std::optional<Url>& url) {
    if (!url) return std::nullopt;
    return url->text();
}

// Relative references resolve against this address: its last segment is replaced, so
// "Varnok-1.2.zip" lands in /apps/varnok/ and "../notes.md" one level up in /apps/.
const Url webBase = *Url::parse("https://example.com/apps/varnok/version.json");

TEST(UpdateFeed, DecodesEntries) {
    using O = std::optional<std::string>;
    const struct {
        const char* name;
        const char* json;
        bool decodes;
        // Expected fields in the order of the columns; {} is nullopt. They are not compared in
        // rows where decodes is false.
        O page, zip, notes, sha256;
    } cases[] = {
        {"version alone", R"({"version":"1.2"})", true, {}, {}, {}, {}},
        {"bare zip beside the feed", R"({"version":"1.2","zip":"Varnok-1.2.zip"})", true, {},
         "https://example.com/apps/varnok/Varnok-1.2.zip", {}, {}},
        {"relative notes", R"({"version":"1.2","notes":"../notes.md"})", true, {}, {},
         "https://example.com/apps/notes.md", {}},
        {"absolute address unchanged", R"({"version":"1.2","url":"https://other.example/p?x=1"})", true,
         "https://other.example/p?x=1", {}, {}, {}},
        {"digest as written", R"({"version":"1.2","sha256":"AbC0"})", true, {}, {}, {}, "AbC0"},
        {"null counts as absent", R"({"version":"1.2","zip":null,"sha256":null})", true, {}, {}, {}, {}},
        {"other keys ignored", R"({"version":"1.2","extra":[1,2]})", true, {}, {}, {}, {}},
        {"empty version accepted", R"({"version":""})", true, {}, {}, {}, {}},
        {"a number version", R"({"version":1.2})", false, {}, {}, {}, {}},
        {"no version", R"({"zip":"a.zip"})", false, {}, {}, {}, {}},
        {"null version", R"({"version":null})", false, {}, {}, {}, {}},
        {"a non-string address", R"({"version":"1.2","zip":3})", false, {}, {}, {}, {}},
        {"a non-string digest", R"({"version":"1.2","sha256":true})", false, {}, {}, {}, {}},
        {"not an object", R"(["1.2"])", false, {}, {}, {}, {}},
        {"not JSON", "version=1.2", false, {}, {}, {}, {}},
        {"empty", "", false, {}, {}, {}, {}},
        // A web feed names no file on disk, no other program's scheme and no plain http.
        {"remote file zip dropped", R"({"version":"1.2","zip":"file:///etc/passwd"})", true, {}, {}, {}, {}},
        {"custom scheme dropped", R"({"version":"1.2","url":"x-app://open"})", true, {}, {}, {}, {}},
        {"plain http dropped", R"({"version":"1.2","notes":"http://example.com/n.md"})", true, {}, {}, {}, {}},
        {"bad reference dropped", R"({"version":"1.2","zip":"http://[bad/x.zip","notes":"n.md"})", true, {}, {},
         "https://example.com/apps/varnok/n.md", {}},
    };
    for (const auto& c : cases) {
        const auto feed = decode(c.json, webBase, FeedOrigin::web);
        // A mismatch ends the test here, so the field checks below run just for a feed the row
        // expected.
        ASSERT_EQ(feed.has_value(), c.decodes) << c.name;
        if (!feed) continue;
        EXPECT_EQ(addressText(feed->page), c.page) << c.name;
        EXPECT_EQ(addressText(feed->zip), c.zip) << c.name;
        EXPECT_EQ(addressText(feed->notes), c.notes) << c.name;
        EXPECT_EQ(feed->sha256, c.sha256) << c.name;
    }
}

TEST(UpdateFeed, KeepsVersionExactly) {
    // The spaces on both sides survive: decoding neither trims nor normalizes the version text.
    EXPECT_EQ(decode(R"({"version":" 1.2 "})", webBase, FeedOrigin::web)->version, " 1.2 ");
}

TEST(UpdateFeed, LoopbackHttpOnlyWhenAllowed) {
    const Url base = *Url::parse("http://127.0.0.1:8080/version.json");
    // The zip is relative and so takes the base's http scheme and host; the page names its own
    // host by http.
    const char* json = R"({"version":"1.2","zip":"a.zip","url":"http://localhost/p"})";
    // Without loopback permission even the relative zip is dropped, because the address it
    // resolves to is plain http.
    EXPECT_FALSE(decode(json, base, FeedOrigin::web, false)->zip);
    const auto allowed = decode(json, base, FeedOrigin::web, true);
    EXPECT_EQ(addressText(allowed->zip), "http://127.0.0.1:8080/a.zip");
    EXPECT_FALSE(allowed->page) << "only 127.0.0.1 is loopback here";
}

TEST(UpdateFeed, LocalFeedNamesFiles) {
    const Url base = *Url::parse("file:///home/u/Dropbox/Varnok/version.json");
    const auto feed = decode(R"({"version":"1.2","zip":"Varnok 1.2.zip"})", base, FeedOrigin::local);
    ASSERT_TRUE(feed->zip);
    // The name holds a plain space. Comparing the decoded path keeps the test independent of how
    // the address spells that space.
    EXPECT_EQ(feed->zip->decodedPath(), "/home/u/Dropbox/Varnok/Varnok 1.2.zip");
}

TEST(UpdateFeed, NewestZipByModificationDate) {
    testing::TempFolder folder("varnok-feed");
    const auto now = std::filesystem::file_time_type::clock::now();
    // Dates each file back from one shared "now", so the order does not hang on how quickly the
    // files are written.
    const auto make = [&](const char* name, int hoursAgo) {
        std::ofstream(folder / name) << "z";
        std::filesystem::last_write_time(folder / name, now - std::chrono::hours(hoursAgo));
    };
    // An empty folder gives no archive.
    EXPECT_FALSE(newestZip(folder.path()));
    make("old.zip", 5);
    make("NEW.ZIP", 0);            // capitals never count
    make("notes.md", 0);
    make("mid.zip", 2);
    // A folder made last, whose name contains ".zip" but ends otherwise. It must be passed over
    // like NEW.ZIP and notes.md, which leaves mid.zip at 2 hours against old.zip at 5.
    std::filesystem::create_directory(folder / "dir.zip.d");
    EXPECT_EQ(newestZip(folder.path()), folder / "mid.zip");
    // A folder that does not exist gives no archive either, and no exception.
    EXPECT_FALSE(newestZip(folder / "missing"));
}

} // namespace
} // namespace varnok::UpdatePrompt
