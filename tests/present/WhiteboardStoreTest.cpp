/*
 * Tests how whiteboard pages are written to a JSON file and read back, and what becomes of files
 * that can't be read. Writing goes through save() or saveBoard(), reading through load() for the
 * open page or loadBoard() for all pages with the open index, and open() adds the handling of
 * damaged files. Each test works in its own temporary folder. Two rules run through the cases: a
 * board that is read has at least one page, and its open index points at an existing one.
 */
#include "present/WhiteboardStore.h"

#include "base/Files.h"
#include "base/IsoDate.h"
#include "support/TempFolder.h"
#include "platform/virtual/VirtualServices.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

namespace fs = std::filesystem;

// A valid pen stroke; a different x makes strokes unequal, so a mixed-up page order is noticed.
DrawStroke stroke(double x, TimePoint created = 1700000000) {
    DrawStroke s;
    s.tool = DrawTool::pen;
    s.color = 0x1E88E5;
    s.width = 4;
    s.points = {{x, 0}, {x + 10, 5.5}};
    s.created = created;
    return s;
}

// The members are built in order and each leans on the ones above it, so the temporary folder has
// to stay first.
class WhiteboardStoreTest : public ::testing::Test {
protected:
    testing::TempFolder tmp;
    platform::VirtualServices services{tmp.path()};
    platform::Platform platform = services.platform();
    Store store{platform};
    WhiteboardStore boards{store, &services.log};
    // Neither folder exists at the start, so writing here also requires that missing folders are
    // created.
    fs::path file = tmp / "deep" / "er" / "whiteboard.json";

    void write(std::string_view text) { writeFileAtomically(file, text); }
};

TEST_F(WhiteboardStoreTest, LivesInTheLocalFolderUnlessOverridden) {
    EXPECT_EQ(boards.file(), store.localFolder() / "whiteboard.json");
    boards.overrideURL = file;
    EXPECT_EQ(boards.file(), file);
}

TEST_F(WhiteboardStoreTest, RoundTripToTheSecond) {
    // The fraction .75 would round up to the next second, so getting 1700000000 back shows that it
    // is cut off.
    auto text = stroke(3, 1700000000.75);
    text.tool = DrawTool::text;
    text.text = "こんにちは / 世界";
    text.fontSize = 36;
    WhiteboardStore::save({stroke(0, 1700000000.4), text}, file);
    auto back = boards.load(file);
    ASSERT_TRUE(back);
    auto want = std::vector<DrawStroke>{stroke(0, 1700000000), text};
    want[1].created = 1700000000;
    EXPECT_EQ(*back, want);
}

TEST_F(WhiteboardStoreTest, WritesCompactSortedIsoDates) {
    WhiteboardStore::saveBoard({{stroke(0, 0)}}, 0, file);
    const std::string text = readFile(file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // A search limited to position 0, which makes it a test of the prefix. The keys are in
    // alphabetical order, so current comes first and version closes the file.
    EXPECT_EQ(text.rfind("{\"current\":0,\"pages\":", 0), 0u) << text;
    // The color is written as a decimal number, 2001125. From here on this name hides the helper
    // function of the same name.
    const std::string stroke = "\"color\":" + std::to_string(0x1E88E5) + ",\"created\":\"1970-01-01T00:00:00Z\",\"points\"";
    EXPECT_NE(text.find(stroke), std::string::npos) << text;
    EXPECT_NE(text.find("\"version\":2}"), std::string::npos);
}

TEST_F(WhiteboardStoreTest, UnreadableFilesGiveNothing) {
    // Broken JSON, a missing version, strokes or date, a date that doesn't parse, a date with part
    // seconds and an unknown tool. Each one makes the whole file unreadable, with nothing salvaged
    // from it.
    const char* bad[] = {
        "{ 壊れた",
        R"({"strokes":[]})",
        R"({"version":1})",
        R"({"version":1,"strokes":[{"tool":"pen","color":1,"width":2,"points":[]}]})",
        R"({"version":1,"strokes":[{"tool":"pen","color":1,"width":2,"points":[],"created":"yesterday"}]})",
        R"({"version":1,"strokes":[{"tool":"pen","color":1,"width":2,"points":[],"created":"2024-01-01T00:00:00.5Z"}]})",
        R"({"version":1,"strokes":[{"tool":"brush","color":1,"width":2,"points":[],"created":"2024-01-01T00:00:00Z"}]})",
    };
    for (const char* text : bad) {
        write(text);
        EXPECT_FALSE(boards.load(file)) << text;
        EXPECT_FALSE(boards.loadBoard(file)) << text;
        EXPECT_EQ(readFile(file), text);   // reading never touches the file
    }
    // Empty and missing files also give nothing, though open() treats them differently from
    // damaged ones.
    write("");
    EXPECT_FALSE(boards.loadBoard(file));
    EXPECT_FALSE(boards.loadBoard(tmp / "missing.json"));
}

TEST_F(WhiteboardStoreTest, ReadsTheSinglePageForm) {
    // 09:00 at +09:00 is the same moment as 00:00Z. The unknown key "extra" must be ignored and
    // not fail the file.
    write(R"({"version":1,"strokes":[)"
          R"({"tool":"pen","color":1,"width":2,"points":[[0,0],[1,1]],"created":"2024-01-01T09:00:00+09:00"},)"
          R"({"tool":"text","color":2,"width":2,"points":[[0,0],[1,1]],"text":"a","created":"2024-01-01T00:00:00Z","extra":1}]})");
    auto board = boards.loadBoard(file);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->pages.size(), 1u);
    EXPECT_EQ(board->pages[0].size(), 2u);
    EXPECT_EQ(board->current, 0);
    EXPECT_EQ(board->pages[0][0].created, *parseIsoDate("2024-01-01T00:00:00Z"));
    EXPECT_EQ(board->pages[0][1].text, "a");
}

