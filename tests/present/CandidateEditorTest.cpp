/*
 * Exercises the popup in which a list of candidate values is edited with one stepper per value.
 * The editor does not own the list: a step calls back with an index and a value, the fixture
 * stores it and hands the whole list back through setValues, and the editor redraws from that. A
 * refused step is therefore visible as a missing callback. The tests cover the limits between
 * neighbours, the shown text, the reset button and the popup's opening and closing.
 */
#include "base/L10n.h"
#include "look/Stepper.h"
#include "present/views/CandidateEditor.h"
#include "support/OffscreenApplication.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace varnok::testing {
namespace {

// An owner that keeps the list and gives it back to the editor, as the drawing section does.
class CandidateEditorTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is made.
    CandidateEditorTest() { ensureApplication(); }
    // Builds and shows a new editor in place of the last one, so a reference from an earlier call
    // is dead after the next. The callbacks reach the editor through the fixture's member and so
    // act on the current one. The recorded changes and resets carry over between calls.
    CandidateEditor& make(std::vector<double> values, DoubleRange range = PresentSettings::Draw::widthRange,
                          std::vector<double> defaults = {2, 4, 6, 10}) {
        list = values;
        editor = std::make_unique<CandidateEditor>(
            L("線の太さの候補"), values, range, defaults,
            [this](std::int64_t i, double v) {
                changes.emplace_back(i, v);
                list[std::size_t(i)] = v;
                editor->setValues(list);
            },
            [this, defaults] {
                ++resets;
                list = defaults;
                editor->setValues(list);
            });
        editor->show();
        return *editor;
    }
    std::vector<double> list;
    std::vector<std::pair<std::int64_t, double>> changes;
    int resets = 0;
    std::unique_ptr<CandidateEditor> editor;
};

TEST_F(CandidateEditorTest, Bounds) {
    using B = std::pair<double, double>;
    const DoubleRange w = PresentSettings::Draw::widthRange;
    const std::vector<double> widths{2, 4, 6, 10};
    // A value must stay at least 1 away from its neighbours, and the range closes the two ends.
    // For 4 between 2 and 6 that gives 3 to 5; the last value, after 6, may go from 7 to 40.
    EXPECT_EQ(CandidateEditor::bounds(widths, 0, w), (B{1, 3}));
    EXPECT_EQ(CandidateEditor::bounds(widths, 1, w), (B{3, 5}));
    EXPECT_EQ(CandidateEditor::bounds(widths, 2, w), (B{5, 9}));
    EXPECT_EQ(CandidateEditor::bounds(widths, 3, w), (B{7, 40}));
    EXPECT_EQ(CandidateEditor::bounds({5}, 0, w), (B{1, 40}));
}

TEST_F(CandidateEditorTest, RefusedStepsAreSilent) {
    // 2 and 3 are already 1 apart, so neither can move towards the other, while 6 has room up to
    // 9.
    CandidateEditor& e = make({2, 3, 6, 10});
    e.steppers()[0]->stepUp();
    e.steppers()[1]->stepDown();
    EXPECT_TRUE(changes.empty());
    e.steppers()[2]->stepUp();
    EXPECT_EQ(changes, (std::vector<std::pair<std::int64_t, double>>{{2, 7}}));

    CandidateEditor& sizes = make({18, 24, 36, 56, 160}, PresentSettings::Draw::textSizeRange, {18, 24, 36, 56, 80});
    // The step from 6 to 7 is still recorded from the first editor and would spoil the check for
    // silence.
    changes.clear();
    sizes.steppers()[4]->stepUp();
    EXPECT_TRUE(changes.empty()) << "160, not 161";
    make({10, 24, 36, 56, 80}, PresentSettings::Draw::textSizeRange, {18, 24, 36, 56, 80});
    editor->steppers()[0]->stepDown();
    EXPECT_TRUE(changes.empty()) << "10, not 9";
    editor->steppers()[0]->stepUp();
    EXPECT_EQ(changes.back(), (std::pair<std::int64_t, double>{0, 11}));
}

TEST_F(CandidateEditorTest, AFractionShowsItsWholePartAndStepsByOne) {
    CandidateEditor& e = make({2.5, 6});
    EXPECT_EQ(e.shownValues(), (std::vector<std::string>{"2", "6"}));
    e.steppers()[0]->stepUp();
    EXPECT_EQ(changes.back().second, 3.5);
    e.steppers()[0]->stepDown();
    // From 3.5 two steps down lead to 1.5: the fraction is kept in the value although it is not
    // shown.
    e.steppers()[0]->stepDown();
    EXPECT_EQ(changes.back().second, 1.5);
    make({1e300, -0.5});
    // Cutting -0.5 to its whole part must not leave a minus sign in front of the zero.
    EXPECT_EQ(editor->shownValues()[1], "0");
    EXPECT_EQ(editor->shownValues()[0].size(), 301u) << "digits of the double, no integer overflow";
}

TEST_F(CandidateEditorTest, TheResetShowsOnlyWhileTheListDiffers) {
    CandidateEditor& e = make({2, 4, 6, 10});
    e.open();
    EXPECT_TRUE(e.isOpen());
    EXPECT_EQ(e.resetButton(), nullptr);
    // 10 becomes 11, so the list no longer equals the defaults and the reset button appears.
    e.steppers()[3]->stepUp();
    ASSERT_NE(e.resetButton(), nullptr);
    // The click runs the reset callback, which hands the defaults back; the button goes away while
    // the popup stays open.
    e.resetButton()->click();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(e.resetButton(), nullptr);
    EXPECT_TRUE(e.isOpen());

    // An empty list has no steppers but still differs from the defaults, so the reset is the way
    // back.
    CandidateEditor& empty = make({});
    EXPECT_TRUE(empty.steppers().empty());
    EXPECT_NE(empty.resetButton(), nullptr);
    EXPECT_EQ(empty.popup()->findChildren<QLabel*>().front()->text().toStdString(), "線の太さの候補");
}

TEST_F(CandidateEditorTest, StepperLabelsAndTheButton) {
    CandidateEditor& e = make({2, 4, 6, 10});
    // The spoken position counts from 1, so the stepper at index 2 is the third.
    EXPECT_EQ(e.steppers()[2]->accessibleName().toStdString(), "線の太さの候補 3番目");
    EXPECT_EQ(e.button()->text().toStdString(), "候補を変える…");
    EXPECT_FALSE(e.isOpen());
    e.button()->click();
    EXPECT_TRUE(e.isOpen());
    // The popup is a window of its own, so the button's lower edge is mapped to screen coordinates
    // before the two are compared.
    EXPECT_GE(e.popup()->geometry().top(), e.button()->mapToGlobal(QPoint(0, e.button()->height())).y()) << "below";
    // A click outside closes the popup, as any Qt popup.
    QWidget outside;
    outside.resize(200, 200);
    outside.show();
    QTest::mouseClick(&outside, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(e.isOpen());
}

} // namespace
} // namespace varnok::testing
