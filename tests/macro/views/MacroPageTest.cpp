// The macro page over the library's pieces and the trash's stand-ins: its list rows, the editor's
// actions, the add popover, the draft review, the divider and the group order sheet.

#include "app/AppInfo.h"
#include "app/AppModel.h"
#include "base/Files.h"
#include "claude/ClaudeHelper.h"
#include "look/ActionButton.h"
#include "look/ChoiceTiles.h"
#include "look/PopoverFrame.h"
#include "look/ShownText.h"
#include "look/ThemeLabel.h"
#include "macro/MacroRunLog.h"
#include "macro/views/AddMacroPopover.h"
#include "macro/views/ColumnResizer.h"
#include "macro/views/DraftView.h"
#include "macro/views/GroupOrderSheet.h"
#include "macro/views/MacroEditor.h"
#include "macro/views/MacroFeature.h"
#include "macro/views/MacroList.h"
#include "macro/views/MacroPane.h"
#include "macro/views/MacroRunHistory.h"
#include "macro/views/MacroTrashView.h"
#include "macro/views/PaneRows.h"
#include "macro/views/StepCard.h"
#include "macro/views/StepListView.h"
#include "macro/views/StepShelf.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "request-controls/ClaudeReply.h"
#include "settings/Feature.h"
#include "support/MenuTitles.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <fstream>

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

namespace fs = std::filesystem;
using K = MacroStep::Kind;

// Handling one event can post another, hence three rounds. processEvents alone does not deliver
// deferred deletes when no event loop is running, so they are sent by hand.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// steps is a number of wait steps to add, which gives the list rows a count to show.
Macro named(const std::string& name, const std::string& group = "", int steps = 0) {
    Macro m = Macro::make(name);
    m.group = group;
    for (int i = 0; i < steps; ++i) m.steps.push_back(MacroStep::make(K::wait));
    return m;
}

// A rule from one key code, without modifiers, to a macro. Calling it twice for one macro gives
// two rules, with which tests check that the first one is used.
RemapRule keyFor(const Uuid& macro, std::uint32_t code) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::macro);
    t.macro = macro;
    return RemapRule::make(true, code, 0, RemapTrigger::press, t);
}

class MacroPageTest : public ::testing::Test, public ModelOverDesktop {
public:
    // The comma expression makes the application object before make() builds the model. Both have
    // to happen here, because model is a reference and must be bound in the initializer.
    MacroPageTest() : ModelOverDesktop("macro-page", {macroFeature()}), model((ensureApplication(), make())) {
        model.load();
        // Read from the simulated host, so a macro with offMacs = {machine} is one that is off on
        // this computer.
        machine = AppInfo::machineName(*platform.host);
        links = standIns.links();
        links.machine = machine;
        // An empty dialog is enough, since the tests look at model.editingRule and not at the
        // sheet's fields.
        links.ruleSheet = [](const RemapRule&, QWidget* window) -> QDialog* { return new QDialog(window); };
        // Each model's counter starts at 0: the process-wide answer starts with it.
        MacroPane::seenFocusRequest = model.claude.focusRequest.get();
        // Notes the task and starts nothing. With claudeStarts false the phase stays as it was,
        // which is how a start that failed looks to the page.
        links.startClaude = [this](const ClaudeTask& task) {
            tasks.push_back(task);
            if (claudeStarts) model.claude.phase.set(ClaudeHelper::Phase::running);
        };
    }
    ~MacroPageTest() override {
        // The page refers to the model, so it goes first, and settle runs its deferred deletes
        // while the model and the links are still there.
        pane.reset();
        settle();
        // The answer is shared by the whole process and outlives this test, so it is left equal to
        // the counter as it stands.
        MacroPane::seenFocusRequest = model.claude.focusRequest.get();
    }

    MacroPane& build(bool shown = true) {
        // The new page is made while an earlier one still exists; the assignment then destroys the
        // old one. Pointers taken from the earlier page, such as its editor, must not be used
        // after this.
        pane = std::make_unique<MacroPane>(PaneServices{model, *prefs, platform}, links);
        pane->resize(1100, 760);
        if (shown) pane->show();
        settle();
        return *pane;
    }
    MacroList& list() { return *pane->list(); }
    void writeLog(const std::vector<MacroRunEntry>& entries) {
        // Appends to the log's file directly, so model.runLogVersion does not move. Write before
        // build(), or raise the version afterwards, for the page to see the entries.
        const fs::path file = model.runLog().file();
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::app);
        for (const auto& e : entries) out << e.line() << "\n";
    }
    MacroRunEntry entry(const Macro& m, const char* result, std::optional<std::string> step = {},
                        std::optional<std::string> message = {}) {
        MacroRunEntry e;
        // The same time in each entry, so the place in the file alone tells which one is the last.
        e.at = "2026-12-07T10:00:00+09:00";
        e.macro = m.name;
        e.id = m.id.string();
        e.trigger = "キー";
        e.result = result;
        e.step = std::move(step);
        e.message = std::move(message);
        return e;
    }

    AppModel& model;
    std::string machine;
    MacroPaneStandIns standIns;
    MacroPaneLinks links;
    std::vector<ClaudeTask> tasks;
    bool claudeStarts = true;
    // The last member, so it is destroyed before the links and services declared above it.
    std::unique_ptr<MacroPane> pane;
};

// ---------------------------------------------------------------------------------------------------

using MacroListRows = MacroPageTest;

TEST_F(MacroListRows, HeadersAppearOnceAGroupExists) {
    model.macros.set({named("朝"), named("昼")});
    build();
    EXPECT_EQ(list().header(""), nullptr == list().header("") ? nullptr : list().header(""));
    ASSERT_NE(list().header(""), nullptr);
    EXPECT_TRUE(list().header("")->isHidden());   // no group anywhere: no header at all
    // One macro with a group is enough to bring out both headers: that of the group and that of
    // the macros without one.
    model.updateMacro(model.macros.get()[1].id, [](Macro& m) { m.group = "連絡"; });
    settle();
    ASSERT_NE(list().header("連絡"), nullptr);
    EXPECT_FALSE(list().header("連絡")->isHidden());
    EXPECT_FALSE(list().header("")->isHidden());   // the ungrouped come last under their own header
    const auto order = list().shownOrder();
    EXPECT_EQ(order.back(), list().trashRow());
    // Counted from the end: the trash, the one ungrouped macro, then the header above it.
    EXPECT_EQ(order[order.size() - 3], list().header(""));
    // No buttons and no menu for "まとまりなし"; two items for a named group.
    EXPECT_TRUE(list().header("")->buttons().empty());
    EXPECT_EQ(list().headerMenu(""), nullptr);
    auto menu = list().headerMenu("連絡");
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"まとまりの名前を変更…", "まとまりを並べ替え…"}));
}

TEST_F(MacroListRows, HighlightFollowsTheThreeSelections) {
    Macro a = named("A"), b = named("B");
    model.macros.set({a, b});
    MacroDraft draft;
    draft.url = root / "d.json";
    draft.macro = named("下書き");
    model.macroDrafts.set({draft});
    build();
    // Takes a null row as not lit, so a row that is missing fails the check instead of crashing
    // the test.
    auto lit = [&](MacroListRow* r) { return r && r->face().ground == MacroListRow::Ground::soft; };
    EXPECT_TRUE(lit(list().row(a.id)));   // no selection lights the first
    EXPECT_FALSE(lit(list().row(b.id)));

    // A click sets, in order: no draft, no trash, the macro.
    std::vector<std::string> order;
    Subscription s1 = model.draftSelection.observe([&] { order.push_back("draft"); });
    Subscription s2 = standIns.showTrash.observe([&] { order.push_back("trash"); });
    Subscription s3 = model.macroSelection.observe([&] { order.push_back("macro"); });
    list().row(b.id)->onClick();
    // A set is noted even when the value does not change: no draft was selected before this click,
    // yet "draft" comes first. The draft and the trash, which win over the macro on the page, are
    // cleared before the macro is chosen.
    EXPECT_EQ(order, (std::vector<std::string>{"draft", "trash", "macro"}));
    settle();
    EXPECT_TRUE(lit(list().row(b.id)));
    EXPECT_FALSE(lit(list().row(a.id)));

    order.clear();
    list().draftRow(draft.url)->onClick();
    // A draft's click clears the trash and leaves the macro's selection alone, so "macro" is
    // absent here.
    EXPECT_EQ(order, (std::vector<std::string>{"trash", "draft"}));
    settle();
    EXPECT_FALSE(lit(list().row(b.id)));
    EXPECT_TRUE(lit(list().draftRow(draft.url)));
    EXPECT_EQ(model.macroSelection.get(), b.id);   // left as it was

    order.clear();
    list().trashRow()->onClick();
    // Choosing the trash drops the draft first, so the two are not selected together afterwards.
    EXPECT_EQ(order, (std::vector<std::string>{"draft", "trash"}));
    settle();
    EXPECT_TRUE(lit(list().trashRow()));
    EXPECT_FALSE(lit(list().row(b.id)));
    EXPECT_FALSE(lit(list().draftRow(draft.url)));
}

TEST_F(MacroListRows, OffHereKeyAndTrashCount) {
    Macro off = named("止めた");
    off.offMacs = {machine};
    Macro keyed = named("キー付き");
    model.macros.set({off, keyed});
    // Two rules start the same macro; the row shows the key of the first.
    model.rules.set({keyFor(keyed.id, 15), keyFor(keyed.id, 17)});
    std::size_t trashed = 0;
    links.trashCount = [&] { return trashed; };
    build();
    const MacroListRow::Face lit = list().row(off.id)->face();
    EXPECT_EQ(lit.titleColor, Theme::accent);   // selected (the first): accent, the icon stays
    EXPECT_EQ(lit.icon, "block");
    // Selecting the other macro takes the accent off this row, so the dimmed color of a macro that
    // is off here can be seen.
    model.macroSelection.set(keyed.id);
    settle();
    const MacroListRow::Face plain = list().row(off.id)->face();
    EXPECT_EQ(plain.titleColor, Theme::sub);
    EXPECT_EQ(plain.icon, "block");
    EXPECT_EQ(plain.iconLabel, "この Mac では動かさない");
    EXPECT_EQ(list().row(keyed.id)->face().key, model.rules.get()[0].fromText());
    EXPECT_TRUE(list().row(off.id)->face().key.empty());
    EXPECT_TRUE(list().trashRow()->face().count.empty());
    // The count is a callback, so changing the number moves nothing until refresh reads it again.
    // Zero is shown as no text at all rather than "0".
    trashed = 1;
    list().refresh();
    EXPECT_EQ(list().trashRow()->face().count, "1");
}

