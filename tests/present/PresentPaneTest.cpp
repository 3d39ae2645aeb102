/*
 * Checks the frame of the presentation page: its tabs, the switch and key field each section has,
 * how two recording fields share the keyboard, and the pictures made of the page. Tests click real
 * controls and then compare the settings, the rules and the files with what the page shows. Key
 * events reach the key field in two ways: handed straight to capture(), or typed on the desktop
 * when the route itself is under test.
 */
#include "PresentPaneFixture.h"

#include "base/Files.h"
#include "present/views/CandidateEditor.h"
#include "present/views/PresentKeyField.h"
#include "present/views/PresentPaneShots.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include "key-controls/KeyRecorderField.h"
#include "platform/KeyCodes.h"
#include "present/views/ToolKeyEditor.h"

namespace varnok::testing {
namespace {

namespace K = KeyCode;

class PresentPaneTest : public PresentPaneFixture {
protected:
    // A bare key-down for capture(), which skips the desktop; no key-up follows it.
    platform::Event key(std::int64_t code, std::uint64_t flags = 0) {
        platform::Event e;
        e.type = platform::EventType::keyDown;
        e.keyCode = code;
        e.flags = flags;
        return e;
    }
    KeyRecorderField& field() { return pane().keyField()->field(); }
};

// --- the frame -------------------------------------------------------------------------------------------

TEST_F(PresentPaneTest, TheStoredTabChoosesTheSection) {
    EXPECT_EQ(pane().shownAction(), PresentAction::draw) << "nothing stored";
    EXPECT_NE(find("drawSection"), nullptr);
    EXPECT_TRUE(pane().tabStrip().tab("draw")->isChecked());
    pane().tabStrip().tab("timer")->click();
    EXPECT_EQ(m.platform.defaults->string(PresentPane::tabKey), "timer");
    EXPECT_NE(find("timerSection"), nullptr);
    reopen();
    EXPECT_NE(find("timerSection"), nullptr) << "remembered";

    // A stored name that matches no tab falls back to the draw section. The fallback is not
    // written back, so the stored text is still there after the page has opened.
    m.platform.defaults->set(PresentPane::tabKey, "pen");
    reopen();
    EXPECT_NE(find("drawSection"), nullptr);
    EXPECT_TRUE(pane().tabStrip().tab("draw")->isChecked());
    EXPECT_EQ(m.platform.defaults->string(PresentPane::tabKey), "pen") << "kept until a tab is picked";
}

TEST_F(PresentPaneTest, SwitchingAToolOffShowsItsBadgeAndDimsOnlyTheOptions) {
    for (const char* tab : {"draw", "whiteboard", "cursor", "timer"}) {
        pane().tabStrip().tab(tab)->click();
        // Each round has to begin with the tool on, whatever its default, or the click further
        // down would switch it on instead of off.
        const bool wasOn = pane().sectionSwitch()->isChecked();
        if (!wasOn) pane().sectionSwitch()->click();   // the cursor highlight starts off
        EXPECT_FALSE(pane().tabStrip().tab(tab)->info().badgeShown) << tab;
        EXPECT_TRUE(pane().sectionBody()->isEnabled()) << tab;
        EXPECT_EQ(bodyOpacity(), 1.0) << tab;

        pane().sectionSwitch()->click();
        EXPECT_TRUE(pane().tabStrip().tab(tab)->info().badgeShown) << tab << ": at once";
        EXPECT_FALSE(pane().sectionBody()->isEnabled()) << tab;
        EXPECT_EQ(bodyOpacity(), 0.5) << tab;
        // The switch and the key field stay usable while the options are dimmed; if the switch
        // were disabled with them, the tool could not be turned on again from the page.
        EXPECT_TRUE(pane().sectionSwitch()->isEnabled()) << tab;
        EXPECT_TRUE(pane().keyField()->isEnabled()) << tab;
        // isEnabledTo() looks at the widgets between the field and the section, so a disabled
        // parent in that chain would show up here.
        EXPECT_TRUE(pane().keyField()->isEnabledTo(pane().section()));
    }
    // Each round left its tool off, so all four are off together here: clicking one switch did not
    // turn an earlier tool back on.
    EXPECT_FALSE(now().draw.enabled || now().whiteboard.enabled || now().cursor.enabled || now().timer.enabled);
    const std::string written = readFile(file());
    EXPECT_NE(written.find("\"enabled\": false"), std::string::npos) << written;

    // The switch still works while off.
    pane().sectionSwitch()->click();
    EXPECT_TRUE(now().timer.enabled);
    EXPECT_FALSE(pane().tabStrip().tab("timer")->info().badgeShown);
}

TEST_F(PresentPaneTest, AFirstKeyAddsOneRuleAndLaterOnesChangeOnlyTheFirst) {
    m.platform.defaults->set(PresentPane::tabKey, "whiteboard");
    pane();
    const std::size_t before = model.rules->size();
    // The click starts listening and capture() then delivers the key. The event names the left
    // Control key, yet the new rule is expected to accept either side.
    field().click();
    field().capture(key(K::w, platform::EventFlags::control | platform::EventFlags::leftControl));
    ASSERT_EQ(model.rules->size(), before + 1);
    const auto keys = model.presentKeys(PresentAction::whiteboard);
    ASSERT_EQ(keys.size(), 1u);
    const RemapRule& rule = keys.front();
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(rule.trigger, RemapTrigger::press);
    EXPECT_TRUE(rule.anySide);
    EXPECT_EQ(rule.fromCode, std::uint32_t(K::w));
    EXPECT_EQ(rule.target.kind, RemapTargetKind::present);
    EXPECT_EQ(rule.target.present, PresentAction::whiteboard);
    // The rule reaches the disk as part of the capture, without a separate save by the test.
    EXPECT_NE(readFile(m.store->folder() / "remap-rules.json").find("\"whiteboard\""), std::string::npos);

    // A second rule for the same tool: only the first changes or goes.
    RemapRule second = PresentKeyField::makeNew(PresentAction::whiteboard);
    second.fromCode = K::b;
    model.saveRule(second);
    // With two rules for one tool, the field stands for the first. Recording x changes that rule
    // in place, keeping its id, and removing the key deletes it, which leaves the second rule with
    // b untouched.
    field().click();
    field().capture(key(K::x));
    auto both = model.presentKeys(PresentAction::whiteboard);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].id, rule.id);
    EXPECT_EQ(both[0].fromCode, std::uint32_t(K::x));
    EXPECT_EQ(both[1].fromCode, std::uint32_t(K::b));
    field().removeKey();
    both = model.presentKeys(PresentAction::whiteboard);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0].id, second.id);
}

