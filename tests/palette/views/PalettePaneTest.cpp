// The palette page: the empty state, the palette list with its keys and counts, the selection that
// falls back to the first palette, the deletions and their questions, the panel options and the
// name sheet's two uses; then the item list: its head, rows, menus and drag reordering.

#include "base/L10n.h"
#include "key-controls/SourceKeyRecorder.h"
#include "look/ActionButton.h"
#include "request-controls/AddSettingButton.h"
#include "look/ChoiceTiles.h"
#include "look/NameSheet.h"
#include "look/ShownText.h"
#include "look/ThemeLabel.h"
#include "palette/views/PaletteItemList.h"
#include "palette/views/PaletteItemSheet.h"
#include "palette/views/PaletteListView.h"
#include "palette/views/PalettePreview.h"
#include "platform/KeyCodes.h"
#include "platform/UserDefaults.h"
#include "remap/views/RemapEditSheet.h"

#include "PalettePaneFixture.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QScrollArea>
#include <QScrollBar>

namespace varnok::testing {
namespace {

using Kind = PaletteItem::Kind;
using PalettePaneTest = PalettePaneFixture;

// Separators become "-", so one comparison covers the entries, their order and their grouping. The
// menu need not be shown for this.
std::vector<std::string> menuTexts(QMenu& menu) {
    std::vector<std::string> out;
    for (QAction* a : menu.actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
}

// Fires the first entry with this text without opening the menu. A missing entry is recorded as a
// failure but does not stop the test, so the checks after it still run.
void trigger(QMenu& menu, const std::string& text) {
    for (QAction* a : menu.actions())
        if (a->text().toStdString() == text) return a->trigger();
    ADD_FAILURE() << "no menu entry " << text;
}

// The cast is unchecked and relies on the page listing PaletteRow widgets. Tests call this again
// after a change instead of keeping the pointer, because the page may have rebuilt its rows.
PaletteRow* row(PalettePane& pane, std::size_t at) { return static_cast<PaletteRow*>(pane.paletteRows().at(at)); }

TEST_F(PalettePaneTest, WithoutPalettesTheEmptyStateAndNoItemToAdd) {
    PalettePane& p = openPane();
    ASSERT_NE(p.emptyState(), nullptr);
    std::vector<std::string> texts;
    // The order of the texts is that of the child widgets, so the heading must come before the
    // advice.
    for (const ThemeLabel* l : p.emptyState()->findChildren<ThemeLabel*>()) texts.push_back(l->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"まだパレットはありません", "「パレットを追加」から作ってください。"}));
    EXPECT_FALSE(p.addItemButton()->isEnabled());
    EXPECT_EQ(p.addPaletteButton()->title(), "パレットを追加");
    EXPECT_TRUE(p.paletteRows().empty());
    EXPECT_EQ(p.itemList(), nullptr);
    // Called directly, past the disabled button: without a palette there is nothing to add to, so
    // no request may appear.
    p.addItem();
    EXPECT_FALSE(model.editingPaletteItem.get());
}

TEST_F(PalettePaneTest, AStaleSelectionShowsTheFirstPaletteWithoutWritingIt) {
    KeyPalette first = KeyPalette::make("一", {paletteItem(Kind::open, "開く", {}, {"~/a"})});
    KeyPalette second = KeyPalette::make("二", {paletteItem(Kind::text, "t", "x")});
    model.palettes.set({first, second});
    const Uuid gone = Uuid::random();
    // Two ways to have no valid selection: nothing stored, and the id of a palette that does not
    // exist. Both must show the first palette.
    for (const std::optional<Uuid>& stored : {std::optional<Uuid>(), std::optional<Uuid>(gone)}) {
        model.paletteSelection.set(stored);
        PalettePane& p = openPane();
        EXPECT_TRUE(row(p, 0)->selected());
        EXPECT_FALSE(row(p, 1)->selected());
        EXPECT_EQ(p.itemList()->palette().id, first.id);
        EXPECT_EQ(p.preview()->body()->palette().id, first.id);
        // An open item alone shows no detail column unless asked.
        EXPECT_FALSE(p.detailBox()->isChecked());
        // The request takes the palette that is shown, not the stored id, which here is empty or
        // stale.
        p.addItem();
        ASSERT_TRUE(model.editingPaletteItem.get());
        EXPECT_EQ(model.editingPaletteItem.get()->palette, first.id);
        EXPECT_TRUE(model.editingPaletteItem.get()->isNew);
        EXPECT_EQ(model.editingPaletteItem.get()->item.kind, Kind::text);
        // Withdrawn by hand, as no sheet is closed here; otherwise the request would still stand
        // when the next turn opens its page.
        model.editingPaletteItem.set(std::nullopt);
        // The fallback is a matter of display: neither showing the first palette nor adding to it
        // may overwrite the stored value.
        EXPECT_EQ(model.paletteSelection.get(), stored);
    }
    // The page of the last turn is still open with a stale id stored; a click is what writes a
    // real selection.
    row(*pane, 1)->click();
    settle();
    EXPECT_EQ(model.paletteSelection.get(), second.id);
    EXPECT_TRUE(row(*pane, 1)->selected());
    EXPECT_EQ(pane->itemList()->palette().id, second.id);
}

TEST_F(PalettePaneTest, KeysCountsAndAccessibilityOfTheRows) {
    // Five entries, two of them headers, so the count shown is 3.
    KeyPalette keyed = KeyPalette::make("文章", {paletteItem(Kind::header, "h1"), paletteItem(Kind::text, "a", "1"),
                                                 paletteItem(Kind::header, "h2"), paletteItem(Kind::text, "b", "2"),
                                                 paletteItem(Kind::open, "c", {}, {"~/c"})});
    KeyPalette bare = KeyPalette::make("空");
    model.palettes.set({keyed, bare});
    // In rule order: F1 before ⌥⌘P, whatever else lies between.
    model.rules.set({paletteRule(keyed.id, std::uint32_t(KeyCode::fKeys[0])),
                     RemapRule::make(true, 1, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key)),
                     paletteRule(keyed.id, 35, SideMod::lopt | SideMod::lcmd)});
    PalettePane& p = openPane();
    // The accessible name joins name, count and keys in this order with "、"; a palette without a
    // rule reads "キーなし" in the place of the keys.
    const struct {
        std::size_t row;
        std::string keys, count, accessible;
    } cases[] = {
        {0, "F1・⌥⌘P", "3", "文章、3件、F1・⌥⌘P"},
        {1, "キーなし", "0", "空、0件、キーなし"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(row(p, c.row)->keysText(), c.keys);
        EXPECT_EQ(row(p, c.row)->countText(), c.count);
        EXPECT_EQ(row(p, c.row)->accessibleName().toStdString(), c.accessible);
    }
    // Both rules that open this palette appear, joined by "・", while the plain key rule between
    // them is left out.
    EXPECT_EQ(p.keyText(keyed), std::optional<std::string>("F1・⌥⌘P"));
    // The number in the question leaves out the headers too: 3, not 5.
    EXPECT_EQ(PalettePane::deleteMessage(keyed),
              "中の 3件の項目と、このパレットを出すキーの割り当ても削除します。この操作は取り消せません。ほかの Mac からも削除されます。");
    EXPECT_EQ(PalettePane::deleteTitle(keyed), "パレット「文章」を削除しますか？");
}

TEST_F(PalettePaneTest, ANameTooWideBesideItsKeysWrapsBesideThem) {
    KeyPalette shortName = KeyPalette::make("文章"), wide = KeyPalette::make("よく開く場所");
    model.palettes.set({shortName, wide});
    // Both palettes get the same key, so the rows differ in nothing but the length of their names.
    model.rules.set({paletteRule(shortName.id, 35, SideMod::lopt | SideMod::lcmd),
                     paletteRule(wide.id, 35, SideMod::lopt | SideMod::lcmd)});
    PalettePane& p = openPane();
    for (std::size_t i : {0, 1}) {
        SCOPED_TRACE(i);
        PaletteRow* r = row(p, i);
        const ThemeLabel* name = r->findChild<ThemeLabel*>();
        const KeyText* keys = nullptr;
        // Goes through all the child widgets and keeps the first that is a KeyText; the null test
        // stops later matches from replacing it.
        for (QWidget* w : r->findChildren<QWidget*>())
            if (!keys) keys = dynamic_cast<const KeyText*>(w);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(keys, nullptr);
        // The keys keep their width and stay on the name's row, to its right and within the row.
        EXPECT_EQ(keys->width(), keys->sizeHint().width());
        // The keys are mapped to the row, so that their edges can be compared with the row's width
        // and the name's geometry.
        const QRect cap(keys->mapTo(r, QPoint(0, 0)), keys->size());
        EXPECT_GE(cap.left(), name->geometry().right());
        EXPECT_LE(cap.right(), r->width());
        // Together with the next check this means the two overlap in height: the keys begin above
        // the name's bottom edge and end below its top. They need not be aligned, since a wrapped
        // name is taller.
        EXPECT_LT(cap.top(), name->geometry().bottom());
        EXPECT_GT(cap.bottom(), name->geometry().top());
    }
    // The long name wraps between its phrases, whole in its row.
    const ThemeLabel* name = row(p, 1)->findChild<ThemeLabel*>();
    // The break must fall between "よく開く" and "場所", not inside either phrase.
    EXPECT_EQ(name->linesAt(name->contentsRect().width()), (QStringList{"よく開く", "場所"}));
    // The label has the full height its two lines need, so no line is cut.
    EXPECT_EQ(name->height(), name->heightForWidth(name->width()));
}

TEST_F(PalettePaneTest, DeletingPalettesMovesTheSelectionAndTakesTheirKeys) {
    KeyPalette a = KeyPalette::make("a"), b = KeyPalette::make("b");
    model.palettes.set({a, b});
    RemapRule other = RemapRule::make(true, 2, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::key));
    // The unrelated rule stands between the two, so the test shows that a deletion removes the
    // matching rules and leaves the others whole.
    model.rules.set({paletteRule(b.id, 3), other, paletteRule(a.id, 4)});
    model.paletteSelection.set(b.id);
    PalettePane& p = openPane();

