/*
 * Tests that very long text is cut to a short shown part before any layout or painting, first in
 * the functions that cut and then in ThemeLabel, which must keep to the same limit however its
 * text is set. The limit counts UTF-16 units and leaves out the ellipsis that marks a cut.
 */
#include "look/ShownText.h"
#include "look/ThemeLabel.h"
#include "LookFixture.h"

#include <QPicture>
#include <QPainter>

namespace varnok {
namespace {

using ShownLabels = looktest::LookTest;

const QString ellipsis(QChar(0x2026));

TEST(ShownTextTest, KeepsATextWithinTheLimitAndCutsALongerOneWhole) {
    struct Case {
        QString text;
        qsizetype limit;
        QString shown;
    };
    const QString emoji = QString::fromUtf8("😀");   // two UTF-16 units
    const Case cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc" + ellipsis},
        {QString::fromUtf8("あいうえお"), 2, QString::fromUtf8("あい") + ellipsis},
        // Never half a character: the pair that the limit would cut goes whole.
        {"ab" + emoji + "c", 3, "ab" + ellipsis},
        {"ab" + emoji + "c", 4, "ab" + emoji + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The three forms, from QString, from UTF-8 and back to UTF-8, must agree on where to cut.
        EXPECT_EQ(shownText(c.text, c.limit), c.shown);
        EXPECT_EQ(shownText(c.text.toStdString(), c.limit), c.shown);
        EXPECT_EQ(shownUtf8(c.text.toStdString(), c.limit), c.shown.toStdString());
    }
}

TEST(ShownTextTest, ReadsOnlyTheStartOfAHugeText) {
    // The units take one, three and four bytes, and the last is not valid UTF-8, so the cut is
    // tried against input whose bytes and characters do not match.
    for (const std::string& unit : {std::string("x"), std::string("あ"), std::string("😀"), std::string("\xff")}) {
        std::string huge;
        while (huge.size() < 10u * 1024u * 1024u) huge += unit;
        const QString shown = shownText(huge);
        EXPECT_LE(shown.size(), shownTextLimit + 1) << unit;
        EXPECT_GE(shown.size(), shownTextLimit - 1) << unit;
        EXPECT_TRUE(shown.endsWith(ellipsis)) << unit;
        // The last place holds the ellipsis, so size - 2 is the last character kept; a high
        // surrogate there would be half a pair.
        EXPECT_FALSE(shown.at(shown.size() - 2).isHighSurrogate()) << unit;
    }
}

// What a paint hands the painter: a label of a 10 MB text records no more than its shown part.
std::size_t paintedBytes(QWidget& w) {
    QPicture picture;
    {
        // The inner block ends the painter, which completes the recording before its size is read.
        QPainter p(&picture);
        w.render(&p);
    }
    return picture.size();
}

TEST_F(ShownLabels, AHugeTextIsLaidOutByItsShownPartOnly) {
    const std::string huge(10u * 1024u * 1024u, 'x');
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        ThemeLabel label(huge, QFont(), Theme::ink);
        // Wrapped and unwrapped text are both tried, each set through the constructor and the two
        // setText overloads.
        label.setWordWrap(wrap);
        EXPECT_LE(label.QLabel::text().size(), shownTextLimit + 1);
        label.setText(std::string(huge));
        EXPECT_LE(label.QLabel::text().size(), shownTextLimit + 1);
        label.setText(QString::fromStdString(huge));
        EXPECT_LE(label.QLabel::text().size(), shownTextLimit + 1);
        qsizetype laid = 0;
        for (const QString& line : label.linesAt(300)) laid += line.size();
        EXPECT_LE(laid, shownTextLimit + 1);
        label.resize(400, label.heightForWidth(400));
        // The bound is a fortieth of the 10 MB text, so a paint that passed on the whole text
        // could not stay under it.
        EXPECT_LT(paintedBytes(label), 256u * 1024u);
    }
    ThemeLabel shortOne("短い名前", QFont(), Theme::ink);
    EXPECT_EQ(shortOne.text(), "短い名前");
}

} // namespace
} // namespace varnok
