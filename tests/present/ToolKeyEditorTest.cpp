/*
 * Tests the editor that gives each drawing tool a letter, by clicking a tool's button and typing
 * on the virtual keyboard. A click starts listening and sets the model's recording flag, which
 * keeps remap rules from firing; a letter, esc, a second click, a reset or leaving the page ends
 * both. The stored map holds only letters that differ from the defaults, so giving a tool its
 * default back removes its entry, and an empty map means no reset button. Tests look at the map,
 * the button faces, the hint and the flag together, because they have to change in step.
 */
#include "PresentPaneFixture.h"

#include "look/ThemeLabel.h"
#include "platform/KeyCodes.h"
#include "platform/qt/OwnKeyFilter.h"
#include "present/views/ToolKeyEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace varnok::testing {
namespace {

namespace K = KeyCode;

class ToolKeyEditorTest : public PresentPaneFixture {
protected:
    // Looked up at each call, so it stays right after a tab switch. The pane must be open first,
    // as the result is followed without a check.
    ToolKeyEditor& editor() { return *find<ToolKeyEditor>("toolKeys"); }
    // The faces in the order of the enum's cases, one letter per tool.
    std::vector<std::string> faces() {
        std::vector<std::string> out;
        for (const auto& [tool, name] : EnumCases<DrawTool>::cases) out.push_back(editor().faceText(tool));
        return out;
    }
    void click(DrawTool tool) { editor().toolButton(tool)->click(); }
    ThemeLabel& hintLabel() { return *editor().findChild<ThemeLabel*>("hint"); }
    // The color is what tells a warning from the standing hint; refusals and swaps both use it.
    bool warned() { return hintLabel().color() == Theme::warn; }
    using Keys = std::map<std::string, std::string>;
    const Keys& toolKeys() { return now().draw.toolKeys; }
    const std::string standing = "押してから A〜Z のどれかを押すと変わります（esc でやめる）。ほかの道具と重なったら入れ替えます";
    const std::string refusal = "A〜Z のキーを、修飾キーなしで押してください";
};

TEST_F(ToolKeyEditorTest, LettersThroughTheLocalMonitors) {
    pane();
    EXPECT_EQ(faces(), (std::vector<std::string>{"P", "H", "L", "A", "R", "O", "T", "E"}));
    EXPECT_EQ(editor().resetButton(), nullptr);
    EXPECT_EQ(editor().toolButton(DrawTool::pen)->toolTip().toStdString(), "ペンのキーを変える");

    click(DrawTool::pen);
    EXPECT_EQ(editor().faceText(DrawTool::pen), "キーを押す");
    // Nobody else holds Q, so there is no swap and the hint stays as it was.
    type({}, K::q);
    EXPECT_EQ(faces().front(), "Q");
    EXPECT_EQ(toolKeys(), (Keys{{"pen", "Q"}}));
    EXPECT_EQ(hintLabel().text(), standing);
    EXPECT_FALSE(warned());
    EXPECT_NE(editor().resetButton(), nullptr);
    EXPECT_FALSE(editor().listening());

    // H belongs to the highlighter: they swap.
    click(DrawTool::pen);
    // The pen held Q at this point, so the highlighter receives Q and not the pen's default P.
    type({}, K::h);
    EXPECT_EQ(toolKeys(), (Keys{{"highlighter", "Q"}, {"pen", "H"}}));
    EXPECT_EQ(hintLabel().text(), "蛍光ペンと入れ替えました（蛍光ペンは Q）");
    EXPECT_TRUE(warned());
    click(DrawTool::pen);
    type({}, K::q);
    EXPECT_EQ(toolKeys(), (Keys{{"pen", "Q"}})) << "the highlighter's H is its default again";
    EXPECT_EQ(hintLabel().text(), "蛍光ペンと入れ替えました（蛍光ペンは H）");
    click(DrawTool::pen);
    // P is nobody's letter by now, so taking it back needs no swap and removes the last entry.
    type({}, K::p);
    EXPECT_TRUE(toolKeys().empty()) << "every letter its default again";
    EXPECT_EQ(editor().resetButton(), nullptr);
}

// The same swap made straight from the defaults, then undone by one more swap, which leaves
// nothing stored.
TEST_F(ToolKeyEditorTest, PenTakingTheHighlightersLetterSwapsTheTwo) {
    pane();
    click(DrawTool::pen);
    type({}, K::h);
    EXPECT_EQ(toolKeys(), (Keys{{"highlighter", "P"}, {"pen", "H"}}));
    EXPECT_EQ(hintLabel().text(), "蛍光ペンと入れ替えました（蛍光ペンは P）");
    EXPECT_TRUE(warned());
    click(DrawTool::pen);
    type({}, K::p);
    EXPECT_TRUE(toolKeys().empty());
    EXPECT_EQ(hintLabel().text(), "蛍光ペンと入れ替えました（蛍光ペンは H）");
    EXPECT_EQ(editor().resetButton(), nullptr);
}

TEST_F(ToolKeyEditorTest, WhatIsRefusedAndWhatIsTaken) {
    pane();
    // Choosing the letter a tool already has counts as an answer: listening ends, with nothing
    // stored and no warning.
    click(DrawTool::line);
    type({}, K::l);
    EXPECT_TRUE(toolKeys().empty()) << "a tool's own letter";
    EXPECT_EQ(hintLabel().text(), standing);
    EXPECT_FALSE(editor().listening());

    struct Case {
        const char* name;
        std::vector<std::int64_t> held;
        std::int64_t key;
    };
    const Case refused[] = {{"⌘A", {K::leftCommand}, K::a}, {"⌃A", {K::leftControl}, K::a}, {"⌥A", {K::leftOption}, K::a},
                            {"1", {}, K::digit1}, {"F5", {}, K::f5}};
    click(DrawTool::arrow);
    // A refused key leaves the editor listening, so the single click above serves every case in
    // the loop.
    for (const Case& c : refused) {
        type(c.held, c.key);
        EXPECT_EQ(editor().listening(), DrawTool::arrow) << c.name;
        EXPECT_EQ(hintLabel().text(), refusal) << c.name;
        EXPECT_TRUE(warned()) << c.name;
    }
    EXPECT_TRUE(toolKeys().empty());
    type({K::leftShift}, K::b);
    EXPECT_EQ(toolKeys(), (Keys{{"arrow", "B"}})) << "shift is not tested";
    EXPECT_FALSE(editor().listening());

    // Esc ends listening and keeps the hint it had.
    click(DrawTool::text);
    EXPECT_EQ(hintLabel().text(), standing) << "a start clears the hint";
    // Raises the refusal, so that esc has a hint to leave in place.
    type({K::leftCommand}, K::x);
    type({}, K::escape);
    EXPECT_FALSE(editor().listening());
    EXPECT_EQ(hintLabel().text(), refusal);
}

TEST_F(ToolKeyEditorTest, NothingElseSeesTheKeysWhileItListens) {
    RemapTarget send = RemapTarget::make(RemapTargetKind::key);
    send.key = KeyCombo{K::x, 0};
    model.saveRule(RemapRule::make(true, K::q, 0, RemapTrigger::press, send));
    // Gives the saved rule its turn to take effect before a key is typed.
    m.clock.runPending();
    pane();
    type({}, K::q);
    // The count with the rule at work. It has to be above zero, or the unchanged count further
    // down would prove nothing.
    const std::size_t fired = m.desktop.posted.size();
    ASSERT_GT(fired, 0u) << "the rule works while nothing listens";

    click(DrawTool::pen);
    EXPECT_TRUE(model.recording.get());
    // The same key as before, now taken as the pen's letter. Taking it also ends the recording, so
    // the rules work again.
    type({}, K::q);
    EXPECT_EQ(m.desktop.posted.size(), fired) << "no rule fired";
    EXPECT_EQ(toolKeys(), (Keys{{"pen", "Q"}}));
    EXPECT_FALSE(model.recording.get()) << "the keys come back";
}

TEST_F(ToolKeyEditorTest, AKeyTypedInAFieldMeanwhileReachesOnlyTheEditor) {
    // The program's windows hand their Qt keys to the local monitors first, as on a desktop.
    platform::OwnKeyFilter filter([this](platform::Event& e) { return m.desktop.ownWindowEvent(e); });
    filter.install();
    pane();
    QLineEdit field;
    field.show();
    // The field gets the focus, so without the filter the Q would land in it as text.
    QApplication::setActiveWindow(&field);
    field.setFocus();
    click(DrawTool::pen);
    QTest::keyClick(&field, Qt::Key_Q);
    EXPECT_TRUE(field.text().isEmpty()) << "nothing typed";
    EXPECT_EQ(toolKeys(), (Keys{{"pen", "Q"}}));
    // The filter is still installed; the key gets through because the editor no longer claims it.
    QTest::keyClick(&field, Qt::Key_Q);
    EXPECT_EQ(field.text().toStdString(), "q") << "typing again once it stopped";
}

TEST_F(ToolKeyEditorTest, ClicksWhileListening) {
    pane();
    click(DrawTool::pen);
    click(DrawTool::pen);
    EXPECT_FALSE(editor().listening()) << "the listening tool again";
    EXPECT_FALSE(model.recording.get());
    click(DrawTool::pen);
    // Listening moves straight to the eraser. The pen's face goes back to its letter and recording
    // stays on throughout.
    click(DrawTool::eraser);
    EXPECT_EQ(editor().listening(), DrawTool::eraser) << "another tool takes it over";
    EXPECT_EQ(editor().faceText(DrawTool::pen), "P");
    EXPECT_TRUE(model.recording.get());

    settings([](PresentSettings& s) { s.draw.toolKeys = {{"eraser", "X"}}; });
    // The refused ⌘A puts a warning in the hint, so the standing text below shows that the reset
    // clears it as well.
    type({K::leftCommand}, K::a);
    ASSERT_NE(editor().resetButton(), nullptr);
    editor().resetButton()->click();
    EXPECT_FALSE(editor().listening());
    EXPECT_TRUE(toolKeys().empty());
    EXPECT_EQ(hintLabel().text(), standing);
    EXPECT_FALSE(model.recording.get());
}

TEST_F(ToolKeyEditorTest, LeavingThePageReleasesTheClaim) {
    pane();
    click(DrawTool::pen);
    ASSERT_TRUE(model.recording.get());
    // Neither esc nor a letter ends the listening here, so the editor has to let go by itself.
    // Otherwise the rules would stay blocked after the page is gone.
    pane().tabStrip().tab("timer")->click();
    EXPECT_FALSE(model.recording.get()) << "the section went";
    type({}, K::q);
    EXPECT_TRUE(toolKeys().empty()) << "no monitor is left";

    pane().tabStrip().tab("draw")->click();
    click(DrawTool::pen);
    pane().hide();
    EXPECT_FALSE(model.recording.get()) << "hidden";
}

} // namespace
} // namespace varnok::testing