    // Cancelled: nothing goes.
    dialogs.buttonAnswers = {1};
    QMenu menu;
    row(p, 1)->fillMenu(menu);
    EXPECT_EQ(menuTexts(menu), (std::vector<std::string>{"名前を変更…", "-", "削除…"}));
    trigger(menu, "削除…");
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].title, "パレット「b」を削除しますか？");
    // The order matters to all the queued answers: 0 is "削除" and 1 is "キャンセル".
    EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"削除", "キャンセル"}));
    EXPECT_EQ(model.palettes->size(), 2u);

    // The selected one: the first left is selected, its key goes with it.
    p.askDelete(b);
    settle();
    EXPECT_EQ(model.palettes.get(), std::vector<KeyPalette>{a});
    EXPECT_EQ(model.paletteSelection.get(), std::optional<Uuid>(a.id));
    // Three rules become two: the one opening b is gone, and the unrelated one moves to the front
    // unchanged.
    ASSERT_EQ(model.rules->size(), 2u);
    EXPECT_EQ(model.rules.get()[0], other);
    EXPECT_TRUE(row(p, 0)->selected());

    // The only one: the empty state, and no rule opens it any more.
    p.askDelete(a);
    settle();
    EXPECT_TRUE(model.palettes->empty());
    // Comparing with the whole list shows that the unrelated rule has survived both deletions.
    EXPECT_EQ(model.rules.get(), std::vector<RemapRule>{other});
    // The selection is cleared rather than left on the id of a deleted palette.
    EXPECT_FALSE(model.paletteSelection.get());
    EXPECT_NE(p.emptyState(), nullptr);
    EXPECT_FALSE(p.addItemButton()->isEnabled());
}