// The model's trash moves the number, whether or not the macros change with it.
TEST_F(MacroListRows, TheTrashNumberFollowsTheTrash) {
    Macro kept = named("残す");
    Macro gone = named("捨てる");
    Macro other = named("もう一つ");
    model.macros.set({kept, gone, other});
    // Counts the model's own trash. No refresh or settle is called below, so the number has to
    // follow from what the model itself announces.
    links.trashCount = [this] { return model.macroTrash->size(); };
    build();
    model.deleteMacro(gone.id);   // not the selected one
    EXPECT_EQ(list().trashRow()->face().count, "1");
    model.deleteMacro(other.id);
    EXPECT_EQ(list().trashRow()->face().count, "2");
    // Takes back the later deletion only: two in the trash become one.
    model.undoManager().undo();
    EXPECT_EQ(list().trashRow()->face().count, "1");
    model.emptyMacroTrash();
    EXPECT_TRUE(list().trashRow()->face().count.empty());
}

TEST_F(MacroListRows, AQueryHidesTheDraftsUntilCleared) {
    model.macros.set({named("請求書を開く", "経理"), named("朝の準備")});
    MacroDraft draft;
    draft.url = root / "d.json";
    draft.error = "ファイルを読めませんでした（まだ届いていないか、空です）";
    model.macroDrafts.set({draft});
    build();
    EXPECT_FALSE(list().draftBlock()->isHidden());
    // The row leaves out the extension of d.json; the draft's own page shows the file name whole.
    EXPECT_EQ(list().draftRow(draft.url)->face().title, "d");   // no macro: the file's name, no extension
    EXPECT_EQ(list().draftRow(draft.url)->face().icon, "warning");
    EXPECT_TRUE(list().clearButton()->isHidden());
    // insert puts the Japanese text in directly, since keyClicks is made for plain Latin keys. The
    // two letters typed below are added to it, which gives the query 請求ZZ.
    list().searchField()->insert(QString::fromStdString("請求"));
    EXPECT_TRUE(list().draftBlock()->isHidden());
    EXPECT_FALSE(list().clearButton()->isHidden());
    EXPECT_TRUE(list().noHits()->isHidden());
    EXPECT_TRUE(list().row(model.macros.get()[1].id)->isHidden());
    QTest::keyClicks(list().searchField(), "ZZ");
    EXPECT_FALSE(list().noHits()->isHidden());
    EXPECT_EQ(list().noHits()->text(), "「請求ZZ」に当たるマクロはありません");
    // The trash row is not part of the search: it stays even when no macro matches.
    EXPECT_FALSE(list().trashRow()->isHidden());
    // Clearing the field brings back the drafts and takes away the line about no hits, with no
    // further call.
    static_cast<QAbstractButton*>(list().clearButton())->click();
    EXPECT_EQ(list().searchField()->text().toStdString(), "");
    EXPECT_FALSE(list().draftBlock()->isHidden());
    EXPECT_TRUE(list().noHits()->isHidden());
}

TEST_F(MacroListRows, RowMenuActsOnItsOwnMacro) {
    Macro a = named("A"), b = named("B");
    model.macros.set({a, b});
    build();
    auto menu = list().rowMenu(b.id);
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"名前を変更…", "複製", "この Mac では動かさない", "ファイルに書き出す…", "—",
                                                      "ゴミ箱に入れる"}));
    // Separators count as actions: 0 renames, 1 duplicates, 2 switches off here, 3 exports, 4 is
    // the line and 5 deletes.
    menu->actions()[0]->trigger();
    ASSERT_TRUE(pane->naming());
    EXPECT_EQ(pane->naming()->macro, b.id);
    EXPECT_EQ(pane->naming()->name, "B");
    pane->sheet()->reject();
    settle();
    // The menu is asked for anew before each action, because its titles follow the state: after
    // action 2 the same place offers to run the macro here again.
    list().rowMenu(b.id)->actions()[1]->trigger();   // duplicate: the copy is selected
    ASSERT_EQ(model.macros.get().size(), 3u);
    EXPECT_EQ(model.macros.get()[2].name, "B のコピー");
    EXPECT_EQ(model.macroSelection.get(), model.macros.get()[2].id);
    list().rowMenu(a.id)->actions()[2]->trigger();
    EXPECT_TRUE(model.macros.get()[0].offHere(machine));
    EXPECT_EQ(titles(*list().rowMenu(a.id))[2], "この Mac でも動かす");
    list().rowMenu(a.id)->actions()[3]->trigger();
    // Exporting and deleting go out through the links, where the id is noted; the macro that
    // counts is the row's, not the selected one.
    EXPECT_EQ(standIns.exported, std::vector<Uuid>{a.id});
    list().rowMenu(a.id)->actions()[5]->trigger();
    EXPECT_EQ(standIns.deleted, std::vector<Uuid>{a.id});
}

TEST_F(MacroListRows, AStepEditTouchesOnlyThatRowInPlace) {
    Macro a = named("A", "", 1), b = named("B", "", 2);
    model.macros.set({a, b});
    build();
    MacroListRow* rowA = list().row(a.id);
    MacroListRow* rowB = list().row(b.id);
    MacroEditor* editor = pane->editor();
    // facesSet and reorders count work done. Compared before and after, they show that the edit
    // gave B no new face and moved no row, which the look of the list alone would not tell.
    const int facesB = rowB->facesSet();
    const int reorders = list().reorders();
    EXPECT_EQ(rowA->face().count, "1");
    model.updateMacro(a.id, [](Macro& m) { m.steps.push_back(MacroStep::make(K::text)); });
    settle();
    EXPECT_EQ(list().row(a.id), rowA);   // the same row widget
    EXPECT_EQ(pane->editor(), editor);   // the editor stays while its macro does
    EXPECT_EQ(rowA->face().count, "2");
    EXPECT_EQ(rowB->facesSet(), facesB);
    EXPECT_EQ(list().reorders(), reorders);
    // A keystroke in the search neither makes nor moves rows.
    QTest::keyClicks(list().searchField(), "B");
    EXPECT_EQ(list().row(a.id), rowA);
    EXPECT_EQ(list().reorders(), reorders);
}

// Collects the areas a widget is asked to paint.
class PaintedAreas : public QObject {
public:
    // Watches the widget from outside through an event filter. Make it after build(), or the first
    // painting of the page is counted too.
    explicit PaintedAreas(QWidget* w) { w->installEventFilter(this); }
    QRegion area;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Regions are added up over several paints, so area is the union of what was asked for
        // since the object was made.
        if (e->type() == QEvent::Paint) area += static_cast<QPaintEvent*>(e)->region();
        // False passes the event on, so the widget still paints as usual.
        return false;
    }
};

TEST_F(MacroListRows, AStepEditPaintsOnlyItsRowAgain) {
    Macro a = named("A", "", 1), b = named("B", "", 2), c = named("C", "", 3);
    model.macros.set({a, b, c});
    build();
    PaintedAreas painted(list().view());
    model.updateMacro(b.id, [](Macro& m) { m.steps.push_back(MacroStep::make(K::text)); });
    settle();
    EXPECT_EQ(list().row(b.id)->face().count, "3");
    // An empty area would make the next check worthless, so some painting has to have happened.
    EXPECT_FALSE(painted.area.isEmpty());
    // The rectangle around the whole painted area lies inside B's row, so neither A nor C was
    // painted again.
    EXPECT_TRUE(list().row(b.id)->geometry().contains(painted.area.boundingRect()))
        << painted.area.boundingRect().y() << " " << painted.area.boundingRect().height();
}

TEST_F(MacroListRows, ALookChangePaintsTheRowsAgain) {
    model.macros.set({named("A"), named("B")});
    build();
    PaintedAreas painted(list().view());
    Theme::force(Look::dark);
    settle();
    // The forced look belongs to the whole process, so it is lifted before the check and does not
    // stay for later tests.
    Theme::force(std::nullopt);
    // The trash is the last row of the column, so the painting has to reach that far down.
    EXPECT_TRUE(painted.area.boundingRect().contains(list().trashRow()->geometry()));
}

TEST_F(MacroListRows, RowsStackByTheColumnsSpacingAndLongNamesWrap) {
    // Two words of 40 letters with one space between them, so there is a place where the line can
    // break.
    Macro a = named("A"), b = named(std::string(40, 'x') + " " + std::string(40, 'y'));
    model.macros.set({a, b});
    build();
    MacroListView& view = *list().view();
    const QRect ra = list().row(a.id)->geometry(), rb = list().row(b.id)->geometry(), rt = list().trashRow()->geometry();
    // A margin of 12 on the left, top and right: the width is the view's less 24.
    EXPECT_EQ(ra, QRect(12, 12, view.width() - 24, ra.height()));
    // QRect::bottom() is the last line inside the rectangle, hence the + 1 before the gap of 4.
    // With a row 30 high, the top is 12, the bottom 41 and the next row starts at 46.
    EXPECT_EQ(rb.top(), ra.bottom() + 1 + 4);
    EXPECT_GT(rb.height(), ra.height());   // the long name takes a second line, never cut
    // The trash stands apart by 10 instead of 4, and 12 are left under it at the end of the
    // column.
    EXPECT_EQ(rt.top(), rb.bottom() + 1 + 10);
    EXPECT_GE(view.height(), rt.bottom() + 1 + 12);
    // Nothing found: the line stands first and the trash follows it.
    list().setQuery("ZZ");
    ASSERT_FALSE(list().noHits()->isHidden());
    const QRect none = list().noHits()->geometry();
    EXPECT_EQ(none.top(), 12);
    EXPECT_GT(none.height(), 0);
    // A row that does not match has an empty rectangle, so it takes no room and cannot be hit by a
    // click.
    EXPECT_TRUE(list().row(a.id)->geometry().isEmpty());
    EXPECT_EQ(list().trashRow()->geometry().top(), none.bottom() + 1 + 10);
    // Finding a row by its place has to use the new positions, not those from before the query.
    EXPECT_EQ(view.rowAt(list().trashRow()->geometry().center()), list().trashRow());
    // A narrower list lays the line and the rows out at its new width.
    const int wide = view.width();
    // Down from the starting 300, so the layout has to run again although neither rows nor query
    // changed.
    pane->setListWidth(240);
    settle();
    ASSERT_LT(view.width(), wide);
    EXPECT_EQ(list().noHits()->geometry().width(), view.width() - 24);
    EXPECT_EQ(list().trashRow()->geometry().width(), view.width() - 24);
    EXPECT_EQ(list().trashRow()->geometry().top(), list().noHits()->geometry().bottom() + 1 + 10);
}

