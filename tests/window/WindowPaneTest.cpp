/*
 * Drives the window settings pane through its real widgets and checks both what the pane shows and
 * what reaches the model. A fixture builds the model over a virtual desktop, then builds the pane
 * the first time a test asks for it, so stored values written before that call are what the pane
 * starts from. Clicks and direct edits of the settings go in; label texts, button states, stored
 * defaults and remap rules are read back. Time moves when a test advances the virtual clock, which
 * is how the pane's periodic refresh is told apart from its immediate updates. The last test
 * exercises the tab strip by itself, with plain closures as its storage.
 */
#include "key-controls/KeyRecorderField.h"
#include "look/PaneTabs.h"
#include "look/SegmentedChoice.h"
#include "look/ThemeCheckBox.h"
#include "look/ThemeLabel.h"
#include "look/WindowModsPicker.h"
#include "platform/UserDefaults.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"
#include "window/views/WindowPane.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>

namespace varnok::testing {
namespace {

// Modifier bits as the masks store them. The default move mask 0x1200 is kCtrl | kShift and the
// default resize mask 0x1100 is kCtrl | kCmd; the click sequences below start from these.
constexpr std::uint32_t kCtrl = 0x1000, kShift = 0x200, kCmd = 0x100;

class WindowPaneTest : public ::testing::Test {
protected:
    WindowPaneTest() {
        ensureApplication();
        model.load();
    }
    // Builds the pane on the first call and returns the same one afterwards. A test that needs a
    // certain stored tab at start-up must write it before anything calls this, including the
    // helpers box, toggle, refusal and status.
    WindowPane& pane() {
        if (!pane_) {
            // The last service is a closure that reads the fixture's result each time it is
            // called, so a test can set result before or after the pane exists.
            pane_ = std::make_unique<WindowPane>(WindowPane::Services{m.pane(), m.clock, *m.platform.defaults, &m.dialogs,
                                                                      m.platform.apps, m.platform.fileInfo,
                                                                      [this] { return result; }});
            pane_->resize(1000, 800);
            pane_->show();
        }
        return *pane_;
    }
    void settings(const std::function<void(WindowSettings&)>& f) { model.windowSettings.modify(f); }
    // Finds the button for one modifier bit inside the named picker. The lookup is repeated on
    // each call, so no button pointer has to outlive a change of the pane's content.
    QAbstractButton* box(const char* picker, std::uint32_t bit) {
        return reinterpret_cast<QAbstractButton*>(pane().content()->findChild<WindowModsPicker*>(picker)->box(bit));
    }
    QAbstractButton* toggle(const char* name) { return pane().content()->findChild<QAbstractButton*>(name); }
    // Every text the widget shows, joined.
    static std::string texts(QWidget* w) {
        // Each label adds its text and a "|", so one label holding a single space gives " |".
        // findChildren leaves out the widget itself, hence the separate check for w being a label.
        // The widget must not be null.
        std::string out;
        if (auto* self = qobject_cast<QLabel*>(w)) out += self->text().toStdString() + "|";
        for (auto* l : w->findChildren<QLabel*>()) out += l->text().toStdString() + "|";
        return out;
    }
    std::string refusal() { return texts(pane().content()->findChild<QWidget*>("refusal")); }
    std::string status() { return texts(pane().statusRow()); }
    void click(QAbstractButton* b) {
        // A fatal assertion returns from this helper alone: a missing button is reported and not
        // clicked, but the calling test goes on.
        ASSERT_NE(b, nullptr);
        b->click();
    }

