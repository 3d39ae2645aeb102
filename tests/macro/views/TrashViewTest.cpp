// The trash page over the model offscreen, its confirmations answered by the scripted dialogs.

#include "app/AppModel.h"
#include "app/Prefs.h"
#include "look/ActionButton.h"
#include "look/LazyRows.h"
#include "macro/views/MacroFeature.h"
#include "macro/views/MacroTrashView.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

class TrashViewTest : public ::testing::Test {
public:
    // The comma operator runs ensureApplication before d is constructed and then yields the name.
    // model refers to what d.make() returns, so d has to be declared, and thereby initialized,
    // before it.
    TrashViewTest() : d((ensureApplication(), "macro-trash-view"), {macroFeature()}), model(d.make()) {
        // The rows name this machine as the place of the deletion.
        d.services.host.setMachineName("Studio");
        model.load();
    }
    // A destructor's body runs before the members go, so the model is dropped while d is still
    // whole.
    ~TrashViewTest() override { d.core->dropModel(); }
    Macro added(const std::string& name, int steps) {
        std::vector<MacroStep> list;
        for (int i = 0; i < steps; ++i) list.push_back(MacroStep::make(MacroStep::Kind::wait));
        Macro m = Macro::make(name, list);
        // The returned copy has the same id as the one in the model; the tests use that id to
        // delete the macro or to point rules at it.
        model.macros.modify([&](MacroSeries& v) { v.push_back(m); });
        return m;
    }
    // A key that runs the macro.
    static RemapRule keyFor(const Macro& m) {
        RemapRule rule = RemapRule::make(true, 1, 0, RemapTrigger::press);
        rule.target = RemapTarget::make(RemapTargetKind::macro);
        rule.target.macro = m.id;
        return rule;
    }
    ModelOverDesktop d;
    AppModel& model;
};

TEST_F(TrashViewTest, AnEmptyTrash) {
    MacroTrashView view(PaneServices{model, *d.prefs, d.platform});
    EXPECT_FALSE(view.emptyButton()->isEnabled());
    EXPECT_TRUE(view.showsEmpty());
    EXPECT_TRUE(view.rowTexts().empty());
}

TEST_F(TrashViewTest, RowsSayWhatWentWithTheMacro) {
    const Macro kept = added("月次", 2);
    const Macro bare = added("素", 0);
    RemapRule rule = keyFor(kept);
    RemapRule second = rule;
    // With an id of its own the copy is a second rule for the same macro, and the row then counts
    // two assignments.
    second.id = Uuid::random();
    model.rules.set({rule, second});
    PaletteItem item = PaletteItem::make(PaletteItem::Kind::macro, "M");
    item.macro = kept.id;
    model.palettes.set({KeyPalette::make("P", {item})});
    // The view is built before the deletions, so the rows read below also prove that it follows
    // the model's trash.
    MacroTrashView view(PaneServices{model, *d.prefs, d.platform});
    model.deleteMacro(kept.id);
    // The deletions lie a minute apart, and the later one is listed first: row 0 is 素 and row 1 is
    // 月次.
    d.clock.advance(60);
    model.deleteMacro(bare.id);
    ASSERT_EQ(view.rowTexts().size(), 2u);
    const std::string when0 = MacroTrashView::when(model.macroTrash.get()[0].deletedAt);
    const std::string when1 = MacroTrashView::when(model.macroTrash.get()[1].deletedAt);
    EXPECT_EQ(view.rowTexts()[0], "素 | 手順 0 | " + when0 + "に Studio で削除");
    EXPECT_EQ(view.rowTexts()[1], "月次 | 手順 2 | " + when1 + "に Studio で削除 | 割り当て 2・パレット 1");
    EXPECT_TRUE(view.emptyButton()->isEnabled());
    EXPECT_FALSE(view.showsEmpty());

    // "元に戻す": the entry leaves, the page is left for the macro.
    model.showMacroTrash.set(true);
    // In each pair the first button restores and the second deletes for good. Row 1 is 月次, the
    // macro that must be selected afterwards.
    view.rowButtons()[1].first->click();
    EXPECT_FALSE(model.showMacroTrash.get());
    EXPECT_EQ(model.macroSelection.get(), kept.id);
    EXPECT_EQ(view.rowTexts().size(), 1u);
}