// Rows far below the view count as one line until scrolled to; then they take their own height,
// the rows under them follow, and the column ends with its last row.
TEST_F(MacroListRows, RowsFarOutOfViewTakeTheirHeightWhenScrolledTo) {
    std::vector<Macro> macros;
    for (int i = 0; i < 400; ++i) macros.push_back(named("Macro " + std::to_string(i)));
    macros[380].name = std::string(40, 'x') + " " + std::string(40, 'y');
    model.macros.set(macros);
    build();
    MacroListView& view = *list().view();
    // The view's parent is the scroll area's viewport, and the viewport's parent is the scroll
    // area itself.
    auto* scroll = qobject_cast<QScrollArea*>(view.parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // Row 380 has the long name and row 381 follows it. The second is there to show that rows
    // underneath move when the first grows.
    MacroListRow* far = list().row(macros[380].id);
    MacroListRow* next = list().row(macros[381].id);
    const int oneLine = list().row(macros[0].id)->geometry().height();
    EXPECT_EQ(far->geometry().height(), oneLine) << "not measured while far out of view";
    // This position still comes from one-line heights. Scrolling there brings the row into view
    // and so makes it take its real height.
    scroll->verticalScrollBar()->setValue(far->geometry().top());
    settle();
    EXPECT_GT(far->geometry().height(), oneLine) << "its two lines, once in view";
    EXPECT_EQ(next->geometry().top(), far->geometry().bottom() + 1 + 4);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    // The column's height has to take in the growth of row 380: it ends 12 under the trash row.
    EXPECT_EQ(view.height(), list().trashRow()->geometry().bottom() + 1 + 12);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), view.height() - scroll->viewport()->height());
    // The scroll area moves its content up by the scrolled distance, so -view.y() is the first
    // line shown, and this rectangle is the visible part in the view's own coordinates.
    EXPECT_TRUE(QRect(QPoint(0, -view.y()), scroll->viewport()->size()).contains(list().trashRow()->geometry()));
}

// Scrolled up towards a long name not measured yet, the rows in view stay where they show while it
// takes its height above them.
TEST_F(MacroListRows, RowsInViewStayPutWhileRowsAboveTakeTheirHeight) {
    std::vector<Macro> macros;
    for (int i = 0; i < 400; ++i) macros.push_back(named("Macro " + std::to_string(i)));
    macros[200].name = std::string(40, 'x') + " " + std::string(40, 'y');
    model.macros.set(macros);
    build();
    MacroListView& view = *list().view();
    auto* scroll = qobject_cast<QScrollArea*>(view.parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // Starting from the end leaves row 200 far above the view, so it has not been measured when
    // the test scrolls up to it.
    bar->setValue(bar->maximum());
    settle();
    MacroListRow* longName = list().row(macros[200].id);
    MacroListRow* below = list().row(macros[205].id);
    const int oneLine = longName->geometry().height();
    // Puts row 205 at the top of the view, so the long name is five rows above the edge, out of
    // sight but near enough to be measured.
    bar->setValue(below->geometry().top());
    settle();
    EXPECT_GT(longName->geometry().height(), oneLine) << "measured a screen before it shows";
    // When the row above grows, the scrolled distance has to grow by the same amount. If it adds
    // 16, row 205 starts 16 lower and view.y() is 16 less, so the sum stays 0.
    EXPECT_EQ(below->geometry().top() + view.y(), 0) << "still at the top of the view";
}

TEST_F(MacroListRows, MouseClicksReachRowsAndTheHeadersButtons) {
    Macro a = named("A", "連絡"), b = named("B");
    model.macros.set({a, b});
    build();
    MacroListView* view = list().view();
    // The click goes to the view at a point inside the row, and the view has to find the row from
    // the point.
    QTest::mouseClick(view, Qt::LeftButton, {}, list().row(b.id)->geometry().center());
    EXPECT_EQ(model.macroSelection.get(), b.id);
    MacroListRow* header = list().header("連絡");
    ASSERT_EQ(header->buttons().size(), 2u);
    QTest::mouseClick(view, Qt::LeftButton, {}, header->geometry().topLeft() + QPoint(10, 15));   // the caption
    EXPECT_FALSE(pane->groupNaming());
    EXPECT_EQ(model.macroSelection.get(), b.id);
    // The buttons' help shows over them, none over the caption.
    const QPoint over = header->buttonRect(1).center();
    QHelpEvent help(QEvent::ToolTip, over, view->mapToGlobal(over));
    QApplication::sendEvent(view, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), "まとまりを並べ替え");
    const QPoint caption = header->geometry().topLeft() + QPoint(10, 15);
    QHelpEvent none(QEvent::ToolTip, caption, view->mapToGlobal(caption));
    QApplication::sendEvent(view, &none);
    // A QEvent starts out accepted, so false here means that the view turned the event down over
    // the caption.
    EXPECT_FALSE(none.isAccepted());
    // The header's button 0 renames the group and button 1 opens the order of groups. Each sheet
    // is rejected before the next click.
    QTest::mouseClick(view, Qt::LeftButton, {}, header->buttonRect(0).center());
    ASSERT_TRUE(pane->groupNaming());
    EXPECT_EQ(pane->groupNaming()->name, "連絡");
    pane->sheet()->reject();
    settle();
    QTest::mouseClick(view, Qt::LeftButton, {}, list().header("連絡")->buttonRect(1).center());
    EXPECT_TRUE(pane->orderingGroups());
    pane->sheet()->reject();
    settle();
    // The context menu is the row's under the pointer, or the lit row's from the keyboard.
    std::vector<std::string> asked;
    list().row(a.id)->onMenu = [&](const QPoint&) { asked.push_back("A"); };
    list().row(b.id)->onMenu = [&](const QPoint&) { asked.push_back("B"); };
    const QPoint onA = list().row(a.id)->geometry().center();
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, onA, view->mapToGlobal(onA));
    QApplication::sendEvent(view, &byMouse);
    // The keyboard's event is sent with an empty point, so the row has to come from the selection.
    // B is selected, hence "B" after "A".
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(), view->mapToGlobal(QPoint()));
    QApplication::sendEvent(view, &byKey);
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "B"}));
    // A press that leaves the row before it is let go selects nothing.
    QTest::mousePress(view, Qt::LeftButton, {}, list().row(a.id)->geometry().center());
    QTest::mouseRelease(view, Qt::LeftButton, {}, list().row(b.id)->geometry().center());
    EXPECT_EQ(model.macroSelection.get(), b.id);
}

TEST_F(MacroListRows, ArrowKeysWalkTheShownRowsAsClicksDo) {
    Macro a = named("A"), b = named("B"), c = named("C");
    model.macros.set({a, b, c});
    MacroDraft draft;
    draft.url = root / "d.json";
    draft.macro = named("下書き");
    model.macroDrafts.set({draft});
    build();
    MacroListView* view = list().view();
    view->setFocus();
    // The rows shown are the draft, A, B, C and the trash, in that order.
    QTest::keyClick(view, Qt::Key_Down);   // from the first macro, lit with no selection
    EXPECT_EQ(model.macroSelection.get(), b.id);
    QTest::keyClick(view, Qt::Key_Up);
    // The first Up goes from B to A, the second from A to the draft above it.
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(model.draftSelection.get(), draft.url);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_TRUE(standIns.showTrash.get());
    EXPECT_FALSE(model.draftSelection.get());
    QTest::keyClick(view, Qt::Key_Down);   // stays on the last
    EXPECT_TRUE(standIns.showTrash.get());
    QTest::keyClick(view, Qt::Key_Up);
    // Leaving the trash has to clear its flag as well as select C: while the flag is set, the page
    // would go on showing the trash.
    EXPECT_FALSE(standIns.showTrash.get());
    EXPECT_EQ(model.macroSelection.get(), c.id);
    // Hidden rows are passed over; the drafts hide while searching.
    list().setQuery("C");
    // With the query C the draft, A and B are hidden, so the first row is C itself and the row
    // after it is the trash.
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(model.macroSelection.get(), c.id);
    EXPECT_FALSE(model.draftSelection.get());
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_TRUE(standIns.showTrash.get());
}

TEST_F(MacroListRows, AccessibilityNamesEveryShownRowAndButton) {
    Macro a = named("A", "連絡"), off = named("止めた");
    off.offMacs = {machine};
    model.macros.set({a, off});
    build();
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(list().view());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::List);
    std::vector<std::string> names;
    QAccessibleInterface* offRow = nullptr;
    for (int i = 0; i < access->childCount(); ++i) {
        QAccessibleInterface* c = access->child(i);
        // Rows that are not shown can still be children, marked invisible, so they are passed over
        // when the names are gathered.
        if (!c || c->state().invisible) continue;
        names.push_back(c->text(QAccessible::Name).toStdString());
        if (names.back() == "止めた") offRow = c;
        // Has to give back the same index as child(), as assistive programs go both ways.
        EXPECT_EQ(access->indexOfChild(c), i);
    }
    // A header is followed by its own two buttons and then by its macros. The header of the
    // ungrouped has no buttons, so its macro comes right after it.
    EXPECT_EQ(names, (std::vector<std::string>{"連絡", "「連絡」の名前を変更", "まとまりを並べ替え", "A", "まとまりなし",
                                               "止めた", "ゴミ箱"}));
    ASSERT_NE(offRow, nullptr);
    EXPECT_EQ(offRow->role(), QAccessible::ListItem);
    EXPECT_EQ(offRow->text(QAccessible::Description).toStdString(), "この Mac では動かさない");
    EXPECT_FALSE(offRow->state().selected);
    ASSERT_NE(offRow->actionInterface(), nullptr);
    // Pressing through the accessible interface has to do what a click does: select the macro.
    offRow->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.macroSelection.get(), off.id);
    settle();
    // Asked of the interface obtained before the press, so it has to report the present state and
    // not a copy.
    EXPECT_TRUE(offRow->state().selected);
    // The header's rename button names its group.
    QAccessibleInterface* rename = access->child(1);
    EXPECT_EQ(rename->role(), QAccessible::Button);
    EXPECT_EQ(rename->text(QAccessible::Help).toStdString(), "まとまりの名前を変更");
    rename->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(pane->groupNaming());
    EXPECT_EQ(pane->groupNaming()->name, "連絡");
}

