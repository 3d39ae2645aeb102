/*
 * Checks the view and window that show a self-test's progress, and two helpers the self-test
 * feature offers. The view tests change SelfTestState directly and read the outcome back from the
 * labels and the "resultRow" widgets, while the window tests count calls to the abort callback.
 * The last two tests build a core over a simulated desktop, one to run a macro step without
 * leaving a log and one to count the panes that get made.
 */
#include "app/Core.h"
#include "clipboard/views/ClipboardFeature.h"
#include "macro/MacroCenter.h"
#include "macro/views/MacroFeature.h"
#include "store/Store.h"
#include "present/views/PresentFeature.h"
#include "selftest/views/SelfTestFeature.h"
#include "selftest/views/SelfTestView.h"
#include "support/ModelOverDesktop.h"
#include "support/OffscreenApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QScrollArea>

namespace varnok::testing {
namespace {

class SelfTestViewTest : public ::testing::Test {
protected:
    SelfTestViewTest() { ensureApplication(); }
    SelfTestState state;
    int aborts = 0;
};

// Compares the whole text of each label, so the expected strings must match to the character,
// full-width spaces included. Hidden labels count too.
bool showsText(const QWidget& w, const QString& text) {
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

TEST_F(SelfTestViewTest, AppendsOneRowPerNewItemAndKeepsTheOnesShown) {
    SelfTestView view(state, [this] { ++aborts; });
    state.add(true, "一つ目");
    // Remembered so that the comparison below can tell a row that was kept from one that was built
    // anew with the same text.
    QWidget* first = view.results()->widget()->findChildren<QWidget*>("resultRow").value(0);
    ASSERT_NE(first, nullptr);
    state.add(false, "二つ目", std::string("理由"));
    state.step.set(3);
    EXPECT_EQ(view.rowCount(), 2);
    const auto rows = view.results()->widget()->findChildren<QWidget*>("resultRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(0), first);
    EXPECT_TRUE(showsText(view, "理由"));
    EXPECT_TRUE(showsText(view, "NG 1"));
    EXPECT_TRUE(showsText(view, "1周目（全1周）　3 / 251"));
}

TEST_F(SelfTestViewTest, TheStatesOfTheLabelAndTheCurrentBox) {
    state.rounds = 3;
    state.filtered = true;
    SelfTestView view(state, {});
    EXPECT_TRUE(showsText(view, "準備しています…"));
    state.round.set(2);
    // Steps count on across rounds. With 251 to a round, step 255 in round 2 is 255 - 251 = 4, the
    // fourth item. With a filter on, the label gives no total.
    state.step.set(255);
    state.current.set(std::string("キー a"));
    EXPECT_TRUE(showsText(view, "2周目（全3周）　4 件目（分野を絞っています）"));
    EXPECT_TRUE(showsText(view, "キー a"));
    state.current.set(std::nullopt);
    state.finished.set(true);
    EXPECT_TRUE(showsText(view, "3周 すべて"));
    EXPECT_TRUE(showsText(view, "すべて終わりました"));
    EXPECT_TRUE(showsText(view, "自己テストが終わりました"));
}

// Closing the window without touching the button must still call the abort callback, and just
// once.
TEST_F(SelfTestViewTest, AWindowClosedAnywayStopsTheRunAsTheButtonDoes) {
    SelfTestWindow window(state, [this] { ++aborts; });
    EXPECT_EQ(window.size(), QSize(720, 560));
    EXPECT_EQ(window.windowTitle(), "Varnok 自己テスト");
    window.close();
    EXPECT_EQ(aborts, 1);
}

TEST_F(SelfTestViewTest, ARealClickOnTheAbortButtonReachesItAndIsNotedOnce) {
    SelfTestWindow window(state, [this] { ++aborts; });
    int clicks = 0;
    window.onClick = [&] { ++clicks; };
    window.show();
    QWidget* button = window.view()->abortButton();
    // The centre of the button in its own coordinates. The events go straight to the button and
    // are handled before sendEvent returns, so the counters can be read at once.
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    press.setTimestamp(1000);
    release.setTimestamp(1001);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(aborts, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SelfTestViewTest, TheNewestResultStaysInViewWhileRunningAndWhenFinished) {
    SelfTestWindow window(state, {});
    window.show();
    QScrollArea* scroll = window.view()->results();
    // Layout work arrives as posted events, and handling one can post another, so a single pass
    // may not be enough.
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    };
    // Looks at the bottom edge of the last row in viewport coordinates: in a viewport 400 high,
    // 400 is in view and 401 is not. With no rows it is false, so an empty list cannot pass.
    const auto newestInView = [&] {
        const auto rows = scroll->widget()->findChildren<QWidget*>("resultRow");
        if (rows.isEmpty()) return false;
        const QWidget* last = rows.back();
        const QPoint bottom = last->mapTo(scroll->viewport(), QPoint(0, last->height()));
        return bottom.y() <= scroll->viewport()->height() && bottom.y() > 0;
    };
    settle();
    for (int i = 0; i < 40; ++i) {
        // Results 3, 10, 17, 24, 31 and 38 are NG, so both kinds of row are scrolled to.
        state.add(i % 7 != 3, "結果 " + std::to_string(i), std::string("理由"));
        settle();
        ASSERT_TRUE(newestInView()) << "after result " << i;
    }
    // Finishing changes the view's labels, so the position is checked once more afterwards.
    state.current.set(std::nullopt);
    state.finished.set(true);
    settle();
    EXPECT_TRUE(newestInView()) << "finished";
}

// The usage check's run goes to the step interpreter itself: no run gate, so no line in the user's
// run log, which a run through the gate writes.
TEST(SelfTestUsageRun, RunsTheStepAndLeavesTheRunLogAlone) {
    ensureApplication();
    ModelOverDesktop m{"varnok-selftest", {macroFeature()}};
    m.make();
    MacroCenter* center = m.core->featureLinks().macroGate ? m.core->featureLinks().macroGate() : nullptr;
    ASSERT_NE(center, nullptr);
    const std::filesystem::path logs = m.store->runLogFolder();
    MacroRun run;
    // A value left from before. The variables must be empty at the end, and the same run is used
    // twenty times, so anything a pass left behind would reach the next.
    run.vars["試し"] = "前の";
    for (int i = 0; i < 20; ++i) {
        bool done = false;
        // The callback ignores the exception it is handed: done means ended, not succeeded.
        // Success is judged by the expectations after the loop.
        start(SelfTestFeature::usageRun(*m.core, run), [&](std::exception_ptr) { done = true; });
        for (int t = 0; t < 100 && !done; ++t) m.clock.advance(0.01);
        ASSERT_TRUE(done);
    }
    EXPECT_NE(run.current.value_or("").find("試し"), std::string::npos);
    EXPECT_TRUE(run.vars.empty());
    EXPECT_TRUE(run.missing.empty());
    // Gives a delayed log write time to show up before its absence is checked.
    m.clock.advance(1);
    EXPECT_FALSE(std::filesystem::exists(logs));

    // The counterpart: a run through the gate does create the folder, which shows that its absence
    // above means something.
    MacroStep step = MacroStep::make(MacroStep::Kind::setVar);
    step.varName = "試し";
    center->run(Macro::make("門を通る", {step}), "試し");
    m.clock.advance(1);
    EXPECT_TRUE(std::filesystem::exists(logs)) << "the gate's run is logged";
}

TEST(SelfTestBuildAll, MakesEveryPaneOfTheCore) {
    ensureApplication();
    ModelOverDesktop m{"varnok-selftest", {PresentFeature::feature(), ClipboardFeature::maker()}};
    AppModel& model = m.make();
    ASSERT_EQ(m.core->panes().size(), 2u);
    EXPECT_EQ(SelfTestFeature::buildAll(*m.core, model), 2);
}

} // namespace
} // namespace varnok::testing
