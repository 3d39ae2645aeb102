// The macro list's direct reader and writer against the JSON library's reading and writing, which
// stay the reference: the same bytes out, the same values in, and every text the direct reader
// does not take left to the library, errors and all.

#include "base/Json.h"
#include "macro/Macro.h"
#include "macro/MacrosFile.h"
#include "macro/MacrosText.h"
#include "store/Store.h"

#include "support/LeftToTheLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace varnok::testing {
namespace {

using K = MacroStep::Kind;

// The whole reference path for writing: the list becomes a JSON value and then the text the store
// would hold. It throws when a string is not UTF-8, which the tests below count on.
std::string libraryText(const std::vector<Macro>& list) { return Store::encode(encodeMacros(list)); }
// Goes to the library without trying readMacrosText first, so its result can serve as the
// reference for both readMacrosText and decodeMacros.
std::vector<Macro> libraryRead(std::string_view text) { return readJson<std::vector<Macro>>(parseJson(text)); }

// Zeros fill the last group up to its twelve digits, so idOf(20) ends in 000000000020. n must not
// be negative: the minus sign would land inside the group, and the result of parse is dereferenced
// unchecked.
Uuid idOf(int n) {
    std::string s = "0D6E1A10-0000-4000-8000-" + std::string(12 - std::to_string(n).size(), '0') + std::to_string(n);
    return *Uuid::parse(s);
}

// Every member set away from its default somewhere, texts that need escaping, both kinds of empty.
std::vector<Macro> richList() {
    MacroStep full = MacroStep::make(K::ifThen);
    full.id = idOf(1);
    full.urls = {"https://example.com/a?b=c", ""};
    full.newWindow = true;
    full.path = "/tmp/x y";
    full.appPath = "/Applications/Notes.app";
    full.bundleID = "com.example.Notes";
    full.spot = WindowSpot::topLeft;
    full.dx = -12;
    // Together with count below, which takes the smallest int, this puts both ends of the integer
    // range through the writers and back through the reader.
    full.dy = std::numeric_limits<int>::max();
    full.key = KeyCombo{KeyCombo::unset, 0x1B00 | 0x20000};
    // Covers the quote, the backslash, a slash, the control characters with short escapes and two
    // without (0x01 and 0x1f), then 0x7f and characters of two, three and four bytes in UTF-8.
    full.text = "引用 \"a\" \\ / \n\t\r\b\f \x01\x1f\x7f é 𝄞";
    full.menu = {"ファイル", "書き出す…"};
    full.seconds = 2.25;
    full.macs = {"iMac"};
    full.off = true;
    full.memo = "メモ";
    full.keepGoing = true;
    full.varName = "v";
    full.mode = "front";
    full.find = "a";
    full.replace = "b";
    full.macro = idOf(2);
    full.start = "08:30";
    full.end = "";
    full.days = {2, 6, -1};
    full.count = std::numeric_limits<int>::min();
    full.dest = "~/Out";
    full.clicks = 2;
    MacroStep leaf = MacroStep::make(K::wait);
    leaf.id = idOf(3);
    // Each value is a different shape of number to print: a fraction, a whole number, a very small
    // and a very large one, negative zero and a longer decimal. The byte comparison fails if the
    // direct writer formats any of them differently from the library.
    for (double seconds : {0.1, 1.0, 1e-7, 1e21, -0.0, 123456.789}) {
        leaf.seconds = seconds;
        full.then.push_back(leaf);
        // The next id is set after the push, so the six copies carry ids 3 to 8. When the loop
        // ends leaf holds id 9 and 123456.789 seconds, and in that state it is used again below.
        leaf.id = idOf(static_cast<int>(full.then.size()) + 3);
    }
    MacroStep inner = MacroStep::make(K::repeatSteps);
    inner.id = idOf(20);
    // Puts a step two levels below the top one, within otherwise and then within then. The tests
    // spoil exactly this step to check that a refusal deep in the tree reaches the caller.
    inner.then = {leaf};
    full.otherwise = {inner};

    // The order matters to the tests, which reach in by index: steps[0] is the nested step and
    // steps[1] is the plain wait step whose seconds they replace with infinity.
    Macro m = Macro::make("朝の支度 / 仕事", {full, leaf});
    m.id = idOf(100);
    m.kmMacroUID = "KM-1";
    m.group = "仕事";
    m.offMacs = {"MacBook", ""};
    MacroTrigger t = MacroTrigger::make(MacroTrigger::Kind::app, "iMac");
    t.id = idOf(200);
    t.repeatMode = MacroTrigger::Repeat::monthly;
    t.days = {};
    t.day = 31;
    t.bundleID = "com.example.Mail";
    t.appName = "Mail";
    t.appPath = "/Applications/Mail.app";
    t.event = MacroTrigger::AppEvent::activate;
    t.path = "~/Drop";
    t.abbr = "；；";
    t.off = true;
    MacroTrigger plain = MacroTrigger::make(MacroTrigger::Kind::time, "");
    plain.id = idOf(201);
    m.triggers = {t, plain};

    Macro bare = Macro::make("");
    bare.id = idOf(101);
    // The full macro comes first and the bare one second. The spoiling functions below rely on
    // both being there, as three of them change l[0] and one changes l[1].
    return {m, bare};
}

TEST(MacrosText, WritesTheLibrarysBytes) {
    const std::vector<std::vector<Macro>> cases{{}, {Macro::make("")}, richList()};
    for (const auto& list : cases) {
        const auto text = macrosText(list);
        // Stops the test when the writer declined the list, since the next line dereferences the
        // optional.
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, libraryText(list));
    }
    // The history's snapshots join the elements one by one into the same text.
    const auto rich = richList();
    // Fixes what macroElementText leaves to whoever joins the elements: the brackets, the comma
    // with its line break, and the final newline. The element text has to bring its own
    // indentation for the bytes to match.
    EXPECT_EQ("[\n" + *macroElementText(rich[0]) + ",\n" + *macroElementText(rich[1]) + "\n]\n", libraryText(rich));
    // Not finite (no reading gives one): null, as the library writes it.
    auto odd = richList();
    odd[0].steps[1].seconds = std::numeric_limits<double>::infinity();
    EXPECT_EQ(*macrosText(odd), libraryText(odd));
    // Text that is not UTF-8, wherever it stands, is left to the library, which refuses it.
    for (auto spoil : std::vector<std::function<void(std::vector<Macro>&)>>{
             [](auto& l) { l[0].name = "\xff"; },
             [](auto& l) { l[0].steps[0].otherwise[0].then[0].memo = "a\xc3"; },
             [](auto& l) { l[0].triggers[1].abbr = "\xed\xa0\x80"; },   // a surrogate
             [](auto& l) { l[1].offMacs = {"ok", "\xc0\x80"}; },        // overlong
         }) {
        // A fresh list for each function, so every pass holds just one bad string and a refusal
        // can only come from that one.
        auto list = richList();
        spoil(list);
        // One bad string anywhere makes the writer decline the whole list; it does not return a
        // partial text.
        EXPECT_FALSE(macrosText(list));
        // The bad string is in the first macro or the second depending on the function, so it is
        // enough that one of the two elements is declined.
        EXPECT_TRUE(!macroElementText(list[0]) || !macroElementText(list[1]));
        EXPECT_ANY_THROW(libraryText(list));
    }
}

