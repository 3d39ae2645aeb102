// The release notes the update window shows, read from their Markdown.

#include "update/UpdateReleaseNotes.h"

#include <gtest/gtest.h>

namespace varnok::UpdateReleaseNotes {
namespace {

// Feeds Markdown to parse together with the installed and the offered version, and compares the
// notes that come out. A section counts when its version is above the installed one and no higher
// than the offered one; sections come out newest first.
TEST(UpdateReleaseNotes, KeepsTheVersionsBetween) {
    const std::string text = "# 改定履歴\n\n"
                             "## 1.3.0（2026年12月10日）\n"
                             "- **新しい**キーを追加\n"
                             "paragraph\n"
                             "## 1.2.0 (2026-11-01)\n"
                             "- `code` を直した\n";
    // Section 1.2.0 is the installed version and drops out, while 1.3.0 equals the offer and
    // stays. The bold marks vanish, the plain paragraph is no item, and the full-width brackets
    // give the date.
    const auto notes = parse(text, "1.2.0", "1.3.0");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (Note{"1.3.0", "2026年12月10日", {"新しいキーを追加"}}));
}

TEST(UpdateReleaseNotes, SectionsAndItems) {
    const struct {
        const char* name;
        const char* text;
        std::vector<Note> notes;
    } cases[] = {
        {"newer than offered dropped, equal kept", "## 1.5\n- a\n## 1.4\n- b\n", {{"1.4", "", {"b"}}}},
        {"oldest first in the text, newest first out", "## 1.3\n- a\n## 1.4\n* b\n",
         {{"1.4", "", {"b"}}, {"1.3", "", {"a"}}}},
        {"a word heading opens no section", "## 新機能\n- a\n## 1.3\n- b\n", {{"1.3", "", {"b"}}}},
        {"a word heading closes the open one", "## 1.3\n- a\n## 新機能\n- b\n", {{"1.3", "", {"a"}}}},
        {"three number signs no heading", "## 1.3\n### 1.4\n- a\n", {{"1.3", "", {"a"}}}},
        {"trimmed lines", "  ## 1.3 (x\t\n\t- a  \n", {{"1.3", "x", {"a"}}}},
        {"unclosed date to the end", "## 1.3（12月", {{"1.3", "12月", {}}}},
        {"full-width digits", "## １.３\n- a\n", {}},   // read as a version, compared as 0
        {"items before any heading ignored", "- a\n## 1.3\n", {{"1.3", "", {}}}},
        {"equal versions keep their order", "## 1.3 (a)\n## 1.3 (b)\n", {{"1.3", "a", {}}, {"1.3", "b", {}}}},
    };
    // The range here is above 1.2 up to 1.4, so 1.5 is dropped. A version counted as 0 lies below
    // the range and is dropped too.
    for (const auto& c : cases) EXPECT_EQ(parse(c.text, "1.2", "1.4"), c.notes) << c.name;
}

} // namespace
} // namespace varnok::UpdateReleaseNotes
