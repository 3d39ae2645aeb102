// Step cards dragged and dropped, and the card's menu.

#include "StepViewsFixture.h"
#include "base/L10n.h"
#include "macro/StepDrop.h"
#include "macro/views/StepLook.h"
#include "macro/views/StepShelf.h"
#include "support/MenuTitles.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace varnok::testing {
namespace {

using SK = MacroStep::Kind;

// Tests the two halves of a drag apart. hook and dragFrom record what a source would carry, while
// enter, move, drop and leave send hand-made events to a target. The events only point at the mime
// data, so the caller must keep it alive during the call.
class StepDragDrop : public StepViewsTest {
public:
    // The hook captures this fixture and is set through a free function, so it is cleared here; a
    // later drag would otherwise write into a destroyed vector.
    ~StepDragDrop() override { setDragHook({}); }
    static std::unique_ptr<QMimeData> text(const std::string& t) {
        auto d = std::make_unique<QMimeData>();
        d->setText(QString::fromStdString(t));
        return d;
    }
    // A whole drag over target: enter, move, then a drop or a leave; whether the drop was taken.
    static bool enter(QWidget* target, const QMimeData& data) {
        QDragEnterEvent e(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    }
    // Call enter first: Qt delivers a move, like a drop, to the widget that accepted the entry.
    static bool move(QWidget* target, const QMimeData& data) {
        QDragMoveEvent e(QPoint(6, 6), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    }
    // As a real drag does, a drop goes to the target that took the drag's entry.
    static bool drop(QWidget* target, const QMimeData& data) {
        enter(target, data);
        QDropEvent e(QPointF(6, 6), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        return e.isAccepted();
    }
    static void leave(QWidget* target) {
        QDragLeaveEvent e;
        QApplication::sendEvent(target, &e);
    }
    std::vector<std::string> dragged;
    void hook() {
        setDragHook([this](const QMimeData& d) { dragged.push_back(d.text().toStdString()); });
    }
    // Moves from (10, 10) to (40, 30), a Manhattan distance of 50, well past Qt's default start
    // distance of 10. The move is built by hand because it must report the left button as held
    // while naming no button as changed. The release ends the press, so the next source starts
    // afresh.
    void dragFrom(QWidget* source) {
        QTest::mousePress(source, Qt::LeftButton, {}, QPoint(10, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), source->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(source, &move);
        QTest::mouseRelease(source, Qt::LeftButton, {}, QPoint(40, 30));
    }
};

TEST_F(StepDragDrop, HeadersAndTilesDragTheirPayloads) {
    MacroStep a = stepOf(SK::text);
    show({a});
    hook();
    dragFrom(card(a.id).header());
    StepShelf shelf(model, true);
    shelf.show();
    dragFrom(shelf.tile(SK::wait));
    // A card carries its step's id, since an existing step moves; a tile carries "new:" and a
    // kind, since the step has yet to be made.
    EXPECT_EQ(dragged, (std::vector<std::string>{StepDrop::movePayload(a.id), "new:wait"}));
    // payload returns a raw pointer that the caller owns, hence the unique_ptr.
    EXPECT_EQ(std::unique_ptr<QMimeData>(StepShelf::payload(SK::openPages))->text().toStdString(), "new:openPages");
    // Neither a switched-off shelf nor a read-only list drags.
    dragged.clear();
    shelf.setShelfEnabled(false);
    dragFrom(shelf.tile(SK::wait));
    show({a}, true);
    dragFrom(card(a.id).header());
    EXPECT_TRUE(dragged.empty());
}

TEST_F(StepDragDrop, TargetsTakeWhatStepDropTakesAndFollowTheHover) {
    MacroStep inner = stepOf(SK::key);
    // The tree is a, repeat, c at the top level with inner inside repeat, so steps()[1].then is
    // the nested list that the first drop changes.
    MacroStep repeat = stepOf(SK::repeatSteps, [&](MacroStep& s) { s.then = {inner}; });
    MacroStep a = stepOf(SK::text), c = stepOf(SK::notify);
    show({a, repeat, c});

    // A tile onto a card in the repeat: in front of it in that list.
    auto wait = text("new:wait");
    QWidget* header = card(inner.id).header();
    EXPECT_TRUE(enter(header, *wait));
    EXPECT_TRUE(card(inner.id).targeted());
    EXPECT_TRUE(move(header, *wait));
    EXPECT_TRUE(drop(header, *wait));
    // drop sends its own entry first, so this shows that the drop itself ends the highlight, with
    // no leave event.
    EXPECT_FALSE(card(inner.id).targeted());
    ASSERT_EQ(steps()[1].then.size(), 2u);
    EXPECT_EQ(steps()[1].then[0].kind, SK::wait);
    EXPECT_EQ(steps()[1].then[1].id, inner.id);

    // Text from another program is read alike; a refused one changes nothing.
    const auto before = steps();
    // The capital S matters: "new:shell" is accepted in the undo test below. Entry still succeeds
    // and highlights the zone, so the kind is judged at the drop.
    auto odd = text("new:Shell");
    EXPECT_TRUE(enter(list->endZone(), *odd));
    EXPECT_TRUE(list->endTargeted());
    leave(list->endZone());
    EXPECT_FALSE(list->endTargeted());
    EXPECT_FALSE(drop(list->endZone(), *odd));
    auto self = text(StepDrop::movePayload(a.id));
    EXPECT_FALSE(drop(card(a.id).header(), *self));
    auto intoItself = text(StepDrop::movePayload(repeat.id));
    // The repeat's own inner list. Moving the repeat there would make it its own descendant, so
    // the drop must be refused.
    StepListView* branch = card(repeat.id).fields()->branches().at(0);
    EXPECT_FALSE(drop(branch->endZone(), *intoItself));
    // One comparison covers all three refusals: the unknown kind, the card dropped on itself and
    // the repeat dropped into itself.
    EXPECT_EQ(steps(), before);

    // The first card to the end of its own list; a nested card out to the top level.
    EXPECT_TRUE(drop(list->endZone(), *self));
    // The payload refused on its own header is accepted at the end zone, turning a, repeat, c into
    // repeat, c, a.
    EXPECT_EQ(steps().back().id, a.id);
    auto out = text(StepDrop::movePayload(inner.id));
    EXPECT_TRUE(drop(card(c.id).header(), *out));
    // Dropping on c inserts in front of it: repeat, c, a becomes repeat, inner, c, a, so inner
    // sits at index 1.
    EXPECT_EQ(steps()[1].id, inner.id);
    EXPECT_EQ(list->cards()[1]->id(), inner.id);
}

TEST_F(StepDragDrop, OneUndoRestoresTheTreeAndReadOnlyListsRefuse) {
    MacroStep a = stepOf(SK::text);
    show({a});
    const auto before = steps();
    d.clock.advance(5);
    auto tile = text("new:shell");
    EXPECT_TRUE(drop(list->endZone(), *tile));
    EXPECT_EQ(steps().size(), 2u);
    // A single undo must bring back the whole tree, and the list's cards must follow the model
    // back to one.
    model.undoManager().undo();
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(list->cards().size(), 1u);

    show({a}, true);
    // A read-only list refuses at the entry already, so no highlight appears; the drops below must
    // leave the one step alone.
    EXPECT_FALSE(enter(list->endZone(), *tile));
    EXPECT_FALSE(list->endTargeted());
    EXPECT_FALSE(enter(card(a.id).header(), *tile));
    EXPECT_FALSE(drop(list->endZone(), *tile));
    EXPECT_FALSE(drop(card(a.id).header(), *tile));
    EXPECT_EQ(steps().size(), 1u);
}

TEST_F(StepDragDrop, ATileClickAppendsToTheShownMacro) {
    show({stepOf(SK::text)});
    StepShelf shelf(model, true);
    Macro second = Macro::make("二つ目");
    model.macros.modify([&](MacroSeries& l) { l.push_back(second); });
    // A selection whose macro is gone shows the first macro: the tile adds there.
    model.macroSelection.set(Uuid::random());
    shelf.click(SK::wait);
    EXPECT_EQ(steps().back().kind, SK::wait);
    model.macroSelection.set(second.id);
    shelf.click(SK::notify);
    // One click adds one step to the selected macro. The click on the disabled shelf below must
    // leave the count at 1.
    EXPECT_EQ(model.macros.get()[1].steps.size(), 1u);
    shelf.setShelfEnabled(false);
    shelf.click(SK::notify);
    EXPECT_EQ(model.macros.get()[1].steps.size(), 1u);
    // With no macros at all, a click must do nothing, not create a macro to hold the step.
    model.macros.set({});
    shelf.setShelfEnabled(true);
    shelf.click(SK::notify);
    EXPECT_TRUE(model.macros.get().empty());
}

using StepCardMenu = StepViewsTest;

// Finds the first action with exactly this title, or null. Callers that trigger the result
// directly rely on the title being in the menu, so pass it through L() as the menu's own titles
// are.
QAction* item(QMenu& menu, const std::string& title) {
    for (QAction* a : menu.actions())
        if (a->text().toStdString() == title) return a;
    return nullptr;
}

TEST_F(StepCardMenu, TitlesFollowTheStepAndEveryItemActs) {
    MacroStep inner = stepOf(SK::wait);
    MacroStep repeat = stepOf(SK::repeatSteps, [&](MacroStep& s) { s.then = {inner}; });
    MacroStep a = stepOf(SK::text, [](MacroStep& s) { s.text = "x"; });
    show({a, repeat});
    auto menu = card(a.id).moreItems();
    EXPECT_EQ(titles(*menu), (std::vector<std::string>{L("この手順だけ試す"), L("ここから最後まで試す"), "—", L("複製"), L("コピー"),
                                                        L("無効にする（動かすときに飛ばす）"), L("メモを付ける"),
                                                        L("うまくいかなくても次へ進む"), "—", L("削除")}));
    for (QAction* x : menu->actions()) EXPECT_TRUE(x->isEnabled()) << x->text().toStdString();

    item(*menu, L("無効にする（動かすときに飛ばす）"))->trigger();
    EXPECT_TRUE(steps()[0].off);
    // Titles reflect the step when the menu is built, so a new menu is needed to see the item
    // change from disabling to enabling.
    menu = card(a.id).moreItems();
    EXPECT_NE(item(*menu, L("有効にする")), nullptr);
    // isVisibleTo asks whether the fields would show if the card did, so the result doesn't depend
    // on the window being visible.
    EXPECT_FALSE(card(a.id).fields()->isVisibleTo(&card(a.id)));
    item(*menu, L("有効にする"))->trigger();
    EXPECT_FALSE(steps()[0].off);

    const auto before = steps();
    item(*menu, L("メモを付ける"))->trigger();
    // Adding a memo only opens its field; the step stays equal until text is written, as the edit
    // below does.
    EXPECT_EQ(steps(), before);
    EXPECT_NE(card(a.id).memoField(), nullptr);
    // With a memo present, the rebuilt menu offers to erase it. Erasing clears the text and
    // removes the field too.
    card(a.id).edit([](MacroStep& s) { s.memo = "なぜ"; });
    menu = card(a.id).moreItems();
    item(*menu, L("メモを消す"))->trigger();
    EXPECT_EQ(steps()[0].memo, "");
    EXPECT_EQ(card(a.id).memoField(), nullptr);

    item(*menu, L("うまくいかなくても次へ進む"))->trigger();
    EXPECT_TRUE(steps()[0].keepGoing);

    item(*menu, L("コピー"))->trigger();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0], (std::vector<MacroStep>{steps()[0]}));   // ids kept

    item(*menu, L("複製"))->trigger();
    ASSERT_EQ(steps().size(), 3u);
    EXPECT_EQ(steps()[1].text, "x");
    // Unlike a copy, which keeps ids, a duplicate needs a new one so that the two steps can be
    // told apart in the list.
    EXPECT_NE(steps()[1].id, a.id);
    // Card numbers count from 1, so the duplicate at index 1 shows 2.
    EXPECT_EQ(list->cards()[1]->number(), 2);

    auto repeatMenu = card(repeat.id).moreItems();
    item(*repeatMenu, L("削除"))->trigger();
    // Lets queued events run before the cards are looked up.
    QApplication::processEvents();
    // Three steps less the repeat leaves a and its duplicate. The nested step goes with its
    // parent, so its card can no longer be found.
    ASSERT_EQ(steps().size(), 2u);
    EXPECT_EQ(list->card(inner.id), nullptr);
}

TEST_F(StepCardMenu, TrialsUseTheListsMacroAndAReadOnlyListHasNone) {
    MacroStep a = stepOf(SK::text);
    show({a});
    // No selection: the shown macro is tried all the same.
    model.macroSelection.set(std::nullopt);
    EXPECT_TRUE(card(a.id).trialsEnabled());
    show({a}, true);
    EXPECT_FALSE(card(a.id).trialsEnabled());
}

} // namespace
} // namespace varnok::testing