TEST_F(PalettePaneTest, AnItemDeletionAsksAndTakesOnlyThatItem) {
    KeyPalette pal = KeyPalette::make("p", {paletteItem(Kind::text, "一", "1"), paletteItem(Kind::text, "二", "2"),
                                            paletteItem(Kind::text, "三", "3")});
    model.palettes.set({pal});
    PalettePane& p = openPane();
    QMenu menu;
    p.itemList()->rows()[1]->fillMenu(menu);
    EXPECT_EQ(menuTexts(menu), (std::vector<std::string>{"編集…", "-", "削除…"}));
    // One answer for each question: the first, asked from the menu, is cancelled; the second,
    // asked directly, is confirmed.
    dialogs.buttonAnswers = {1, 0};
    trigger(menu, "削除…");
    EXPECT_EQ(model.palettes.get()[0].items.size(), 3u);
    // Takes the item itself, not its position; the model must lose "二" and keep "一" and "三" in
    // their order.
    p.askDeleteItem(pal.items[1]);
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.alerts[1].title, "「二」を削除しますか？");
    EXPECT_EQ(dialogs.alerts[1].text, "この操作は取り消せません。ほかの Mac からも削除されます。");
    EXPECT_EQ(model.palettes.get()[0].items, (std::vector<PaletteItem>{pal.items[0], pal.items[2]}));
    // Deleting from the list needs no editor, so no edit request may be left behind.
    EXPECT_FALSE(model.editingPaletteItem.get());
}

