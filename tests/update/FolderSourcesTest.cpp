// The folder sources in a temporary home: which Dropbox folder is found, the staff folder's two
// places, the newest archive, the portal's none, and what a read of a folder source reports.

#include "update/FeedReader.h"
#include "update/FolderSources.h"
#include "update/UpdateCenter.h"
#include "update/UpdateModel.h"

#include "support/TempFolder.h"

#include "base/VirtualClock.h"
#include "platform/virtual/VirtualBundleInfo.h"
#include "platform/virtual/VirtualHttp.h"
#include "platform/virtual/VirtualSystemLog.h"
#include "platform/virtual/VirtualUserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::UpdatePrompt {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, so a test can name a deep path in one call. The default text is
// filler for files whose bytes do not matter.
void folderWrite(const fs::path& file, const std::string& text = "z") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// GoogleTest builds the fixture anew for each test, so no test sees folders left by another.
// Within one test the table rows share the same home and must clear it themselves.
class FolderSources : public ::testing::Test {
protected:
    testing::TempFolder home{"varnok-folders"};
    fs::path cloud = home / "Library/CloudStorage";
};

// The search tries each candidate in one root before it goes on to the next root. In "roots before
// candidates" the first candidate exists just in cloud storage and the second in the home's
// Dropbox; the result is Dropbox/Second, so the root outranks the candidate order.
TEST_F(FolderSources, FindInDropbox) {
    const struct {
        const char* name;
        std::vector<const char*> folders;   // made below home
        std::vector<const char*> files;     // made below home, as plain files
        std::vector<std::string> candidates;
        const char* found;                  // below home; nullptr: none
    } cases[] = {
        {"home Dropbox", {"Dropbox/Apps/Varnok"}, {}, {"Apps/Varnok"}, "Dropbox/Apps/Varnok"},
        {"only in a cloud storage entry", {"Library/CloudStorage/Dropbox-Personal/Apps/Varnok"}, {}, {"Apps/Varnok"},
         "Library/CloudStorage/Dropbox-Personal/Apps/Varnok"},
        {"both: home Dropbox wins",
         {"Dropbox/Apps/Varnok", "Library/CloudStorage/Dropbox-Personal/Apps/Varnok"}, {}, {"Apps/Varnok"},
         "Dropbox/Apps/Varnok"},
        {"a cloud entry of another service", {"Library/CloudStorage/OneDrive/Apps/Varnok"}, {}, {"Apps/Varnok"}, nullptr},
        {"a file is no folder", {}, {"Dropbox/Apps/Varnok"}, {"Apps/Varnok"}, nullptr},
        {"roots before candidates",
         {"Dropbox/Second", "Library/CloudStorage/Dropbox/First"}, {}, {"First", "Second"}, "Dropbox/Second"},
        {"the first candidate of a root", {"Dropbox/First", "Dropbox/Second"}, {}, {"Second", "First"}, "Dropbox/Second"},
        {"an absolute path is no candidate", {"Dropbox"}, {}, {(home / "Dropbox").string()}, nullptr},
        {"nothing there", {}, {}, {"Apps/Varnok"}, nullptr},
    };
    for (const auto& c : cases) {
        // Both roots are cleared before each row, since a folder left by an earlier row could be
        // found in place of this row's own.
        fs::remove_all(home / "Dropbox");
        fs::remove_all(home / "Library");
        for (const char* f : c.folders) fs::create_directories(home / f);
        for (const char* f : c.files) folderWrite(home / f);
        const auto found = findInDropbox(home.path(), c.candidates);
        const std::optional<fs::path> expected = c.found ? std::optional(home / c.found) : std::nullopt;
        EXPECT_EQ(found, expected) << c.name;
    }
    // Puts back a folder that would match, as the last row left none. The empty home below is then
    // the sole reason for finding nothing.
    fs::create_directories(home / "Dropbox/Apps/Varnok");
    EXPECT_EQ(findInDropbox({}, {"Apps/Varnok"}), std::nullopt) << "no home, no root";
}

TEST_F(FolderSources, ALinkedFolderCounts) {
    fs::create_directories(home / "elsewhere/Varnok");
    fs::create_directories(home / "Dropbox/Apps");
    // The Dropbox entry is a link to a folder elsewhere. It counts as a folder, and the result is
    // the path of the link, not of its target.
    fs::create_directory_symlink(home / "elsewhere/Varnok", home / "Dropbox/Apps/Varnok");
    EXPECT_EQ(dropboxFolder(home.path(), "Apps/Varnok"), home / "Dropbox/Apps/Varnok");
}