// The defaults cache's element: the library's compact dump, byte for byte, for every member and
// escape; text that is not UTF-8 left to the library.
TEST(MacrosText, WritesTheLibrarysCompactBytesForTheCache) {
    auto odd = richList();
    odd[0].steps[1].seconds = std::numeric_limits<double>::infinity();
    // The same list with and without the infinite seconds, then a macro with nothing but defaults.
    // The texts are compared macro by macro because the cache's form is that of one element, not
    // of a list.
    for (const auto& list : {richList(), odd, std::vector<Macro>{Macro::make("")}}) {
        for (const Macro& m : list) {
            const auto text = macroCompactText(m);
            ASSERT_TRUE(text);
            // dump() without an argument writes no line breaks or indentation, unlike the text
            // macrosText has to match.
            EXPECT_EQ(*text, JsonTraits<Macro>::write(m).dump());
        }
    }
    auto spoilt = richList();
    spoilt[0].steps[0].otherwise[0].then[0].memo = "a\xc3";
    EXPECT_FALSE(macroCompactText(spoilt[0]));
}

TEST(MacrosText, ReadsBackWhatItWrites) {
    const auto list = richList();
    const auto read = readMacrosText(*macrosText(list));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, list);
    // The compact form of the defaults cache reads directly too.
    const auto cached = readMacrosText(writeJson(list).dump());
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, list);
}