TEST_F(PalettePaneTest, TheLastPlaceNoteKeepsItsRoomWhileTransparent) {
    model.palettes.set({KeyPalette::make("p")});
    PalettePane& p = openPane();
    // Both positions are taken before any change, as the reference for each placement tried below.
    const QRect before = p.lastPlaceNote()->geometry();
    const QRect tiles = p.placementTiles()->geometry();
    // "mouse" comes again after "last", so the note is checked when it fades out as well as when
    // it appears.
    for (const std::string place : {"mouse", "center", "last", "mouse"}) {
        p.setPlacement(place);
        settle();
        EXPECT_EQ(platform.defaults->string("palettePlacement"), std::optional<std::string>(place));
        EXPECT_EQ(p.lastPlaceNoteOpacity(), place == "last" ? 1.0 : 0.0) << place;
        // The note stays visible to the layout and merely has its opacity set to 0. Hiding it
        // would give up its room and let the tiles move.
        EXPECT_TRUE(p.lastPlaceNote()->isVisible());
        EXPECT_EQ(p.lastPlaceNote()->geometry(), before) << place;
        EXPECT_EQ(p.placementTiles()->geometry(), tiles) << place;
    }
    // A tile writes the default as the panel reads it.
    auto* chooser = static_cast<ChoiceTilesBase*>(p.placementTiles());
    // The second tile stands for "center". The last value set was "mouse", so the click has to
    // change the stored default.
    chooser->tiles()[1]->click();
    EXPECT_EQ(platform.defaults->string("palettePlacement"), std::optional<std::string>("center"));
    EXPECT_TRUE(chooser->tiles()[1]->selected());
}