// ---------------------------------------------------------------------------------------------------

using MacroEditorActions = MacroPageTest;

TEST_F(MacroEditorActions, EnabledStatesAndTitles) {
    Macro empty = named("空"), full = named("中身", "", 2);
    model.macros.set({empty, full});
    build();
    MacroEditor* e = pane->editor();
    ASSERT_NE(e, nullptr);
    // With nothing selected the first macro is open, and it has no steps to try.
    EXPECT_FALSE(e->trialButton()->isEnabled());
    auto menu = e->editMenu();
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{"名前を変更…", "まとまり…", "複製", "前のバージョンに戻す…", "—", "手順を全部コピー",
                                                      "手順を貼り付け", "操作を記録して足す…", "—", "この Mac では動かさない",
                                                      "ファイルに書き出す…", "—", "ゴミ箱に入れる"}));
    // The separator counts as an action: 5 copies the steps, 6 pastes and 7 records. A macro
    // without steps has nothing to copy, but steps can still be put into it.
    EXPECT_FALSE(menu->actions()[5]->isEnabled());
    EXPECT_TRUE(menu->actions()[6]->isEnabled());
    EXPECT_TRUE(menu->actions()[7]->isEnabled());
    model.macroSelection.set(full.id);
    settle();
    // Fetched again because another macro is selected now and the earlier pointer may not be used
    // for it.
    e = pane->editor();
    EXPECT_TRUE(e->trialButton()->isEnabled());
    EXPECT_TRUE(e->editMenu()->actions()[5]->isEnabled());
    EXPECT_EQ(e->nameLabel()->text(), "中身");
    // A name is shown as typed: with plain text, "<b>" in a name stays those three characters.
    EXPECT_EQ(e->nameLabel()->textFormat(), Qt::PlainText);
}

TEST_F(MacroEditorActions, TheKeyButtonOpensTheFirstRuleOrANewOne) {
    Macro m = named("M", "", 1);
    model.macros.set({m});
    build();
    MacroEditor* e = pane->editor();
    const auto rulesBefore = model.rules.get();
    EXPECT_EQ(e->keyButton()->title(), "動かすキーを割り当てる…");
    EXPECT_TRUE(e->keyRow()->isHidden());
    // With no rule for the macro, this prepares a new one in editingRule. Its key is still unset
    // and its target is already this macro.
    e->assignKey();
    ASSERT_TRUE(model.editingRule.get());
    const RemapRule fresh = *model.editingRule.get();
    EXPECT_EQ(fresh.fromCode, RemapRule::unsetCode);
    EXPECT_EQ(fresh.requiredMods, 0u);
    EXPECT_EQ(fresh.trigger, RemapTrigger::press);
    EXPECT_TRUE(fresh.anySide);
    EXPECT_TRUE(fresh.enabled);
    EXPECT_EQ(fresh.target.kind, RemapTargetKind::macro);
    EXPECT_EQ(fresh.target.macro, m.id);
    EXPECT_EQ(model.rules.get(), rulesBefore);   // nothing added before the sheet saves
    // Cleared so the second call starts from nothing and the rule found below must come from it.
    model.editingRule.set(std::nullopt);
    model.rules.set({keyFor(m.id, 15), keyFor(m.id, 17)});
    settle();
    EXPECT_EQ(e->keyButton()->title(), "動かすキーを変更…");
    EXPECT_FALSE(e->keyRow()->isHidden());
    EXPECT_EQ(e->keyCap()->text(), model.rules.get()[0].fromText());
    e->assignKey();
    // The same id as the first rule's, so the existing rule is edited and no second one is made
    // for the macro.
    EXPECT_EQ(model.editingRule.get()->id, model.rules.get()[0].id);
}

