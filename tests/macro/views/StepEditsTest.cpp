// Step cards edited in place: typing keeps the field, each keystroke is one write, an undo brings
// the field back, and a model change builds no card.

#include "base/L10n.h"
#include "StepViewsFixture.h"
#include "look/ChoiceTiles.h"
#include "look/OptionFace.h"
#include "look/SegmentedChoice.h"
#include "macro/views/MacroFeature.h"

#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace varnok::testing {
namespace {

using SK = MacroStep::Kind;

// Numbers count from 1 within a list and slot indexes from 0: the repeat step is number 2 at the
// top, and its first child is number 1 in slot 0 of the repeat.
TEST_F(StepViewsTest, CardsShowNumbersAndKindsPerList) {
    MacroStep inner = stepOf(SK::wait);
    // The copy placed in the container keeps its id, so inner.id still finds the nested card once
    // the list is shown.
    MacroStep repeat = stepOf(SK::repeatSteps, [&](MacroStep& s) { s.then = {inner, stepOf(SK::notify)}; });
    StepListView& l = show({stepOf(SK::text), repeat, stepOf(SK::shell)});
    // Five steps are shown, but cards() holds the top level alone: text, repeat and shell.
    ASSERT_EQ(l.cards().size(), 3u);
    EXPECT_EQ(l.cards()[1]->number(), 2);
    StepCard& nested = card(inner.id);
    EXPECT_EQ(nested.number(), 1);
    EXPECT_EQ(nested.slot(), (StepSlot{repeat.id, 0}));
}

// The view jumps from the top straight to the end, so the checks compare index 0, index 40 (the
// container) and index 25, which neither view reaches.
TEST_F(StepViewsTest, CardsMakeTheirFieldsAsTheyComeIntoTheScrolledView) {
    std::vector<MacroStep> many;
    for (int i = 0; i < 40; ++i) many.push_back(stepOf(SK::text, [i](MacroStep& s) { s.text = "t" + std::to_string(i); }));
    MacroStep inner = stepOf(SK::shell);
    many.push_back(stepOf(SK::repeatSteps, [&](MacroStep& s) { s.then = {inner}; }));
    showScrolled(many, QSize(720, 400));
    EXPECT_NE(card(many[0].id).fields(), nullptr);
    EXPECT_EQ(card(many[25].id).fields(), nullptr);
    // The nested card does not exist until its container has fields, so this asks the list for a
    // pointer that may be null; card() gives a reference.
    EXPECT_EQ(list->card(inner.id), nullptr);
    const int before = StepCard::builds();

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Pending events run before the checks, so work posted by the scroll is done by then.
    QApplication::processEvents();
    EXPECT_NE(card(many[40].id).fields(), nullptr);
    ASSERT_NE(list->card(inner.id), nullptr);
    EXPECT_NE(card(inner.id).fields(), nullptr);
    EXPECT_NE(card(inner.id).fields()->findChild<QPlainTextEdit*>(), nullptr);
    EXPECT_EQ(card(many[25].id).fields(), nullptr);
    EXPECT_EQ(StepCard::builds(), before + 1);   // the nested card, made with its container's fields
    // A card that never came into view still writes its step.
    card(many[25].id).edit([](MacroStep& s) { s.text = "x"; });
    EXPECT_EQ(steps()[25].text, "x");
    EXPECT_EQ(card(many[25].id).fields(), nullptr);
}

TEST_F(StepViewsTest, FieldsMadeLaterStillFollowTheirHeaderOnTab) {
    MacroStep a = stepOf(SK::text);
    MacroStep b = stepOf(SK::text);
    show({a, b});
    for (const Uuid& id : {a.id, b.id}) {
        std::vector<QWidget*> stops;
        for (QWidget* w : card(id).header()->findChildren<QWidget*>())
            if (w->focusPolicy() & Qt::TabFocus) stops.push_back(w);
        ASSERT_FALSE(stops.empty());
        // The header's last stop on Tab: no other of its stops follows it before the fields.
        QWidget* last = nullptr;
        // The focus chain is a ring, so each walk ends at the fields or back at its own start.
        // With stops A and B in that order, the walk from A meets B and rules A out, while the
        // walk from B reaches the fields first and makes B the last.
        for (QWidget* w : stops) {
            bool followed = false;
            for (QWidget* n = w->nextInFocusChain(); n != w && !card(id).fields()->isAncestorOf(n); n = n->nextInFocusChain())
                followed = followed || std::find(stops.begin(), stops.end(), n) != stops.end();
            if (!followed) last = w;
        }
        ASSERT_NE(last, nullptr);
        // Widgets without tab focus are links of the chain too; Tab passes over them, and so does
        // this loop.
        QWidget* next = last->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        EXPECT_TRUE(card(id).fields()->isAncestorOf(next)) << next->metaObject()->className();
    }
}

// The same checks run on a top-level text, a memo nested in a repeat step and a shell command: 20
// keys must give 20 writes to the model, no new card, and one undo entry that takes them all back.
TEST_F(StepViewsTest, StepEditsInPlaceKeepTheFieldAndJoinOneUndo) {
    MacroStep text = stepOf(SK::text);
    MacroStep memoed = stepOf(SK::wait, [](MacroStep& s) { s.memo = "m"; });
    MacroStep shell = stepOf(SK::shell);
    MacroStep repeat = stepOf(SK::repeatSteps, [&](MacroStep& s) { s.then = {memoed}; });
    StepListView& l = show({text, repeat, shell});
    (void)l;
    struct Case {
        const char* name;
        Uuid id;
        // Looks the field up afresh in the card, so comparing its result with the first pointer
        // shows whether the widget was replaced.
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
        edit->moveCursor(QTextCursor::End);
        QApplication::processEvents();
        const int buildsBefore = StepCard::builds();
        const int writesBefore = writes;
        // The gap also parts this case from the one before; otherwise the single undo below could
        // reach back into the previous case's typing.
        d.clock.advance(5);   // a new burst
        // The test's clock stands still during these keys, so they fall into one burst however
        // slowly the test runs.
        for (int i = 0; i < 20; ++i) QTest::keyClick(edit, Qt::Key_A);
        EXPECT_EQ(writes - writesBefore, 20) << c.name;
        EXPECT_EQ(StepCard::builds(), buildsBefore) << c.name;
        EXPECT_EQ(c.find(card(c.id)), edit) << c.name;
        EXPECT_TRUE(edit->hasFocus()) << c.name;
        // The caret counts QString characters, not UTF-8 bytes, hence the conversion. For the memo
        // "m" it must stand at 1 + 20 = 21; a field refilled from the model on each key would be
        // likely to lose that place.
        EXPECT_EQ(edit->textCursor().position(), int(QString::fromStdString(before).size()) + 20) << c.name;
        EXPECT_EQ(c.read(*StepTree::find(steps(), c.id)), before + std::string(20, 'a')) << c.name;
        EXPECT_EQ(model.undoManager().undoActionName(), L("マクロの編集")) << c.name;
        model.undoManager().undo();
        EXPECT_EQ(c.read(*StepTree::find(steps(), c.id)), before) << c.name;
        // The undo has to reach the screen through the existing widget: same pointer, old text.
        EXPECT_EQ(c.find(card(c.id)), edit) << c.name;
        EXPECT_EQ(edit->toPlainText().toStdString(), before) << c.name;
    }
}

// Three changes that must leave the cards standing: an edit through the other card, a new macro
// list with a changed name, and a moved running mark.
TEST_F(StepViewsTest, AnotherCardsEditOrAModelChangeBuildsNoCard) {
    MacroStep a = stepOf(SK::text), b = stepOf(SK::notify);
    show({a, b});
    const int built = StepCard::builds();
    card(b.id).edit([](MacroStep& s) { s.text = "x"; });
    std::vector<Macro> all = model.macros.get().toVector();
    all.front().name = "別名";
    model.macros.set(all);
    model.runningStep.set(a.id);
    EXPECT_EQ(StepCard::builds(), built);
    // A card whose kind changed is the one rebuilt in place, its card kept.
    StepFields* before = card(a.id).fields();
    // The count covers cards, not fields: a new kind swaps the StepFields inside the card, so
    // builds() stays while the pointer from fields() differs.
    card(a.id).edit([](MacroStep& s) { s.kind = SK::shell; });
    EXPECT_EQ(StepCard::builds(), built);
    EXPECT_NE(card(a.id).fields(), before);
    EXPECT_EQ(card(a.id).fields()->kind(), SK::shell);
}

// Finds a choice by its shown, already translated label; null when the card has none with it.
OptionFace* face(StepCard& c, const std::string& label) {
    // The look's controls have no meta-objects of their own.
    for (QAbstractButton* b : c.fields()->findChildren<QAbstractButton*>())
        if (auto* f = dynamic_cast<OptionFace*>(b); f && f->label() == label) return f;
    return nullptr;
}

TEST_F(StepViewsTest, ModeChoicesShowAFallbackAndWriteOnlyWhenChosen) {
    MacroStep edit = stepOf(SK::editText);
    MacroStep size = stepOf(SK::windowOp);
    // Has sizes of its own, to show that the defaults written for the step above do not replace
    // sizes already set.
    MacroStep kept = stepOf(SK::windowOp, [](MacroStep& s) { s.dx = 640, s.dy = 480; });
    show({edit, size, kept});
    EXPECT_TRUE(face(card(edit.id), L("空白を取る"))->selected());
    // The fallback is display only: the first choice looks selected while the stored mode stays
    // empty until a click.
    EXPECT_EQ(steps()[0].mode, "");
    QLineEdit* find = field<QLineEdit>(card(edit.id), L("探す文字"));
    ASSERT_NE(find, nullptr);
    // Visibility is asked relative to the fields, so the answer does not depend on whether the
    // window itself is on screen. The hidden field exists from the start and is shown, not
    // created, by the click.
    EXPECT_FALSE(find->isVisibleTo(card(edit.id).fields()));
    face(card(edit.id), L("置き換える"))->click();
    EXPECT_EQ(steps()[0].mode, "replace");
    EXPECT_TRUE(find->isVisibleTo(card(edit.id).fields()));

    // The size row writes its defaults once it appears; sizes in range stay.
    EXPECT_TRUE(face(card(size.id), L("次の画面へ送る"))->selected());
    face(card(size.id), L("大きさを変える"))->click();
    // Runs what the row's appearance has posted before reading the sizes; for the kept step below,
    // this also gives an unwanted overwrite time to show.
    QApplication::processEvents();
    EXPECT_EQ(steps()[1].dx, 1200);
    EXPECT_EQ(steps()[1].dy, 800);
    face(card(kept.id), L("大きさを変える"))->click();
    QApplication::processEvents();
    EXPECT_EQ(steps()[2].dx, 640);
    EXPECT_EQ(steps()[2].dy, 480);
}

// Every variable field shows its whole prompt, within the 240 points it may take.
TEST_F(StepViewsTest, VariableFieldsShowTheirWholePrompt) {
    const std::vector<MacroStep::Kind> kinds{SK::shell, SK::setVar, SK::ask, SK::clipboard};
    // This local hides the fixture's steps() until the test ends, so the loop below walks the
    // steps as they were made.
    std::vector<MacroStep> steps;
    for (MacroStep::Kind k : kinds) steps.push_back(stepOf(k));
    show(steps);
    int seen = 0;
    for (const MacroStep& st : steps) {
        for (QLineEdit* f : card(st.id).fields()->findChildren<QLineEdit*>()) {
            if (!f->isVisibleTo(card(st.id).fields()) || f->placeholderText().indexOf(QString::fromStdString("変数")) < 0) continue;
            ++seen;
            const int prompt = f->fontMetrics().horizontalAdvance(f->placeholderText());
            // A prompt 100 wide needs a field of at least 112; one 300 wide is capped, and with
            // the upper bound below its field must be exactly 240.
            EXPECT_GE(f->width(), std::min(240, prompt + 12)) << f->placeholderText().toStdString();
            EXPECT_LE(f->width(), 240);
        }
    }
    // Keeps the loop from passing with nothing checked, should the prompts change or the fields be
    // hidden.
    EXPECT_GE(seen, 3);
}

// Through the real gate: a trial runs while the macro feature is off or paused.
TEST(StepTrialsThroughTheGate, RunWhileTheFeatureIsPausedAndShowTheResult) {
    // A plain TEST has no fixture to do this, and the application has to exist before the model is
    // made.
    ensureApplication();
    ModelOverDesktop d("step-gate", {macroFeature()});
    AppModel& m = d.make();
    m.load();
    MacroStep wait = stepOf(SK::wait, [](MacroStep& s) { s.seconds = 0.1; });
    Macro macro = Macro::make("止めても試す", {wait});
    m.macros.set({macro});
    m.paused.set(true);
    d.switches->set(Feature::macro, false);
    m.tryStep(macro.id, wait.id, {}, false);
    // Steps the virtual clock until the result arrives, for at most 40 × 0.1 = 4 seconds, far
    // beyond the 0.1 second wait being tried.
    for (int i = 0; i < 40 && !m.stepResult.get(); ++i) d.clock.advance(0.1);
    ASSERT_TRUE(m.stepResult.get().has_value());
    EXPECT_EQ(*m.stepResult.get(), (AppModel::StepResult{wait.id, true, L("動かしました")}));
}


// The card shows a trial's outcome as soon as the model has it: the success, and the refusal of a
// trial while the macro runs; the other cards show none.
class StepTrialCards : public StepViewsTest {
public:
    // Hands the macro feature to the fixture, so tryStep has something that carries the trial out.
    StepTrialCards() : StepViewsTest({macroFeature()}) {}
};

TEST_F(StepTrialCards, TheOutcomeShowsOnTheTriedCardAtOnce) {
    MacroStep quick = stepOf(SK::wait, [](MacroStep& s) { s.seconds = 0.1; });
    MacroStep slow = stepOf(SK::wait, [](MacroStep& s) { s.seconds = 5; });
    show({quick, slow});
    model.tryStep(macroID, quick.id, {}, false);
    for (int i = 0; i < 40 && !model.stepResult.get(); ++i) d.clock.advance(0.1);
    ASSERT_TRUE(model.stepResult.get().has_value());
    EXPECT_EQ(card(quick.id).resultText(), L("動かしました"));
    EXPECT_EQ(card(slow.id).resultText(), "");

    // A run of the whole macro holds the gate: the trial is refused on the spot.
    model.handle("varnok-app://run?name=" + macro().name);
    // The run waits 0.1 and then 5 seconds, so half a second in it is inside the slow step and
    // still holds the gate.
    d.clock.advance(0.5);
    model.tryStep(macroID, slow.id, {}, false);
    EXPECT_EQ(card(slow.id).resultText(), L("このマクロはいま動いています。終わってから試してください"));
    // The model keeps one result at a time: the refusal replaces the earlier success, and the
    // quick card's text goes with it.
    EXPECT_EQ(card(quick.id).resultText(), "");
    // Lets the run finish, its waits being 5.1 seconds in all, so it is not left half done when
    // the test ends.
    d.clock.advance(10);
}

} // namespace
} // namespace varnok::testing
