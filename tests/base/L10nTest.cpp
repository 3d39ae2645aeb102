/*
 * Checks string lookup and placeholder filling, the choice between Japanese and locale-based date
 * patterns, the reading of languages and a locale from environment variables, and the parsing of
 * string tables. The string and date tests install a Localization through ScopedLocalization and
 * then call functions that take no localization argument, so the scope must be alive during the
 * call. The environment tests install nothing and hand the readers a lookup function instead.
 */
#include "base/Json.h"
#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <map>

namespace varnok {
namespace {

Localization withTable(StringsTable table) {
    Localization l;
    l.table = std::move(table);
    return l;
}

struct LCase {
    const char* name;
    StringsTable table;
    const char* key;
    std::vector<std::string> args;
    const char* expected;
};

// The "|ctx:one" entry is chosen by the text of a lone argument, not its numeric value: "1" gives
// "1 item", while "01" gives "01 items".
const StringsTable kCounts{{"%@ 件", "%@ items"}, {"%@ 件|ctx:one", "%@ item"}};

// Inserted text is never filled again: arguments "%@" and "B" turn "%@と%@" into "%@とB". Plain
// slots take arguments in order, and slots without one stay visible. Numbered slots count from 1
// and are read whole, so "%10$@" takes the tenth argument. Without a "%1$@" in the template they
// stay as text, as in "%2$@ and A".
const LCase kLCases[] = {
    {"missing entry gives the key", {}, "閉じる", {}, "閉じる"},
    {"context is not shown", {}, "ウインドウ|ctx:メニュー", {}, "ウインドウ"},
    {"context entry", {{"ウインドウ|ctx:メニュー", "Window"}, {"ウインドウ", "Windows"}}, "ウインドウ|ctx:メニュー", {}, "Window"},
    {"singular for 1", kCounts, "%@ 件", {"1"}, "1 item"},
    {"plural for 2", kCounts, "%@ 件", {"2"}, "2 items"},
    {"plural for 01", kCounts, "%@ 件", {"01"}, "01 items"},
    {"no singular with two args", {{"%@/%@", "%@ of %@"}, {"%@/%@|ctx:one", "one"}}, "%@/%@", {"1", "1"}, "1 of 1"},
    {"empty singular ignored", {{"%@ 件", "%@ items"}, {"%@ 件|ctx:one", ""}}, "%@ 件", {"1"}, "1 items"},
    {"singular without table", {}, "%@ 件", {"1"}, "1 件"},
    {"one arg for two slots", {}, "%@と%@", {"A"}, "Aと%@"},
    {"extra args dropped", {}, "%@と%@", {"A", "B", "C"}, "AとB"},
    {"no args keeps placeholder", {}, "%@ 件", {}, "%@ 件"},
    {"numbered in swapped order", {{"%@から%@へ", "to %2$@ from %1$@"}}, "%@から%@へ", {"A", "B"}, "to B from A"},
    {"numbered repeats", {{"%@", "%1$@ %1$@"}}, "%@", {"A"}, "A A"},
    {"numbered without arg stays", {{"%@", "%1$@ %3$@"}}, "%@", {"A"}, "A %3$@"},
    {"numbered 2 without 1 left alone", {{"%@と%@", "%2$@ and %@"}}, "%@と%@", {"A", "B"}, "%2$@ and A"},
    {"argument holding %@ not filled again", {}, "%@と%@", {"%@", "B"}, "%@とB"},
    {"argument holding numbered not filled again", {{"%@と%@", "%1$@ %2$@"}}, "%@と%@", {"%2$@", "B"}, "%2$@ B"},
    {"two-digit numbers", {{"k", "%10$@ %1$@"}}, "k", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "j a"},
};

class LTable : public ::testing::TestWithParam<LCase> {};

TEST_P(LTable, Gives) {
    const LCase& c = GetParam();
    ScopedLocalization scope(withTable(c.table));
    EXPECT_EQ(Lv(c.key, c.args), c.expected);
}

INSTANTIATE_TEST_SUITE_P(L, LTable, ::testing::ValuesIn(kLCases), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest wants these names unique and made of ASCII letters, digits and underscores, so
    // row names must still differ after the replacement. The cast matters because isalnum is
    // undefined for negative char values.
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(L, VariadicFormTakesStringsAndLiterals) {
    ScopedLocalization scope(withTable(kCounts));
    EXPECT_EQ(L("%@ 件", std::string("1")), "1 item");
    // kCounts has no entry for this key, so the key itself serves as the template.
    EXPECT_EQ(L("%@と%@", "A", std::string_view("B")), "AとB");
}

struct DateCase {
    const char* name;
    std::vector<std::string> shipped, preferred;
    bool japanese;
};

// A preferred tag matches a shipped language despite its region: "en-GB" finds "en" and turns
// Japanese off. With no match, as with "en-US" against only "ja", or with either list empty, the
// answer is Japanese.
const DateCase kDateCases[] = {
    {"no preferred language", {"ja"}, {}, true},
    {"english preferred, only japanese shipped", {"ja"}, {"en-US"}, true},
    {"japanese preferred", {"ja", "en"}, {"ja-JP", "en"}, true},
    {"english preferred and shipped", {"ja", "en"}, {"en-GB", "ja"}, false},
    {"nothing shipped", {}, {"en"}, true},
};

class L10nDateTable : public ::testing::TestWithParam<DateCase> {};

TEST_P(L10nDateTable, FollowsTheInterfaceLanguage) {
    const DateCase& c = GetParam();
    Localization l;
    l.shipped = c.shipped;
    l.preferred = c.preferred;
    // Stays en_US in the Japanese rows too, which shows that the language, not the locale, decides
    // whether the Japanese pattern is used.
    l.locale = "en_US";
    ScopedLocalization scope(l);
    EXPECT_EQ(L10nDate::isJapanese(), c.japanese);
    const std::string pattern = L10nDate::format("M月d日 H:mm", "MMMd Hmm");
    if (c.japanese) {
        EXPECT_EQ(pattern, "M月d日 H:mm");
    } else {
        EXPECT_NE(pattern, "M月d日 H:mm");
        EXPECT_EQ(pattern, bestDatePattern("MMMd Hmm", "en_US"));
    }
}

INSTANTIATE_TEST_SUITE_P(L10nDate, L10nDateTable, ::testing::ValuesIn(kDateCases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(L10nDate, TemplateWhenThePlatformHasNoPattern) {
    Localization l;
    l.shipped = {"ja", "en"};
    l.preferred = {"en"};
    ScopedLocalization scope(l);
    // The template comes back unchanged, not an empty string and not the Japanese pattern.
    EXPECT_EQ(L10nDate::format("M月d日", "--"), "--");
}

TEST(L10nDate, GermanPatternIsNotEnglish) {
    Localization l;
    l.shipped = {"ja", "de"};
    l.preferred = {"de-DE"};
    l.locale = "de_DE";
    ScopedLocalization scope(l);
    EXPECT_EQ(L10nDate::format("y年M月d日 H:mm", "yMMMd Hmm"), bestDatePattern("yMMMd Hmm", "de_DE"));
    EXPECT_NE(L10nDate::format("y年M月d日 H:mm", "yMMMd Hmm"), bestDatePattern("yMMMd Hmm", "en_US"));
}

struct EnvCase {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> languages;
    std::string locale;
};

// LANG "ja_JP.UTF-8" gives the language "ja-JP" and the locale "ja_JP": the encoding is cut off,
// and only the language gets a hyphen. A non-empty LANGUAGE is a colon-separated list that goes
// first for languages but leaves the locale alone. A rejected LC_TIME leaves the locale empty
// instead of falling back to LANG.
const EnvCase kEnvCases[] = {
    {"nothing set", {}, {}, ""},
    {"LANG", {{"LANG", "ja_JP.UTF-8"}}, {"ja-JP"}, "ja_JP"},
    {"LANGUAGE list first", {{"LANGUAGE", "en_GB:ja"}, {"LANG", "de_DE.UTF-8"}}, {"en-GB", "ja"}, "de_DE"},
    {"LC_ALL over LANG", {{"LC_ALL", "fr_FR.UTF-8@euro"}, {"LANG", "ja_JP.UTF-8"}}, {"fr-FR"}, "fr_FR"},
    {"C is no language", {{"LC_ALL", "C.UTF-8"}}, {}, ""},
    {"empty LANGUAGE ignored", {{"LANGUAGE", ""}, {"LC_MESSAGES", "en_US"}, {"LC_TIME", "en_GB"}}, {"en-US"}, "en_GB"},
    {"duplicates once", {{"LANGUAGE", "ja:ja:en"}}, {"ja", "en"}, ""},
    // ICU's formatters crash on these; the formatting is left to ICU's default.
    {"bogus locale", {{"LANG", "aaaaaaaaaaaa"}}, {"aaaaaaaaaaaa"}, ""},
    {"a path as locale", {{"LC_TIME", "Y/zoneinfo/l"}, {"LANG", "ja_JP.UTF-8"}}, {"ja-JP"}, ""},
};

class EnvironmentTable : public ::testing::TestWithParam<EnvCase> {};

TEST_P(EnvironmentTable, Reads) {
    const EnvCase& c = GetParam();
    // Gives nullptr for an unset variable and "" for one set to nothing, as the C function does.
    // The pointers lead into c.env, which outlives both calls.
    auto getenv = [&](const char* name) -> const char* {
        auto it = c.env.find(name);
        return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(preferredLanguagesFromEnvironment(getenv), c.languages);
    EXPECT_EQ(formattingLocaleFromEnvironment(getenv), c.locale);
}

INSTANTIATE_TEST_SUITE_P(Environment, EnvironmentTable, ::testing::ValuesIn(kEnvCases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(StringsTable, ParsesAnObjectOfStrings) {
    // The context suffix stays part of the key; the parser does not split it.
    const StringsTable t = parseStringsTable(R"({"閉じる": "Close", "ウインドウ|ctx:メニュー": "Window"})");
    EXPECT_EQ(t, (StringsTable{{"閉じる", "Close"}, {"ウインドウ|ctx:メニュー", "Window"}}));
}

TEST(StringsTable, RejectsOtherShapes) {
    for (const char* bad : {"[]", R"({"a": 1})", R"({"a": null})", "{", ""})
        EXPECT_THROW(parseStringsTable(bad), JsonError) << bad;
}

} // namespace
} // namespace varnok
