/*
 * Checks the controls' sizes, colours and selection by sending them events and reading their state
 * back, without comparing pictures. Where layout and focus do not matter the widgets are never
 * shown: a test builds one, gives it a size if it is to be clicked, and sends hover or click
 * events straight to it. Segmented choices are checked against the value behind them in both
 * directions: a click must reach the binding, and a published change must reach the faces. Natural
 * width and focus need a shown window and a run of the event loop.
 */
#include "look/ActionButton.h"
#include "look/ChoiceChip.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/OptionFace.h"
#include "look/SegmentedChoice.h"
#include "look/StateBadge.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "LookFixture.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace varnok {
namespace {

using Controls = looktest::LookTest;
using looktest::click;

// Sends the event directly, so the result does not depend on where the real pointer is.
void hover(QWidget& w, bool in) {
    if (in) {
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&w, &e);
    }
}

struct KindCase {
    ActionKind kind;
    int height;
    // Counted once on each side of the text.
    double padding;
};
const KindCase kKinds[] = {
    {ActionKind::primary, 36, 14}, {ActionKind::sub, 36, 14},   {ActionKind::stop, 36, 14},
    {ActionKind::small, 30, 10},   {ActionKind::ghost, 36, 14}, {ActionKind::raised, 36, 14},
    {ActionKind::raisedSmall, 30, 10},
};

TEST_F(Controls, ActionButtonsHaveTheirKindsHeightAndPadding) {
    for (const KindCase& c : kKinds) {
        ActionButton b("保存", c.kind);
        SCOPED_TRACE(int(c.kind));
        const double text = QFontMetricsF(b.font()).horizontalAdvance("保存");
        EXPECT_EQ(b.sizeHint().height(), c.height);
        // The text's advance is fractional and the hint is whole pixels, hence the tolerance of 1.
        // With an advance of 27.4 and a padding of 14 the sum is 55.4, so 55 and 56 both pass.
        EXPECT_NEAR(b.sizeHint().width(), text + 2 * c.padding, 1.0);
    }
}

TEST_F(Controls, DisabledPrimaryKeepsItsRestingFillUnderThePointer) {
    ActionButton b("保存", ActionKind::primary);
    // Disabled first, so that the Enter event meets a button that is already disabled.
    b.setEnabled(false);
    hover(b, true);
    EXPECT_DOUBLE_EQ(b.currentOpacity(), 0.45);
    EXPECT_EQ(b.currentFill(), Theme::accent.now());
}

TEST_F(Controls, GhostShowsAFillOnlyUnderThePointer) {
    ActionButton b("その他", ActionKind::ghost);
    EXPECT_FALSE(b.currentFill().has_value());
    hover(b, true);
    EXPECT_TRUE(b.hovering());
    EXPECT_EQ(b.currentFill(), Theme::surface.now());
    hover(b, false);
    EXPECT_FALSE(b.currentFill().has_value());
}

TEST_F(Controls, PressedButtonDimsAndClickRunsTheAction) {
    int runs = 0;
    ActionButton b("追加", ActionKind::sub, [&] { ++runs; });
    b.resize(b.sizeHint());
    // Sets the pressed look without a click. The count of 1 at the end also shows that neither
    // setDown call ran the action.
    b.setDown(true);
    EXPECT_DOUBLE_EQ(b.currentOpacity(), 0.75);
    b.setDown(false);
    EXPECT_DOUBLE_EQ(b.currentOpacity(), 1.0);
    click(b);
    EXPECT_EQ(runs, 1);
}

TEST_F(Controls, PlainOptionFaceShowsOnlyTheMarkAndTitle) {
    OptionFace face("ライト", false, [] {});
    face.adjustSize();
    EXPECT_GE(face.height(), 32);
    EXPECT_EQ(face.iconView(), nullptr);
    EXPECT_EQ(face.noteLabel(), nullptr);
    EXPECT_EQ(face.radioMark().name(), "radio_button_unchecked");
    EXPECT_EQ(face.currentBorder(), Theme::line.now());
    EXPECT_DOUBLE_EQ(face.borderWidth(), 1.0);
}

TEST_F(Controls, SelectedFaceIsMarkedBoldAndBorderedAndHoverNeverReplacesIt) {
    OptionFace face("ダーク", true, [] {});
    EXPECT_EQ(face.radioMark().name(), "radio_button_checked");
    EXPECT_TRUE(face.radioMark().fill());
    EXPECT_GT(face.titleLabel().font().weight(), QFont::Normal);
    EXPECT_EQ(face.currentBorder(), Theme::accent.now());
    EXPECT_DOUBLE_EQ(face.borderWidth(), 1.5);
    hover(face, true);
    EXPECT_EQ(face.currentFill(), Theme::accentSoft.now());
    // The pointer is still over the face: its hover fill, held back by the selection, appears as
    // soon as the selection goes.
    face.setSelected(false);
    EXPECT_EQ(face.currentFill(), Theme::hover.now());
}