TEST_F(PalettePaneTest, TheDetailBoxFollowsTheItemsUntilTheUserSetsIt) {
    // An open item alone does not call for the detail column, so the box starts unchecked with the
    // flag unset.
    KeyPalette pal = KeyPalette::make("p", {paletteItem(Kind::open, "o", {}, {"~/o"})});
    model.palettes.set({pal});
    PalettePane& p = openPane();
    EXPECT_FALSE(p.detailBox()->isChecked());
    model.palettes.modify([](auto& list) { list[0].items.push_back(paletteItem(Kind::text, "t", "x")); });
    // The box follows the change at once, without settle(): the new text item calls for the column
    // while the flag is still unset.
    EXPECT_TRUE(p.detailBox()->isChecked());
    // The click unchecks the box and stores false. From then on the flag decides, and the text
    // item added next no longer turns the box on.
    p.detailBox()->click();
    EXPECT_EQ(model.palettes.get()[0].detail, std::optional<bool>(false));
    model.palettes.modify([](auto& list) { list[0].items.push_back(paletteItem(Kind::text, "u", "y")); });
    EXPECT_FALSE(p.detailBox()->isChecked());
    // The sample never shows the column, whatever the palette says.
    p.detailBox()->click();
    EXPECT_EQ(model.palettes.get()[0].detail, std::optional<bool>(true));
    // The flag is now true and the panel itself would be 641 wide, yet the sample keeps the narrow
    // width.
    EXPECT_EQ(p.preview()->body()->view()->width(), 340);
}

TEST_F(PalettePaneTest, TheNameSheetAddsAndRenames) {
    KeyPalette old = KeyPalette::make("古い名前");
    model.palettes.set({old});
    PalettePane& p = openPane();

    // By hand: the popover closes and the page's own way follows a moment later.
    p.addPaletteButton()->click();
    ASSERT_NE(p.addPaletteButton()->popover(), nullptr);
    p.addPaletteButton()->popover()->manualButton()->click();
    // The clock is simulated, so the delay has to be advanced by hand; without this the name sheet
    // would not open.
    clock.advance(AddSettingButton::manualDelay);
    settle();
    auto* sheet = openSheet<NameSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "パレットを追加");
    EXPECT_EQ(sheet->name(), "");
    EXPECT_TRUE(p.naming());
    // The outer spaces go, the full-width one in front included, while the full-width space
    // between the words stays.
    sheet->field()->setText("　新しい　パレット ");
    sheet->save();
    settle();
    ASSERT_EQ(model.palettes->size(), 2u);
    EXPECT_EQ(model.palettes.get()[1].name, "新しい　パレット");
    // A palette just added becomes the selected one.
    EXPECT_EQ(model.paletteSelection.get(), std::optional<Uuid>(model.palettes.get()[1].id));
    EXPECT_FALSE(p.naming());
    EXPECT_EQ(openSheet<NameSheet>(), nullptr);

    QMenu menu;
    row(p, 0)->fillMenu(menu);
    trigger(menu, "名前を変更…");
    // The pointer is taken anew, as the sheet used for adding is gone by now.
    sheet = openSheet<NameSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "パレットの名前を変更");
    EXPECT_EQ(sheet->name(), "古い名前");
    // The field starts with the old name, so Save is on before anything is typed.
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    sheet->field()->setText("別の名前");
    sheet->save();
    settle();
    EXPECT_EQ(model.palettes.get()[0].name, "別の名前");
    // The same sheet serves both uses; a rename must change the palette in place and not add a
    // third.
    EXPECT_EQ(model.palettes->size(), 2u);
}

// --- the item list --------------------------------------------------------------------------------

using PaletteItemListTest = PalettePaneFixture;

// A palette and an item named with 10 MB: the page's rows lay out only the shown part.
TEST_F(PaletteItemListTest, AHugeNameIsShownByItsFirstPartOnly) {
    const std::string huge(10u * 1024u * 1024u, 'x');
    // The palette's own name is huge as well, so the palette list and the head of the item list
    // are tried along with the item rows.
    model.palettes.set({KeyPalette::make(huge, {paletteItem(Kind::text, huge, huge), paletteItem(Kind::macro, huge)})});
    PalettePane& p = openPane();
    // ThemeLabel has a text() of its own that hides the one of QLabel. The qualified call reads
    // what the label really lays out.
    for (const ThemeLabel* l : p.findChildren<ThemeLabel*>()) EXPECT_LE(l->QLabel::text().size(), shownTextLimit + 1);
    QPicture picture;
    {
        // The painter ends with this scope, before the size of the recording is read.
        QPainter painter(&picture);
        p.render(&painter);
    }
    // One full copy of a name is 10 MB, five times this limit. It is larger than a single panel
    // would need because the whole page is painted.
    EXPECT_LT(picture.size(), 2u * 1024u * 1024u);
    EXPECT_EQ(model.palettes.get()[0].items[0].title, huge);
}

