// The panel's content: widths and hints with and without the detail column, header rows, the pin,
// the detail texts and the scrolling list.

#include "look/MIcon.h"
#include "look/ShownText.h"
#include "look/Theme.h"
#include "palette/PaletteState.h"
#include "palette/views/PaletteListView.h"
#include "PaletteApplication.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace varnok {
namespace {

using Kind = PaletteItem::Kind;

// Text and targets may be left out, so each test names just the parts its kind of item uses.
PaletteItem item(Kind kind, const std::string& title, std::string text = {}, std::vector<std::string> targets = {}) {
    return PaletteItem::make(kind, title, std::move(text), std::move(targets));
}

// These tests build the view straight over a PaletteState, without a page or a model. Inside
// namespace varnok the plain name testing means varnok::testing, so the leading colons are needed
// to reach googletest's Test.
class PaletteListViewTest : public ::testing::Test, testing::WithApplication {};

// A title or a text of 10 MB: the panel lays out and paints only its shown part.
TEST_F(PaletteListViewTest, AHugeTitleOrTextIsShownByItsFirstPartOnly) {
    const std::string huge(10u * 1024u * 1024u, 'x');
    // Text, macro and header cover the three places the huge string can appear here: a row, a
    // heading and the detail column.
    for (const PaletteItem& it : {item(Kind::text, huge, huge), item(Kind::macro, huge), item(Kind::header, huge)}) {
        // The second, ordinary item gives the palette something to select even when the huge one
        // is a header.
        KeyPalette palette = KeyPalette::make("p", {it, item(Kind::text, "a", "x")});
        // Set by hand so that the detail column is there in all three cases; a macro or a header
        // would not bring it by itself.
        palette.detail = true;
        PaletteState state(palette, {});
        PaletteListView view(state, {});
        view.show();
        QApplication::processEvents();
        // Checks what the labels really hold, since a label given the whole string would have to
        // lay it out.
        for (const QLabel* l : view.findChildren<QLabel*>()) EXPECT_LE(l->text().size(), shownTextLimit + 1);
        // A QPicture records the paint commands together with their text, so its size tells how
        // much text was handed to the painter.
        QPicture picture;
        {
            // The painter must be gone before the size is read, as the recording is completed when
            // it ends.
            QPainter p(&picture);
            view.render(&p);
        }
        // A single full copy of the title would be 10 MB, 40 times this limit.
        EXPECT_LT(picture.size(), 256u * 1024u);
        // The cut concerns the display; the item in the state keeps its full title.
        EXPECT_EQ(state.palette.items.front().title.size(), huge.size());
    }
}

TEST_F(PaletteListViewTest, WidthsAndHintsFollowTheDetailColumn) {
    const std::string wide = "return で入れる・⌘C でコピー・esc で閉じる";
    const std::string narrow = "return で実行・⌘C でコピー・esc で閉じる・名前の頭の文字で選択";
    KeyPalette withText = KeyPalette::make("t", {item(Kind::text, "a", "x")});
    KeyPalette opensOnly = KeyPalette::make("o", {item(Kind::open, "a", {}, {"~/a"}), item(Kind::macro, "m")});
    // Same items as withText, so the difference in width comes from the flag alone; on does the
    // reverse for opensOnly.
    KeyPalette off = withText;
    off.detail = false;
    KeyPalette on = opensOnly;
    on.detail = true;
    const struct {
        KeyPalette palette;
        // Left empty, the view decides from the palette: first by its detail flag, and if that is
        // unset by whether it has a text item. A value here overrides both, as the last case
        // shows: withText would be 641 wide and is forced to 340.
        std::optional<bool> forced;
        int width;
        std::string hint;
    } cases[] = {
        {withText, {}, 641, wide}, {off, {}, 340, narrow}, {opensOnly, {}, 340, narrow},
        {on, {}, 641, wide},       {withText, false, 340, narrow},
    };
    for (const auto& c : cases) {
        PaletteState state(c.palette, {});
        PaletteListView::Options options;
        options.detail = c.forced;
        PaletteListView view(state, options);
        EXPECT_EQ(view.width(), c.width) << c.palette.name;
        EXPECT_EQ(view.hint(), c.hint);
        // The detail view exists exactly when the width is the wide one; otherwise the pointer is
        // null.
        EXPECT_EQ(bool(view.detailView()), c.width == 641);
        // The hints are never cut: too wide for the line, they break after a "・".
        const auto* hint = view.hintLine()->findChild<QLabel*>();
        ASSERT_NE(hint, nullptr);
        // The text is read from the label after the view has broken it, and measured with the
        // label's own font, so the check follows whatever font is in use. Each line has 617 points
        // in the wide panel and 316 in the narrow one.
        const QString shown = hint->text();
        for (const QString& line : shown.split('\n'))
            EXPECT_LE(QFontMetrics(hint->font()).horizontalAdvance(line), view.width() - 24) << line.toStdString();
        if (shown.contains('\n')) {
            EXPECT_TRUE(shown.section('\n', 0, 0).endsWith(QString::fromUtf8("・")));
        }
    }
    EXPECT_EQ(PaletteListView::widthFor(true), 641);
    EXPECT_EQ(PaletteListView::widthFor(false), 340);
}

TEST_F(PaletteListViewTest, HeadersAreCaptionsOrLinesAndNeverPicked) {
    KeyPalette p = KeyPalette::make("p", {item(Kind::header, "見出し"), item(Kind::open, "a", {}, {"~/a"}),
                                          item(Kind::header, ""), item(Kind::text, "b", "B")});
    PaletteState state(p, {});
    std::vector<std::string> picked;
    PaletteListView::Options options;
    // The callback refers to the vector above, which therefore has to be declared before the view
    // and outlive it.
    options.pick = [&](const PaletteItem& i) { picked.push_back(i.title); };
    PaletteListView view(state, options);
    const auto& rows = view.rows()->layoutRows();
    ASSERT_EQ(rows.size(), 4u);
    // 5 + 1 + 5.
    EXPECT_EQ(rows[2].rect.height(), 11);   // a thin line with 5 points above and below
    EXPECT_GT(rows[0].rect.height(), rows[2].rect.height());
    // Both header forms answer with null, which is how a press there finds nothing to pick.
    EXPECT_EQ(view.rows()->itemAt(rows[0].rect.center()), nullptr);
    EXPECT_EQ(view.rows()->itemAt(rows[2].rect.center()), nullptr);
    // A press on a header row picks nothing; on an item it picks that item, without selecting it first.
    for (int i : {0, 2, 3}) view.pressAt(view.rows()->mapTo(&view, rows[std::size_t(i)].rect.center()));
    EXPECT_EQ(picked, std::vector<std::string>{"b"});
    // The selection began on the first item that is not a header and stays there, though "b" was
    // picked.
    EXPECT_EQ(state.current()->title, "a");
}

TEST_F(PaletteListViewTest, ThePinTurnsToTheAccentAndChangesItsTip) {
    PaletteState state(KeyPalette::make("p", {item(Kind::open, "a", {}, {"~/a"})}), {});
    PaletteListView view(state, {});
    // Looks the icon up on each call, so the colour read is the current one even if the button's
    // content has been replaced.
    const auto iconColor = [&] { return view.pinButton()->findChild<MIcon*>()->color(); };
    EXPECT_EQ(iconColor(), Theme::sub.now());
    EXPECT_EQ(view.pinTip(), "ピン留め: 選んでも閉じないようにします");
    EXPECT_EQ(view.pinButton()->accessibleName().toStdString(), "ピン留め");
    view.pressAt(view.pinButton()->mapTo(&view, view.pinButton()->rect().center()));
    EXPECT_TRUE(state.pinned.get());
    EXPECT_EQ(view.pinTip(), "ピン留め中: 選んでも閉じません。クリックで解除");
    EXPECT_EQ(view.pinButton()->accessibleName().toStdString(), "ピン留めを解除");
    EXPECT_EQ(view.pinButton()->toolTip().toStdString(), view.pinTip());
    EXPECT_EQ(iconColor(), Theme::accent.now());
    // The same press toggles, so a second one releases the pin.
    view.pressAt(view.pinButton()->mapTo(&view, view.pinButton()->rect().center()));
    EXPECT_FALSE(state.pinned.get());
}

TEST_F(PaletteListViewTest, TheDetailTexts) {
    PaletteItem macro = item(Kind::macro, "m");
    macro.macro = Uuid::random();   // a macro that was deleted
    KeyPalette p = KeyPalette::make("p", {item(Kind::open, "o", {}, {"~/a", "https://b.jp", "/c"}), macro,
                                          item(Kind::text, "t", "{日時:yyyy-MM-dd} まで"), item(Kind::header, "h")});
    p.detail = true;
    PaletteState state(p, {});
    PaletteListView view(state, {});
    ASSERT_TRUE(view.detailView());
    // The open item comes first and is selected from the start; its targets are listed one per
    // line, as stored.
    EXPECT_EQ(view.detailView()->preview(), "~/a\nhttps://b.jp\n/c");
    state.move(1);
    // The id matches no macro, so "（なし）" takes the place of the name.
    EXPECT_EQ(view.detailView()->preview(), "マクロ「（なし）」を動かします");
    state.move(1);
    // The placeholder is shown as written and not replaced by a date.
    EXPECT_EQ(view.detailView()->preview(), "{日時:yyyy-MM-dd} まで");
}

TEST_F(PaletteListViewTest, AGivenHeightScrollsTheListToTheSelection) {
    std::vector<PaletteItem> items;
    // Forty rows need far more than the 300 points given below, so the list has to scroll.
    for (int i = 0; i < 40; ++i) items.push_back(item(Kind::open, "項目 " + std::to_string(i), {}, {"~/x"}));
    PaletteState state(KeyPalette::make("p", items), {});
    PaletteListView::Options options;
    options.height = 300;
    PaletteListView view(state, options);
    view.show();
    EXPECT_EQ(view.height(), 300);
    // The natural height is independent of the height given and still counts all the rows.
    EXPECT_GT(view.naturalHeight(), 300);
    EXPECT_EQ(view.scrolled(), 0);
    // Twenty steps lead from item 0 to item 20, which lies below the visible part, so the list
    // must follow.
    for (int i = 0; i < 20; ++i) state.move(1);
    QApplication::processEvents();
    EXPECT_GT(view.scrolled(), 0);

    // Without a height the content takes what its items need.
    PaletteState few(KeyPalette::make("p", {item(Kind::open, "a", {}, {"~/a"})}), {});
    PaletteListView natural(few, {});
    EXPECT_EQ(natural.height(), natural.naturalHeight());
}

} // namespace
} // namespace varnok
