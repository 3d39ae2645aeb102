// Trying one step, or the rest of its list: what runs, when the program hides and shows again, and
// what the step's card is told.

#include "app/AppModel.h"
#include "base/L10n.h"
#include "macro/MacrosFile.h"
#include "macro/StepIds.h"
#include "support/MacroLinks.h"
#include "support/ModelOverDesktop.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

using SK = MacroStep::Kind;

class StepTrials : public ::testing::Test, public MacroLinks, public ModelOverDesktop {
public:
    // The bases are built before the members, so make() already has its desktop and core when
    // model is initialised. The model loads before the macro is set, so loading cannot replace the
    // macro the tests rely on.
    StepTrials() : ModelOverDesktop("step-trials", {MacroLinks::feature()}), model(make()) {
        model.load();
        MacroStep b = MacroStep::make(SK::notify);
        b.off = true;
        cond = MacroStep::make(SK::ifThen);
        cond.then = {MacroStep::make(SK::text), MacroStep::make(SK::wait), b, MacroStep::make(SK::shell)};
        off = MacroStep::make(SK::wait);
        off.off = true;
        // The top list is off, cond, notify. Inside cond the then list is text, wait, a
        // switched-off notify, shell. The members cond and off stay as copies with the same ids,
        // so tests can name a step through them without searching the model.
        macro = Macro::make("月次", {off, cond, MacroStep::make(SK::notify)});
        model.macros.set({macro});
    }
    bool hidden() const { return platform.workspace->ownHidden(); }
    // Reduces a list to its ids, so a comparison covers which steps are there and in which order,
    // not their contents.
    std::vector<Uuid> ids(const std::vector<MacroStep>& steps) const {
        std::vector<Uuid> out;
        for (const MacroStep& s : steps) out.push_back(s.id);
        return out;
    }

    AppModel& model;
    MacroStep cond, off;
    Macro macro;
};

TEST_F(StepTrials, ASwitchedOffStepRunsAlone) {
    // The empty slot means the macro's top list, and false asks for this step alone instead of
    // everything from it on.
    model.tryStep(macro.id, off.id, {}, false);
    EXPECT_TRUE(hidden());
    // The run starts 0.4 s after the program hides. At 0.39 s nothing has reached the engine, and
    // at 0.41 s the one trial has.
    clock.advance(0.39);
    EXPECT_TRUE(engine.held.empty());
    clock.advance(0.02);
    ASSERT_EQ(engine.held.size(), 1u);
    const Macro& ran = engine.held[0].macro;
    EXPECT_EQ(engine.held[0].trigger, "1手だけ試し");
    EXPECT_EQ(ran.id, macro.id);
    EXPECT_EQ(ran.name, macro.name);
    ASSERT_EQ(ran.steps.size(), 1u);
    EXPECT_EQ(ran.steps[0].id, off.id);
    // The copy handed to the engine is switched on, since a step marked off would be skipped and
    // the trial would do nothing.
    EXPECT_FALSE(ran.steps[0].off);
    EXPECT_TRUE(model.macros.get()[0].steps[0].off);   // the macro itself unchanged
}

TEST_F(StepTrials, ToTheEndStopsWithTheList) {
    // The slot names the list the step sits in: the owning step's id and which of its lists, here
    // 0 for then.
    const StepSlot then{cond.id, 0};
    model.tryStep(macro.id, cond.then[1].id, then, true);
    clock.advance(0.41);
    ASSERT_EQ(engine.held.size(), 1u);
    EXPECT_EQ(engine.held[0].trigger, "ここから試し");
    const std::vector<MacroStep>& ran = engine.held[0].macro.steps;
    // The trial begins at index 1, so the text step before it is left out. It also ends with the
    // inner list: the notify that follows cond in the top list does not run.
    EXPECT_EQ(ids(ran), (std::vector<Uuid>{cond.then[1].id, cond.then[2].id, cond.then[3].id}));
    EXPECT_TRUE(ran[1].off);   // switched-off steps stay skipped
}

