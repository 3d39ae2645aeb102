// Text fields over the program's style: a growing field without a scroll bar until it passes its
// lines, the text kept off the border, and a border that shows on the dark ground.

#include "look/FieldStyle.h"
#include "look/GrowingText.h"
#include "look/OptionFace.h"
#include "look/SegmentedChoice.h"
#include "look/ChoiceTiles.h"
#include "look/Theme.h"
#include "LookFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace varnok {
namespace {

using Fields = looktest::LookTest;

// Relative luminance of an sRGB colour: each channel is made linear, then weighted. The weights
// add up to 1, so black gives 0 and white gives 1.
double luminance(QColor c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Contrast ratio as WCAG defines it, the same in either order of arguments. Equal colours give 1,
// and black on white gives 1.05 / 0.05 = 21.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One pass may not be enough, since handling a layout change can post further events; the sizes
// are read only after several.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST_F(Fields, AGrowingFieldShowsNoScrollBarUntilItPassesItsLines) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* field = new GrowingText(1, 4, &host);
    column->addWidget(field);
    column->addStretch(1);
    host.resize(320, 400);
    host.show();
    settle();
    // Height with one line, taken in the first pass of the loop and compared again at the end.
    int oneLine = 0;
    for (int lines = 1; lines <= 6; ++lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i) text << QString("行 %1").arg(i + 1);
        field->setPlainText(text.join('\n'));
        settle();
        SCOPED_TRACE(lines);
        if (lines == 1) oneLine = field->height();
        // The field is made for 1 to 4 lines, so the bar is expected at 5 and 6 only.
        EXPECT_EQ(field->verticalScrollBar()->isVisible(), lines > 4);
        if (lines <= 4) {
            // A field that grew too late would have scrolled its first line out of view.
            EXPECT_EQ(field->verticalScrollBar()->value(), 0);
            EXPECT_GT(field->height(), oneLine * (lines - 1) / std::max(1, lines)) << "it grows";
        }
    }
    // Coming from six lines, the field must shrink back and drop its bar, not just grow.
    field->setPlainText("一行");
    settle();
    EXPECT_EQ(field->height(), oneLine);
    EXPECT_FALSE(field->verticalScrollBar()->isVisible());
}

TEST_F(Fields, TheTextStartsSixPointsInsideTheBorder) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* line = new QLineEdit(&host);
    line->setPlaceholderText("名前");
    auto* plain = new QPlainTextEdit(&host);
    auto* growing = new GrowingText(1, 4, &host);
    column->addWidget(line);
    column->addWidget(plain);
    column->addWidget(growing);
    host.resize(300, 300);
    host.show();
    line->setFocus();
    settle();
    // The border is the widget's outermost point; the first drawn column of the text comes after it.
    line->setText("W");
    // Without focus no caret is drawn, which the scan below would take for the start of the text.
    line->clearFocus();
    settle();
    const QImage image = line->grab().toImage();
    // Taken near the right end, which the single letter at the left does not reach.
    const QColor ground = image.pixelColor(image.width() - 4, image.height() / 2);
    int first = -1;
    // Starts at 1 to skip the border in column 0, and looks at nine rows around the middle. If no
    // column differs from the ground, first stays -1 and the check below fails.
    for (int x = 1; x < image.width() && first < 0; ++x)
        for (int y = image.height() / 2 - 4; y <= image.height() / 2 + 4; ++y)
            if (image.pixelColor(x, y) != ground) {
                first = x;
                break;
            }
    EXPECT_GE(first, 1 + FieldStyle::inset);
    for (QPlainTextEdit* edit : {plain, static_cast<QPlainTextEdit*>(growing)}) {
        // cursorRect is in viewport coordinates, so the viewport's own offset is added to measure
        // from the widget's edge. Both editors are empty, so the cursor stands where text would
        // start.
        const int left = edit->viewport()->x() + edit->cursorRect().left();
        EXPECT_GE(left, 1 + FieldStyle::inset);
        EXPECT_GE(edit->viewport()->y() + edit->cursorRect().top(), 1 + 2);
    }
}