TEST_F(TrashViewTest, ConfirmationsAskAndCount) {
    for (const char* name : {"a", "b", "c"}) {
        model.deleteMacro(added(name, 1).id);
        d.clock.advance(1);
    }
    MacroTrashView view(PaneServices{model, *d.prefs, d.platform});

    // Cancelled: the entry stays, and the next click asks again.
    d.dialogs.buttonAnswers = {1, 0};
    // Row 0 is "c", the last one deleted, as the alert's title confirms.
    view.rowButtons()[0].second->click();
    EXPECT_EQ(model.macroTrash.get().size(), 3u);
    ASSERT_EQ(d.dialogs.alerts.size(), 1u);
    EXPECT_EQ(d.dialogs.alerts[0].title, "「c」を完全に削除しますか？");
    EXPECT_EQ(d.dialogs.alerts[0].buttons, (std::vector<std::string>{"完全に削除", "キャンセル"}));
    view.rowButtons()[0].second->click();
    EXPECT_EQ(d.dialogs.alerts.size(), 2u);
    EXPECT_EQ(model.macroTrash.get().size(), 2u);

    d.dialogs.buttonAnswers = {0};
    view.emptyButton()->click();
    EXPECT_EQ(d.dialogs.alerts.back().title, "ゴミ箱を空にしますか？");
    // One of the three entries is already gone, so the text has to count 2.
    EXPECT_EQ(d.dialogs.alerts.back().text, "2つのマクロを完全に削除します。元に戻せません。ほかの Mac のゴミ箱からも消えます。");
    EXPECT_TRUE(model.macroTrash.get().empty());
    EXPECT_TRUE(view.showsEmpty());
}


// In a narrow page the texts wrap: both buttons of every row lie inside the row, and the row inside
// the page.
TEST_F(TrashViewTest, TheButtonsStayInsideANarrowRow) {
    const Macro a = added("とても長い名前のマクロで、狭い画面では折り返すはずのもの", 3);
    const Macro b = added("短い", 1);
    model.rules.set({keyFor(a)});
    model.deleteMacro(a.id);
    model.deleteMacro(b.id);
    MacroTrashView view(PaneServices{model, *d.prefs, d.platform});
    view.show();
    for (int width : {720, 480, 440}) {
        view.resize(width, 500);
        // The new width reaches the rows through the layout, so pending events must run before any
        // geometry is read.
        QApplication::processEvents();
        for (const auto& [restore, purge] : view.rowButtons()) {
            // geometry() is given in the parent's coordinates, which is why it can be compared
            // with the row's own rect(); the row's right edge has to be mapped to the view first.
            QWidget* row = restore->parentWidget();
            EXPECT_TRUE(row->rect().contains(restore->geometry())) << width;
            EXPECT_TRUE(row->rect().contains(purge->geometry())) << width;
            EXPECT_LE(row->mapTo(&view, QPoint(row->width(), 0)).x(), width) << width;
        }
    }
}

// A long trash makes the rows in view and a screen around them; the last row is made when
// scrolled to, and every entry still counts.
TEST_F(TrashViewTest, ALongTrashMakesOnlyTheRowsInView) {
    std::vector<TrashedMacro> trash;
    for (int i = 0; i < 1000; ++i) {
        TrashedMacro e;
        e.macro = Macro::make("消したもの " + std::to_string(i));
        e.deletedAt = 1000.0 * i;
        e.machine = "Studio";
        trash.push_back(std::move(e));
    }
    // The trash is set directly, without a thousand deletions. The view is made afterwards, so it
    // meets the long list when it is first built.
    model.macroTrash.set(trash);
    MacroTrashView view(PaneServices{model, *d.prefs, d.platform});
    view.resize(720, 500);
    view.show();
    QApplication::processEvents();
    EXPECT_GT(view.rows()->madeCount(), 0u);
    EXPECT_LT(view.rows()->madeCount(), 100u);
    // The texts cover all 1000 entries although fewer than 100 rows have widgets, so they can't be
    // read from the widgets alone.
    EXPECT_EQ(view.rowTexts().size(), 1000u);
    QWidget* last = view.rows()->showRow(999);
    QApplication::processEvents();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    // Jumping from the top to row 999 must not make the rows passed over: the bound of 400 leaves
    // room for the two ends only.
    EXPECT_LT(view.rows()->madeCount(), 400u);
}

} // namespace
} // namespace varnok::testing