TEST_F(PresentPaneTest, HexOfColours) {
    struct Case {
        const char* name;
        QColor color;
        std::uint32_t expect;
    };
    // Channels are rounded, not cut off: 0.5 of 255 is 127.5, which becomes 128, or 80 in hex, so
    // the first colour is FF8000. An HSV colour is converted to RGB first, and an invalid QColor
    // gives white instead of black.
    const Case cases[] = {
        {"a half goes up", QColor::fromRgbF(1.0f, 0.5f, 0.0f), 0xFF8000},
        {"opacity is dropped", QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.3f), 0xFF8000},
        {"black", QColor(0, 0, 0), 0x000000},
        {"white", QColor(255, 255, 255), 0xFFFFFF},
        {"another space converts", QColor::fromHsv(0, 255, 255), 0xFF0000},
        {"no colour", QColor(), 0xFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(PresentPane::hex(c.color), c.expect) << c.name;
    EXPECT_EQ(PresentPane::hex(PresentPane::color(0xE53935)), 0xE53935u) << "round trip";
}

TEST_F(PresentPaneTest, TheSelectedSegmentClickedAgainSavesNothing) {
    m.platform.defaults->set(PresentPane::tabKey, "whiteboard");
    pane();
    // The count of applied settings is compared before and after, so a save that writes the same
    // values again would be noticed too. The file serves as a second witness: it does not exist
    // until the first real change creates it.
    const int applied = m.present.applied;
    // The board pattern is plain by default, so this segment is already selected.
    clickSegment("pattern", "無地");
    EXPECT_EQ(m.present.applied, applied);
    EXPECT_FALSE(std::filesystem::exists(file()));
    clickSegment("pattern", "方眼");
    EXPECT_EQ(now().whiteboard.pattern, BoardPattern::grid);
    EXPECT_EQ(m.present.applied, applied + 1);
    EXPECT_TRUE(std::filesystem::exists(file()));
}

TEST_F(PresentPaneTest, TheKeyFieldAndTheToolKeyEditorNeverListenTogether) {
    pane();
    auto* editor = find<ToolKeyEditor>("toolKeys");
    ASSERT_NE(editor, nullptr);
    // Both recorders share the one recording flag. When one takes over, the other has to stop
    // without clearing the flag, or the new listener would be left listening while the flag says
    // nobody is.
    editor->click(DrawTool::pen);
    EXPECT_TRUE(model.recording.get());
    field().click();
    EXPECT_TRUE(field().listening());
    EXPECT_FALSE(editor->listening()) << "the field's claim stopped the editor";
    EXPECT_TRUE(model.recording.get()) << "the editor's stop left the field's claim alone";
    editor->click(DrawTool::line);
    EXPECT_FALSE(field().listening());
    EXPECT_TRUE(model.recording.get());
    editor->stop();
    EXPECT_FALSE(model.recording.get());

    // Leaving the page while one listens gives the keys back.
    field().click();
    // Destroying the page in the middle of a recording has to clear the flag as well, since no key
    // will arrive to end it.
    pane_.reset();
    EXPECT_FALSE(model.recording.get());
}

// While the field records, every key pressed reaches it through the desktop, the drawing key itself
// among them, and F10 as any other; none of them runs the program's rules.
TEST_F(PresentPaneTest, ARecordingFieldGetsEveryKey) {
    pane();
    RemapRule drawing = PresentKeyField::makeNew(PresentAction::draw);
    drawing.fromCode = K::f5;
    model.saveRule(drawing);
    // Asked afresh on each call, because every recording changes the saved rule.
    const auto drawKey = [&] { return model.presentKeys(PresentAction::draw).front(); };
    struct Case {
        std::vector<std::int64_t> held;
        std::int64_t key;
        std::uint64_t mods;
    };
    // The first round presses the key that already triggers drawing, so it must be recorded and
    // not run. With Shift held, the Shift press alone must not end the recording: the result is
    // F10 plus the left Shift bit. The last round returns to F5 and shows that the Shift bit does
    // not linger.
    const std::vector<Case> cases{
        {{}, K::f5, 0}, {{}, K::f10, 0}, {{K::leftShift}, K::f10, SideMod::lshift}, {{}, K::f5, 0}};
    for (const Case& c : cases) {
        field().click();
        ASSERT_TRUE(field().listening());
        EXPECT_TRUE(model.recording.get());
        type(c.held, c.key);
        EXPECT_FALSE(field().listening()) << c.key;
        EXPECT_FALSE(model.recording.get()) << c.key;
        EXPECT_EQ(drawKey().fromCode, std::uint32_t(c.key));
        // The fn bit is masked out, so the comparison covers the other modifiers alone.
        EXPECT_EQ(drawKey().requiredMods & ~SideMod::fn, c.mods) << c.key;
        EXPECT_EQ(model.presentKeys(PresentAction::draw).size(), 1u);
    }
}

TEST_F(PresentPaneTest, ThePicturesOfThePage) {
    const PresentPane::Services services{m.pane(), *m.platform.defaults, m.platform.eventTaps, &m.desktop.sound};
    const PresentPaneShots::Screen full = PresentPaneShots::full(services);
    QApplication::processEvents();   // the mode's wait
    const QImage page = full.picture();
    EXPECT_EQ(page.size(), QSize(840, 2300)) << "at the size a user sees";
    for (QScrollBar* bar : full.frame->findChildren<QScrollBar*>()) EXPECT_FALSE(bar->isVisible()) << "it all fits";
    // Samples the point 838, 2280, close to the bottom right corner, to see that the background is
    // painted out to the edges of the picture.
    EXPECT_EQ(page.pixelColor(page.width() - 2, page.height() - 20), Theme::ground.now()) << "on the ground";

    const PresentPaneShots::Screen open = PresentPaneShots::candidates(services);
    EXPECT_FALSE(open.picture().isNull());
    auto* editor = open.frame->findChild<CandidateEditor*>("widthEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isOpen());
    // The list differs from the default 2, 4, 6, 10 in its third value, which is why a reset
    // button is expected next.
    EXPECT_EQ(editor->shownValues(), (std::vector<std::string>{"2", "4", "7", "10"}));
    EXPECT_NE(editor->resetButton(), nullptr);
    editor->popup()->hide();
}

} // namespace
} // namespace varnok::testing