TEST_F(Fields, TheBorderShowsOnTheDarkGround) {
    for (Look look : {Look::light, Look::dark}) {
        // Set before the fields are built, so each pass makes new ones under its own look.
        Theme::force(look);
        SCOPED_TRACE(look == Look::dark ? "dark" : "light");
        QLineEdit line;
        line.resize(200, 32);
        QPlainTextEdit plain;
        plain.resize(200, 80);
        for (QWidget* w : {static_cast<QWidget*>(&line), static_cast<QWidget*>(&plain)}) {
            // The fields are never shown, so their style has to be applied explicitly before the
            // picture is taken.
            w->ensurePolished();
            const QImage image = w->grab().toImage();
            // Halfway down, column 0 lies on the left border and column 4 on the ground between
            // border and text.
            const int y = image.height() / 2;
            const QColor border = image.pixelColor(0, y);
            const QColor inside = image.pixelColor(4, y);
            EXPECT_EQ(border, Theme::line.now());
            EXPECT_EQ(inside, Theme::ground.now());
            if (look == Look::dark) {
                EXPECT_GE(contrast(border, inside), 1.5);
            }
        }
    }
}

// The condition tiles in four columns at a narrow width: each title breaks between its phrases.
TEST_F(Fields, NarrowTilesBreakTheirTitlesOnlyBetweenPhrases) {
    std::string value = "front";
    const std::vector<std::pair<std::string, std::string>> options = {
        {"front", "前にあるアプリ"}, {"running", "開いているアプリ"}, {"window", "ウインドウの名前"}, {"file", "ファイルがある"},
        {"var", "変数の中身"},       {"time", "時刻"},               {"weekday", "曜日"}};
    // Words that must stay whole. A line ending in a proper beginning of one shows a break inside
    // it.
    const char* words[] = {"アプリ", "開いている", "ウインドウ", "ファイル", "名前", "変数"};
    for (int width : {900, 480, 300}) {
        SCOPED_TRACE(width);
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* tiles = new ChoiceTiles<std::string>(options, Binding<std::string>::of(value), 4, {}, {}, &host);
        column->addWidget(tiles);
        column->addStretch(1);
        // Never narrower than the layout's minimum, so a width of 300 may in fact come out larger.
        host.resize(std::max(width, host.minimumSizeHint().width()), 300);
        host.show();
        settle();
        for (OptionFace* tile : tiles->tiles()) {
            const ThemeLabel& title = tile->titleLabel();
            // Asks for the lines at the width the layout really gave the title, so the check
            // covers what is drawn.
            const QStringList lines = title.linesAt(title.contentsRect().width());
            for (const QString& line : lines)
                for (const char* word : words) {
                    const QString w = QString::fromUtf8(word);
                    // Tries each proper beginning of the word: for アプリ these are ア and アプ, so a
                    // line ending in 前にあるア fails while 前にあるアプリ passes. The word counts only if the
                    // title contains it.
                    for (qsizetype cut = 1; cut < w.size(); ++cut)
                        EXPECT_FALSE(line.endsWith(w.left(cut)) && title.QLabel::text().contains(w))
                            << line.toStdString() << " of " << title.text();
                }
        }
    }
}

// Many values in a narrow column go on to more rows, each value whole; in a wide one they stay one row.
TEST_F(Fields, AWrappingChoiceKeepsToItsColumn) {
    double seconds = 0.5;
    std::vector<std::pair<double, std::string>> options;
    // QString::number drops a trailing zero, so 1.0 is labelled "1 秒" and 0.5 is labelled "0.5 秒".
    for (double v : {0.1, 0.3, 0.5, 1.0, 2.0, 3.0, 5.0}) options.emplace_back(v, QString::number(v).toStdString() + " 秒");
    for (int width : {1000, 300}) {
        SCOPED_TRACE(width);
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* choice = new SegmentedChoice<double>(options, Binding<double>::of(seconds), &host);
        choice->wrapRows();
        column->addWidget(choice, 0, Qt::AlignLeft);
        column->addStretch(1);
        host.resize(width, 400);
        host.show();
        settle();
        EXPECT_LE(choice->geometry().right(), host.width());
        std::set<int> rows;
        for (OptionFace* face : choice->faces()) {
            // A face narrower than its hint would cut off its value.
            EXPECT_GE(face->width(), face->sizeHint().width());
            // The face's right edge is mapped to the host, because its own x counts from its
            // parent.
            EXPECT_LE(face->mapTo(&host, QPoint(face->width(), 0)).x(), host.width());
            // Faces in one row share their y, so the number of different values is the number of
            // rows: one at 1000, more at 300.
            rows.insert(face->y());
        }
        EXPECT_EQ(rows.size() > 1, width < 600);
    }
}

} // namespace
} // namespace varnok
