/*
 * Drives the launcher's pane, entry list and keyboard map as real widgets over one shared model,
 * and checks both what they show and what a click writes back. A test loads sample entries, builds
 * a view from views(), then clicks or changes the model and reads the same view again, so a view
 * must follow the model without being rebuilt. Clicking a free key or the new-entry button fills
 * model.editing and leaves the entries alone, while the check box and the row menu change the
 * entries themselves. Tests that depend on layout resize the widget first, and some also show it
 * and process events.
 */
#include "key-controls/KeyChip.h"
#include "key-controls/KeyboardCaps.h"
#include "launcher/EntryOrder.h"
#include "launcher/views/EntryList.h"
#include "launcher/views/KeyboardMap.h"
#include "launcher/views/LauncherPane.h"
#include "look/ActionButton.h"
#include "look/AppIcons.h"
#include "look/ThemeLabel.h"
#include "platform/UserDefaults.h"

#include "LauncherFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

namespace varnok::testing {
namespace {

using LauncherPaneTest = LauncherFixture;

// With no entries the empty state wins over the keyboard mode set here. content() is read again
// after each change because the pane swaps its widget when entries arrive or the mode changes.
TEST_F(LauncherPaneTest, EmptyStateWhateverTheModeAndThePauseBanner) {
    model.loadSample({});
    model.mode.set(ViewMode::keyboard);
    model.paused.set(true);
    LauncherPane pane(views());
    EXPECT_NE(dynamic_cast<EmptyState*>(pane.content()), nullptr);
    // The pane is never shown, so isVisible() would be false for every child. isHidden() tells
    // whether the banner itself was hidden.
    EXPECT_FALSE(pane.banner()->isHidden());
    // The new-entry action only starts editing.
    static_cast<EmptyState*>(pane.content())->addButton()->click();
    // A fatal check, since the lines below dereference the optional.
    ASSERT_TRUE(model.editing.get());
    EXPECT_TRUE(model.entries.get().empty());
    EXPECT_EQ(model.editing.get()->title, "");
    pane.resumeButton()->click();
    EXPECT_FALSE(model.paused.get());
    EXPECT_TRUE(pane.banner()->isHidden());
    model.loadSample({entry("A", KeyCombo{0, 0x100})});
    EXPECT_NE(dynamic_cast<KeyboardMap*>(pane.content()), nullptr);
    model.mode.set(ViewMode::list);
    EXPECT_NE(dynamic_cast<EntryList*>(pane.content()), nullptr);
}

TEST_F(LauncherPaneTest, ChipsCountAndSortButtons) {
    KeyChip none(std::nullopt, TapKind::single);
    EXPECT_EQ(none.chipText(), "未設定");
    KeyChip twice(KeyCombo{0, KeyCombo::shift | KeyCombo::command}, TapKind::double_);
    EXPECT_EQ(twice.chipText(), "⇧⌘ A");
    EXPECT_EQ(twice.tapText(), "2回押し");

    // "App 9" and "App 10" tell number-aware sorting from plain text sorting, where "App 10" would
    // come first because '1' is below '9'.
    model.loadSample({entry("App 9", std::nullopt), entry("App 10", std::nullopt), entry("Off", std::nullopt,
                      TapKind::single, false), entry("Off 2", KeyCombo{1, 0}, TapKind::single, false)});
    auto& defaults = *platform.defaults;
    // An unknown stored column must leave every sort button unmarked. It is stored before the list
    // is built, so the list meets it while starting up.
    defaults.set(EntryOrder::columnKey, "whatever");
    EntryList list(views());
    for (SortButton* b : list.sortButtons()) EXPECT_FALSE(b->current()) << b->column();
    auto titles = [&list] {
        std::string s;
        for (EntryRow* r : list.rows()) s += (s.empty() ? "" : ",") + r->entry().title;
        return s;
    };
    // Without a valid column, each section shows the loaded entries in reverse. The disabled ones
    // stay below the enabled ones here and under both sort directions.
    EXPECT_EQ(titles(), "App 10,App 9,Off 2,Off");
    EXPECT_TRUE(list.showsDisabledSection());
    EXPECT_EQ(list.disabledCount(), "2件");
    EntryRow* first = list.rows().front();

    // The first click on a column sorts ascending and the second one flips it. Both the column and
    // the direction are written to the defaults.
    list.sortButtons()[0]->click();   // "アプリ"
    EXPECT_EQ(defaults.string(EntryOrder::columnKey), "app");
    EXPECT_EQ(defaults.boolValue(EntryOrder::ascendingKey), true);
    EXPECT_EQ(titles(), "App 9,App 10,Off,Off 2");
    list.sortButtons()[0]->click();
    EXPECT_EQ(defaults.boolValue(EntryOrder::ascendingKey), false);
    EXPECT_EQ(titles(), "App 10,App 9,Off 2,Off");
    // Rows are the same widgets, in a new order.
    EXPECT_EQ(list.rows().front(), first);
}

// A long list makes the rows in view only; a change of one entry updates the rows made in place.
TEST_F(LauncherPaneTest, ALongListMakesOnlyTheRowsInView) {
    std::vector<LaunchEntry> many;
    // Every tenth entry, from 0 to 990, is disabled, which gives the 100 expected in the disabled
    // section.
    for (int i = 0; i < 1000; ++i) many.push_back(entry("App " + std::to_string(1000 + i), std::nullopt, TapKind::single, i % 10 != 0));
    model.loadSample(many);
    EntryList list(views());
    list.resize(800, 500);
    list.show();
    // Lets the pending show and layout events run, so that the rows in view exist before they are
    // counted.
    QCoreApplication::processEvents();
    const auto made = list.madeRows();
    EXPECT_GT(made.size(), 3u);
    EXPECT_LT(made.size(), 60u);
    EXPECT_EQ(list.disabledCount(), "100件");
    // Toggling disables the top entry, which drops it into the lower section and moves the second
    // row up.
    model.toggle(made.front()->entry());
    EXPECT_EQ(list.madeRows().front(), made[1]);   // the same widget, now first
    // rows() answers for all 1000 entries, unlike madeRows(), and must keep the row widgets that
    // already exist.
    const auto all = list.rows();
    ASSERT_EQ(all.size(), 1000u);
    EXPECT_EQ(all.front(), made[1]);
}

TEST_F(LauncherPaneTest, RowCheckboxMenuAndDelete) {
    LaunchEntry safari = entry("Safari", KeyCombo{1, KeyCombo::command});
    LaunchEntry gone = entry("Gone", KeyCombo{2, KeyCombo::command}, TapKind::single, true, "/Applications/Gone.app");
    model.loadSample({safari, gone});
    EntryList list(views());
    int sets = 0;
    // Observed after loadSample(), so the count holds just the changes made through the check box.
    auto count = model.entries.observe([&sets] { ++sets; });
    EntryRow* row = nullptr;
    for (EntryRow* r : list.rows())
        if (r->entry().title == "Safari") row = r;
    ASSERT_NE(row, nullptr);
    // QCheckBox emits no toggled signal when the state stays the same, so the model must not be
    // set.
    row->checkBox()->setChecked(true);   // the value it already has
    EXPECT_EQ(sets, 0);
    row->checkBox()->setChecked(false);
    EXPECT_EQ(sets, 1);
    // The model keeps the loaded order with Safari first. The rows may be sorted otherwise, which
    // is why they are looked up by title.
    EXPECT_FALSE(model.entries.get().front().enabled);

    EntryRow* missing = nullptr;
    for (EntryRow* r : list.rows())
        if (r->entry().title == "Gone") missing = r;
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->warning(), "この Mac にアプリが見つかりません");
    QMenu menu;
    missing->fillMenu(menu);
    const auto actions = menu.actions();
    // The separators count as actions too, so the indexes below depend on the exact menu layout.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text().toStdString(), "編集…");
    // An application that cannot be found can be neither opened nor shown, while editing and
    // deleting remain possible.
    EXPECT_FALSE(actions[1]->isEnabled());   // 今すぐ開く
    EXPECT_FALSE(actions[3]->isEnabled());   // Finder で表示
    EXPECT_TRUE(actions[4]->isSeparator());
    actions[5]->trigger();                   // 削除, without asking
    EXPECT_EQ(model.entries.get().size(), 1u);
    model.undoManager().undo();
    EXPECT_EQ(model.entries.get().size(), 2u);