// In the page, a click in a typed-abbreviation trigger's field puts the caret there and typing
// fills the trigger.
TEST_F(MacroEditorActions, TheAbbreviationFieldTakesTheFocusInThePage) {
    Macro m = named("M", "", 1);
    m.triggers = {MacroTrigger::make(MacroTrigger::Kind::abbr, machine)};
    model.macros.set({m});
    build();
    // Qt gives keyboard focus to widgets of the active window, so the page's window is made active
    // before the click.
    pane->activateWindow();
    QLineEdit* field = nullptr;
    for (QLineEdit* f : pane->editor()->findChildren<QLineEdit*>())
        if (f->accessibleName() == QString::fromStdString(L("略語"))) field = f;
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    const QPoint inField(10, field->height() / 2);
    QWidget* window = pane->window();
    const QPoint at = field->mapTo(window, inField);
    // Asks the window which widget lies at the point. If another one covers the field, the check
    // fails and names its class.
    QWidget* hit = window->childAt(at);
    EXPECT_EQ(hit, field) << (hit ? hit->metaObject()->className() : "none");
    QTest::mouseClick(hit ? hit : field, Qt::LeftButton, Qt::NoModifier, hit ? hit->mapFrom(window, at) : inField);
    settle();
    EXPECT_TRUE(field->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    // The keys go to whatever has the focus, as a user's would, and not straight to the field.
    QTest::keyClicks(QApplication::focusWidget(), ";adr");
    settle();
    EXPECT_EQ(model.macros.get()[0].triggers[0].abbr, ";adr");
}

// A long message wraps onto as many lines as it needs, all inside the box, at every page width.
TEST_F(MacroEditorActions, RecentRunsWrapALongMessageWhole) {
    Macro m = named("M", "", 1);
    model.macros.set({m});
    writeLog({entry(m, "missing", std::nullopt,
                    "「Numbers」が前にありませんでした。書類を開いてからもう一度動かしてください。"
                    "開いていない書類のウインドウは探せないので、その手順は飛ばしました。最後の言葉")});
    // The wrapping depends on the width, so a new page is built and laid out for each one, wider
    // and narrower than the usual 1100.
    for (int width : {1100, 900, 1400}) {
        build();
        pane->resize(width, 760);
        settle();
        MacroRunHistory* h = pane->editor()->runHistory();
        ThemeLabel* detail = nullptr;
        // The label is found by the last words of the message, so it has to be the one with the
        // whole text.
        for (ThemeLabel* l : h->findChildren<ThemeLabel*>())
            if (l->text().find("最後の言葉") != std::string::npos) detail = l;
        ASSERT_NE(detail, nullptr);
        // heightForWidth is the height the wrapped text needs at this width; anything less would
        // cut its last line.
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << width;
        // More than two line heights, so the message really wraps and the check above does not
        // pass on a single line.
        EXPECT_GT(detail->heightForWidth(detail->width()), 2 * detail->fontMetrics().lineSpacing()) << width;
        const QRect inBox(detail->mapTo(h, QPoint(0, 0)), detail->size());
        // The label ends at least 12 above the box's lower edge.
        EXPECT_LE(inBox.bottom(), h->height() - 12) << width;
    }
    // The box alone at the height it asks for, as a sheet or a picture lays it out.
    MacroRunHistory box([this, m] { return model.runLog().last(m.id.string(), 8); });
    // sizeHint is asked after the width is fixed, as the height of wrapped text follows from the
    // width.
    box.setFixedWidth(560);
    box.resize(560, box.sizeHint().height());
    box.show();
    settle();
    for (ThemeLabel* l : box.findChildren<ThemeLabel*>()) {
        if (l->text().find("最後の言葉") == std::string::npos) continue;
        EXPECT_GE(l->height(), l->heightForWidth(l->width()));
        EXPECT_LE(l->mapTo(&box, QPoint(0, l->height())).y(), box.height() - 12);
    }
}

// What a paint hands the painter, as a picture records it.
std::size_t paintedBytes(QWidget& w) {
    QPicture picture;
    {
        // The painter lives in its own block so that it is finished before the picture's size is
        // read.
        QPainter p(&picture);
        w.render(&p);
    }
    return picture.size();
}

// A name of 10 MB (from the shared folder, a file or a draft): the list, the editor, the trash and
// the run history lay out and paint only its shown part, and the macro keeps it whole.
TEST_F(MacroPageTest, AHugeNameIsShownByItsFirstPartOnly) {
    std::string huge;
    while (huge.size() < 10u * 1024u * 1024u) huge += "とても長い名前 ";
    const Macro m = named(huge, "", 1);
    // The second macro has the name with a different end and goes to the trash, so the trash view
    // has a huge name to show too.
    const Macro gone = named(huge + "捨てた", "", 1);
    model.macros.set({m, gone});
    model.deleteMacro(gone.id);
    model.macroSelection.set(m.id);
    // The message contains the name as well, so the run history has a huge text of its own.
    writeLog({entry(m, "failed", std::nullopt, "「" + huge + "」を最後まで動かせませんでした")});
    build();
    MacroTrashView trash(PaneServices{model, *prefs, platform});
    trash.resize(700, 500);
    trash.show();
    settle();
    ASSERT_EQ(model.macros.get().size(), 1u);
    // Cutting is a matter of display: the model's name must still equal the whole text.
    EXPECT_EQ(model.macros.get()[0].name, huge);
    EXPECT_EQ(model.macroTrash.get().at(0).macro.name, huge + "捨てた");
    for (QWidget* root : {static_cast<QWidget*>(pane.get()), static_cast<QWidget*>(&trash)}) {
        int labels = 0;
        for (ThemeLabel* l : root->findChildren<ThemeLabel*>()) {
            // Asks QLabel's own text, which is what gets laid out, and not the text that
            // ThemeLabel gives back.
            EXPECT_LE(l->QLabel::text().size(), shownTextLimit + 1) << l->QLabel::text().left(40).toStdString();
            if (l->QLabel::text().startsWith(QString::fromUtf8("とても長い名前"))) ++labels;
        }
        // At least one label in each window has to show the name, or the limit above would be
        // checked on other texts only.
        EXPECT_GE(labels, 1);
        // The name alone is over 10 MB, so a paint that handed the whole of it to the painter
        // would go far past 2 MB.
        EXPECT_LT(paintedBytes(*root), 2u * 1024u * 1024u);
    }
    // The list is painted by its view, where a label's text would not show the problem, so its
    // picture is measured by itself.
    EXPECT_LT(paintedBytes(*list().view()), 256u * 1024u);
}

TEST_F(MacroEditorActions, TheThreeNoticeRows) {
    MacroStep repeat = MacroStep::make(K::repeatSteps);
    MacroStep key = MacroStep::make(K::key);
    key.off = true;
    repeat.then = {key};
    Macro m = named("M");
    m.steps = {repeat};
    m.offMacs = {machine};
    model.macros.set({m});
    // Written before build(), so the editor finds the entry at its first reading.
    writeLog({entry(m, "failed", std::nullopt, "<img src=\"/tmp/x\">壊れました")});
    build();
    model.axTrusted.set(false);
    MacroEditor* e = pane->editor();
    EXPECT_FALSE(e->offHereRow()->isHidden());
    EXPECT_FALSE(e->accessRow()->isHidden());   // a switched-off key step in a repeat still counts
    EXPECT_FALSE(e->stoppedRow()->isHidden());
    // The message holds a tag. It has to appear letter by letter and not be taken as an image,
    // hence the check for plain text.
    EXPECT_EQ(e->stoppedText()->text(), "前に動かしたとき、途中で止まりました（<img src=\"/tmp/x\">壊れました）");
    EXPECT_EQ(e->stoppedText()->textFormat(), Qt::PlainText);
    // A later refusal hides it: only the last entry counts. The log is read when it changed only.
    const int reads = e->logReads();
    e->refresh();
    // refresh compares the log's version and, finding it the same, does not read the file again.
    EXPECT_EQ(e->logReads(), reads);
    writeLog({entry(m, "refused")});
    // writeLog goes past the model, so the version is raised by hand. This is what makes the
    // editor read the log and see the refusal as the last entry.
    model.runLogVersion.set(model.runLogVersion.get() + 1);
    EXPECT_TRUE(e->stoppedRow()->isHidden());
    model.axTrusted.set(true);
    // The macro was off on this machine, so the toggle switches it on again.
    model.toggleOffHere(m.id);
    settle();
    EXPECT_TRUE(e->accessRow()->isHidden());
    EXPECT_TRUE(e->offHereRow()->isHidden());
}

TEST_F(MacroEditorActions, TheTrialHidesRunsAndRefreshesOnTheVirtualClock) {
    Macro m = named("M", "", 1);
    model.macros.set({m});
    build();
    const int version = model.runLogVersion.get();
    pane->editor()->trial();
    // The program hides at once, but the run is asked for 0.4 s later: nothing at 0.39 s, one run
    // after another 0.01 s.
    EXPECT_TRUE(platform.workspace->ownHidden());
    clock.advance(0.39);
    EXPECT_TRUE(standIns.runs.empty());
    clock.advance(0.01);
    ASSERT_EQ(standIns.runs.size(), 1u);
    EXPECT_EQ(standIns.runs[0].trigger, "試し");
    // The whole macro is handed to the run, not just its id.
    EXPECT_EQ(standIns.runs[0].macro, m);
    standIns.runs[0].done("ok");
    // The log's version rises 0.6 s after the run is done: still the old one at 0.59 s, one more
    // at 0.6 s.
    clock.advance(0.59);
    EXPECT_EQ(model.runLogVersion.get(), version);
    clock.advance(0.01);
    EXPECT_EQ(model.runLogVersion.get(), version + 1);
    EXPECT_TRUE(platform.workspace->ownHidden());   // stays hidden after a run

    // A refusal shows the program again at once, so its notice is seen.
    pane->editor()->trial();
    clock.advance(0.4);
    ASSERT_EQ(standIns.runs.size(), 2u);
    standIns.runs[1].done("refused");
    EXPECT_FALSE(platform.workspace->ownHidden());
    clock.advance(0.6);
    // A refusal raises the version after 0.6 s too, so the two trials make two.
    EXPECT_EQ(model.runLogVersion.get(), version + 2);
}

// Only on a Linux desktop with no status area, where nothing else could bring the window back,
// does it come back once the trial's run ends.
TEST_F(MacroEditorActions, TheTrialShowsTheWindowAgainOnlyWhereNothingElseCan) {
    Macro m = named("M", "", 1);
    model.macros.set({m});
    struct Case {
        bool macDesktop, tray, hiddenAfter;
    };
    std::size_t runs = 0;
    // Only the first pair, neither a Mac desktop nor a status area, brings the window back. Either
    // of the two alone keeps it hidden.
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true}, Case{true, true, true}}) {
        platform.macDesktop = c.macDesktop;
        bar.hasTray = c.tray;
        build();
        pane->editor()->trial();
        clock.advance(0.4);
        // standIns.runs keeps its entries from case to case, so the expected number grows by one
        // each time.
        ASSERT_EQ(standIns.runs.size(), ++runs);
        EXPECT_TRUE(platform.workspace->ownHidden());
        standIns.runs.back().done("ok");
        EXPECT_EQ(platform.workspace->ownHidden(), c.hiddenAfter) << c.macDesktop << c.tray;
        // Shows the program again, so the next case starts from a visible window whatever this one
        // left.
        platform.workspace->activateOwn();
        // Lets the refresh that follows the run by 0.6 s happen before the next case builds a new
        // page.
        clock.advance(0.6);
    }
}

TEST_F(MacroEditorActions, RestoreKeepsGroupOffMacsAndKeyboardMaestro) {
    Macro m = named("今", "経理", 1);
    m.offMacs = {"Book"};
    m.kmMacroUID = "KM-1";
    model.macros.set({m});
    build();
    // The older version has no group, no machines and no kmMacroUID, so a restore that took it
    // over whole would lose all three.
    Macro older = named("前の名前", "", 3);
    // Versions of a macro share its id, while Macro::make gives each macro its own.
    older.id = m.id;
    older.triggers = {MacroTrigger::make(MacroTrigger::Kind::wake, "")};
    pane->editor()->restore(older);
    // Name, steps and triggers come from the older version; group, offMacs and kmMacroUID stay
    // those of the present one.
    const Macro& now = model.macros.get()[0];
    EXPECT_EQ(now.name, "前の名前");
    EXPECT_EQ(now.steps.size(), 3u);
    EXPECT_EQ(now.triggers, older.triggers);
    EXPECT_EQ(now.group, "経理");
    EXPECT_EQ(now.offMacs, std::vector<std::string>{"Book"});
    EXPECT_EQ(now.kmMacroUID, std::optional<std::string>("KM-1"));
}

TEST_F(MacroEditorActions, ClaudeCodeMenuAndRepair) {
    Macro m = named("M", "", 1);
    model.macros.set({m});
    std::vector<MacroRunEntry> lines;
    // Seven failures are written, from 手順 0 to 手順 6. The repair sends the last five, oldest first,
    // so its lines go from 2 to 6.
    for (int i = 0; i < 7; ++i) lines.push_back(entry(m, "failed", "手順 " + std::to_string(i)));
    writeLog(lines);
    build();
    MacroEditor* e = pane->editor();
    const int requests = model.claude.focusRequest.get();
    // The menu item only sets the target and asks for the field. No task goes out until repair()
    // is called.
    e->claudeMenu()->actions()[1]->trigger();   // "直してもらう…"
    EXPECT_EQ(model.claude.target.get(), m.id);
    EXPECT_EQ(model.claude.focusRequest.get(), requests + 1);
    e->repair();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].kind, ClaudeTask::Kind::repair);
    ASSERT_EQ(tasks[0].lines.size(), 5u);
    EXPECT_NE(tasks[0].lines.front().find("手順 2"), std::string::npos);
    EXPECT_NE(tasks[0].lines.back().find("手順 6"), std::string::npos);
    // While a request runs, the menu and the repair button are off.
    EXPECT_FALSE(e->claudeButton()->isEnabled());
    EXPECT_FALSE(e->repairButton()->isEnabled());
    auto menu = e->claudeMenu();
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    model.claude.phase.set(ClaudeHelper::Phase::idle);
    EXPECT_TRUE(e->claudeButton()->isEnabled());
    // Action 0 asks for an explanation. It can go out because the phase was put back to idle
    // first.
    e->claudeMenu()->actions()[0]->trigger();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1].kind, ClaudeTask::Kind::explain);
}

// ---------------------------------------------------------------------------------------------------

using AddMacroPopoverTest = MacroPageTest;

TEST_F(AddMacroPopoverTest, TheButtonWhileARequestRunsOpensTheClaudeSide) {
    build();
    pane->pressAdd();
    ASSERT_TRUE(pane->popover());
    // Opened by hand with nothing running, the popover starts on the manual side and does not ask
    // for the keyboard.
    EXPECT_EQ(pane->addMode(), AddMacroMode::manual);
    EXPECT_FALSE(pane->addFocusField());
    pane->popover()->close();
    settle();
    // While a request runs the popover opens on its side, with the stop button in place of send
    // and the field locked.
    model.claude.phase.set(ClaudeHelper::Phase::running);
    pane->pressAdd();
    ASSERT_TRUE(pane->popover());
    EXPECT_EQ(pane->addMode(), AddMacroMode::claude);
    EXPECT_FALSE(pane->popover()->claudeBody()->isHidden());
    EXPECT_FALSE(pane->popover()->stopButton()->isHidden());
    EXPECT_TRUE(pane->popover()->sendButton()->isHidden());
    EXPECT_FALSE(pane->popover()->field()->isEnabled());
    model.claude.phase.set(ClaudeHelper::Phase::idle);
}