TEST_F(PaletteItemListTest, AnEmptyPaletteShowsItsTextWithoutListOrHint) {
    model.palettes.set({KeyPalette::make("空")});
    PalettePane& p = openPane();
    PaletteItemList* list = p.itemList();
    ASSERT_NE(list->emptyText(), nullptr);
    EXPECT_EQ(list->emptyText()->text(), "まだ項目はありません。「項目を追加」で、入れる文字や開くページを足してください。");
    // The list and the hint are not merely hidden: they do not exist while the palette is empty.
    EXPECT_EQ(list->list(), nullptr);
    EXPECT_EQ(list->hint(), nullptr);
}

TEST_F(PaletteItemListTest, HeaderRowsReadTheirCaptionWithSmallerInsets) {
    KeyPalette pal = KeyPalette::make("p", {paletteItem(Kind::header, ""), paletteItem(Kind::header, "お礼"),
                                            paletteItem(Kind::text, "t", "x")});
    model.palettes.set({pal});
    PalettePane& p = openPane();
    const auto& rows = p.itemList()->rows();
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        std::size_t at;
        // A header without a name is read as "区切りの線"; a named one shows its name.
        std::string text;
        int inset;
    } cases[] = {{0, "区切りの線", 2}, {1, "お礼", 2}, {2, "t", 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(rows[c.at]->titleText(), c.text);
        EXPECT_EQ(rows[c.at]->verticalInset(), c.inset);
        // The inset must also reach the layout, where it acts as the top margin, and not just be
        // reported by the row.
        EXPECT_EQ(rows[c.at]->layout()->contentsMargins().top(), c.inset);
        EXPECT_TRUE(rows[c.at]->editButton()->isVisible());
    }
    // The button is named after the stored title, so a header without one gives empty brackets and
    // not the caption shown in the row.
    EXPECT_EQ(rows[0]->editButton()->accessibleName().toStdString(), "「」を編集");
    EXPECT_EQ(rows[0]->editButton()->toolTip().toStdString(), "編集");
    // The header's pencil, double click and menu all open the editor on that item.
    rows[0]->editButton()->click();
    ASSERT_TRUE(model.editingPaletteItem.get());
    EXPECT_EQ(model.editingPaletteItem.get()->item, pal.items[0]);
    EXPECT_FALSE(model.editingPaletteItem.get()->isNew);
    // The first request is withdrawn and its sheet cleared away before the menu is tried;
    // otherwise the check below could pass on the old request.
    model.editingPaletteItem.set(std::nullopt);
    settle();
    QMenu menu;
    // The rows are asked for again after settling, in case the list was rebuilt.
    p.itemList()->rows()[1]->fillMenu(menu);
    trigger(menu, "編集…");
    ASSERT_TRUE(model.editingPaletteItem.get());
    EXPECT_EQ(model.editingPaletteItem.get()->item.id, pal.items[1].id);
}