    QMenu present;
    // The rows are fetched afresh, because the delete and the undo have changed the list since the
    // last lookup.
    for (EntryRow* r : list.rows())
        if (r->entry().title == "Safari") r->fillMenu(present);
    present.actions()[3]->trigger();
    // Makes sure the views use the very service object whose record is read next.
    ASSERT_EQ(views().platform.fileInfo, &SimulatedDesktop::services.fileInfo);
    EXPECT_EQ(SimulatedDesktop::services.fileInfo.shown, std::vector<std::filesystem::path>{"/Applications/Safari.app"});
}

TEST_F(LauncherPaneTest, ThePageSaysOnceWhereItsKeysDoNotAct) {
    for (const bool act : {false, true}) {
        // Set before the pane is built, as each round makes a new pane and looks for the line by
        // its object name.
        platform.keysActOnDesktop = act;
        LauncherPane pane(views());
        const auto lines = pane.findChildren<ThemeLabel*>("keysInactive");
        EXPECT_EQ(lines.size(), act ? 0u : 1u) << act;
        if (!act) {
            EXPECT_EQ(lines.front()->text(), "このデスクトップでは、ここで決めたキーはまだ効きません。");
        }
    }
}

TEST_F(LauncherPaneTest, KeyboardMapSizesFromItsWholeWidthBesideItsScrollBar) {
    model.loadSample({entry("One", KeyCombo{1, 0x100})});
    // The map shows one modifier combination at a time, so this must equal the entry's own for key
    // 1 to carry a name.
    model.keyboardModifiers.set(0x100);
    KeyboardMap map(views());
    map.resize(1020, 700);
    map.show();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(map.sizing().unit, 62);
    EXPECT_TRUE(map.sizing().showNames);
    EXPECT_TRUE(map.keyCap(1)->showsName());
}

TEST_F(LauncherPaneTest, KeyboardMapKeys) {
    LaunchEntry pad = entry("Pad", KeyCombo{76, 0x100});   // the keypad's Enter, not drawn
    // Two entries share a key and differ only in the tap, so the help text of key 1 has to list
    // both.
    model.loadSample({entry("One", KeyCombo{1, 0x100}), entry("Two", KeyCombo{1, 0x100}, TapKind::double_), pad});
    model.keyboardModifiers.set(0x100);
    KeyboardMap map(views());
    map.resize(1020, 700);
    KeyCap* a = map.keyCap(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->help(), "⌘ A　空き");
    EXPECT_EQ(map.keyCap(1)->help(), "⌘ S　1回: One　2回押し: Two");
    const auto before = model.entries.get();
    // Clicking a free key starts a new entry with that key, the map's current modifiers and a
    // single tap.
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(model.editing.get());
    EXPECT_EQ(model.editing.get()->key, (KeyCombo{0, 0x100}));
    EXPECT_EQ(model.editing.get()->tap, TapKind::single);
    EXPECT_EQ(model.entries.get(), before);

    // The stacked arrows: each half is its own key.
    KeyCap* up = map.keyCap(126);
    KeyCap* down = map.keyCap(125);
    ASSERT_TRUE(up && down);
    // Strictly above, so the two halves do not overlap and a click can reach only one of them.
    EXPECT_LT(up->geometry().bottom(), down->geometry().top());
    QTest::mouseClick(down, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(model.editing.get()->key->keyCode, 125u);

    // Lit modifiers follow the combination; the off-map list only under its exact combination.
    int lit = 0;
    for (ModifierCap* m : map.modifierCaps()) lit += m->on() ? 1 : 0;
    // The one modifier bit 0x100 lights two caps.
    EXPECT_EQ(lit, 2);
    EXPECT_TRUE(map.showsOffMap());
    ASSERT_EQ(map.offMapButtons().size(), 1u);
    // An off-map button opens the existing entry, not a new one, since its title is already filled
    // in.
    map.offMapButtons().front()->click();
    EXPECT_EQ(model.editing.get()->title, "Pad");
    // With 0x200 added, Pad's 0x100 no longer matches exactly and the list goes away.
    model.keyboardModifiers.set(0x100 | 0x200);
    EXPECT_FALSE(map.showsOffMap());
}

} // namespace
} // namespace varnok::testing