// After a failed request the popover says the reason is at the top: the card stays over the top
// of the page's content, beside the popover and clear of it.
TEST_F(AddMacroPopoverTest, TheFailedRequestsCardStaysAtTheTopBesideThePopover) {
    model.macros.set({named("A", "", 1)});
    build();
    // 1042, the width that a later test names defaultPane.
    pane->resize(1100 - 57 - 1, 760);
    model.claude.reply.set("Claude Code が見つかりませんでした");
    model.claude.phase.set(ClaudeHelper::Phase::failed);
    settle();
    ClaudeReply* card = pane->reply();
    ASSERT_TRUE(card->isVisible());
    const QRect before = card->geometry();
    pane->pressAdd();
    settle();
    ASSERT_NE(pane->popover(), nullptr);
    const auto frame = PopoverFrame::shownFrame();
    ASSERT_TRUE(frame);
    // The popover's frame is given in screen coordinates, so the card is mapped to the screen
    // before the two are compared.
    const QRect shown(card->mapToGlobal(QPoint()), card->size());
    EXPECT_EQ(card->y(), before.y());
    EXPECT_EQ(card->x(), before.x());
    EXPECT_FALSE(shown.intersects(*frame));
    // The card may give up width to stay clear of the popover, but its left and top stay and it
    // does not go below its narrowest width.
    EXPECT_GE(card->width(), ClaudeReply::narrowest);
    pane->popover()->close();
    settle();
    // Once the popover is gone the card has its full width again.
    EXPECT_EQ(card->geometry(), before);
    model.claude.phase.set(ClaudeHelper::Phase::idle);
    model.claude.reply.set("");
}

TEST_F(AddMacroPopoverTest, AFocusRequestIsAnsweredOnce) {
    MacroPane::seenFocusRequest = model.claude.focusRequest.get();
    // Built without being shown: the request arriving now has to wait until the page appears.
    build(false);
    model.claude.focusRequest.set(model.claude.focusRequest.get() + 1);   // the page not shown yet
    pane->show();
    settle();
    ASSERT_TRUE(pane->popover());
    EXPECT_EQ(pane->addMode(), AddMacroMode::claude);
    EXPECT_TRUE(pane->popover()->focusField());
    EXPECT_FALSE(pane->popover()->field()->hasFocus());
    // The field takes the focus 0.2 s after the popover opens: not yet at 0.19 s, and at 0.2 s it
    // has it.
    clock.advance(0.19);
    EXPECT_FALSE(pane->popover()->field()->hasFocus());
    clock.advance(0.01);
    EXPECT_TRUE(pane->popover()->field()->hasFocus());
    pane->popover()->close();
    settle();
    // A page built again over the same counter opens nothing.
    build();
    // The answered request is remembered outside the page, so a new page finds the counter equal
    // to it and stays quiet.
    EXPECT_FALSE(pane->popover());
    model.claude.focusRequest.set(model.claude.focusRequest.get() + 1);
    settle();
    EXPECT_TRUE(pane->popover());
}

TEST_F(AddMacroPopoverTest, TheQuietFocusClearsThePopupsFocusOnly) {
    build();
    // A field of the page itself, focused before the popover opens. Its focus is the one that has
    // to survive.
    auto* own = new QLineEdit(pane.get());
    own->show();
    pane->activateWindow();
    own->setFocus();
    settle();
    pane->pressAdd();
    AddMacroPopover* p = pane->popover();
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->focusField());
    // Given by hand, so there is a focus in the popover to clear.
    p->field()->setFocus();
    // Cleared a turn later and again 0.1 s later, on the popup's own window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p->window()->focusWidget() == nullptr || !p->field()->hasFocus(); }, 2000));
    // Each window keeps its own focus widget. The page's window is asked, so this holds even while
    // the popover's window is the active one.
    EXPECT_EQ(pane->window()->focusWidget(), own);
}

TEST_F(AddMacroPopoverTest, OneSizeInBothModes) {
    build();
    pane->pressAdd();
    AddMacroPopover* p = pane->popover();
    ASSERT_TRUE(p);
    settle();
    // Taken on the manual side; the size must be equal after the switch, so the popover does not
    // jump under the pointer.
    const QSize manual = p->size();
    p->tiles()->tiles().at(1)->click();
    settle();
    EXPECT_EQ(pane->addMode(), AddMacroMode::claude);
    EXPECT_EQ(p->size(), manual);
    EXPECT_EQ(p->width(), AddMacroPopover::popoverWidth);
    EXPECT_TRUE(p->manualBody()->isHidden());
}

TEST_F(AddMacroPopoverTest, ChipBuildOrFixAndTheSendMend) {
    Macro m = named("直す対象", "", 1);
    model.macros.set({m});
    build();
    pane->pressAdd();
    AddMacroPopover* p = pane->popover();
    EXPECT_FALSE(p->caption()->isHidden());
    EXPECT_TRUE(p->chip()->isHidden());
    // Setting the target is enough to bring out the chip and change the example in the field.
    model.claude.target.set(m.id);
    EXPECT_FALSE(p->chip()->isHidden());
    EXPECT_EQ(p->chipText()->text(), "「直す対象」を直す");
    EXPECT_EQ(p->field()->placeholderText().toStdString(), "例: Downloads を開く前に 1秒待つ");

    // Claude Code cannot start: the request stays for another try.
    claudeStarts = false;
    p->field()->setPlainText(" 1秒待つ \n");
    // The task gets the text trimmed of spaces and line breaks. The draft text keeps them, as the
    // start failed and the user may send again.
    p->send();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].kind, ClaudeTask::Kind::fix);
    EXPECT_EQ(tasks[0].text, "1秒待つ");
    EXPECT_EQ(model.claude.draftText.get(), " 1秒待つ \n");
    // It runs: the field empties.
    claudeStarts = true;
    // Closing the chip clears the target, so the next send builds a new macro instead of fixing
    // one.
    p->chipClose()->click();
    EXPECT_EQ(model.claude.target.get(), std::nullopt);
    EXPECT_TRUE(p->chip()->isHidden());
    p->send();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1].kind, ClaudeTask::Kind::build);
    EXPECT_EQ(model.claude.draftText.get(), "");
    EXPECT_EQ(p->field()->toPlainText().toStdString(), "");
    // While it runs nothing more goes.
    p->field()->setPlainText("もう一つ");
    // The phase has been running since the send before, so this one leaves the list of tasks at
    // two.
    p->send();
    EXPECT_EQ(tasks.size(), 2u);
    model.claude.phase.set(ClaudeHelper::Phase::idle);
    // Line breaks only: the button is on, nothing is sent.
    model.claude.draftText.set("\n\n");
    EXPECT_TRUE(p->sendButton()->isEnabled());
    p->send();
    EXPECT_EQ(tasks.size(), 2u);
    // The button takes spaces and tabs as blank but a line break as text, while send trims both.
    // That is why "\n\n" leaves the button on and " \t" turns it off.
    model.claude.draftText.set(" \t");
    EXPECT_FALSE(p->sendButton()->isEnabled());
    // A deleted target builds.
    model.claude.target.set(Uuid::random());
    // The id belongs to no macro in the model, so the popover behaves as if no target were set.
    EXPECT_TRUE(p->chip()->isHidden());
}

TEST_F(AddMacroPopoverTest, TheManualHopOpensTheSheetLater) {
    build();
    pane->pressAdd();
    pane->popover()->manualButton()->click();
    settle();
    EXPECT_FALSE(pane->popover());
    // The popover closes at once and the sheet opens 0.25 s later: not yet at 0.24 s, open after
    // another 0.01 s.
    clock.advance(0.24);
    EXPECT_FALSE(pane->adding());
    clock.advance(0.01);
    EXPECT_TRUE(pane->adding());
    ASSERT_TRUE(pane->sheet());
    pane->sheet()->reject();
    settle();
    EXPECT_FALSE(pane->adding());
    // The page gone first: nothing happens.
    pane->pressAdd();
    pane->manual();
    // The page goes while the sheet is still waiting to open. The clock then passes that moment,
    // and the callback must not touch the page.
    pane.reset();
    settle();
    clock.advance(1);
}

TEST_F(AddMacroPopoverTest, TheStatusLineAndCost) {
    build();
    pane->pressAdd();
    AddMacroPopover* p = pane->popover();
    EXPECT_TRUE(p->costText()->isHidden());
    model.claude.cost.set(0.0421);
    EXPECT_FALSE(p->costText()->isHidden());
    // Three decimals: 0.0421 is shown as $0.042.
    EXPECT_EQ(p->costText()->text(), "$0.042");
    model.claude.status.set("<img src=\"/dev/stdin\">読んでいます");
    model.claude.phase.set(ClaudeHelper::Phase::running);
    EXPECT_TRUE(pane->statusLine()->spinning());
    // The status comes from outside the page and may hold markup. It is shown as typed after the
    // prefix, both here and in the popover.
    EXPECT_EQ(pane->statusLine()->text()->text(), "Claude Code: <img src=\"/dev/stdin\">読んでいます");
    EXPECT_EQ(pane->statusLine()->text()->textFormat(), Qt::PlainText);
    EXPECT_EQ(p->statusText()->textFormat(), Qt::PlainText);
    model.claude.phase.set(ClaudeHelper::Phase::failed);
    EXPECT_TRUE(pane->statusLine()->warning());
    model.claude.phase.set(ClaudeHelper::Phase::idle);
}