TEST_F(Controls, LongTitleStaysOnOneLineUnlessTheFaceFills) {
    const std::string title = "とても長い選択肢の名前がここに入りますとても長い選択肢の名前";
    OptionFace::Options narrow;
    // A lower bound only: the face must grow past 80 to hold the long title on one line.
    narrow.minWidth = 80;
    OptionFace oneLine(title, narrow, false, [] {});
    oneLine.adjustSize();
    EXPECT_GT(oneLine.width(), 80);
    EXPECT_FALSE(oneLine.titleLabel().wordWrap());

    OptionFace::Options filling;
    filling.fill = true;
    OptionFace wrapping(title, filling, false, [] {});
    EXPECT_TRUE(wrapping.titleLabel().wordWrap());
    EXPECT_EQ(wrapping.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// No choice in these tests offers other, so it serves as the value that matches no face.
enum class Mode { system, light, dark, other };

TEST_F(Controls, SegmentedChoiceSelectsTheBoundValueAndWritesClicks) {
    Mode mode = Mode::light;
    SegmentedChoice<Mode> choice({{Mode::system, "システム"}, {Mode::light, "ライト"}, {Mode::dark, "ダーク"}},
                                 Binding<Mode>::of(mode));
    choice.adjustSize();
    // Fatal, because the lines below index the faces.
    ASSERT_EQ(choice.faces().size(), 3u);
    EXPECT_FALSE(choice.faces()[0]->selected());
    EXPECT_TRUE(choice.faces()[1]->selected());
    EXPECT_EQ(choice.faces()[1]->currentBorder(), Theme::accent.now());
    click(*choice.faces()[2]);
    EXPECT_EQ(mode, Mode::dark);
    EXPECT_TRUE(choice.faces()[2]->selected());
    EXPECT_FALSE(choice.faces()[1]->selected());
}

TEST_F(Controls, SegmentedChoiceWithAnUnknownValueShowsNoneSelectedUntilClicked) {
    int writes = 0;
    Mode mode = Mode::other;
    // The setter stores the value as well as counting, so the choice reads back what was clicked
    // and can show it as selected.
    Binding<Mode> b{[&] { return mode; }, [&](const Mode& m) { mode = m; ++writes; }};
    SegmentedChoice<Mode> choice({{Mode::light, "ライト"}, {Mode::dark, "ダーク"}}, b);
    choice.adjustSize();
    for (OptionFace* f : choice.faces()) EXPECT_FALSE(f->selected());
    click(*choice.faces()[0]);
    click(*choice.faces()[0]);   // the same value is written again
    EXPECT_EQ(mode, Mode::light);
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(choice.faces()[0]->selected());
}

TEST_F(Controls, SegmentedChoiceKeepsItsNaturalWidthInAWideContainer) {
    Mode mode = Mode::light;
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    // The choice is the row's only item and there is no stretch beside it, so nothing but its own
    // size policy keeps the layout from widening it to the host's 1200 pixels.
    auto* choice = new SegmentedChoice<Mode>({{Mode::light, "ライト"}, {Mode::dark, "ダーク"}}, Binding<Mode>::of(mode));
    row->addWidget(choice);
    host.resize(1200, 80);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(choice->width(), choice->sizeHint().width());
    EXPECT_LT(choice->width(), 400);
}

TEST_F(Controls, SegmentedChoiceFollowsAPublishedCell) {
    Published<Mode> cell{Mode::light};
    SegmentedChoice<Mode> choice({{Mode::light, "ライト"}, {Mode::dark, "ダーク"}}, cell);
    // Nothing is clicked and no event is run: the faces must follow within the call to set.
    cell.set(Mode::dark);
    EXPECT_TRUE(choice.faces()[1]->selected());
}

TEST_F(Controls, ChoiceChipIsNeverNarrowerThan44) {
    ChoiceChip chip("A", true, [] {});
    chip.adjustSize();
    EXPECT_GE(chip.width(), 44);
    EXPECT_EQ(chip.radioMark().name(), "radio_button_checked");
    EXPECT_EQ(chip.label(), "A");
}

TEST_F(Controls, StateBadgeGrowsInWidthAndStays24High) {
    StateBadge shortBadge("オン", Theme::good, Theme::goodSoft);
    StateBadge longBadge("アクセシビリティの許可がありません", Theme::warn, Theme::warnSoft);
    EXPECT_EQ(shortBadge.sizeHint().height(), 24);
    EXPECT_EQ(longBadge.sizeHint().height(), 24);
    // The margin of 100 pixels makes sure the width follows the text and does not differ by mere
    // rounding.
    EXPECT_GT(longBadge.sizeHint().width(), shortBadge.sizeHint().width() + 100);
}

TEST_F(Controls, FocusRingFollowsTheFieldsFocusAndLetsClicksThrough) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* field = new QLineEdit(&window);
    column->addWidget(before);
    column->addWidget(field);
    FocusRing* ring = inputFocusRing(field);
    window.show();
    window.activateWindow();
    // The window has to be active before focus changes reach its fields.
    QApplication::processEvents();
    // Focus starts on the other field, so the ring is first seen hidden and then has a real change
    // to follow.
    before->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(ring->shown());
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(ring->shown());
    // The ring reaches 3 pixels past the field on every side: a field at (11, 40) of 200 by 24
    // gets a ring at (8, 37) of 206 by 30. It therefore covers the field, and must let mouse
    // events through for the field to be clicked.
    EXPECT_EQ(ring->geometry(), field->geometry().adjusted(-3, -3, 3, 3));
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
    before->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(ring->shown());
}

} // namespace
} // namespace varnok
