// The rule list's direct reader against the JSON library's reading, which stays the reference: the
// same values in, and every text the direct reader does not take left to the library, errors and all.

#include "base/EnumCases.h"
#include "base/Json.h"
#include "remap/RemapRule.h"
#include "remap/RulesText.h"

#include "support/LeftToTheLibrary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace varnok::testing {
namespace {

using K = RemapTargetKind;

// Parses to a JSON value first and converts it afterwards, so syntax errors and type errors come
// from separate steps; both are left to propagate.
std::vector<RemapRule> libraryRead(std::string_view text) { return readJson<std::vector<RemapRule>>(parseJson(text)); }

// Gives a fixed id for a number by padding it to twelve digits: 100 has three, so nine zeros go in
// front and the id ends in 000000000100. A negative n would put a minus sign among the digits, and
// the parse result is used unchecked.
Uuid idOf(int n) {
    std::string s = "0D6E1A10-0000-4000-8000-" + std::string(12 - std::to_string(n).size(), '0') + std::to_string(n);
    return *Uuid::parse(s);
}

// Every member away from its default somewhere, texts that need escaping, both kinds of empty.
std::vector<RemapRule> richList() {
    // Steps have ids of their own that take part in comparing rules, so each gets a fixed one.
    AfterStep key = AfterStep::make(AfterStep::Kind::key, KeyCombo{0, KeyCombo::command});
    key.id = idOf(1);
    // Holds a quote, a backslash, a slash, a newline and a tab, then é, which takes two bytes in
    // UTF-8, and 𝄞, which takes four.
    AfterStep text = AfterStep::make(AfterStep::Kind::text, std::nullopt, "{日時:yyyy-MM-dd} \"a\" \\ / \n\t é 𝄞");
    text.id = idOf(2);
    AfterStep wait = AfterStep::make(AfterStep::Kind::wait, std::nullopt, "", 1e-7);
    wait.id = idOf(3);

    // The numbers sit at the edges of what the direct reader takes: mods fills 32 bits, and amount
    // has eighteen digits, while a number of nineteen is left to the library.
    RemapRule full = RemapRule::make(false, 38, SideMod::kana | SideMod::lcmd | SideMod::fn, RemapTrigger::tapHold,
                                     RemapTarget{.kind = K::steps,
                                                 .key = {KeyCombo::unset, 0x1B00},
                                                 .mods = std::numeric_limits<std::uint32_t>::max(),
                                                 .keys = {{53, 0}, {0, 0x100}},
                                                 .text = "引用 \"a\"",
                                                 .steps = {key, text, wait},
                                                 .system = SystemAction::displaySleep,
                                                 .button = ClickButton::forward,
                                                 .direction = Direction::left,
                                                 .amount = -999999999999999999,
                                                 .menu = {"ファイル", "書き出す…", ""},
                                                 .palette = idOf(4),
                                                 .macro = idOf(5),
                                                 .window = WindowAction::restore,
                                                 .present = PresentAction::timer});
    full.id = idOf(100);
    full.holdTarget = RemapTarget{.kind = K::modifiers, .mods = 0x1200};
    // Zero is a key code like others, so it has to survive as a value and not be taken for a
    // missing one.
    full.secondCode = 0;
    full.longPress = 2.75;
    full.appScope = AppScope::except;
    // The empty string in the middle must come back as an element; dropping it would shift the one
    // after it.
    full.apps = {"com.a", "", "com.b/c"};
    full.keyboardType = -3;
    full.anySide = true;
    full.kmMacroUID = "KM-1";
    // Covers an empty member name and the byte 0x01, which JSON allows in a string only as an
    // escape.
    full.appNames = {{"com.a", "エー"}, {"", "\x01"}, {"com.b/c", "B"}};

    RemapRule plain = RemapRule::make(true, 57, 0, RemapTrigger::press);
    plain.id = idOf(101);
    // Puts fromCode at the 32-bit maximum and, below, requiredMods at a value that needs 64 bits,
    // so a reader narrowing either one would be caught.
    RemapRule press = RemapRule::make(true, std::numeric_limits<std::uint32_t>::max(), 0, RemapTrigger::longPress,
                                      RemapTarget{.kind = K::macro, .macro = idOf(6)});
    press.id = idOf(102);
    press.requiredMods = 999999999999999999u;
    // Zero again stands for a given value, next to the -3 of the first rule and the untouched
    // default of the second.
    press.keyboardType = 0;
    return {full, plain, press};
}

TEST(RulesText, ReadsWhatTheWritersWrite) {
    const auto list = richList();
    // The rules file, pretty, and the defaults cache, compact.
    for (const std::string& text : {prettyJson(encodeRulesDocument(list)), writeJson(list).dump()}) {
        const auto read = readRulesText(text);
        // An assertion, not an expectation, because the next line dereferences the result.
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(*read, list);
    }
    // An empty list must come back as a present, empty vector: a missing result means that the
    // text was left to the library.
    const auto none = readRulesText("[]");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// The defaults cache: the library's compact dump, byte for byte, over every member, target kind and
// escape; text that is not UTF-8 left to the library.
TEST(RulesText, WritesTheLibrarysCompactBytesForTheCache) {
    std::vector<RemapRule> kinds;
    // One rule for each target kind, with the kind in both target and holdTarget, so a newly added
    // kind is covered without touching the test.
    for (const K kind : allCases<K>()) {
        RemapRule r = RemapRule::make(true, 1, 0, RemapTrigger::press, RemapTarget::make(kind));
        r.holdTarget = RemapTarget::make(kind);
        kinds.push_back(r);
    }
    auto odd = richList();
    // JSON has no number for infinity, so the expected text is whatever the library puts in its
    // place.
    odd[0].longPress = std::numeric_limits<double>::infinity();
    // Index 2 is the wait step of richList. Minus zero equals zero in a comparison, so only
    // comparing the written text can show a lost sign.
    odd[0].target.steps[2].seconds = -0.0;
    // JSON lets 0x7f, the slash and U+2028 stand unescaped, so a writer is free to choose; this
    // one must choose as the library does.
    odd[1].appNames = {{"\"\x7f/", "\xe2\x80\xa8"}};
    for (const auto& list : {richList(), kinds, odd, std::vector<RemapRule>{}}) {
        const auto text = rulesCompactText(list);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, writeJson(list).dump());
    }
    // Each function damages one string of a fresh list, so the refusal can be traced to that
    // string. The first leaves 0xc3, which opens a two-byte sequence, without its second byte.
    for (const auto& spoil : std::initializer_list<void (*)(std::vector<RemapRule>&)>{
             [](auto& l) { l[0].target.steps[1].text = "a\xc3"; },
             [](auto& l) { l[0].appNames = {{"\xc0\x80", "B"}}; },   // an overlong name
             [](auto& l) { l[2].kmMacroUID = "\xed\xa0\x80"; },      // a surrogate
         }) {
        auto list = richList();
        spoil(list);
        EXPECT_FALSE(rulesCompactText(list));
        // The library throws on the same list, so an empty result from the direct writer hides
        // nothing that could have been written.
        EXPECT_ANY_THROW(writeJson(list).dump());
    }
}

// Ids drawn for values without one differ from reading to reading, stored ones never: where the
// reference and one more library reading differ, the direct reading takes the reference's. Compared
// as written, so that a difference shows.
std::string sameIdsText(std::vector<RemapRule> direct, const std::vector<RemapRule>& reference, std::string_view text) {
    // A second reading of the same text separates drawn ids from stored ones. For
    // [{"fromCode":57}] the two readings disagree and the direct rule takes the reference's id;
    // with an id in the text they agree, so a direct reading that got it wrong keeps its wrong id
    // and fails the comparison.
    const auto again = libraryRead(text);
    auto steps = [](const RemapTarget& x, const RemapTarget& y, RemapTarget& out) {
        // Stops at the shortest of the three lists, so a direct reading with too few steps is not
        // indexed past its end and shows up as a difference instead.
        for (std::size_t i = 0; i < x.steps.size() && i < y.steps.size() && i < out.steps.size(); ++i)
            if (x.steps[i].id != y.steps[i].id) out.steps[i].id = x.steps[i].id;
    };
    // A direct list of another length is only walked as far as both go; the comparison after the
    // loop reports it. The second library reading comes from the same text and so has the
    // reference's length.
    for (std::size_t i = 0; i < reference.size() && i < direct.size(); ++i) {
        if (reference[i].id != again[i].id) direct[i].id = reference[i].id;
        steps(reference[i].target, again[i].target, direct[i].target);
        steps(reference[i].holdTarget, again[i].holdTarget, direct[i].holdTarget);
    }
    EXPECT_TRUE(direct == reference);
    // The written form is returned as well because equality overlooks differences such as 0.0
    // against -0.0.
    return prettyJson(encodeRulesDocument(direct));
}

TEST(RulesText, ReadsAsTheLibraryReadsOrLeavesItTheText) {
    struct Case {
        const char* name;
        // A plain C string ends at its first NUL byte, so the text with a raw NUL stands in the
        // table of refused texts, built there with an explicit length.
        const char* text;
        bool direct;   // the direct reader takes it
    };
    const Case cases[] = {
        {"empty list", " [ ] ", true},
        {"defaults everywhere", R"([{"fromCode":57},{"fromCode":0,"target":{},"holdTarget":{}}])", true},
        {"nulls keep the defaults", R"([{"fromCode":57,"id":null,"enabled":null,"requiredMods":null,"trigger":null,
          "target":null,"holdTarget":null,"secondCode":null,"longPress":null,"appScope":null,"apps":null,
          "keyboardType":null,"anySide":null,"kmMacroUID":null,"appNames":null,"kind":null,"toKey":null,
          "toMods":null,"toButton":null},{"fromCode":1,"target":{"kind":null,"key":null,"mods":null,"keys":null,
          "steps":null,"text":null,"system":null,"button":null,"direction":null,"amount":null,"menu":null,
          "palette":null,"macro":null,"window":null,"present":null}},{"fromCode":2,"target":{"kind":"steps",
          "steps":[{"id":null,"kind":null,"key":null,"text":null,"seconds":null}]}}])", true},
        {"steps without ids", R"([{"fromCode":1,"target":{"kind":"steps","steps":[{},{"kind":"key",
          "key":{"keyCode":0,"modifiers":256}},{"kind":"text","text":"a"}]},"holdTarget":{"steps":[{"seconds":2}]}}])", true},
        {"the older flat form", R"([{"fromCode":0,"kind":"click","toButton":"back"},{"fromCode":0,
          "toKey":{"keyCode":11,"modifiers":256}},{"fromCode":57,"kind":"modifiers","toMods":6912},
          {"fromCode":1,"kind":"none","target":null}])", true},
        {"a target object wins over flat keys", R"([{"fromCode":0,"kind":"click","toMods":3,"target":{"kind":"none"}}])", true},
        {"a hold target read starts from a key", R"([{"fromCode":0,"trigger":"tapHold","holdTarget":{"mods":6}}])", true},
        {"unknown members of every shape", R"([{"x":{"a":[1,2.5e3,"s",true,false,null,{}]},"fromCode":3,
          "target":{"y":[[]],"key":{"keyCode":1,"modifiers":0,"z":-0},"keys":[{"modifiers":0,"w":{},"keyCode":2}],
          "steps":[{"v":"x","kind":"wait"}]}}])", true},
        {"members out of order", R"([{"trigger":"double","target":{"text":"t","kind":"text"},"fromCode":9,
          "id":"0d6e1a10-0000-4000-8000-00000000000a","anySide":true}])", true},
        {"escaped member names", R"([{"\u0066romCode":5,"t\u0061rget":{"k\u0069nd":"none"}}])", true},
        {"integer edges", R"([{"fromCode":4294967295,"requiredMods":999999999999999999,"secondCode":-0,
          "keyboardType":-999999999999999999,"target":{"mods":0,"amount":-999999999999999999,
          "key":{"keyCode":4294967295,"modifiers":-0}}}])", true},
        {"integers and exponents as seconds", R"([{"fromCode":1,"longPress":3,"target":{"steps":[{"seconds":-2},
          {"seconds":1E2},{"seconds":-0.0}]}}])", true},
        {"escapes", R"([{"fromCode":1,"kmMacroUID":"\u00e9\ud834\udd1e\/\"\\\b\f\n\r\t\u0000",
          "apps":["\u0041"],"appNames":{"\u0041":"\u0000","B":""}}])", true},
        {"space everywhere", "\r\n\t[ {\n \"fromCode\" :\t1 , \"apps\" : [ ] , \"appNames\" : { } } ]\n", true},
        // Read by the library, with the same result.
        {"a whole number with a fraction", R"([{"fromCode":57.0,"keyboardType":-3.0,"target":{"amount":1e1}}])", false},
        {"a member twice", R"([{"fromCode":1,"enabled":true,"enabled":false}])", false},
        {"a target member twice", R"([{"fromCode":1,"target":{"text":"a","text":null}}])", false},
        {"a key code twice", R"([{"fromCode":1,"target":{"key":{"keyCode":1,"keyCode":2,"modifiers":0}}}])", false},
        {"an application name twice", R"([{"fromCode":1,"appNames":{"a":"x","\u0061":"y"}}])", false},
        {"a flat key that does not read, under a target object", R"([{"fromCode":0,"kind":"teleport","target":{}}])", false},
        {"nineteen digits", R"([{"fromCode":1,"target":{"amount":-9223372036854775807}}])", false},
        {"a very long integer", R"([{"fromCode":1,"x":123456789012345678901234567890}])", false},
        {"a byte-order mark", "\xef\xbb\xbf[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto direct = readRulesText(c.text);
        // Checks the route as well as the value: a text quietly falling back to the library would
        // still give the right rules below.
        EXPECT_EQ(direct.has_value(), c.direct);
        // The library has to accept every row of this table, including those the direct reader
        // declines; an exception here fails the test.
        const auto reference = libraryRead(c.text);
        const std::string expected = prettyJson(encodeRulesDocument(reference));
        // A declined text has no direct result to compare.
        if (direct) {
            EXPECT_EQ(sameIdsText(*direct, reference, c.text), expected);
        }
        // Runs for both kinds of row, so decodeRulesText is checked on the direct path and on the
        // fallback to the library.
        EXPECT_EQ(sameIdsText(decodeRulesText(c.text), reference, c.text), expected);
    }
}

