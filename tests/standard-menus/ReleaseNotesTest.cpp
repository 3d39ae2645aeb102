// The change history as the Help menu's window reads it.

#include "standard-menus/ReleaseNotes.h"
#include "support/TempFolder.h"

#include "base/Files.h"

#include <gtest/gtest.h>

namespace varnok::StandardMenus {
namespace {

using Lines = std::vector<NoteLine>;

// A line's kind hangs on its exact start: "## " is a heading and "- " an item, blank included. So
// "##a", "-a", "### a" and the indented "  - a" all become leads with their text untouched.
// Titles, quotes, blank lines and comments give no line, and text after a closing "-->" goes with
// its line.
TEST(ReleaseNotes, ParsesLinesByTheirStart) {
    const struct {
        const char* name;
        const char* text;
        Lines lines;
    } cases[] = {
        {"nothing shown", "\n\n<!-- a note -->\n# 改定履歴\n> 引用\n\n", {}},
        {"a closed comment drops its line whole", "<!-- x --> text\n- 残る", {NoteLine::item("残る")}},
        {"an unclosed comment hides the rest", "- 前\n<!-- open\n- 隠れる\n## 隠れる", {NoteLine::item("前")}},
        {"a comment ends on the line with its close", "<!--\nx\ny -->\n## 1.0", {NoteLine::heading("1.0")}},
        {"leads kept as written", "### a\n##a\n-a\n  - a",
         {NoteLine::lead("### a"), NoteLine::lead("##a"), NoteLine::lead("-a"), NoteLine::lead("  - a")}},
        {"an empty heading", "## ", {NoteLine::heading("")}},
        {"a title needs its blank", "#title", {NoteLine::lead("#title")}},
        {"emphasis and links stay", "- **太字** と [リンク](https://example.com) と `code`",
         {NoteLine::item("**太字** と [リンク](https://example.com) と `code`")}},
        {"kinds in order", "# T\n## 0.38\n説明\n- 項目\n",
         {NoteLine::heading("0.38"), NoteLine::lead("説明"), NoteLine::item("項目")}},
    };
    // The name tells which row failed, as EXPECT goes on to the rest.
    for (const auto& c : cases) EXPECT_EQ(parseReleaseNotes(c.text), c.lines) << c.name;
}

TEST(ReleaseNotes, LinesHashByKindAndText) {
    NoteLineHash hash;
    EXPECT_EQ(hash(NoteLine::item("a")), hash(NoteLine::item("a")));
    // The text is the same, so only the kind can tell the two hashes apart.
    EXPECT_NE(hash(NoteLine::item("a")), hash(NoteLine::lead("a")));
}

TEST(ReleaseNotes, AMissingOrBrokenFileGivesTheOneLead) {
    testing::TempFolder folder("varnok-notes");
    const Lines unreadable{NoteLine::lead("読めない")};
    EXPECT_EQ(loadReleaseNotes(folder.path(), "読めない"), unreadable);
    // The bytes FF and FE never occur in UTF-8. The whole file is refused, so even the sound
    // heading before them is not kept.
    writeFileAtomically(folder.path() / releaseNotesFile, "## 1.0\n- \xFF\xFE\n");
    EXPECT_EQ(loadReleaseNotes(folder.path(), "読めない"), unreadable);
    writeFileAtomically(folder.path() / releaseNotesFile, "## 1.0\n- 新しい\n");
    EXPECT_EQ(loadReleaseNotes(folder.path(), "読めない"), (Lines{NoteLine::heading("1.0"), NoteLine::item("新しい")}));
}

TEST(ReleaseNotes, TheShippedHistoryReadsAndHasVersions) {
    const auto lines = loadReleaseNotes(VARNOK_RESOURCES, "読めない");
    // A failed read would give one line, so this also catches a missing file, and it guards
    // front() below.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines.front().kind, NoteLine::Kind::heading);
    std::size_t items = 0;
    // The comparison adds 1 for an item and 0 otherwise.
    for (const NoteLine& line : lines) items += line.kind == NoteLine::Kind::item;
    EXPECT_GT(items, 10u);
}

} // namespace
} // namespace varnok::StandardMenus
