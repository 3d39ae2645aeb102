// The drafts folder on a real temporary folder: listing, archiving, the guide, and which check
// "--check" hands a file to.

#include "base/Files.h"
#include "claude/SettingCheck.h"
#include "claude/SettingDrafts.h"
#include "store/Store.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder with an empty drafts folder inside, made through the
// same folder() call the program offers, so the tests need not know its name.
class DraftFolderTest : public ::testing::Test {
protected:
    DraftFolderTest() : drafts(SettingDrafts::folder(folder.path())) { fs::create_directories(drafts); }
    // Replaces a file of the same name. The stream is a temporary and closes at the end of its
    // statement, so the text is on disk before the path is returned.
    fs::path put(const std::string& name, const std::string& text = "{}") {
        std::ofstream(drafts / name, std::ios::binary) << text;
        return drafts / name;
    }
    // Does not sort, so the tests see the order that list() itself produces.
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (const auto& l : SettingDrafts::list(drafts)) names.push_back(l.file.filename().string());
        return names;
    }

    // Has to stay above drafts: members are built in the order of declaration, and drafts is
    // computed from this folder's path.
    TempFolder folder{"setting-drafts"};
    fs::path drafts;
};

// Names are compared byte by byte, so capitals come first: "A.json", "a.JSON", "b.json". The
// extension matches in either case. The first two names need a file system that tells capitals
// from small letters.
TEST_F(DraftFolderTest, ListsJsonFilesInPlainNameOrder) {
    put("b.json");
    put("A.json");
    put("a.JSON");
    put(".hidden.json");
    put("notes.md");
    put(SettingDrafts::guideName, "# guide");
    fs::create_directories(drafts / "入れた" / "x.json");
    // A folder whose name ends in .json must not be offered as a draft.
    fs::create_directories(drafts / "folder.json");
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"A.json", "a.JSON", "b.json"}));
    for (const auto& l : SettingDrafts::list(drafts)) EXPECT_TRUE(l.modified.has_value());
}

// Looking at the list must not create anything, neither the folder nor its parent.
TEST_F(DraftFolderTest, AMissingFolderListsNothingAndStaysMissing) {
    const fs::path gone = folder.path() / "gone" / SettingDrafts::folderName;
    EXPECT_TRUE(SettingDrafts::list(gone).empty());
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(gone.parent_path()));
}

TEST_F(DraftFolderTest, ArchivesUnderTheMomentAndNeverReplaces) {
    // In Tokyo, nine hours ahead, this is 12:04:05, hence the "120405" in the file name below;
    // with UTC it is "030405".
    const TimePoint t = 1767571200 + 3 * 3600 + 4 * 60 + 5;   // 2026-01-05 03:04:05 UTC
    SettingDrafts::archive(put("a.json", "1"), drafts, SettingDrafts::adopted, t, "Asia/Tokyo");
    const fs::path archived = drafts / "入れた" / "20260105-120405-a.json";
    EXPECT_EQ(readFile(archived), "1");
    EXPECT_FALSE(fs::exists(drafts / "a.json"));

    put("a.json", "2");
    // Half a second later still gives the same name, because the name holds whole seconds. The
    // move has to fail and leave both files as they were.
    EXPECT_THROW(SettingDrafts::archive(drafts / "a.json", drafts, SettingDrafts::adopted, t + 0.5, "Asia/Tokyo"),
                 FileError);
    EXPECT_EQ(readFile(drafts / "a.json"), "2");
    EXPECT_EQ(readFile(archived), "1");

    SettingDrafts::archive(drafts / "a.json", drafts, SettingDrafts::discarded, t, "UTC");
    EXPECT_TRUE(fs::exists(drafts / "捨てた" / "20260105-030405-a.json"));
}

// Goes through the states the guide can be in: missing, current, outdated, empty, and present only
// as a placeholder.
TEST_F(DraftFolderTest, TheGuideIsRewrittenLeftAloneOrNotWrittenOverAStub) {
    const fs::path guide = drafts / SettingDrafts::guideName;
    SettingDrafts::installGuide(drafts);
    EXPECT_EQ(readFile(guide), SettingDrafts::guideText());
    // An unchanged time after the second call shows that a guide with the right text is not
    // written again.
    const auto written = fs::last_write_time(guide);
    SettingDrafts::installGuide(drafts);
    EXPECT_EQ(fs::last_write_time(guide), written);

    put(SettingDrafts::guideName, "古い書き方");
    SettingDrafts::installGuide(drafts);
    EXPECT_EQ(readFile(guide), SettingDrafts::guideText());

    // An empty file is left alone, unlike one with other text.
    put(SettingDrafts::guideName, "");
    SettingDrafts::installGuide(drafts);
    EXPECT_EQ(fs::file_size(guide), 0u);

    fs::remove(guide);
    // With only the placeholder there, the guide must not be created beside it.
    std::ofstream(Store::placeholder(guide)) << "stub";
    SettingDrafts::installGuide(drafts);
    EXPECT_FALSE(fs::exists(guide));
}

TEST_F(DraftFolderTest, ANewGuideAndItsFolderAreTheUsersAlone) {
    // Neither this folder nor its parent exists yet, so installGuide has to create both.
    const fs::path fresh = drafts / "new" / "setting-drafts";
    SettingDrafts::installGuide(fresh);
    struct stat info {};
    ASSERT_EQ(::stat((fresh / SettingDrafts::guideName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// One of the setting arrays' names is enough, even with the value null, but "steps" beside it
// makes the file a macro. Whatever is not a JSON object, or cannot be read, also goes to the macro
// check.
TEST_F(DraftFolderTest, OnlyASettingObjectGoesToTheSettingCheck) {
    const fs::path home = folder.path();
    const std::pair<std::string, bool> cases[] = {
        {R"({"entries":[]})", false},
        {R"({"palettes":null,"note":"x"})", false},
        {R"({"steps":[],"rules":[]})", true},
        {R"({"name":"m"})", true},
        {R"([{"rules":[]}])", true},
        {"not json", true},
        {"", true},
    };
    for (const auto& [text, macro] : cases) {
        put("d.json", text);
        EXPECT_EQ(SettingCheck::looksLikeMacro((drafts / "d.json").string(), home), macro) << text;
    }
    EXPECT_TRUE(SettingCheck::looksLikeMacro((drafts / "gone.json").string(), home));
    put("d.json", R"({"rules":[]})");
    // "~" stands for the home folder passed in, so the path leads to the file just written.
    EXPECT_FALSE(SettingCheck::looksLikeMacro(std::string("~/") + SettingDrafts::folderName + "/d.json", home));
}

} // namespace
} // namespace varnok::testing