// Ids drawn for values without one differ from reading to reading: they are written as one mark.
std::string marked(const std::vector<Macro>& list, std::string_view input) {
    // Matches upper-case digits only, the form in which ids stand in the written text. It is
    // static so that the expression is compiled once for all the cases.
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::string out;
    const std::string text = libraryText(list);
    // Marks the start of the text not yet copied to out; after each match it moves to just past
    // that id.
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), uuid), end; it != end; ++it) {
        out.append(from, (*it)[0].first);
        // An id found in the input must agree between the two readings, so it is kept; one that is
        // not there was drawn during reading and becomes the mark. The search is case-sensitive,
        // so an id counts as the input's own only if it stands there exactly as written out.
        out += input.find(it->str()) == std::string_view::npos ? "(new)" : it->str();
        from = (*it)[0].second;
    }
    // Copies what follows the last id, or the whole text when there was none, as for the empty
    // list.
    out.append(from, text.cend());
    return out;
}

TEST(MacrosText, ReadsAsTheLibraryReadsOrLeavesItTheText) {
    struct Case {
        const char* name;
        const char* text;
        bool direct;   // the direct reader takes it
    };
    const Case cases[] = {
        {"empty list", " [ ] ", true},
        {"defaults everywhere", R"([{},{"steps":[{}],"triggers":[{}]}])", true},
        {"nulls keep the defaults", R"([{"id":null,"name":null,"kmMacroUID":null,"steps":[{"seconds":null,"days":null,
          "bundleID":null,"then":null,"key":null,"macro":null}],"triggers":[{"days":null,"time":null}]}])", true},
        {"unknown members of every shape", R"([{"x":{"a":[1,2.5e3,"s",true,false,null,{}]},"steps":[{"y":[[]],"kind":"text"}],
          "triggers":[{"z":-0}]}])", true},
        {"the older key text", R"([{"steps":[{"keys":"cmd+shift+t"},{"key":null,"keys":"opt+a"},
          {"key":{"keyCode":1,"modifiers":0},"keys":"cmd+b"},{"keys":"no such key"},{"keys":null}]}])", true},
        {"a key with a member more", R"([{"steps":[{"key":{"modifiers":256,"keyCode":4294967295,"x":1}}]}])", true},
        {"members out of order", R"([{"triggers":[{"time":"10:00","abbr":"ab","kind":"abbr"}],"name":"n","id":"0d6e1a10-0000-4000-8000-00000000000a"}])", true},
        {"integers as seconds", R"([{"steps":[{"seconds":3},{"seconds":-2},{"seconds":1E2}]}])", true},
        {"escapes", R"([{"name":"\u00e9\ud834\udd1e\/\"\\\b\f\n\r\t\u0000"}])", true},
        {"integer edges", R"([{"steps":[{"dx":-2147483648,"dy":2147483647,"key":{"keyCode":0,"modifiers":-0}}]}])", true},
        {"space everywhere", "\r\n\t[ {\n \"name\" :\t\"a\" , \"steps\" : [ ] } ]\n", true},
        // Read by the library, with the same result.
        {"a whole number with a fraction", R"([{"steps":[{"dx":2.0,"count":1e1}],"triggers":[{"day":3.0}]}])", false},
        {"a member twice", R"([{"name":"a","name":"b","steps":[{"text":"x","text":null}]}])", false},
        {"a key twice", R"([{"steps":[{"key":{"keyCode":1,"keyCode":2,"modifiers":0}}]}])", false},
        {"a very long integer", R"([{"x":123456789012345678901234567890}])", false},
        {"a byte-order mark", "\xef\xbb\xbf[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto direct = readMacrosText(c.text);
        // Checks both directions: a text the direct reader should take but declines fails, and so
        // does one it should leave to the library but takes.
        EXPECT_EQ(direct.has_value(), c.direct);
        // Read for every case, including those the direct reader leaves alone, so each text in the
        // table must be one the library accepts.
        const auto reference = libraryRead(c.text);
        if (direct) {
            // Compared as marked text and not with ==, because each reading draws its own ids for
            // values that have none.
            EXPECT_EQ(marked(*direct, c.text), marked(reference, c.text));
        }
        // decodeMacros must give the library's result whichever way the text was read, so this
        // check stands outside the condition.
        EXPECT_EQ(marked(decodeMacros(c.text), c.text), marked(reference, c.text));
    }
}