    ModelOverDesktop m{"varnok-windowpane"};
    AppModel& model = m.make();
    std::optional<WindowDrag::Result> result;
    // Declared last so that it is destroyed first: the pane holds references into m and a closure
    // over result, which must outlive it.
    std::unique_ptr<WindowPane> pane_;
};

TEST_F(WindowPaneTest, TheMovePickerRefusesAnEmptyMask) {
    // An empty mask is a problem only while its feature is on, so moving has to be on for the
    // refusal to occur.
    settings([](WindowSettings& w) { w.move = true; });
    click(box("moveMods", kShift));
    EXPECT_EQ(model.windowSettings->moveMods, kCtrl);
    // The first click took Shift out of 0x1200 and left 0x1000. This one would leave 0, so the
    // edit is refused and the model keeps 0x1000.
    click(box("moveMods", kCtrl));
    EXPECT_EQ(model.windowSettings->moveMods, kCtrl);
    EXPECT_NE(refusal().find("移動の修飾キーを選んでください"), std::string::npos);
    // The click had already unchecked the button by itself, so the pane must set it back from the
    // model after refusing.
    EXPECT_TRUE(box("moveMods", kCtrl)->isChecked()) << "shows the kept value again";
}

TEST_F(WindowPaneTest, TheResizePickerRefusesTheMoveMaskUntilMovingIsOff) {
    settings([](WindowSettings& w) { w.move = w.resize = true; });
    click(box("resizeMods", kShift));
    EXPECT_EQ(model.windowSettings->resizeMods, kCtrl | kShift | kCmd);
    // With Shift added the resize mask is 0x1300. Taking Command out would give 0x1200, the same
    // as the move mask, and two features that are both on may not share a mask.
    click(box("resizeMods", kCmd));
    EXPECT_EQ(model.windowSettings->resizeMods, kCtrl | kShift | kCmd);
    EXPECT_NE(refusal().find("同じ組み合わせ"), std::string::npos);
    click(toggle("move"));
    EXPECT_FALSE(model.windowSettings->move);
    // The same click is accepted now: with moving off, 0x1200 for resizing clashes with nothing,
    // and the earlier refusal text goes away too.
    click(box("resizeMods", kCmd));
    EXPECT_EQ(model.windowSettings->resizeMods, kCtrl | kShift);
    EXPECT_EQ(refusal().find("同じ組み合わせ"), std::string::npos);
    EXPECT_FALSE(pane().problem());

    // Written straight to the model: a zero mask is acceptable while resizing is off. Switching it
    // on through the pane then has to be refused, and the toggle must fall back to unchecked.
    settings([](WindowSettings& w) {
        w.resize = false;
        w.resizeMods = 0;
    });
    click(toggle("resize"));
    EXPECT_FALSE(model.windowSettings->resize);
    EXPECT_FALSE(toggle("resize")->isChecked());
    EXPECT_EQ(pane().problem(), "大きさの修飾キーを選んでください");
}

TEST_F(WindowPaneTest, TheStatusRowShowsTheClashAndTheMissingPermission) {
    // The other tool's own preferences say that it moves and resizes windows. That alone must not
    // raise the warning; the tool also has to be running.
    auto btt = m.platform.defaults->suite(AppModel::bttBundleID);
    btt->set("controlMove", true);
    btt->set("cmdResize", 1);
    settings([](WindowSettings& w) { w.move = true; });
    // Called for its effect: the pane is built before the other tool starts, so the warning
    // further down has to come from a refresh and not from construction.
    pane();
    EXPECT_EQ(status().find("BetterTouchTool"), std::string::npos) << "not running";
    m.desktop.workspace.install(AppModel::bttBundleID, "BetterTouchTool", "/Applications/BetterTouchTool.app");
    m.desktop.workspace.launchNow(AppModel::bttBundleID, false);
    // The launch is noticed at the pane's next tick, so the clock has to advance by one interval
    // before the status is read.
    m.clock.advance(WindowPane::tickSeconds);
    EXPECT_NE(status().find("BetterTouchTool の移動も動いています"), std::string::npos) << status();
    // No clock advance follows. A settings change refreshes the status at once, and the text now
    // names both features because both are on here and in the other tool.
    settings([](WindowSettings& w) { w.resize = true; });
    EXPECT_NE(status().find("移動・大きさ"), std::string::npos);
    click(toggle("move"));
    click(toggle("resize"));
    EXPECT_EQ(status().find("BetterTouchTool"), std::string::npos) << "gone at once";

    // A failed event tap is reported only while moving or resizing is on, and at this point both
    // have just been switched off.
    model.windowTapFailed.set(true);
    EXPECT_EQ(status().find("アクセシビリティ"), std::string::npos) << "nothing is on";
    m.desktop.workspace.quit(AppModel::bttBundleID);
    settings([](WindowSettings& w) { w.move = true; });
    // Set again after moving is switched on, so the check starts from a failed tap whatever the
    // change of settings did to the flag.
    model.windowTapFailed.set(true);
    EXPECT_NE(status().find("アクセシビリティの許可がないため"), std::string::npos) << status();
}

TEST_F(WindowPaneTest, AnUnknownStoredTabShowsTheGrabTabWithoutRewritingIt) {
    // Stored before the first pane() call, so the pane meets the unknown name while it is being
    // built.
    m.platform.defaults->set(WindowPane::tabKey, "zoom");
    EXPECT_EQ(pane().content()->objectName(), "grab");
    EXPECT_NE(pane().figure(), nullptr);
    EXPECT_TRUE(pane().tabStrip().tab("grab")->isChecked());
    // Falling back to the grab tab affects the display alone. The stored name stays "zoom" until a
    // click on a tab writes a new one.
    EXPECT_EQ(m.platform.defaults->string(WindowPane::tabKey), "zoom");
    click(pane().tabStrip().tab("snap"));
    EXPECT_EQ(m.platform.defaults->string(WindowPane::tabKey), "snap");
    EXPECT_EQ(pane().content()->objectName(), "snap");
    EXPECT_EQ(pane().figure(), nullptr);
}

TEST_F(WindowPaneTest, ExcludedApplicationsByIdentifier) {
    m.services.apps.install("com.zeta.Alpha", "/Applications/Alpha.app", "Alpha");
    m.services.apps.install("com.alpha.Zeta", "/Applications/My.appliance.app", "My.appliance");
    // The answers are used up in order, one per addExcluded() call: two valid applications, the
    // first one again, and a path with no known application. Only two entries may result.
    m.dialogs.openAnswers.push_back(std::vector<std::filesystem::path>{"/Applications/Alpha.app"});
    m.dialogs.openAnswers.push_back(std::vector<std::filesystem::path>{"/Applications/My.appliance.app"});
    m.dialogs.openAnswers.push_back(std::vector<std::filesystem::path>{"/Applications/Alpha.app"});
    m.dialogs.openAnswers.push_back(std::vector<std::filesystem::path>{"/tmp/not-a-bundle.app"});
    for (int i = 0; i < 4; ++i) pane().addExcluded();
    EXPECT_EQ(m.dialogs.panels.front().folder, "/Applications");
    const auto& excluded = model.windowSettings->excluded;
    ASSERT_EQ(excluded.size(), 2u);
    // The name contains ".app" twice, inside "appliance" and at the end. Cutting at the first
    // match would damage it, so just the ending is removed.
    EXPECT_EQ(excluded.at("com.alpha.Zeta"), "My.appliance") << "only the trailing .app goes";

    auto* section = pane().content()->findChild<QWidget*>("excluded");
    std::vector<std::string> order;
    // The section also holds widgets that are not rows. Rows carry the application identifier as
    // their object name, which is what the "com." prefix picks out.
    for (auto* row : section->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (row->objectName().startsWith("com.")) order.push_back(row->objectName().toStdString());
    // Rows are ordered by identifier. Ordering by shown name would put Alpha before My.appliance
    // and reverse the two.
    EXPECT_EQ(order, (std::vector<std::string>{"com.alpha.Zeta", "com.zeta.Alpha"}));

    // This application is not installed, so its row has to take the name from the stored entry.
    settings([](WindowSettings& w) { w.excluded["com.gone.App"] = "Gone"; });
    // Fetched again because the edit may have replaced the section; the pointer from before it
    // must not be used.
    section = pane().content()->findChild<QWidget*>("excluded");
    EXPECT_EQ(section->findChild<QWidget*>("com.gone.App")->findChild<ThemeLabel*>("name")->text(), "Gone");
    for (const char* id : {"com.gone.App", "com.alpha.Zeta", "com.zeta.Alpha"})
        click(pane().content()->findChild<QWidget*>(id)->findChild<QAbstractButton*>("remove"));
    EXPECT_TRUE(model.windowSettings->excluded.empty());
    EXPECT_NE(pane().content()->findChild<QAbstractButton*>("add"), nullptr);
}

TEST_F(WindowPaneTest, TheLastResultAppearsAtTheFirstTick) {
    result = WindowDrag::Result{"動かす（押して）: Editor", true, m.clock.now()};
    auto line = [&] { return texts(pane().content()->findChild<QWidget*>("lastResult")); };
    // The result is set before this first call builds the pane, yet the line still says that
    // nothing was grabbed: the pane asks for the result at its tick, not when it is built.
    EXPECT_NE(line().find("まだ修飾キーでつかんでいません"), std::string::npos);
    m.clock.advance(WindowPane::tickSeconds);
    EXPECT_NE(line().find("動かす（押して）: Editor（" + WindowPane::timeText(result->at) + "）"), std::string::npos) << line();
}

TEST_F(WindowPaneTest, TheSnapTabAndTheFigure) {
    m.platform.defaults->set(WindowPane::tabKey, "snap");
    // Looked up on each use, as the settings edits in between can rebuild the content.
    auto width = [&] { return pane().content()->findChild<QWidget*>("width"); };
    auto warning = [&] { return texts(pane().content()->findChild<QWidget*>("snapWarning")); };
    EXPECT_FALSE(width()->isEnabled()) << "move off";
    EXPECT_NE(width()->graphicsEffect(), nullptr);
    EXPECT_NE(warning().find("オフのあいだは、寄せません"), std::string::npos);
    // Two separate conditions disable the width choice: moving off, and snapping off. Here moving
    // is on and snapping is off, so the choice stays disabled but the warning, which concerns
    // moving, is cleared.
    settings([](WindowSettings& w) {
        w.move = true;
        w.snap = false;
        w.snapWide = false;
    });
    EXPECT_FALSE(width()->isEnabled());
    // The warning label is still there and holds one space, which texts() renders as " |".
    EXPECT_EQ(warning(), " |");
    settings([](WindowSettings& w) { w.snap = true; });
    EXPECT_TRUE(width()->isEnabled());
    EXPECT_FALSE(model.windowSettings->snapWide) << "kept";

    // Writing the stored key switches the open pane as a click would. The next check relies on it,
    // since the snap tab has no figure and texts() needs a widget.
    m.platform.defaults->set(WindowPane::tabKey, "grab");
    settings([](WindowSettings& w) { w.corner = ResizeCorner::nearest; });
    EXPECT_NE(texts(pane().figure()).find("つかむ場所で、動く角が決まります"), std::string::npos);
    settings([](WindowSettings& w) { w.corner = ResizeCorner::bottomRight; });
    EXPECT_NE(texts(pane().figure()).find("どこでつかんでも、右下の角が動きます"), std::string::npos);
}

TEST_F(WindowPaneTest, TheStandardKeysGoOnlyWhereNoKeyIs) {
    m.platform.defaults->set(WindowPane::tabKey, "keys");
    int rows = 0;
    for (auto* field : pane().content()->findChildren<QWidget*>("recorder")) rows += field ? 1 : 0;
    EXPECT_EQ(rows, 17);
    pane().applyStandardKeys();
    EXPECT_EQ(pane().standardResult(), "7件を入れました");
    EXPECT_EQ(model.windowKeys(WindowAction::leftHalf).size(), 1u);
    // A copy, since the rules behind it are about to change.
    const RemapRule left = model.windowKeys(WindowAction::leftHalf).front();
    EXPECT_EQ(left.requiredMods, SideMod::fn | SideMod::lctrl);
    EXPECT_TRUE(left.anySide);
    // A second run adds nothing, because each action it would fill already has a key.
    pane().applyStandardKeys();
    EXPECT_EQ(pane().standardResult(), "0件を入れました");

    // Copied before the loop: deleteRule changes the model's list while the loop is still going
    // through it.
    const std::vector<RemapRule> before = model.rules.get();
    for (const auto& r : before)
        if (r.isWindowKey()) model.deleteRule(r);
    // A rule that is not a window key but holds the combination meant for the left half, in the
    // same either-side form. The standard key must give way to it.
    RemapRule taken = RemapRule::make(true, 123, SideMod::fn | SideMod::lctrl, RemapTrigger::press);
    taken.anySide = true;
    model.saveRule(taken);
    // Gives the centre action a key of the user's own, so the standard one is not needed there.
    RemapRule other = RemapRule::make(true, 4, SideMod::lcmd, RemapTrigger::press, RemapTarget::make(RemapTargetKind::window));
    other.target.window = WindowAction::center;
    model.saveRule(other);
    pane().applyStandardKeys();
    // Of the seven standard keys, one is blocked by the rule above and one action already has a
    // key, which leaves five. Only the blocked one is counted in the brackets.
    EXPECT_EQ(pane().standardResult(), "5件を入れました（1件はほかで使っているキーなので入れていません）");
    EXPECT_TRUE(model.windowKeys(WindowAction::leftHalf).empty());
    EXPECT_EQ(model.windowKeys(WindowAction::center).front().fromCode, 4u) << "keeps its own key";
}

// The keys tab's rows are the shared key field: recording in a keyless row makes one enabled press
// rule for either side, and recording again changes it.
TEST_F(WindowPaneTest, RecordingInAKeylessRowMakesOneRule) {
    m.platform.defaults->set(WindowPane::tabKey, "keys");
    // The field declares no meta-object of its own: found by its C++ type.
    KeyRecorderField* field = nullptr;
    for (QWidget* w : pane().content()->findChild<QWidget*>("topHalf")->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<KeyRecorderField*>(w)) field = f;
    ASSERT_NE(field, nullptr);
    // Hands a key press straight to the recorder. The flags hold both the general command bit and
    // the left-hand one; the rule made from them keeps lcmd and is marked for either side.
    auto press = [&](std::int64_t code) {
        platform::Event e;
        e.type = platform::EventType::keyDown;
        e.keyCode = code;
        e.flags = platform::EventFlags::command | platform::EventFlags::leftCommand;
        e.keyboardType = 40;
        EXPECT_TRUE(field->capture(e));
    };
    EXPECT_EQ(field->shownText(), "押してキーを決める");
    field->click();
    EXPECT_TRUE(field->listening());
    // The field's listening state and the model's recording flag go on and off together: both are
    // set by the click and cleared by the captured key.
    EXPECT_TRUE(model.recording.get());
    press(126);
    EXPECT_FALSE(field->listening());
    EXPECT_FALSE(model.recording.get());
    ASSERT_EQ(model.windowKeys(WindowAction::topHalf).size(), 1u);
    // Recording again in a row that already has a key replaces key 126 with 125 in the same rule,
    // so the count stays at one.
    field->click();
    press(125);
    const auto keys = model.windowKeys(WindowAction::topHalf);
    ASSERT_EQ(keys.size(), 1u) << "changed, not added";
    EXPECT_EQ(keys.front().fromCode, 125u);
    EXPECT_EQ(keys.front().requiredMods, SideMod::lcmd);
    EXPECT_TRUE(keys.front().enabled);
    EXPECT_TRUE(keys.front().anySide);
    EXPECT_EQ(field->shownText(), keys.front().fromText());
    field->removeKey();
    EXPECT_TRUE(model.windowKeys(WindowAction::topHalf).empty());
}

// Bottom-right lights only its own cell, every cell pointing there; nearest lights all four, each
// pointing to its own corner. In both looks.
TEST_F(WindowPaneTest, TheFiguresCellsFollowTheCorner) {
    for (const Look look : {Look::light, Look::dark}) {
        Theme::force(look);
        // The unlit colour is the theme's secondary colour at half its own opacity, worked out
        // anew for each look.
        QColor dim = Theme::sub.resolve(look);
        dim.setAlphaF(dim.alphaF() * 0.5f);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(WindowPane::figureCell(ResizeCorner::nearest, r, c),
                          std::make_pair(std::string(WindowPane::cells[r][c]), Theme::accent.resolve(look)));
                // Row 1, column 1 is the bottom-right cell and the only one in the accent colour;
                // the other three are dimmed, though they too point south-east.
                EXPECT_EQ(WindowPane::figureCell(ResizeCorner::bottomRight, r, c),
                          std::make_pair(std::string("south_east"), r == 1 && c == 1 ? Theme::accent.resolve(look) : dim));
            }
    }
    // Lifts the forced look, which is shared by the whole process and would otherwise carry over
    // into later tests.
    Theme::force(std::nullopt);
}

TEST_F(WindowPaneTest, TheTabTakesUpToSixHundredFortyAndTheFigureStaysPut) {
    pane().resize(1300, 800);
    // Layout work is queued by the resize, so the events have to be processed before widths and
    // positions are read.
    QCoreApplication::processEvents();
    auto page = [&] { return pane().content()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).front(); };
    EXPECT_EQ(page()->width(), 640);
    // Measured in the pane's coordinates, so a shift of any widget between the pane and the figure
    // shows up as well.
    const int top = pane().figure()->mapTo(&pane(), QPoint()).y();
    // The default corner is bottomRight, so each of the three steps is a real change, covering the
    // switch in both directions.
    for (ResizeCorner corner : {ResizeCorner::nearest, ResizeCorner::bottomRight, ResizeCorner::nearest}) {
        settings([corner](WindowSettings& w) { w.corner = corner; });
        QCoreApplication::processEvents();
        EXPECT_EQ(pane().figure()->mapTo(&pane(), QPoint()).y(), top);
    }
    EXPECT_EQ(page()->width(), 640);
}

// The main window's narrowest width for this pane, as the width report measures it, whatever tab.
TEST_F(WindowPaneTest, ThePaneFitsInSevenHundredAndThirtyPoints) {
    for (const char* tab : {"grab", "snap", "keys"}) {
        m.platform.defaults->set(WindowPane::tabKey, tab);
        // Dropping the pane makes the next pane() call build a new one that starts on this tab, so
        // nothing from the previous tab affects its minimum width.
        pane_.reset();
        // The style has to be applied before size hints mean anything, as fonts and margins come
        // from it.
        pane().ensurePolished();
        // Takes the larger of the two because a minimum width set explicitly can exceed what the
        // layout asks for.
        EXPECT_LE(std::max(pane().minimumSizeHint().width(), pane().minimumWidth()), 730) << tab;
    }
}

TEST(PaneTabsTest, TheCurrentTabIsOnlyShownAndClicksWrite) {
    ensureApplication();
    std::string chosen = "nothing";
    int writes = 0;
    // The strip reads the current tab through the first closure and reports a click through the
    // second. The stored "nothing" matches no tab, so the first tab is shown as current, and
    // merely showing it must not write.
    PaneTabs tabs({{"a", "一つめ", std::nullopt, false}, {"b", "二つめ", std::string("3"), false}},
                  {[&] { return chosen; }, [&](const std::string& v) {
                       chosen = v;
                       ++writes;
                   }});
    tabs.show();
    EXPECT_EQ(tabs.current(), "a");
    EXPECT_EQ(writes, 0);
    const QRect before = tabs.tab("b")->geometry();
    tabs.tab("b")->click();
    EXPECT_EQ(chosen, "b");
    // A selected tab turns bold and its text gets wider. The space is set aside beforehand, so the
    // tabs do not shift on selection.
    EXPECT_EQ(tabs.tab("b")->geometry(), before) << "the bold width was reserved";
    EXPECT_EQ(tabs.tab("b")->accessibleText(), "二つめ");
    // The last field decides whether the count is part of the accessible text: with false it is
    // left out, with true it follows in brackets.
    tabs.setTabs({{"a", "一つめ", std::nullopt, false}, {"b", "二つめ", std::string("3"), true}});
    EXPECT_EQ(tabs.tab("b")->accessibleText(), "二つめ（3）");

    // The enter for the second tab arrives before the leave from the first. A leave may clear the
    // hover only if its own tab is still the hovered one.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tabs.tab("a"), &enter);
    QCoreApplication::sendEvent(tabs.tab("b"), &enter);
    QCoreApplication::sendEvent(tabs.tab("a"), &leave);
    EXPECT_EQ(tabs.hovered(), "b") << "a late leave does not undo the neighbour";

    // With no tabs there is nothing to fall back to, so current() is empty and not the stored "x".
    // The write closure can be empty here because no button exists to call it.
    PaneTabs none({}, {[] { return std::string("x"); }, {}});
    EXPECT_EQ(none.current(), "");
    EXPECT_TRUE(none.buttons().empty());
}

} // namespace
} // namespace varnok::testing
