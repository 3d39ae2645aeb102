// Step cards edited in place: typing keeps the field, each keystroke is one write, an undo brings
// the field back, and a model change builds no card.

#include "base/L10n.h"
#include "StepViewsFixture.h"

#include <QTest>

namespace varnok::testing {
namespace {

using K = MacroStep::Kind;

// Numbers start again in each list. The repeat step is second in the outer list and shows 2, while
// inner is first in repeat.then, so it shows 1 and its slot is {repeat.id, 0}. The list's own
// cards() holds just its three direct steps; the nested card is reached by its id.
TEST_F(StepViewsTest, CardsShowNumbersAndKindsPerList) {
    MacroStep inner = stepOf(K::wait);
    MacroStep repeat = stepOf(K::repeatSteps, [&](MacroStep& s) { s.then = {inner, stepOf(K::notify)}; });
    StepListView& l = show({stepOf(K::text), repeat, stepOf(K::shell)});
    ASSERT_EQ(l.cards().size(), 3u);
    EXPECT_EQ(l.cards()[1]->number(), 2);
    StepCard& nested = card(inner.id);
    EXPECT_EQ(nested.number(), 1);
    EXPECT_EQ(nested.slot(), (StepSlot{repeat.id, 0}));
}

// The same typing and undo run over a top-level text, a memo nested in a repeat, and a shell
// command. In each case find gives the widget and read gives the stored step, so screen and model
// are checked apart.
TEST_F(StepViewsTest, StepEditsInPlaceKeepTheFieldAndJoinOneUndo) {
    MacroStep text = stepOf(K::text);
    MacroStep memoed = stepOf(K::wait, [](MacroStep& s) { s.memo = "m"; });
    MacroStep shell = stepOf(K::shell);
    MacroStep repeat = stepOf(K::repeatSteps, [&](MacroStep& s) { s.then = {memoed}; });
    StepListView& l = show({text, repeat, shell});
    (void)l;
    struct Case {
        const char* name;
        Uuid id;
        std::function<QPlainTextEdit*(StepCard&)> find;
        std::function<std::string(const MacroStep&)> read;
    };
    const Case cases[] = {
        {"text", text.id, [this](StepCard& c) { return field<QPlainTextEdit>(c, L("入れる文字")); },
         [](const MacroStep& s) { return s.text; }},
        {"nested memo", memoed.id, [](StepCard& c) { return static_cast<QPlainTextEdit*>(c.memoField()); },
         [](const MacroStep& s) { return s.memo; }},
        {"shell", shell.id, [this](StepCard& c) { return field<QPlainTextEdit>(c, L("シェルのコマンド")); },
         [](const MacroStep& s) { return s.text; }},
    };
    for (const Case& c : cases) {
        StepCard& cd = card(c.id);
        QPlainTextEdit* edit = c.find(cd);
        ASSERT_NE(edit, nullptr) << c.name;
        const std::string before = c.read(*StepTree::find(steps(), c.id));
        edit->setFocus();
        // The letters must land after the old text for the sums below: a memo of "m" ends as "m"
        // plus twenty letters, with the cursor at 21.
        edit->moveCursor(QTextCursor::End);
        QApplication::processEvents();
        // The counts are taken after the focus events have been processed, so only work caused by
        // the typing is measured.
        const int buildsBefore = StepCard::builds();
        const int writesBefore = writes;
        d.clock.advance(5);   // a new burst
        for (int i = 0; i < 20; ++i) QTest::keyClick(edit, Qt::Key_A);
        EXPECT_EQ(writes - writesBefore, 20) << c.name;
        EXPECT_EQ(StepCard::builds(), buildsBefore) << c.name;
        EXPECT_EQ(c.find(card(c.id)), edit) << c.name;
        EXPECT_TRUE(edit->hasFocus()) << c.name;
        EXPECT_EQ(edit->textCursor().position(), int(QString::fromStdString(before).size()) + 20) << c.name;
        EXPECT_EQ(c.read(*StepTree::find(steps(), c.id)), before + std::string(20, 'a')) << c.name;
        EXPECT_EQ(model.undoManager().undoActionName(), L("マクロの編集")) << c.name;
        // One undo has to take back all twenty writes, not just the last one, and the same editor
        // object must show the old text again.
        model.undoManager().undo();
        EXPECT_EQ(c.read(*StepTree::find(steps(), c.id)), before) << c.name;
        EXPECT_EQ(c.find(card(c.id)), edit) << c.name;
        EXPECT_EQ(edit->toPlainText().toStdString(), before) << c.name;
    }
}

TEST_F(StepViewsTest, AnotherCardsEditOrAModelChangeBuildsNoCard) {
    MacroStep a = stepOf(K::text), b = stepOf(K::notify);
    show({a, b});
    // The baseline is taken once both cards exist. The three changes that follow, to another card,
    // to the macro's name and to the running step, must leave it as it is.
    const int built = StepCard::builds();
    card(b.id).edit([](MacroStep& s) { s.text = "x"; });
    std::vector<Macro> all = model.macros.get();
    all.front().name = "別名";
    model.macros.set(all);
    model.runningStep.set(a.id);
    EXPECT_EQ(StepCard::builds(), built);
    // A card whose kind changed is the one rebuilt in place, its card kept.
    StepFields* before = card(a.id).fields();
    card(a.id).edit([](MacroStep& s) { s.kind = K::shell; });
    EXPECT_EQ(StepCard::builds(), built);
    EXPECT_NE(card(a.id).fields(), before);
    EXPECT_EQ(card(a.id).fields()->kind(), K::shell);
}

} // namespace
} // namespace varnok::testing