// Whatever the direct reader refuses reaches the library, whose message says where and what.
TEST(MacrosText, BadTextFailsWithTheLibrarysError) {
    // Syntax errors give a byte counted from 1: the cut text is 36 bytes long and is reported at
    // 37, one past its end, and the stray comma's text fails at byte 14, the closing brace. Errors
    // of type or value give the path instead, with list positions counted from 0. The NUL case
    // needs a std::string with an explicit length, as a plain literal would end at the NUL.
    const RefusedText cases[] = {
        {"cut short", R"([{"name":"a","steps":[{"kind":"wait")", "JSON として読めません（37 バイト目）"},
        {"a comma too many", R"([{"name":"a",}])", "JSON として読めません（14 バイト目）"},
        {"text after the list", R"([] [])", "JSON として読めません（4 バイト目）"},
        {"a NUL byte", std::string("[{\"name\":\"a\0\"}]", 15), "JSON として読めません（12 バイト目）"},
        {"a lone surrogate", R"([{"name":"\udc00"}])", "JSON として読めません（16 バイト目）"},
        {"a control character", "[{\"name\":\"a\tb\"}]", "JSON として読めません（12 バイト目）"},
        {"a step of another type", R"([{"steps":[3]}])", "[0].steps[0]: オブジェクトのはずが整数です"},
        {"a null macro", R"([null])", "[0]: オブジェクトのはずがnullです"},
        {"a null text in a list", R"([{"steps":[{"urls":["a",null]}]}])", "[0].steps[0].urls[1]: 文字列のはずがnullです"},
        {"a key code below zero", R"([{"steps":[{"key":{"keyCode":-1,"modifiers":0}}]}])", "[0].steps[0].key.keyCode: 数が範囲を超えています"},
        {"a modifier past 32 bits", R"([{"steps":[{"key":{"keyCode":1,"modifiers":4294967296}}]}])",
         "[0].steps[0].key.modifiers: 数が範囲を超えています"},
        {"a null key code", R"([{"steps":[{"key":{"keyCode":null,"modifiers":0}}]}])", "[0].steps[0].key.keyCode: 値がありません"},
        {"an unknown spot", R"([{"steps":[{},{"spot":"middle"}]}])", "[0].steps[1].spot: 「middle」は使えない値です"},
        {"an unknown repeat", R"([{"triggers":[{"repeatMode":"yearly"}]}])", "[0].triggers[0].repeatMode: 「yearly」は使えない値です"},
        {"a count as text", R"([{"steps":[{"count":"3"}]}])", "[0].steps[0].count: 整数のはずが文字列です"},
        {"off as a number", R"([{"triggers":[{"off":0}]}])", "[0].triggers[0].off: 真偽値のはずが整数です"},
        {"a trigger id that is no id", R"([{"triggers":[{"id":"1234"}]}])", "[0].triggers[0].id: UUID の形ではありません"},
        {"a bad value after a good first one", R"([{"name":"a","name":5}])", "[0].name: 文字列のはずが整数です"},
    };
    for (const RefusedText& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes both entry points, the direct reader that has to decline the text and the decoder
        // whose error is expected to carry the message from the table.
        expectLeftToTheLibrary(c, readMacrosText, decodeMacros);
    }
}

} // namespace
} // namespace varnok::testing