TEST_F(StepTrials, AStepNoLongerThereHidesNothing) {
    // An earlier result is planted so that each case can show that a refused trial leaves the
    // card's text as it was, besides hiding nothing.
    model.stepResult.set(AppModel::StepResult{off.id, true, "前"});
    const struct {
        const char* name;
        Uuid macro;
        Uuid step;
        StepSlot slot;
    } cases[] = {
        {"a removed step", macro.id, Uuid::random(), {}},
        {"a gone macro", Uuid::random(), off.id, {}},
        {"a gone list", macro.id, off.id, {Uuid::random(), 0}},
        {"a step of another list", macro.id, cond.then[0].id, {}},
    };
    for (const auto& c : cases) {
        model.tryStep(c.macro, c.step, c.slot, false);
        EXPECT_FALSE(hidden()) << c.name;
        EXPECT_EQ(model.stepResult.get()->text, "前") << c.name;
    }
    // One second is well past the 0.4 s wait, so this catches a run that was scheduled although
    // nothing was hidden.
    clock.advance(1);
    EXPECT_TRUE(engine.held.empty());
}

TEST_F(StepTrials, TheResultShowsThenTheProgramComesBack) {
    const struct {
        const char* result;
        std::optional<std::string> message;
        bool ok;
        std::string text;
    } cases[] = {
        {"ok", std::nullopt, true, L("動かしました")},
        {"failed", std::string("ファイルがありません"), false, "ファイルがありません"},
        {"refused", std::string("「月次」は、この Mac（TEST-MAC）では動かさない設定です"), false,
         "「月次」は、この Mac（TEST-MAC）では動かさない設定です"},
        {"cancelled", std::nullopt, false, L("止まりました")},
    };
    for (const auto& c : cases) {
        // Each round must find only its own trial at index 0.
        engine.held.clear();
        const int version = model.runLogVersion.get();
        model.tryStep(macro.id, off.id, {}, false);
        // A new trial clears the result of the round before, so the card never shows an old
        // outcome while the step runs.
        EXPECT_EQ(model.stepResult.get(), std::nullopt) << c.result;
        clock.advance(0.4);
        ASSERT_EQ(engine.held.size(), 1u);
        // Plays the engine's part. A message, when there is one, becomes the card's text; without
        // one the text follows from the result, as for "ok" and "cancelled".
        engine.held[0].done(c.result, c.message);
        EXPECT_EQ(model.stepResult.get(), (AppModel::StepResult{off.id, c.ok, c.text})) << c.result;
        EXPECT_TRUE(hidden()) << c.result;
        // The result is on the card at once, but the program stays hidden for 0.6 s more: still
        // hidden at 0.59 s, back at 0.61 s. The run log version goes up by one with the return,
        // not with the result.
        clock.advance(0.59);
        EXPECT_TRUE(hidden()) << c.result;
        EXPECT_EQ(model.runLogVersion.get(), version) << c.result;
        clock.advance(0.02);
        EXPECT_FALSE(hidden()) << c.result;
        EXPECT_EQ(model.runLogVersion.get(), version + 1) << c.result;
    }
}

TEST_F(StepTrials, APausedFeatureStillTries) {
    // Neither the pause nor the switched-off macro feature holds back a trial, because the user
    // asks for it directly.
    model.paused.set(true);
    switches->set(Feature::macro, false);
    model.tryStep(macro.id, off.id, {}, false);
    clock.advance(0.4);
    EXPECT_EQ(engine.held.size(), 1u);
}

TEST_F(StepTrials, AMacroThatRunsIsToldAtOnce) {
    const std::string busy = L("このマクロはいま動いています。終わってから試してください");
    // Running already: nothing hides.
    engine.busy.insert(macro.id);
    model.tryStep(macro.id, off.id, {}, false);
    EXPECT_FALSE(hidden());
    EXPECT_EQ(model.stepResult.get(), (AppModel::StepResult{off.id, false, busy}));
    clock.advance(1);
    EXPECT_TRUE(engine.held.empty());

    // Starting inside the 0.4 s: the program shows itself again.
    engine.busy.clear();
    model.tryStep(macro.id, off.id, {}, true);
    EXPECT_TRUE(hidden());
    EXPECT_EQ(model.stepResult.get(), std::nullopt);
    clock.advance(0.2);
    // The macro becomes busy halfway through the wait. Only a second check at 0.4 s can notice it,
    // as the one in tryStep has already passed.
    engine.busy.insert(macro.id);
    clock.advance(0.2);
    EXPECT_FALSE(hidden());
    EXPECT_EQ(model.stepResult.get(), (AppModel::StepResult{off.id, false, busy}));
    EXPECT_TRUE(engine.held.empty());
}