// Whatever the direct reader refuses reaches the library, whose message says where and what.
TEST(RulesText, BadTextFailsWithTheLibrarysError) {
    // Byte positions in the messages count from 1, list indexes from 0. In [{"fromCode":1,}] the
    // comma is byte 15 and the brace that should not follow it byte 16; the text cut short has 37
    // bytes, so its error is at 38, one past the end. The NUL row passes its length, 34, since the
    // string would otherwise end at byte 17. 4294967296 is one more than the largest fromCode
    // accepted in the table above, and 1e400 fails during parsing, so its message names no member.
    const RefusedText cases[] = {
        {"cut short", R"([{"fromCode":1,"target":{"kind":"key")", "JSON として読めません（38 バイト目）"},
        {"a comma too many", R"([{"fromCode":1,}])", "JSON として読めません（16 バイト目）"},
        {"text after the list", R"([] [])", "JSON として読めません（4 バイト目）"},
        {"a NUL byte", std::string("[{\"kmMacroUID\":\"a\0\",\"fromCode\":1}]", 34), "JSON として読めません（18 バイト目）"},
        {"a lone surrogate", R"([{"fromCode":1,"apps":["\udc00"]}])", "JSON として読めません（30 バイト目）"},
        {"a control character", "[{\"fromCode\":1,\"apps\":[\"a\tb\"]}]", "JSON として読めません（26 バイト目）"},
        {"not a list", R"({"fromCode":57})", "配列のはずがオブジェクトです"},
        {"a null rule", R"([null])", "[0]: オブジェクトのはずがnullです"},
        {"no fromCode", R"([{"fromCode":1},{"trigger":"press"}])", "[1].fromCode: 値がありません"},
        {"a null fromCode", R"([{"fromCode":null}])", "[0].fromCode: 値がありません"},
        {"fromCode below zero", R"([{"fromCode":-1}])", "[0].fromCode: 数が範囲を超えています"},
        {"fromCode past 32 bits", R"([{"fromCode":4294967296}])", "[0].fromCode: 数が範囲を超えています"},
        {"fromCode with a fraction", R"([{"fromCode":1.5}])", "[0].fromCode: 整数ではありません"},
        {"requiredMods below zero", R"([{"fromCode":1,"requiredMods":-2}])", "[0].requiredMods: 数が範囲を超えています"},
        {"an unknown trigger", R"([{"fromCode":57},{"fromCode":40,"trigger":"tap"}])", "[1].trigger: 「tap」は使えない値です"},
        {"an id that is no id", R"([{"fromCode":1,"id":"E621E1F8"}])", "[0].id: UUID の形ではありません"},
        {"enabled as a number", R"([{"fromCode":1,"enabled":1}])", "[0].enabled: 真偽値のはずが整数です"},
        {"longPress past a double", R"([{"fromCode":1,"longPress":1e400}])", "JSON として読めません（数が範囲を超えています）"},
        {"a null in the apps", R"([{"fromCode":1,"apps":["a",null]}])", "[0].apps[1]: 文字列のはずがnullです"},
        {"appNames as a list", R"([{"fromCode":1,"appNames":["A"]}])", "[0].appNames: オブジェクトのはずが配列です"},
        {"a null application name", R"([{"fromCode":1,"appNames":{"com.a":null}}])", "[0].appNames.com.a: 文字列のはずがnullです"},
        {"a target as text", R"([{"fromCode":1,"target":"key"}])", "[0].target: オブジェクトのはずが文字列です"},
        {"an unknown hold target button", R"([{"fromCode":1,"holdTarget":{"button":"sixth"}}])", "[0].holdTarget.button: 「sixth」は使えない値です"},
        {"a flat key without modifiers", R"([{"fromCode":1,"toKey":{"keyCode":1}}])", "[0].toKey.modifiers: 値がありません"},
        {"flat mods as text", R"([{"fromCode":1,"toMods":"256"}])", "[0].toMods: 整数のはずが文字列です"},
        {"a null key code", R"([{"fromCode":1,"target":{"key":{"keyCode":null,"modifiers":0}}}])", "[0].target.key.keyCode: 値がありません"},
        {"a sequence key of another type", R"([{"fromCode":1,"target":{"keys":[{"keyCode":1,"modifiers":0},3]}}])", "[0].target.keys[1]: オブジェクトのはずが整数です"},
        {"a step key without modifiers", R"([{"fromCode":1,"target":{"steps":[{},{"key":{"keyCode":1}}]}}])", "[0].target.steps[1].key.modifiers: 値がありません"},
        {"an unknown step kind", R"([{"fromCode":1,"target":{"steps":[{"kind":"jump"}]}}])", "[0].target.steps[0].kind: 「jump」は使えない値です"},
        {"a step id that is no id", R"([{"fromCode":1,"target":{"steps":[{"id":"1234"}]}}])", "[0].target.steps[0].id: UUID の形ではありません"},
        {"a palette id that is no id", R"([{"fromCode":1,"target":{"palette":"not-a-uuid"}}])", "[0].target.palette: UUID の形ではありません"},
        {"an amount as text", R"([{"fromCode":1,"target":{"amount":"3"}}])", "[0].target.amount: 整数のはずが文字列です"},
        {"a menu of numbers", R"([{"fromCode":1,"target":{"menu":[1,2]}}])", "[0].target.menu[0]: 文字列のはずが整数です"},
        {"keyboardType with a fraction", R"([{"fromCode":1,"keyboardType":40.5}])", "[0].keyboardType: 整数ではありません"},
        {"a bad value after a good first one", R"([{"fromCode":1,"kmMacroUID":"a","kmMacroUID":5}])", "[0].kmMacroUID: 文字列のはずが整数です"},
    };
    for (const RefusedText& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions go to the helper: readRulesText, which can only decline, and
        // decodeRulesText, which passes a declined text on and so is where the library's message
        // comes out.
        expectLeftToTheLibrary(c, readRulesText, decodeRulesText);
    }
}

} // namespace
} // namespace varnok::testing