TEST_F(FolderSources, TheStaffFolderInEitherPlace) {
    const auto prefixes = staffFolderPrefixes();
    // The tests index both prefixes, so a different count has to stop here.
    ASSERT_EQ(prefixes.size(), 2u);
    EXPECT_TRUE(prefixes[0].ends_with("/"));
    // The second prefix ends with the first, and the first ends with a slash, so a product name
    // can be appended directly to either one.
    EXPECT_TRUE(prefixes[1].ends_with(prefixes[0]));
    EXPECT_EQ(staffFolder(home.path(), "Varnok"), std::nullopt);
    // The second place is made first and found while it stands alone. Once the first place exists
    // too, the answer changes to it, which shows the order of preference.
    fs::create_directories(home / "Dropbox" / (prefixes[1] + "Varnok"));
    EXPECT_EQ(staffFolder(home.path(), "Varnok"), home / "Dropbox" / (prefixes[1] + "Varnok"));
    fs::create_directories(home / "Dropbox" / (prefixes[0] + "Varnok"));
    EXPECT_EQ(staffFolder(home.path(), "Varnok"), home / "Dropbox" / (prefixes[0] + "Varnok"));
}

TEST_F(FolderSources, OfEqualDatesTheFirstListedArchive) {
    const auto when = fs::file_time_type::clock::now();
    // The three archives get exactly the same time, so the date alone cannot decide between them.
    for (const char* name : {"a.zip", "b.zip", "c.zip"}) {
        folderWrite(home / name);
        fs::last_write_time(home / name, when);
    }
    fs::path first;
    // The system chooses the order of a folder listing, and it need not be alphabetical. The
    // expected archive is therefore read from a listing instead of being fixed as "a.zip". With
    // equal dates the first one seen must stay, so a comparison that lets a later equal date
    // replace it would fail here.
    for (const auto& e : fs::directory_iterator(home.path()))
        if (e.path().extension() == ".zip") {
            first = e.path();
            break;
        }
    EXPECT_EQ(newestZip(home.path()), first);
}

TEST_F(FolderSources, APortalGivesNoAddress) {
    // An ordinary name, an empty one, one that looks like a path and one that looks like an
    // address are all answered alike, with none.
    for (const std::string name : {"Varnok", "", "../x", "https://example.com/"}) {
        EXPECT_EQ(portalFeedURL(name), std::nullopt) << name;
        EXPECT_EQ(portalPageURL(name), std::nullopt) << name;
    }
}