TEST_F(StepTrials, AModelGoneMeanwhileIsLeftAlone) {
    model.tryStep(macro.id, off.id, {}, false);
    clock.advance(0.4);
    ASSERT_EQ(engine.held.size(), 1u);
    // The callback is copied out so it can be called after the model has gone. From dropModel on,
    // the fixture's model reference must not be used.
    auto done = engine.held[0].done;
    core->dropModel();
    done("ok", std::nullopt);
    // Runs past the 0.6 s return as well, so a timer left behind by the trial would fire here.
    // Getting to the end is the whole check.
    clock.advance(1);
    SUCCEED();
}

// A step id twice in one tree would send the second card's edits into the first.
class RepeatedStepIds : public ::testing::Test, public MacroLinks, public ModelOverDesktop {
public:
    RepeatedStepIds() : ModelOverDesktop("step-ids", {MacroLinks::feature()}) {}
    ~RepeatedStepIds() override { core->dropModel(); }
};

TEST_F(RepeatedStepIds, LaterOccurrencesGetFreshIdsSavedWithTheNextWrite) {
    MacroStep a = MacroStep::make(SK::text);
    // Copying a step copies its id, so a, inner and b all share one id, with inner a level deeper
    // than the others.
    MacroStep inner = a;
    inner.text = "中";
    MacroStep repeat = MacroStep::make(SK::repeatSteps);
    repeat.then = {inner};
    MacroStep b = a;
    b.text = "後";
    const Macro hand = Macro::make("手で直した", {a, repeat, b});
    const auto file = macrosFile(*store);
    // Written before the model exists, so that load() meets the repeats as it would in a file
    // edited by hand.
    saveMacros(*store, {hand}, file);
    AppModel& m = make();
    m.load();
    const std::vector<MacroStep>& steps = m.macros.get().at(0).steps;
    EXPECT_EQ(steps[0].id, a.id);
    EXPECT_NE(steps[1].then[0].id, a.id);
    EXPECT_NE(steps[2].id, a.id);
    EXPECT_NE(steps[2].id, steps[1].then[0].id);
    EXPECT_EQ(steps[2].text, "後");
    // Renewing ids is no edit of the user's, so it must not leave an undo step.
    EXPECT_FALSE(m.undoManager().canUndo());
    // Saved with the next write only.
    EXPECT_EQ(loadMacros(*store, file).value.at(0).steps[2].id, a.id);
    // An unrelated edit causes the write, and the renewed ids go to the file along with the new
    // name.
    m.macros.modify([](MacroSeries& l) { l[0].name = "直した"; });
    clock.advance(1);
    EXPECT_EQ(loadMacros(*store, file).value.at(0).steps[2].id, m.macros.get().at(0).steps[2].id);
}

TEST(StepIdsTable, RenewsOnlyRepeats) {
    MacroStep x = MacroStep::make(SK::wait);
    std::vector<MacroStep> unique{x, MacroStep::make(SK::notify)};
    const auto before = unique;
    // The return value tells whether an id was changed; a list without repeats comes back equal to
    // what it was.
    EXPECT_FALSE(StepIds::renewRepeats(unique));
    EXPECT_EQ(unique, before);
    std::vector<MacroStep> twice{x, x, x};
    EXPECT_TRUE(StepIds::renewRepeats(twice));
    EXPECT_EQ(twice[0].id, x.id);
    // Of three equal ids the first stays, and the other two get ids that differ from it and from
    // each other.
    EXPECT_NE(twice[1].id, twice[2].id);
    EXPECT_NE(twice[1].id, x.id);
}

} // namespace
} // namespace varnok::testing
