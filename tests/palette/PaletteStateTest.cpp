// The open panel's selection, arrows and type-ahead on the virtual clock, and what ⌘C copies.

#include "palette/PaletteState.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

using Kind = PaletteItem::Kind;

// An item that can be selected, its one target made from the title: "A" opens "~/A".
PaletteItem choice(const std::string& title) { return PaletteItem::make(Kind::open, title, {}, {"~/" + title}); }
PaletteItem header(const std::string& title = {}) { return PaletteItem::make(Kind::header, title); }

// Gives "-" for no selection, so a test can compare text without first checking for null.
std::string selectedTitle(const PaletteState& s) { return s.current() ? s.current()->title : "-"; }

TEST(PaletteState, AHeaderFirstAndHeadersOnly) {
    // The selection starts on the first item that is not a header, and headers are left out of the
    // choices: three items, two choices.
    PaletteState s(KeyPalette::make("p", {header("H"), choice("A"), choice("B")}), {5, 5});
    EXPECT_EQ(selectedTitle(s), "A");
    EXPECT_EQ(s.choices().size(), 2u);

    PaletteState empty(KeyPalette::make("p", {header("H"), header()}), {0, 0});
    EXPECT_FALSE(empty.selected.get());
    empty.move(1);
    // "h" would match the header "H" if headers took part in type-ahead; the selection has to stay
    // empty.
    empty.typeAhead("h", 0);
    EXPECT_FALSE(empty.selected.get());
    EXPECT_FALSE(empty.current());
}

TEST(PaletteState, ArrowsWrapPastHeaders) {
    PaletteState s(KeyPalette::make("p", {choice("A"), choice("B"), header("H"), choice("C")}), {0, 0});
    std::string seen = selectedTitle(s);
    for (int i = 0; i < 3; ++i) {
        s.move(1);
        seen += selectedTitle(s);
    }
    // Three steps down from A go to B, over the header to C, and round to A again. One step up
    // from there wraps the other way, to C.
    EXPECT_EQ(seen, "ABCA");
    s.move(-1);
    EXPECT_EQ(selectedTitle(s), "C");
}

TEST(PaletteState, TypeAheadWithinAndAfterItsWindow) {
    // A fresh state for each case, since both the typed text and the selection carry over from key
    // to key.
    const auto make = [] {
        return std::make_unique<PaletteState>(KeyPalette::make("p", {choice("x"), choice("Slide"), choice("sample")}),
                                              platform::Point{});
    };
    // The list starts on "x", so a case that ends on "x" shows that nothing matched. "s" fits both
    // other titles, and the earlier one in the list, "Slide", wins. A gap of 1.0 second starts the
    // text anew, while 0.7 still extends it. Keys that match nothing are kept all the same: "sx"
    // grows to "sxa".
    const struct {
        std::vector<std::pair<const char*, double>> keys;   // characters, seconds after the start
        const char* selected;
        const char* typed;
    } cases[] = {
        {{{"s", 0}}, "Slide", "s"},
        {{{"s", 0}, {"a", 0.5}}, "sample", "sa"},
        {{{"s", 0}, {"a", 1.0}}, "Slide", "a"},      // "a" alone matches nothing: the selection stays
        {{{"s", 0}, {"x", 0.3}}, "Slide", "sx"},
        {{{"s", 0}, {"x", 0.3}, {"a", 0.6}}, "Slide", "sxa"},
        {{{"S", 0}, {"a", 0.7}, {"m", 1.4}}, "sample", "Sam"},   // the window runs from the previous key
        {{{"ｓ", 0}}, "x", "ｓ"},
    };
    for (const auto& c : cases) {
        auto s = make();
        // Times count from an arbitrary 100; only the distance between keys matters.
        for (const auto& [chars, at] : c.keys) s->typeAhead(chars, 100 + at);
        EXPECT_EQ(selectedTitle(*s), c.selected) << c.typed;
        EXPECT_EQ(s->typed, c.typed);
    }
}

TEST(PaletteState, MatchLowersOnlyCase) {
    const std::vector<std::string> titles{"Alpha", "あいう", "ａｂ"};
    // An empty text is a prefix of every title, so it has to be ruled out explicitly or it would
    // select the first one.
    EXPECT_EQ(PaletteState::match("", titles), std::nullopt);
    EXPECT_EQ(PaletteState::match("AL", titles), std::optional<std::size_t>(0));
    // Width and kana are not folded: a full-width letter does not find its half-width twin, nor
    // katakana the hiragana. Full-width capitals do find full-width small letters, as that is a
    // difference of case alone.
    EXPECT_EQ(PaletteState::match("ａ", {"abc"}), std::nullopt);
    EXPECT_EQ(PaletteState::match("ア", titles), std::nullopt);
    EXPECT_EQ(PaletteState::match("ＡＢ", titles), std::optional<std::size_t>(2));
}

TEST(PaletteState, TheHoverSelectsOnlyAMovedPointer) {
    PaletteState s(KeyPalette::make("p", {choice("A"), choice("B")}), {10, 10});
    const Uuid b = s.palette.items[1].id;
    // The row under a pointer that has not moved since opening must not take the selection from
    // the first item. Two points of movement are enough, and the new place becomes the one to
    // compare with next time.
    s.hover(b, {10, 10});
    EXPECT_EQ(selectedTitle(s), "A");
    s.hover(b, {10, 12});
    EXPECT_EQ(selectedTitle(s), "B");
    EXPECT_EQ(s.mouseAt, (platform::Point{10, 12}));
}

TEST(PaletteState, CopyText) {
    // 2026-12-11 10:00 UTC.
    const TimePoint day = 1796983200;
    // The zone is passed in so that the expected date does not depend on the machine's own.
    EXPECT_EQ(PaletteState::copyText(PaletteItem::make(Kind::text, "t", "今日は {日時:yyyy-MM-dd}"), day, "UTC"),
              std::optional<std::string>("今日は 2026-12-11"));
    // An empty text is still something to copy and gives an empty string; nullopt is kept for
    // items with nothing to copy.
    EXPECT_EQ(PaletteState::copyText(PaletteItem::make(Kind::text, "t", ""), day), std::optional<std::string>(""));
    // Targets are joined by line breaks as they were entered, with "~" left unexpanded.
    EXPECT_EQ(PaletteState::copyText(PaletteItem::make(Kind::open, "o", {}, {"~/Documents", "https://a.jp"}), day),
              std::optional<std::string>("~/Documents\nhttps://a.jp"));
    EXPECT_EQ(PaletteState::copyText(PaletteItem::make(Kind::open, "o"), day), std::nullopt);
    EXPECT_EQ(PaletteState::copyText(PaletteItem::make(Kind::macro, "m"), day), std::nullopt);
    EXPECT_EQ(PaletteState::copyText(header("h"), day), std::nullopt);
}

} // namespace
} // namespace varnok::testing