// The popover's status line is cut only where the row has no room left: the failure's sentence is
// whole beside the send button, and a long progress line ends with an ellipsis inside the row.
TEST_F(AddMacroPopoverTest, TheStatusLineFillsTheRowBeforeItIsCut) {
    build();
    model.claude.phase.set(ClaudeHelper::Phase::running);   // opens the Claude side
    pane->pressAdd();
    AddMacroPopover* p = pane->popover();
    ASSERT_FALSE(p->claudeBody()->isHidden());
    // A failure ends the request, so the send button is back at the end of the row and limits the
    // status line.
    model.claude.phase.set(ClaudeHelper::Phase::failed);
    // With an empty reply the line has only its own sentence to show.
    model.claude.reply.set("");
    settle();
    const std::string text = p->statusText()->text();
    EXPECT_EQ(text.find("…"), std::string::npos) << text;
    const QRect label = p->statusText()->geometry();
    // horizontalAdvance is the width of the whole sentence on one line, so the label is wide
    // enough not to cut it.
    EXPECT_GE(label.width(), p->statusText()->fontMetrics().horizontalAdvance(QString::fromStdString(text))) << text;
    EXPECT_LE(label.right(), p->sendButton()->geometry().left());

    model.claude.status.set(std::string(40, 'x') + "を読んでいます。とても長い進み具合の一行がここに続きます");
    model.claude.phase.set(ClaudeHelper::Phase::running);
    model.claude.cost.set(0.5);
    settle();
    // The ellipsis is looked for in the label's text itself, so the cut is made before the text is
    // given to the label.
    EXPECT_NE(p->statusText()->text().find("…"), std::string::npos);
    // The cost is shown now and stands in the same row, so the line has to end before it.
    EXPECT_LE(p->statusText()->geometry().right(), p->costText()->geometry().left());
    model.claude.phase.set(ClaudeHelper::Phase::idle);
}

// ---------------------------------------------------------------------------------------------------

using DraftViewActions = MacroPageTest;

TEST_F(DraftViewActions, ReplaceLineProblemsAndTheArmedLines) {
    Macro current = named("今のマクロ", "", 1);
    model.macros.set({current});
    MacroDraft draft;
    draft.url = root / "fix.json";
    // A copy of the listed macro with the same id. That is why the page speaks of replacing, and
    // names the present macro beside the draft's new name.
    draft.macro = current;
    draft.macro->name = "直したマクロ";
    draft.macro->triggers = {MacroTrigger::make(MacroTrigger::Kind::start, "")};
    draft.macro->offMacs = {"Book"};
    draft.note = "<img src=\"/tmp/fifo\">待つ手順を足しました";
    draft.problems = {"名前（name）がありません", "手順（steps）がありません"};
    model.macroDrafts.set({draft});
    model.draftSelection.set(draft.url);
    build();
    DraftView* v = pane->draftView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->title()->text(), "直したマクロ");
    ASSERT_NE(v->replaceLine(), nullptr);
    EXPECT_EQ(v->replaceLine()->text(), "入れると、今のマクロ「今のマクロ」を置き換えます。");
    EXPECT_EQ(v->adoptButton()->title(), "置き換える");
    EXPECT_TRUE(v->adoptButton()->isEnabled());   // problems do not block
    ASSERT_EQ(v->problemLines().size(), 2u);
    EXPECT_EQ(v->problemLines()[1]->text(), "手順（steps）がありません");
    ASSERT_NE(v->note(), nullptr);
    EXPECT_EQ(v->note()->text(), "<img src=\"/tmp/fifo\">待つ手順を足しました");
    EXPECT_EQ(v->note()->textFormat(), Qt::PlainText);
    // One line for the trigger and one for the machine it is off on: what would take effect on
    // adopting the draft.
    ASSERT_EQ(v->armedLines().size(), 2u);
    EXPECT_EQ(v->armedLines()[0]->text(), "動かし方（" + draft.macro->triggers[0].summary() + "）");
    EXPECT_EQ(v->armedLines()[1]->text(), "動かさない Mac: Book");
    ASSERT_NE(v->stepList(), nullptr);
    EXPECT_FALSE(v->stepList()->isEnabled());   // cards refuse edits, drags and trials
    v->finderButton()->click();
    EXPECT_EQ(standIns.shown, std::vector<fs::path>{draft.url});
    auto* shelf = dynamic_cast<StepShelf*>(pane->shelf());
    ASSERT_NE(shelf, nullptr);
    // The shelf is off while a draft is shown and on again as soon as the draft is deselected.
    EXPECT_FALSE(shelf->shelfEnabled());
    model.draftSelection.set(std::nullopt);
    EXPECT_TRUE(shelf->shelfEnabled());
}

// The editor too: a nested step wider than the editor is reached by scrolling sideways, its
// buttons never out of reach.
TEST_F(MacroEditorActions, NestedCardsScrollSidewaysInANarrowEditor) {
    // Deep enough that its framed lists alone pass the editor's width.
    MacroStep branch = MacroStep::make(K::ifThen);
    branch.then = {MacroStep::make(K::wait)};
    // Wraps the first if in four more, so the wait step sits five levels deep.
    for (int depth = 0; depth < 4; ++depth) {
        MacroStep outer = MacroStep::make(K::ifThen);
        outer.then = {branch};
        branch = outer;
    }
    Macro m = named("M");
    m.steps = {branch};
    model.macros.set({m});
    build();
    // The widest list in a page 1000 wide leaves the editor little room.
    pane->setListWidth(480);
    pane->resize(1000, 760);
    settle();
    QScrollArea* scroll = pane->editor()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The widget inside the scroll area. It may be wider than the viewport, and then the bar's
    // range must cover the difference exactly, so its right edge can be reached.
    QWidget* body = scroll->widget();
    // Cards that shrink with the column may fit it whole; those that do not are reached sideways.
    EXPECT_GE(body->width(), body->minimumSizeHint().width());
    if (body->minimumSizeHint().width() > scroll->viewport()->width()) {
        EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), body->width() - scroll->viewport()->width());
    } else {
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    }
}

// In a narrow page the draft's cards are reached by scrolling sideways; none runs under the bar.
TEST_F(DraftViewActions, WideCardsScrollSidewaysInANarrowPage) {
    MacroDraft draft;
    draft.url = root / "wide.json";
    MacroStep page = MacroStep::make(K::openPages);
    // A long address in one card and a shell step in the other give the cards some width.
    page.urls = {"https://invoice.example.com/close"};
    draft.macro = named("下書き");
    draft.macro->steps = {page, MacroStep::make(K::shell)};
    model.macroDrafts.set({draft});
    model.draftSelection.set(draft.url);
    build();
    for (int width : {1100, 900}) {
        pane->resize(width, 760);
        settle();
        ASSERT_NE(pane->draftView(), nullptr);
        QScrollArea* scroll = pane->draftView()->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* body = scroll->widget();
        // The check applies only where the cards are wider than the page. There the bar must be
        // visible and reach the last column.
        if (body->width() > scroll->viewport()->width()) {
            EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible()) << width;
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), body->width() - scroll->viewport()->width()) << width;
        }
    }
}

TEST_F(DraftViewActions, ADraftWithoutAMacro) {
    model.macros.set({named("A")});
    MacroDraft draft;
    draft.url = root / "broken.json";
    draft.error = "ファイルを読めませんでした（まだ届いていないか、空です）";
    model.macroDrafts.set({draft});
    model.draftSelection.set(draft.url);
    build();
    DraftView* v = pane->draftView();
    ASSERT_NE(v, nullptr);
    // No macro could be read, so the title is the file's name with its extension.
    EXPECT_EQ(v->title()->text(), "broken.json");
    EXPECT_EQ(v->adoptButton()->title(), "マクロに入れる");
    // There is nothing to adopt, unlike a draft that has a macro with problems, where the button
    // stays on.
    EXPECT_FALSE(v->adoptButton()->isEnabled());
    EXPECT_EQ(v->replaceLine(), nullptr);
    EXPECT_EQ(v->stepList(), nullptr);
    // The read error takes the place of the problems as a single line.
    ASSERT_EQ(v->problemLines().size(), 1u);
    EXPECT_TRUE(v->armedLines().empty());
    // The trash wins over the draft; a selection naming no listed draft falls through.
    standIns.showTrash.set(true);
    EXPECT_NE(pane->trashView(), nullptr);
    standIns.showTrash.set(false);
    model.draftSelection.set(root / "gone.json");
    // gone.json is not among the drafts, so the page shows the macro's editor instead of an empty
    // draft.
    EXPECT_NE(pane->editor(), nullptr);
}

// ---------------------------------------------------------------------------------------------------

using ColumnResizerDrag = MacroPageTest;

TEST_F(ColumnResizerDrag, AMouseDragSetsAndStoresTheWidth) {
    model.macros.set({named("A")});
    build();
    QWidget* grip = pane->resizer()->grip();
    EXPECT_EQ(pane->list()->width(), 300);
    auto send = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        // The point in the grip stays (4, 4) while the global x changes, so the drag has to be
        // measured on the screen. The grip moves with the column, and a local position would not
        // show how far.
        QMouseEvent e(type, QPointF(4, 4), QPointF(x, 100), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(grip, &e);
    };
    send(QEvent::MouseButtonPress, 500, Qt::LeftButton);
    // 500 to the left of the press would make 300 - 500 = -200, which is held at the least width,
    // 220.
    send(QEvent::MouseMove, 0, Qt::LeftButton);
    EXPECT_EQ(pane->listWidth(), 220);
    // The width is worked out from the press and not added up move by move, so what went past the
    // limit is not lost: at 500 again it is 300.
    send(QEvent::MouseMove, 500, Qt::LeftButton);
    EXPECT_EQ(pane->listWidth(), 300);   // back to the start exactly
    // 600 to the right would make 900, held at the greatest width, 480.
    send(QEvent::MouseMove, 1100, Qt::LeftButton);
    EXPECT_EQ(pane->listWidth(), 480);
    send(QEvent::MouseMove, 530, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 530, Qt::NoButton);
    EXPECT_EQ(pane->listWidth(), 330);
    EXPECT_EQ(pane->list()->width(), 330);
    // The width is stored under this key, from which the page built next takes it.
    EXPECT_EQ(platform.defaults->doubleValue("macroListWidth"), std::optional<double>(330));
    // The stored width comes back with a page built again; a narrow page shows less.
    build();
    EXPECT_EQ(pane->listWidth(), 330);
    pane->resize(900, 760);
    settle();
    // A page 900 wide shows the list at 260, but the wish of 330 is kept for when there is room
    // again.
    EXPECT_EQ(pane->list()->width(), 260);
    EXPECT_EQ(pane->listWidth(), 330);
}

