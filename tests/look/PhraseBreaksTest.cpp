/*
 * Tests how Japanese text is kept from breaking inside a phrase: PhraseBreaks puts an invisible
 * joiner between the characters that belong together, and ThemeLabel lays out the joined text. A
 * label therefore has two texts: text() gives back what the caller set, while the qualified
 * QLabel::text() holds the joined form. The tests compare the two and ask linesAt() for the lines
 * at a given width, without having to draw the label.
 */
#include "look/PhraseBreaks.h"
#include "look/ThemeLabel.h"
#include "LookFixture.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace varnok {
namespace {

using PhraseLabels = looktest::LookTest;

// Takes its argument by value because QString::remove changes the string in place; the caller's
// joined text stays as it was.
QString cleaned(QString text) { return text.remove(PhraseBreaks::joiner); }

TEST(PhraseBreaksTest, JoinsInsideAPhraseAndLeavesOtherTextAlone) {
    struct Case {
        const char* text;
        const char* kept;   // a piece that must not be split
    };
    const Case cases[] = {{"キーを入力してください", "入力"},
                          {"ブックマークを開く", "ブックマーク"},
                          {"押し続ける", "続ける"},
                          {"見出しを付ける", "見出し"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString joined = PhraseBreaks::joined(QString::fromUtf8(c.text));
        EXPECT_EQ(cleaned(joined), QString::fromUtf8(c.text));
        const QString kept = QString::fromUtf8(c.kept);
        QString withJoins;
        // Builds the joined form of the piece, with a joiner between characters but none before
        // the first: 入力 becomes 入, joiner, 力. Finding that run in the result shows that no gap
        // inside the piece was left open.
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (i) withJoins += PhraseBreaks::joiner;
            withJoins += kept[i];
        }
        EXPECT_TRUE(joined.contains(withJoins)) << joined.toStdString();
    }
    // A phrase boundary stays breakable.
    EXPECT_FALSE(PhraseBreaks::joined("ブックマークを開く").contains(QString("を") + PhraseBreaks::joiner + "開"));
    // Text without Japanese must come back identical, the empty string included, so no joiner may
    // slip in around spaces or the ⌘ sign.
    for (const char* plain : {"", "Open the settings", "caps lock ⌘ shift"})
        EXPECT_EQ(PhraseBreaks::joined(plain), QString(plain)) << plain;
}

TEST_F(PhraseLabels, AWrappingLabelBreaksOnlyBetweenPhrases) {
    ThemeLabel label("キーを入力してください。ブックマークを押し続けると見出しを付けます。", UIType::note(), Theme::sub);
    label.setWordWrap(true);
    const QFontMetricsF metrics(label.font());
    for (double width : {110.0, 150.0, 200.0}) {
        const QStringList lines = label.linesAt(width);
        // A width that held the whole text on one line would have no break to look at, so more
        // than one line is required before the lines are examined.
        ASSERT_GT(lines.size(), 1) << width;
        QString all;
        for (const QString& line : lines) {
            all += line;
            for (const char* word : {"入力", "ブックマーク", "続ける", "見出し"}) {
                const QString w = QString::fromUtf8(word);
                // A line never ends or starts inside one of these words.
                for (qsizetype cut = 1; cut < w.size(); ++cut) {
                    EXPECT_FALSE(line.endsWith(w.left(cut)) && !line.endsWith(w)) << line.toStdString();
                }
            }
        }
        // The lines put end to end give the stored text again, joiners included, so wrapping
        // neither drops nor repeats a character.
        EXPECT_EQ(all, label.QLabel::text()) << width;
    }
    // The text as given, without joiners.
    EXPECT_EQ(label.text(), "キーを入力してください。ブックマークを押し続けると見出しを付けます。");
}

TEST_F(PhraseLabels, AShortLabelGetsItsWholeWidthBeforeAStretchingNeighbour) {
    QWidget row;
    auto* h = new QHBoxLayout(&row);
    auto* label = new ThemeLabel("ブックマークを開く", UIType::body(), Theme::ink, &row);
    label->setWordWrap(true);
    h->addWidget(label);
    // The stretch competes with the label for the 600 points of the row. A wrapping label could be
    // squeezed and still show its text on more lines, so the test asks for one line and for at
    // least the natural width of the text.
    h->addStretch(1);
    row.resize(600, 100);
    row.show();
    // Lets the layout run, so that the widths read below are the settled ones.
    QCoreApplication::processEvents();
    EXPECT_EQ(label->linesAt(label->contentsRect().width()).size(), 1);
    EXPECT_GE(label->width(), int(QFontMetricsF(label->font()).horizontalAdvance(label->QLabel::text())));
}


// Sentences of the summaries, notes and tiles: at any width a line never ends inside one of their
// words, and a compound verb is one word.
TEST_F(PhraseLabels, SentencesOfTheScreensNeverBreakInsideAWord) {
    struct Case {
        const char* text;
        std::vector<const char*> words;
    };
    const Case cases[] = {
        {"caps lock を短く押したら esc、押し続けたら ⌃⌥⇧⌘ を足す", {"押し続けたら", "押したら"}},
        {"右⌘ を2回押し続けたら「かな」を入力", {"押し続けたら", "入力"}},
        {"新しいウインドウで開く機能が加わりました。", {"加わりました", "ウインドウで", "機能が"}},
        {"ダウンロードに入ったファイルを移す", {"ダウンロードに", "ファイルを"}},
        {"「よろしくお願いします。」を入力", {"よろしく", "お願いします", "入力"}},
        {"よく開く場所", {"場所"}},
        {"アプリを開くか、開いていれば前に出します", {"開いていれば", "出します"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ThemeLabel label(c.text, UIType::body(), Theme::ink);
        label.setWordWrap(true);
        for (double width : {60.0, 90.0, 130.0, 180.0, 260.0}) {
            QString all;
            // The test width is raised to the label's own minimum where that is larger, so 60 is
            // tried only for a label that says it can be that narrow.
            for (const QString& line : label.linesAt(std::max(width, double(label.minimumSizeHint().width())))) {
                all += line;
                for (const char* word : c.words) {
                    const QString w = QString::fromUtf8(word);
                    for (qsizetype cut = 1; cut < w.size(); ++cut)
                        EXPECT_FALSE(line.endsWith(w.left(cut)) && all.size() < label.QLabel::text().size() &&
                                     label.QLabel::text().mid(all.size()).startsWith(w.mid(cut)))
                            << width << ": " << line.toStdString();
                }
            }
            EXPECT_EQ(all, label.QLabel::text()) << width;
        }
    }
    // The two halves of the compound verb are tied together, while the gap after the particle を
    // stays open as a place to break.
    EXPECT_TRUE(PhraseBreaks::joined("押し続けたら").contains(QString("し") + PhraseBreaks::joiner + "続"));
    EXPECT_FALSE(PhraseBreaks::joined("ファイルを移す").contains(QString("を") + PhraseBreaks::joiner + "移"));
}

// Selectable text (release notes, a draft's note) keeps its phrases when Qt lays it out, and a copy
// of it holds the text as given, not the joiners.
TEST_F(PhraseLabels, SelectableTextBreaksByPhraseAndCopiesAsGiven) {
    const QString given = "新しいウインドウで開く機能が加わりました。";
    ThemeLabel label(given.toStdString(), UIType::body(), Theme::ink);
    label.setWordWrap(true);
    label.setSelectable(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    EXPECT_EQ(label.QLabel::text(), PhraseBreaks::joined(given));
    // Makes sure that the sample does receive joiners; otherwise the checks on text() and on the
    // copy would pass without anything having been removed.
    EXPECT_NE(label.QLabel::text(), given);
    EXPECT_EQ(QString::fromStdString(label.text()), given);
    // Both setText overloads are used here, std::string now and QString below, and each has to
    // replace the joined and the given text together.
    label.setText(std::string("ウインドウで開きます"));
    EXPECT_EQ(label.text(), "ウインドウで開きます");
    EXPECT_EQ(label.QLabel::text(), PhraseBreaks::joined("ウインドウで開きます"));

    label.setText(given);
    // The selection counts the characters of the stored text, joiners included. The length of the
    // given text would be too small and leave the end unselected.
    label.setSelection(0, int(label.QLabel::text().size()));
    ASSERT_TRUE(label.hasSelectedText());
    // Emptied first, so that text left by an earlier copy cannot satisfy the check. sendEvent
    // delivers the key before it returns, so the clipboard can be read straight after.
    QGuiApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(&label, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), given);
}

// A tile's wrapped title takes lines of like length: the last word does not stand alone.
TEST_F(PhraseLabels, ABalancedLabelLeavesNoWordAloneOnItsLastLine) {
    for (const char* text : {"ダウンロードに入ったファイルを移す", "Chrome でページを開き、ウインドウを画面の右寄りに大きく置きます"}) {
        SCOPED_TRACE(text);
        ThemeLabel plain(text, UIType::body(), Theme::ink);
        plain.setWordWrap(true);
        ThemeLabel balanced(text, UIType::body(), Theme::ink);
        balanced.setWordWrap(true);
        balanced.setBalanced(true);
        // Just narrower than the whole text: plain wrapping leaves a short last line.
        const double width = QFontMetricsF(plain.font()).horizontalAdvance(cleaned(plain.QLabel::text())) * 0.9;
        const QStringList before = plain.linesAt(width), after = balanced.linesAt(width);
        ASSERT_EQ(before.size(), 2);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.join(""), before.join(""));
        // Lengths are compared in characters. Plain wrapping must leave a last line under a third
        // of the first, say 5 against 18 (15 < 18), and balancing must bring it to at least half,
        // say 10 against 13 (20 >= 13). The first check proves that the sample needed balancing at
        // all.
        EXPECT_LT(before.back().size() * 3, before.front().size());
        EXPECT_GE(after.back().size() * 2, after.front().size()) << after.join("|").toStdString();
    }
}

} // namespace
} // namespace varnok
