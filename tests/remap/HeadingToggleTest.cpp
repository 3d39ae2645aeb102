/*
 * Checks the heading toggle at two levels: the pure text change of one line, and the whole run
 * against a simulated desktop with a virtual clock. A run selects the line with key taps, copies
 * it, transforms the copied text, then pastes or deletes, and puts the user's pasteboard back. The
 * fixture keeps the posted events, the editor text and the pasteboard, so a test can check each of
 * them after the clock has run.
 */
#include "remap/heading/HeadingToggle.h"
#include "keyboard/KeyTap.h"
#include "launcher/StepRunner.h"

#include "keyboard/DesktopFixture.h"

namespace varnok {
namespace {

using platform::EventType;
using platform::PasteboardItem;

// A marker needs a blank or the line's end after it: "#タグ" and "-本文" are plain text, while a bare
// "##" is a heading. A quote marker takes one space with it, so ">  引用" at level 1 becomes "# "
// plus the remaining " 引用". In "-  [ ]本文" the bullet goes, but the box stays because no blank
// follows it.
TEST(HeadingTransformTest, Lines) {
    struct Case {
        const char* line;
        int level;
        const char* expected;
    };
    const Case cases[] = {
        {"本文", 2, "## 本文"},
        {"## 本文", 2, "本文"},
        {"# 本文", 2, "## 本文"},
        {"- 本文", 2, "## 本文"},
        {"  ### 本文", 3, "  本文"},
        {"1. 本文", 1, "# 本文"},
        {"- [ ] 本文", 2, "## 本文"},
        {"", 2, "## "},
        {"##", 2, ""},
        {"#タグ", 2, "## #タグ"},
        {"####### 本文", 2, "## ####### 本文"},
        {"\t* [x]\t本文", 4, "\t#### 本文"},
        {"12) 本文", 2, "## 本文"},
        {"> 引用", 1, "# 引用"},
        {">引用", 1, "# 引用"},
        {">  引用", 1, "#  引用"},
        {"-本文", 2, "## -本文"},
        {"-  [ ]本文", 2, "## [ ]本文"},
        {"###\t本文", 3, "本文"},
        {"# ", 1, ""},
        {"1.本文", 2, "## 1.本文"},
        {"\u3000本文", 2, "## \u3000本文"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeadingToggle::transform(c.line, c.level), c.expected) << "\"" << c.line << "\" " << c.level;
}

class HeadingToggleTest : public testing::DesktopFixture {
protected:
    HeadingToggleTest() : runner(platform), toggle(runner) {
        desktop.addEditor();
        editor = desktop.editor();
        desktop.pasteboard.copyFromOtherApp(users);
        // Events from the setup are dropped, so postedKeys() shows the keys of the run alone.
        desktop.posted.clear();
    }

    // Runs the toggle to its end on the virtual clock and tells whether it ended with an
    // exception. The callback writes to a local, so the clock has to be idle before this returns.
    bool run(int level, CancelToken cancel = {}) {
        bool cancelled = false;
        start(toggle.run(level, cancel), [&](std::exception_ptr e) { cancelled = e != nullptr; });
        clock.runUntilIdle();
        return cancelled;
    }

    // "124+cmd 123+cmd+shift …" of the key downs the program posted.
    std::string postedKeys() const {
        std::string out;
        for (const auto& [e, where] : desktop.posted) {
            if (e.type != EventType::keyDown) continue;
            if (!out.empty()) out += " ";
            out += std::to_string(e.keyCode);
            if (e.flags & platform::EventFlags::command) out += "+cmd";
            if (e.flags & platform::EventFlags::shift) out += "+shift";
            EXPECT_EQ(e.sourceUserData, KeyTap::mark);
        }
        return out;
    }

    // Two representations of one item, so that restoring only the plain text would fail the
    // comparison.
    const std::vector<PasteboardItem> users{
        PasteboardItem{{{platform::PasteboardType::string, "mine"}, {platform::PasteboardType::rtf, "{\\rtf1}"}}}};
    // The runner stands before the toggle because members are built in declaration order and the
    // toggle takes the runner.
    StepRunner runner;
    HeadingToggle toggle;
    platform::VirtualEditor* editor = nullptr;
};

TEST_F(HeadingToggleTest, ChangesOnlyTheLineUnderTheCursor) {
    struct Case {
        const char* text;
        std::size_t cursor;
        int level;
        const char* expected;
    };
    const Case cases[] = {
        {"前\n本文\n後", 4, 2, "前\n## 本文\n後"},
        {"前\n## 本文\n後", 6, 2, "前\n本文\n後"},
        {"- 項目", 0, 1, "# 項目"},
        {"前\n\n後", 4, 2, "前\n## \n後"},   // an empty line copies nothing
        {"前\n##\n後", 4, 2, "前\n\n後"},
    };
    for (const Case& c : cases) {
        // The cursor counts UTF-8 bytes: 前 takes three and the newline one, so 4 is the start of
        // the second line.
        editor->setText(c.text, c.cursor);
        EXPECT_FALSE(run(c.level));
        EXPECT_EQ(editor->text(), c.expected) << c.text;
        EXPECT_EQ(desktop.pasteboard.items(), users) << c.text;
    }
}

TEST_F(HeadingToggleTest, RemovingTheWholeLineUsesDelete) {
    editor->setText("##", 1);
    run(2);
    // Command-right, then command-shift-left select the line, and command-C copies it. "##" at
    // level 2 turns into empty text, so key 51, Delete, takes the place of the paste.
    EXPECT_EQ(postedKeys(), "124+cmd 123+cmd+shift 8+cmd 51");
    EXPECT_EQ(editor->text(), "");
}

TEST_F(HeadingToggleTest, NoCopyInsertsTheMarkerAtTheLineStartWithoutReplacing) {
    // An editor that ignores the copy key: the selection must survive.
    editor->setText("本文", 0);
    desktop.workspace.install("com.example.Viewer", "Viewer", "/Applications/Viewer.app");
    desktop.workspace.launchNow("com.example.Viewer", true);
    run(2);
    // With nothing copied, command-left (123) drops the selection first; a paste straight after
    // the copy key would replace the selected line.
    EXPECT_EQ(postedKeys(), "124+cmd 123+cmd+shift 8+cmd 123+cmd 9+cmd");
    EXPECT_EQ(desktop.pasteboard.items(), users);
}

TEST_F(HeadingToggleTest, CopiedTextOverSeveralLinesChangesNothing) {
    editor->setText("本文", 0);
    desktop.workspace.install("com.example.Viewer", "Viewer", "/Applications/Viewer.app");
    desktop.workspace.launchNow("com.example.Viewer", true);
    // The front application answers the copy with two lines.
    clock.after(HeadingToggle::firstPause + 2 * HeadingToggle::keyPause + 0.01, [this] {
        desktop.pasteboard.copyFromOtherApp({PasteboardItem{{{platform::PasteboardType::string, "一\r二"}}}});
    });
    run(2);
    // The carriage return in "一\r二" counts as a line break, so the run stops after the copy key
    // and neither deletes nor pastes.
    EXPECT_EQ(postedKeys(), "124+cmd 123+cmd+shift 8+cmd");
    EXPECT_EQ(desktop.pasteboard.items(), users);
}

TEST_F(HeadingToggleTest, CancelledBeforeStartingTouchesNothing) {
    editor->setText("本文", 0);
    CancelToken cancel;
    cancel.cancel();
    EXPECT_TRUE(run(2, cancel));
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_EQ(editor->text(), "本文");
}

TEST_F(HeadingToggleTest, CancelledLaterStillPutsThePasteboardBack) {
    editor->setText("本文", 0);
    CancelToken cancel;
    bool cancelled = false;
    // Started by hand instead of through run(), which would drain the clock before the cancel
    // could fall in the middle.
    start(toggle.run(2, cancel), [&](std::exception_ptr e) { cancelled = e != nullptr; });
    clock.advance(HeadingToggle::firstPause + 2 * HeadingToggle::keyPause + 0.05);   // in the paste wait
    cancel.cancel();
    clock.runUntilIdle();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(desktop.pasteboard.items(), users);
}

} // namespace
} // namespace varnok