// The grip lies centered over the line wherever the layout puts it, and a press on the line
// reaches it; the editor beside it keeps its clicks.
TEST_F(ColumnResizerDrag, TheGripCoversTheLineAndAPressOnItDrags) {
    model.macros.set({named("A", "", 1)});
    build();
    for (int pageWidth : {1200, 900, 1100}) {
        pane->resize(pageWidth, 760);
        settle();
        ColumnResizer* r = pane->resizer();
        QWidget* grip = r->grip();
        const QRect line = r->geometry();
        // The grip is wider than the line it covers, so their centers are compared, at page widths
        // on both sides of the usual one.
        EXPECT_EQ(grip->geometry().center().x(), line.center().x()) << pageWidth;
        EXPECT_EQ(grip->width(), ColumnResizer::gripWidth);
        QWidget* row = r->parentWidget();
        // childAt tells which widget a press on the line would reach.
        EXPECT_EQ(row->childAt(line.center().x(), line.center().y()), grip) << pageWidth;
        // 30 to the right of the line is past the grip, so a click there goes to the editor.
        QWidget* beside = row->childAt(line.right() + 30, line.center().y());
        EXPECT_NE(beside, grip) << pageWidth;
    }
    ColumnResizer* r = pane->resizer();
    const double before = pane->listWidth();
    QWidget* grip = r->grip();
    const QPoint mid(grip->width() / 2, grip->height() / 2);
    QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, mid);
    // Built by hand so the event says that the left button is held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(mid + QPoint(40, 0)), grip->mapToGlobal(QPointF(mid + QPoint(40, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &move);
    QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, mid + QPoint(40, 0));
    EXPECT_EQ(pane->listWidth(), before + 40);
}

TEST_F(ColumnResizerDrag, TheCursorIsTheGripsOwnAndAccessibilitySteps) {
    build();
    ColumnResizer* r = pane->resizer();
    EXPECT_EQ(r->grip()->cursor().shape(), Qt::SizeHorCursor);
    // Entering the grip is where a program-wide cursor would be set, so the event is sent before
    // that is checked.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(r->grip(), &enter);
    // Nothing is pushed on the whole program, so a grip that goes away leaves nothing behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    pane.reset();
    settle();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    build();
    r = pane->resizer();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(r);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->valueInterface(), nullptr);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "一覧の幅");
    // 10 above the least width: the first step reaches 220 and the second stays there. From 470 a
    // step up stops at 480.
    pane->setListWidth(230);
    r->decrement();
    EXPECT_EQ(pane->listWidth(), 220);
    r->decrement();
    EXPECT_EQ(pane->listWidth(), 220);
    pane->setListWidth(470);
    r->increment();
    EXPECT_EQ(pane->listWidth(), 480);
    // The accessible value follows the width, so it reports the limit that was reached.
    EXPECT_EQ(a->valueInterface()->currentValue().toDouble(), 480);
}

// ---------------------------------------------------------------------------------------------------

using GroupOrderSheetTest = MacroPageTest;

TEST_F(GroupOrderSheetTest, EscapeCancelsReturnSavesAndASaveGathersEachGroup) {
    std::vector<std::vector<std::string>> saved;
    {
        GroupOrderSheet sheet({"連絡", "経理"}, [&](const std::vector<std::string>& o) { saved.push_back(o); });
        sheet.show();
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_TRUE(saved.empty());
    }
    {
        GroupOrderSheet sheet({"連絡", "経理", "家"}, [&](const std::vector<std::string>& o) { saved.push_back(o); });
        sheet.show();
        // Takes the third group to the front.
        sheet.move({2}, 0);
        EXPECT_EQ(sheet.groups(), (std::vector<std::string>{"家", "連絡", "経理"}));
        // The target place is counted before the group is taken out: 3 is the end of a list of
        // three, so 家 goes last again.
        sheet.move({0}, 3);
        EXPECT_EQ(sheet.groups(), (std::vector<std::string>{"連絡", "経理", "家"}));
        QTest::keyClick(&sheet, Qt::Key_Return);
        ASSERT_EQ(saved.size(), 1u);
        // One save with the order after both moves, not one for each move.
        EXPECT_EQ(saved[0], (std::vector<std::string>{"連絡", "経理", "家"}));
    }
    // Saved without moves, each group's macros come together; the ungrouped last.
    Macro a = named("a", "連絡"), b = named("b", "経理"), c = named("c"), d = named("d", "連絡");
    model.macros.set({a, b, c, d});
    build();
    pane->orderGroups();
    auto* sheet = dynamic_cast<GroupOrderSheet*>(pane->sheet());
    ASSERT_NE(sheet, nullptr);
    // Groups come in the order in which they first appear among the macros, and those without a
    // group are not listed.
    EXPECT_EQ(sheet->groups(), (std::vector<std::string>{"連絡", "経理"}));
    sheet->save();
    std::vector<std::string> names;
    for (const Macro& m : model.macros.get()) names.push_back(m.name);
    // 連絡 gathers a and d, then comes b of 経理, then c without a group. Inside a group the earlier
    // order stays.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "d", "b", "c"}));
    settle();
    EXPECT_FALSE(pane->orderingGroups());
}

TEST_F(GroupOrderSheetTest, NameSheetsTrimAndRenameOrAdd) {
    Macro a = named("A", "連絡");
    model.macros.set({a, named("B", "経理")});
    build();
    // The id is known, so the macro is renamed where it stands and keeps its group.
    pane->saveName(MacroPane::NameRequest(a.id, "A"), "新しい名前");
    EXPECT_EQ(model.macros.get()[0].name, "新しい名前");
    EXPECT_EQ(model.macros.get()[0].group, "連絡");
    // No macro has this id, so the name goes to a new macro at the end of the list.
    pane->saveName(MacroPane::NameRequest(Uuid::random(), "gone"), "消えた");
    EXPECT_EQ(model.macros.get().back().name, "消えた");
    pane->saveGroupName(MacroPane::GroupRename("連絡"), "経理");   // merges
    EXPECT_EQ(model.macros.get()[0].group, "経理");
}


// At the main window's default size (the sidebar folded beside the macro pane's 870) and at its
// smallest, one step of every kind: each card stays within the editor's column, so its menu and
// delete buttons are in view without scrolling sideways.
TEST_F(MacroEditorActions, EveryKindsCardFitsTheColumnAtTheWindowsSizes) {
    Macro m = named("M");
    // Goes through the kinds that EnumCases lists, so a kind added there is tested here without a
    // change.
    for (const auto& [kind, name] : EnumCases<MacroStep::Kind>::cases) m.steps.push_back(MacroStep::make(kind));
    model.macros.set({m});
    build();
    // 1100 - 57 - 1 = 1042 for the default window; the other width is the least the feature
    // allows.
    const int defaultPane = 1100 - 57 - 1, smallestPane = int(minPaneWidth(Feature::macro));
    for (int width : {defaultPane, smallestPane}) {
        pane->resize(width, 760);
        settle();
        QScrollArea* scroll = pane->editor()->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        auto* steps = dynamic_cast<StepListView*>(pane->editor()->stepList());
        ASSERT_NE(steps, nullptr);
        ASSERT_EQ(steps->cards().size(), m.steps.size());
        // The fields are built on demand, and they can make a card wider, so they are built before
        // anything is measured.
        for (StepCard* c : steps->cards()) c->buildFields();
        settle();
        const QRect view = scroll->viewport()->rect();
        // If the column's least width were greater than the viewport, the content could not fit
        // without a sideways bar.
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), view.width()) << width;
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << width;
        for (StepCard* c : steps->cards()) {
            const std::string kind(caseName(c->shown().kind));
            // A card narrower than its own least width would squeeze or cut its contents, even
            // with its edge inside the view.
            EXPECT_LE(c->minimumSizeHint().width(), c->width()) << kind << " at " << width;
            // Mapped to the viewport, so the edges are compared with what is really visible.
            const QRect card(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
            EXPECT_LE(card.right(), view.right()) << kind << " at " << width;
            for (const char* button : {"この手順のその他の操作", "この手順を削除"}) {
                QWidget* b = nullptr;
                // The buttons are found by the names that assistive programs read, within the
                // header of this card alone.
                for (QWidget* w : c->header()->findChildren<QWidget*>())
                    if (w->accessibleName().toStdString() == button) b = w;
                ASSERT_NE(b, nullptr) << button;
                const QRect r(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
                EXPECT_GE(r.left(), view.left()) << kind << " " << button << " at " << width;
                EXPECT_LE(r.right(), view.right()) << kind << " " << button << " at " << width;
            }
        }
    }
}


// A click on the shelf adds the step at the end, below what shows: the editor scrolls to its card.
TEST_F(MacroEditorActions, AShelfClickBringsTheNewCardIntoView) {
    // Fourteen cards are taller than the page, so a card added at the end starts out of view.
    model.macros.set({named("M", "", 14)});
    build();
    QScrollArea* scroll = pane->editor()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    auto* shelf = dynamic_cast<StepShelf*>(pane->shelf());
    ASSERT_NE(shelf, nullptr);
    shelf->click(K::notify);
    settle();
    const std::vector<MacroStep> steps = model.macros.get()[0].steps;
    ASSERT_EQ(steps.size(), 15u);
    auto* list = dynamic_cast<StepListView*>(pane->editor()->stepList());
    ASSERT_NE(list, nullptr);
    // The new step is the last of the fifteen, and its card is looked up by its id.
    StepCard* card = list->card(steps.back().id);
    ASSERT_NE(card, nullptr);
    const QRect shown(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // The new card has its fields built already, so the scrolling has to take in the card at its
    // full height.
    ASSERT_NE(card->fields(), nullptr);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), scroll->viewport()->height());
    // An edit that adds nothing leaves the scrolling alone.
    const int at = scroll->verticalScrollBar()->value();
    // Put back at the top, far from the last card, so any scrolling caused by the edit below would
    // show as a value other than 0.
    scroll->verticalScrollBar()->setValue(0);
    model.updateMacro(model.macros.get()[0].id, [](Macro& m) { m.steps.front().seconds = 2; });
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    // The earlier position was not 0, so staying at 0 now is not just the place where the editor
    // would be anyway.
    EXPECT_GT(at, 0);
}


} // namespace
} // namespace varnok::testing