TEST_F(WhiteboardStoreTest, BoardFormRoundTrip) {
    const std::vector<DrawPage> pages{{stroke(0)}, {stroke(1), stroke(2)}};
    WhiteboardStore::saveBoard(pages, 1, file);
    EXPECT_EQ(boards.loadBoard(file), (WhiteboardBoard{pages, 1}));
    // load() returns just the open page, here the second one with two strokes.
    EXPECT_EQ(boards.load(file), pages[1]);
}

TEST_F(WhiteboardStoreTest, OpenPageIsClamped) {
    const std::vector<DrawPage> two{{stroke(0)}, {stroke(1)}};
    struct Case {
        std::vector<DrawPage> pages;
        std::int64_t current;
        std::int64_t written;
    };
    for (const auto& c : {Case{two, 7, 1}, Case{two, -3, 0}, Case{{}, 4, 0}}) {
        WhiteboardStore::saveBoard(c.pages, c.current, file);
        // Decoded directly, because loadBoard() would correct the index itself and hide a wrong
        // one in the file.
        auto f = WhiteboardStore::decode(readFile(file));
        EXPECT_EQ(f.current, c.written);
        EXPECT_EQ(f.pages, c.pages);
    }
    // No pages at all reads back as one empty page.
    EXPECT_EQ(boards.loadBoard(file), (WhiteboardBoard{{DrawPage{}}, 0}));
    write(R"({"version":2,"strokes":[],"pages":[]})");
    EXPECT_EQ(boards.loadBoard(file), (WhiteboardBoard{{DrawPage{}}, 0}));
    WhiteboardStore::File f;
    f.pages = two;
    f.current = 5;
    // Written past saveBoard(), so the index 5 really is in the file and reading has to bring it
    // down to 1.
    write(WhiteboardStore::encode(f));
    EXPECT_EQ(boards.loadBoard(file)->current, 1);
}

// Empty pages at the end are dropped, but not the open page or those before it: with index 2 all
// three stay, with index 0 only the first.
TEST_F(WhiteboardStoreTest, Trimmed) {
    const DrawPage one{stroke(0)};
    struct Case {
        const char* name;
        std::vector<DrawPage> pages;
        std::int64_t current;
        WhiteboardBoard want;
    };
    const Case cases[] = {
        {"trailing empties go", {one, {}, {}}, 0, {{one}, 0}},
        {"the open page stays", {one, {}, {}}, 2, {{one, {}, {}}, 2}},
        {"no pages become one", {}, 0, {{DrawPage{}}, 0}},
        {"empties between stay", {{}, one, {}}, 0, {{{}, one}, 0}},
        {"an index past the end comes back", {one}, 5, {{one}, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(WhiteboardStore::trimmed(c.pages, c.current), c.want) << c.name;
}

TEST_F(WhiteboardStoreTest, ADamagedFileIsSetAsideBeforeItCouldBeReplaced) {
    write("{ 壊れた");
    // This name is taken, so the file must go to .damaged-2 and the older copy survive. The +=
    // works on a temporary copy of the path and leaves file itself alone.
    writeFileAtomically(fs::path(file) += ".damaged", "older");
    auto opened = boards.open(file);
    EXPECT_EQ(opened.board, (WhiteboardBoard{{DrawPage{}}, 0}));
    // The damaged file has been moved away, so saving the new empty board can't overwrite it.
    EXPECT_TRUE(opened.writable);
    ASSERT_TRUE(opened.setAside);
    EXPECT_EQ(*opened.setAside, fs::path(file) += ".damaged-2");
    EXPECT_EQ(readFile(*opened.setAside), "{ 壊れた");
    EXPECT_EQ(readFile(fs::path(file) += ".damaged"), "older");
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(services.log.lines().size(), 1u);
    EXPECT_EQ(services.log.lines()[0].rfind("Varnok: ", 0), 0u);

    // Good, empty and missing files are left where they are.
    services.log.clear();
    // An empty file holds nothing worth keeping, so it is neither moved nor logged, although
    // loadBoard() can't read it.
    for (const std::string& text : {std::string(), WhiteboardStore::encode({})}) {
        write(text);
        auto again = boards.open(file);
        EXPECT_FALSE(again.setAside);
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_FALSE(boards.open(tmp / "none.json").setAside);
    EXPECT_TRUE(services.log.lines().empty());
}

} // namespace
} // namespace varnok