TEST_F(PaletteItemListTest, ANarrowPaneStacksTheHeadAndShortensTheRows) {
    KeyPalette pal = KeyPalette::make("とても長い名前のパレットです", {paletteItem(Kind::text, "挨拶", "いつもお世話になっております。")});
    model.palettes.set({pal});
    // The head gives way in two steps as the page narrows: all on one line at 1600, two lines at
    // 1100, and at 830 the buttons are stacked too. The rows shorten already at the first step.
    const struct {
        int width;
        bool twoLines, stacked, compact;
    } cases[] = {{1600, false, false, false}, {1100, true, false, true}, {830, true, true, true}};
    for (const auto& c : cases) {
        // A new page is built for each width, so no case depends on the layout of the one before.
        PalettePane& p = openPane(c.width);
        PaletteItemList* list = p.itemList();
        EXPECT_EQ(list->head()->twoLines(), c.twoLines) << c.width;
        EXPECT_EQ(list->head()->buttonsStacked(), c.stacked) << c.width;
        // Nothing of the head reaches past the column.
        for (QWidget* part : list->head()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_LE(part->geometry().right(), list->head()->width() - PaletteListHead::sideInset) << c.width;
        PaletteItemRow* r = list->rows()[0];
        EXPECT_EQ(r->compact(), c.compact) << c.width;
        // A shortened row offers its full text as the tip, while a wide row has an empty one.
        EXPECT_EQ(r->toolTip().toStdString(), c.compact ? "いつもお世話になっております。" : "") << c.width;
    }
}

TEST_F(PaletteItemListTest, TheKeyButtonAssignsANewRuleOrEditsTheFirst) {
    KeyPalette pal = KeyPalette::make("p", {paletteItem(Kind::text, "t", "x")});
    model.palettes.set({pal});
    PalettePane& p = openPane();
    PaletteItemList* list = p.itemList();
    // No rule opens this palette yet, so the head shows a warning in the place of the keys.
    EXPECT_EQ(list->headKeys(), "出すキーがありません");
    EXPECT_TRUE(list->headWarns());
    EXPECT_EQ(list->keyButton()->title(), "出すキーを割り当てる…");
    list->keyButton()->click();
    settle();
    ASSERT_TRUE(model.editingRule.get());
    // Copied, because the request holding the rule is emptied when the sheet is rejected further
    // down.
    const RemapRule fresh = *model.editingRule.get();
    // The key is still to be recorded, while the target is already set to this palette, so the
    // user has just the key left to choose.
    EXPECT_EQ(fresh.fromCode, RemapRule::unsetCode);
    EXPECT_EQ(fresh.requiredMods, 0u);
    EXPECT_EQ(fresh.trigger, RemapTrigger::press);
    EXPECT_TRUE(fresh.anySide);
    EXPECT_EQ(fresh.target.kind, RemapTargetKind::palette);
    EXPECT_EQ(fresh.target.palette, std::optional<Uuid>(pal.id));
    // The new rule lives in the request alone. It is not in the rule list while the editor is
    // open, and rejecting leaves no trace of it.
    EXPECT_TRUE(model.rules->empty());
    auto* editor = openSheet<RemapEditSheet>();
    ASSERT_NE(editor, nullptr);
    // The editor comes from the remap feature through the callback the fixture gives the page;
    // equal ids show that it received this very rule.
    EXPECT_EQ(editor->rule().id, fresh.id);
    editor->reject();
    settle();
    EXPECT_FALSE(model.editingRule.get());
    EXPECT_TRUE(model.rules->empty());

    // Positions 1 and 2 in the list of function keys are F2 and F3, as the head shows below.
    RemapRule first = paletteRule(pal.id, std::uint32_t(KeyCode::fKeys[1])), second = paletteRule(pal.id, std::uint32_t(KeyCode::fKeys[2]));
    model.rules.set({first, second});
    settle();
    // The list is fetched again after the rules have changed, since the earlier one may have been
    // replaced.
    list = p.itemList();
    EXPECT_EQ(list->headKeys(), "F2・F3");
    EXPECT_FALSE(list->headWarns());
    EXPECT_EQ(list->keyButton()->title(), "出すキーを変更…");
    list->keyButton()->click();
    settle();
    ASSERT_TRUE(model.editingRule.get());
    // With several rules the button edits the first in rule order, here the one for F2.
    EXPECT_EQ(model.editingRule.get()->id, first.id);
    ASSERT_NE(openSheet<RemapEditSheet>(), nullptr);
    openSheet<RemapEditSheet>()->reject();
    settle();

    QMenu menu;
    list->fillHeadMenu(menu);
    EXPECT_EQ(menuTexts(menu), (std::vector<std::string>{"名前を変更…", "-", "このパレットを削除…"}));
    // Cancelled, so the palette must still be there at the end.
    dialogs.buttonAnswers = {1};
    trigger(menu, "このパレットを削除…");
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(model.palettes->size(), 1u);
}

TEST_F(PaletteItemListTest, AnEditKeepsTheListWhereItWasScrolled) {
    KeyPalette pal = KeyPalette::make("長い");
    for (int i = 0; i < 60; ++i) pal.items.push_back(paletteItem(Kind::text, "項目" + std::to_string(i), "x"));
    model.palettes.set({pal});
    PalettePane& p = openPane(1100, 500);
    QScrollBar* bar = p.itemList()->list()->verticalScrollBar();
    // The list must be able to scroll past 300, or setValue would stop at the maximum and the
    // later comparison would say nothing about keeping the position.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);
    // The id is kept, so the save changes row 40 in place and the number of rows stays the same.
    PaletteItem edited = pal.items[40];
    edited.title = "直した";
    model.savePaletteItem(edited, pal.id);
    settle();
    EXPECT_EQ(p.itemList()->rows()[40]->titleText(), "直した");
    // The scroll bar is reached through the page again, so this holds even if the edit rebuilt the
    // list.
    EXPECT_EQ(p.itemList()->list()->verticalScrollBar()->value(), 300);
    // Another palette starts at its top.
    model.palettes.modify([&](auto& list) { list.push_back(pal); list.back().id = Uuid::random(); });
    // The second palette has the same 60 items under another palette id, so the list goes back to
    // 0 because the palette changed and not because it became too short to scroll.
    model.paletteSelection.set(model.palettes.get()[1].id);
    settle();
    EXPECT_EQ(p.itemList()->list()->verticalScrollBar()->value(), 0);
}

TEST_F(PaletteItemListTest, DraggingTheFirstRowBelowTheLastMakesItLast) {
    KeyPalette pal = KeyPalette::make("p", {paletteItem(Kind::text, "一", "1"), paletteItem(Kind::header, "h"),
                                            paletteItem(Kind::text, "三", "3")});
    model.palettes.set({pal});
    PalettePane& p = openPane();
    PaletteItemList* list = p.itemList();
    QWidget* area = list->rowsArea();
    // Two points below the last row, where a drop means after everything.
    const QPoint below(40, list->rows().back()->geometry().bottom() + 2);
    // A destination is a gap between rows, counted before the dragged row is taken out, so three
    // rows have the gaps 0 to 3.
    EXPECT_EQ(list->destinationAt(below), 3u);
    // Just inside the top edge of the second row the drop goes in front of that row.
    EXPECT_EQ(list->destinationAt(QPoint(40, list->rows()[1]->geometry().top() + 1)), 1u);
    QMimeData data;
    // The dragged row travels as its position written as text, here the first row.
    data.setData(PaletteItemList::dragFormat, "0");
    // The event keeps a pointer to the data, which must outlive it. It is passed on through
    // QObject because event() is public there and protected in QWidget.
    QDropEvent drop(QPointF(below), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Delivered as a drag that began in the row ends there (the application routes only system drags).
    static_cast<QObject*>(area)->event(&drop);
    settle();
    // Row 0 moved to gap 3: taking "一" out leaves "h" and "三", and it goes in after them, at
    // position 2.
    EXPECT_EQ(model.palettes.get()[0].items, (std::vector<PaletteItem>{pal.items[1], pal.items[2], pal.items[0]}));
    EXPECT_EQ(p.itemList()->rows().back()->item().id, pal.items[0].id);
    // The sample has taken over the new order as well.
    EXPECT_EQ(p.preview()->body()->palette().items.back().id, pal.items[0].id);
}

} // namespace
} // namespace varnok::testing
