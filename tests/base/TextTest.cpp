/*
 * Checks the text helpers against tables and literals whose answers were worked out by hand. Three
 * ways of measuring a string meet here: UTF-8 bytes as stored, UTF-16 units as the run limit
 * counts them, and grapheme clusters as a reader sees them. The shared emoji, flag and combining
 * strings are built so that the three disagree, which makes a cut at the wrong boundary show up.
 * Dates, numbers and patterns follow, each with its locale or zone passed in, and the last tests
 * cover the regular expression wrapper.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace varnok {
namespace {

const std::string kFamily = "\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";   // 11 units, one cluster
const std::string kFlag = "\U0001F1EF\U0001F1F5";                                         // 4 units
const std::string kGa = "\u304B\u3099";                                                  // か + combining dakuten

// Measures in the unit that utf16Runs limits; size() on the string would count UTF-8 bytes, 25 for
// the family instead of 11.
std::size_t units(const std::string& s) { return toUtf16(s).size(); }

TEST(Text, Utf16RoundTrip) {
    for (const std::string& s : {std::string(), std::string("abc"), "日本語" + kFamily + kGa}) EXPECT_EQ(toUtf8(toUtf16(s)), s);
    // The code point lies above U+FFFF, so UTF-16 needs a surrogate pair for it.
    EXPECT_EQ(toUtf16("\U0001F600").size(), 2u);
    EXPECT_EQ(toUtf8(u"\xD83D"), "\uFFFD");     // a lone surrogate becomes U+FFFD
}

TEST(Text, GraphemesCountUserCharacters) {
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeCount("abc"), 3u);
    // Six clusters: two kanji, the family, the flag, the kana with its mark, and CR LF, which
    // counts as one.
    EXPECT_EQ(graphemeCount("日本" + kFamily + kFlag + kGa + "\r\n"), 6u);
    // The limit counts clusters, so the third one brings in the whole 11-unit family and the x is
    // dropped.
    EXPECT_EQ(graphemePrefix("日本" + kFamily + "x", 3), "日本" + kFamily);
    EXPECT_EQ(graphemePrefix(kGa + "a", 1), kGa);
    // A limit past the end gives back the whole text.
    EXPECT_EQ(graphemePrefix("ab", 5), "ab");
    EXPECT_EQ(graphemePrefix("ab", 0), "");
}

struct CaseCase {
    const char* in;
    const char* upper;
};
// Full case mapping may lengthen a string: ß becomes two letters and the ligature ﬁ becomes F and
// I. The digraph ǆ must reach its capital form Ǆ, not the title form ǅ.
const CaseCase kUpper[] = {
    {"straße", "STRASSE"}, {"ﬁle", "FILE"}, {"abc日本", "ABC日本"}, {"ǆ", "Ǆ"}, {"", ""},
};

TEST(Text, UpperCasesFully) {
    for (const auto& c : kUpper) EXPECT_EQ(toUpperFull(c.in), c.upper) << c.in;
    EXPECT_EQ(toLowerFull("ÀB"), "àb");
}

TEST(Text, TrimsUnicodeWhiteSpace) {
    // The ideographic and no-break spaces go from the ends along with tab and newline, while the
    // space between the words stays.
    EXPECT_EQ(trimWhitespace(" \t\u3000 日本 語\n\u00A0"), "日本 語");
    EXPECT_EQ(trimWhitespace(" \u2028 "), "");
    EXPECT_EQ(trimWhitespace("a"), "a");
    EXPECT_EQ(trimWhitespace("\u200Ba\u200B"), "\u200Ba\u200B");   // zero width space is not white space
}

TEST(Text, TrimsSpacesButKeepsLineBreaks) {
    EXPECT_EQ(trimSpaces(" \t\u3000日本 語\u00A0 "), "日本 語");
    // A newline at either end stops the trimming at once, so the spaces behind it survive too.
    EXPECT_EQ(trimSpaces("\n a \n"), "\n a \n");
    EXPECT_EQ(trimSpaces(" \xff "), "\xff");   // a broken sequence stops the walk, never cut in half
}

// One split: max is in UTF-16 units, and runs holds the expected pieces in order.
struct RunCase {
    const char* name;
    std::string text;
    std::size_t max;
    std::vector<std::string> runs;
};

// Stands before the table because kRuns copies it while being initialized, and globals of one file
// are initialized in the order they are written.
const std::string k45(45, 'x');

// A run ends before the cluster that would pass the limit: 15 + 11 is 26, over 20, so the family
// opens the next run, where b still fits at 12. A cluster larger than the limit is cut between
// code points: with 6, two women and two joiners fill 2+1+2+1 and the remaining 5 follow. A
// surrogate pair stays whole even when max is 1, so that run holds 2 units.
const RunCase kRuns[] = {
    {"empty", "", 20, {}},
    {"ascii 45 gives 20 20 5", k45, 20, {std::string(20, 'x'), std::string(20, 'x'), std::string(5, 'x')}},
    {"exact fit", std::string(20, 'a'), 20, {std::string(20, 'a')}},
    {"clusters are not split", std::string(15, 'a') + kFamily + "b", 20, {std::string(15, 'a'), kFamily + "b"}},
    {"two families", kFamily + kFamily, 20, {kFamily, kFamily}},
    {"flags stay whole", std::string(19, 'a') + kFlag, 20, {std::string(19, 'a'), kFlag}},
    {"combining mark stays with its base", std::string(19, 'a') + kGa, 20, {std::string(19, 'a'), kGa}},
    {"long cluster cut at code points", kFamily, 6,
     {"\U0001F469\u200D\U0001F469\u200D", "\U0001F467\u200D\U0001F466"}},
    {"surrogate pair never split", "a\U0001F600\U0001F600", 2, {"a", "\U0001F600", "\U0001F600"}},
    {"one unit per run", "ab\U0001F600", 1, {"a", "b", "\U0001F600"}},
};

TEST(Text, Utf16Runs) {
    for (const auto& c : kRuns) {
        const auto runs = utf16Runs(c.text, c.max);
        EXPECT_EQ(runs, c.runs) << c.name;
        std::string joined;
        for (const auto& r : runs) joined += r;
        // Joining the pieces also proves that the table row itself adds up to its input.
        EXPECT_EQ(joined, c.text) << c.name;
    }
}

TEST(Text, Utf16RunsHoldTheirLimitAndLoseNothing) {
    const std::string mixed = "日本語" + kFamily + "abc" + kFlag + kGa + "\U0001F600" + k45 + kFamily + kFamily;
    // Starts at 2, the smallest limit that can hold a surrogate pair; at 1 an emoji run would
    // exceed the limit checked below.
    for (std::size_t max : {2u, 3u, 7u, 11u, 20u}) {
        std::string joined;
        for (const auto& r : utf16Runs(mixed, max)) {
            EXPECT_LE(units(r), max);
            EXPECT_FALSE(r.empty());
            joined += r;
        }
        EXPECT_EQ(joined, mixed);
    }
}

struct TextDateCase {
    const char* pattern;
    const char* locale;
    const char* zone;
    const char* expected;
};

// VirtualClock's default start: 2026-01-05 09:00:00 UTC, a Monday.
constexpr TimePoint kMonday = 1767603600.0;

// One instant seen from several zones: 09:00 UTC is 18:00 in Tokyo and 4:00 in New York, five
// hours behind in January. Letters inside single quotes are copied, not read as fields.
const TextDateCase kDates[] = {
    {"y年M月d日 H:mm", "ja_JP", "Asia/Tokyo", "2026年1月5日 18:00"},
    {"yyyy-MM-dd HH:mm:ss", "ja_JP", "UTC", "2026-01-05 09:00:00"},
    {"EEEE", "ja_JP", "UTC", "月曜日"},
    {"E", "ja_JP", "UTC", "月"},
    {"EEEE MMM", "en_US", "UTC", "Monday Jan"},
    {"H:mm", "ja_JP", "America/New_York", "4:00"},
    {"'quoted' H", "ja_JP", "UTC", "quoted 9"},
};

TEST(Text, FormatsDates) {
    for (const auto& c : kDates) EXPECT_EQ(formatDate(kMonday, c.pattern, c.locale, c.zone), c.expected) << c.pattern;
}

TEST(Text, BestDatePattern) {
    // The input lists the wanted fields; their order and the characters between them come from the
    // locale.
    EXPECT_EQ(bestDatePattern("yMMMd Hmm", "ja_JP"), "y年M月d日 H:mm");
    EXPECT_EQ(bestDatePattern("MMMd Hmm", "ja"), "M月d日 H:mm");
    const auto en = bestDatePattern("MMMd Hmm", "en_US");
    ASSERT_TRUE(en);
    // Checks just the short month name, leaving the order and punctuation of the English pattern
    // open.
    EXPECT_NE(en->find("MMM"), std::string::npos);
    EXPECT_EQ(bestDatePattern("", "en_US"), std::nullopt);
}

TEST(Text, UnusableLocalesFallBackInsteadOfCrashing) {
    // An unusable identifier must still yield a pattern and a date, so callers need not test the
    // locale first.
    for (const char* id : {"aaaaaaaaaaaa", "Y/zoneinfo/l", "c"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(isUsableLocale(id));
        EXPECT_TRUE(bestDatePattern("yMMMd", id).has_value());
        EXPECT_FALSE(formatDate(kMonday, "y", id).empty());
    }
    // The explicit length keeps the embedded NUL and what follows it; a plain C string would end
    // at "ja".
    EXPECT_FALSE(isUsableLocale(std::string_view("ja\0JP", 5)));
    // The empty identifier counts as usable, as do a bare language and one with keywords.
    for (const char* id : {"ja_JP", "en_US_POSIX@calendar=gregorian", "de", ""}) EXPECT_TRUE(isUsableLocale(id)) << id;
}

TEST(Text, ValidUtf8) {
    // U+FFFF, the last entry, is a noncharacter but still well-formed UTF-8.
    for (const char* good : {"", "abc", "日本語", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF"}) EXPECT_TRUE(isValidUtf8(good)) << good;
    // Cut sequences, stray continuation bytes, overlong forms, surrogates and values past U+10FFFF.
    for (const char* bad : {"\xE6\x97", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

// digits is the most decimals to show: trailing zeros are dropped, so 2.0 with 2 gives "2".
struct NumberCase {
    double value;
    int digits;
    const char* expected;
};
// Exact ties go to the even digit: 0.125 becomes 0.12 and -1.25 becomes -1.2, while 0.126 rounds
// up to 0.13. A negative value that rounds to zero loses its sign, and a digit count of -1 acts
// like 0 here.
const NumberCase kNumbers[] = {
    {0.5, 1, "0.5"}, {0.5, 3, "0.5"}, {2.0, 2, "2"}, {1234.5, 1, "1234.5"}, {1234567.0, 0, "1234567"},
    {0.125, 2, "0.12"}, {0.126, 2, "0.13"}, {-0.0001, 2, "0"}, {-1.25, 1, "-1.2"}, {0.05, 0, "0"}, {3.0, -1, "3"},
};

TEST(Text, FormatsNumbersWithoutTheProcessLocale) {
    // Run twice on the same table, before and after the switch to a locale that writes a decimal
    // comma.
    auto check = [] {
        for (const auto& c : kNumbers) EXPECT_EQ(formatNumber(c.value, c.digits), c.expected) << c.value;
    };
    check();
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so skipping here has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    check();
    // The locale belongs to the whole process and would otherwise leak into the tests that run
    // next.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Regex, SearchesAndCaptures) {
    auto re = Regex::compile(R"((\d+)年(\d+)?月)");
    ASSERT_TRUE(re);
    EXPECT_TRUE(re->search("今日は2026年1月"));
    EXPECT_FALSE(re->search("今日"));
    // Element 0 is the whole match and the groups follow. The month group took no part in the
    // first match, so it is an empty string and keeps its place; the second date is ignored.
    EXPECT_EQ(re->firstMatchGroups("x2026年月 と 2027年2月"), (std::vector<std::string>{"2026年月", "2026", ""}));
    // No match gives an empty vector, distinct from a match with empty groups.
    EXPECT_TRUE(re->firstMatchGroups("none").empty());
}

TEST(Regex, CaseInsensitiveAndUnicode) {
    auto re = Regex::compile("straße", true);
    ASSERT_TRUE(re);
    EXPECT_TRUE(re->search("STRAßE"));
    // The anchors force every character to be hiragana, so katakana fails.
    auto letters = Regex::compile(R"(^\p{Hiragana}+$)");
    ASSERT_TRUE(letters);
    EXPECT_TRUE(letters->search("ひらがな"));
    EXPECT_FALSE(letters->search("カタカナ"));
}

TEST(Regex, ReplacesAll) {
    auto re = Regex::compile(R"((\w+)@(\w+))");
    ASSERT_TRUE(re);
    EXPECT_EQ(re->replaceAll("a@b, c@d", "$2@$1"), "b@a, d@c");
    // A backslash before the dollar sign makes it literal text instead of a group reference.
    EXPECT_EQ(re->replaceAll("a@b", R"(\$1)"), "$1");
    EXPECT_EQ(re->replaceAll("a@b", "$9"), "a@b");   // no such group: unchanged
    EXPECT_EQ(re->replaceAll("日本", "x"), "日本");
}

TEST(Text, WithoutAppSuffixTakesOnlyTheBundlesEnding) {
    // One ending is removed, and just at the very end: "Twice.app.app" keeps its first ".app". The
    // comparison respects case, and a name that is nothing but ".app" stays, as it would otherwise
    // become empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Safari.app", "Safari"}, {"My.appliance.app", "My.appliance"}, {"Twice.app.app", "Twice.app"},
        {"Keychain Access", "Keychain Access"}, {".app", ".app"}, {"Safari.APP", "Safari.APP"}, {"", ""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(withoutAppSuffix(name), shown) << name;
}

TEST(Regex, BadPatternReportsWhere) {
    std::string error;
    EXPECT_FALSE(Regex::compile("a(b", false, &error));
    EXPECT_FALSE(error.empty());
    // The error pointer may be left out; failure still shows in the empty result.
    EXPECT_FALSE(Regex::compile("[", false));
}

} // namespace
} // namespace varnok