TEST_F(FolderSources, TheFallbackPageOfEachSource) {
    // Both product folders exist throughout, so the "not found" rows differ from the found ones
    // just by the name they ask for.
    fs::create_directories(home / "Dropbox/Apps/Varnok");
    fs::create_directories(home / "Dropbox" / (staffFolderPrefixes()[0] + "Varnok"));
    const struct {
        const char* name;
        Source source;
        // Address text, where nullopt stands for no page. A folder source that finds its folder
        // gives that folder's own file address.
        std::optional<std::string> page;
    } cases[] = {
        {"dropbox folder", Source::dropboxFolder("Apps/Varnok"), fileURLOf(home / "Dropbox/Apps/Varnok", true).text()},
        {"dropbox folder not found", Source::dropboxFolder("Apps/Other"), std::nullopt},
        {"staff folder", Source::staffFolder("Varnok"),
         fileURLOf(home / "Dropbox" / (staffFolderPrefixes()[0] + "Varnok"), true).text()},
        {"staff folder not found", Source::staffFolder("Other"), std::nullopt},
        {"portal", Source::portal("Varnok"), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto page = fallbackURL(c.source, home.path());
        EXPECT_EQ(page ? std::optional(page->text()) : std::nullopt, c.page) << c.name;
    }
    EXPECT_EQ(fallbackURL(Source::dropboxFolder("Apps/Varnok")), std::nullopt) << "no home";
}

// Adds to the temporary home the virtual services that a feed read needs, so a test decides when
// an answer arrives and can see whether a request went out.
class FolderSourceRead : public FolderSources {
protected:
    // Declared before http, which is built from it: members are initialized in the order of their
    // declaration.
    VirtualClock clock;
    platform::VirtualHttp http{clock};
    platform::VirtualSystemLog log;

    struct Outcome {
        // Separates "no answer yet" from an answer without a feed; the other two fields look the
        // same in both cases.
        bool answered = false;
        std::optional<Feed> feed;
        bool notPublished = false;
    };
    // Runs one read to its end and gives what the callback received. The answer must not come
    // inside the call to fetchChecked but on a later turn of the clock, so a caller can rely on
    // its own code after the call running first.
    Outcome read(const Source& source) {
        FeedReaderServices services{clock, http, log};
        // Folder sources are looked up below this path, which keeps the read inside the temporary
        // home.
        services.home = home.path();
        Outcome outcome;
        // The callback writes into the local outcome by reference. That holds because the clock is
        // advanced, and the callback run, before this function returns.
        fetchChecked(services, source, [&](std::optional<Feed> feed, bool notPublished) {
            outcome = {true, std::move(feed), notPublished};
        });
        EXPECT_FALSE(outcome.answered) << "answers only later";
        // Time stands still until it is advanced; this step lets the pending answer run.
        clock.advance(1);
        return outcome;
    }
};

// The same files are placed in a Dropbox product folder and in a staff folder, and both sources
// must give the same kind of feed.
TEST_F(FolderSourceRead, AProductFolderFillsInTheFeed) {
    const struct {
        Source source;
        std::string folder;   // below the home's Dropbox
    } cases[] = {{Source::dropboxFolder("Apps/Varnok"), "Apps/Varnok"},
                 {Source::staffFolder("Varnok"), staffFolderPrefixes()[0] + "Varnok"}};
    for (const auto& c : cases) {
        fs::remove_all(home / "Dropbox");
        const fs::path at = home / "Dropbox" / c.folder;
        // This file names no page, zip or notes. Those fields are expected from the folder itself:
        // its own address, the archive in it and the notes file beside it. Version and digest come
        // from the JSON.
        folderWrite(at / "version.json", R"({"version":"1.3","sha256":"ab"})");
        folderWrite(at / "Varnok-1.3.zip");
        folderWrite(at / "改定履歴.md", "## 1.3\n");
        const auto outcome = read(c.source);
        ASSERT_TRUE(outcome.answered);
        ASSERT_TRUE(outcome.feed) << c.folder;
        EXPECT_EQ(outcome.feed->version, "1.3");
        EXPECT_EQ(outcome.feed->page, fileURLOf(at, true));
        EXPECT_EQ(outcome.feed->zip, fileURLOf(at / "Varnok-1.3.zip"));
        EXPECT_EQ(outcome.feed->notes, fileURLOf(at / "改定履歴.md"));
        EXPECT_EQ(outcome.feed->sha256, "ab");
    }
    // Neither row may touch the network: a folder source is read from disk.
    EXPECT_TRUE(http.requests.empty());
}

// Tells "nothing published" from "published but unreadable". A missing folder or a missing
// version.json sets notPublished; a file that is there but empty or does not decode gives no feed
// and leaves notPublished false. An empty file therefore does not count as a missing one.
TEST_F(FolderSourceRead, WhatAFolderSourceReports) {
    const struct {
        const char* name;
        const char* feedFile;   // nullptr: the folder holds no version.json
        bool folder;            // the product folder exists
        bool feed, notPublished;
    } cases[] = {
        {"no folder", nullptr, false, false, true},
        {"no feed file", nullptr, true, false, true},
        {"an empty feed file", "", true, false, false},
        {"a feed file that does not decode", R"({"version":1})", true, false, false},
        {"a feed", R"({"version":"1.3"})", true, true, false},
    };
    for (const auto& c : cases) {
        // Clears the files of the previous row, so that "no feed file" does not meet an old
        // version.json.
        fs::remove_all(home / "Dropbox");
        if (c.folder) fs::create_directories(home / "Dropbox/Apps/Varnok");
        if (c.feedFile) folderWrite(home / "Dropbox/Apps/Varnok/version.json", c.feedFile);
        const auto outcome = read(Source::dropboxFolder("Apps/Varnok"));
        EXPECT_TRUE(outcome.answered) << c.name;
        EXPECT_EQ(outcome.feed.has_value(), c.feed) << c.name;
        EXPECT_EQ(outcome.notPublished, c.notPublished) << c.name;
    }
}

TEST_F(FolderSourceRead, TheWindowsPageOfAFolderSourceIsItsFolder) {
    fs::create_directories(home / "Dropbox/Apps/Varnok");
    platform::VirtualBundleInfo bundle;
    platform::VirtualUserDefaults defaults{bundle};
    UpdateModelServices services{clock, nullptr, defaults, log};
    services.home = home.path();
    // The feed carries a version and no page, so the page address has to come from the source's
    // folder, found through the home set above.
    const UpdateModel model(services, "Varnok", "1.2", Feed{"1.3"}, Source::dropboxFolder("Apps/Varnok"), Phase::offer);
    EXPECT_EQ(model.pageURL(), fileURLOf(home / "Dropbox/Apps/Varnok", true));
}

} // namespace
} // namespace varnok::UpdatePrompt
