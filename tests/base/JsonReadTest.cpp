#include "base/Json.h"
#include "base/JsonOutline.h"
#include "base/JsonText.h"
#include "base/L10n.h"
#include "fuzz/JsonIdentical.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace varnok {
namespace {

using testing::identical;

// parseJson reads what the library reads, into the same values, and refuses what it refuses with
// the same message: the quick path and the library's must never tell two stories.
TEST(JsonRead, AgreesWithTheLibraryOnEveryKindOfText) {
    const std::string_view texts[] = {
        // numbers: the kinds, the edges of each, and what is not a number
        "0", "-0", "7", "-7", "123456789012345678", "-123456789012345678", "1234567890123456789",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "1.5",
        "-0.0", "2.5e3", "1E-2", "0e0", "1e400", "-1e400", "1e-400", "0.1", "01", "-01", "1.", ".5", "-", "1e",
        "1e+", "+1", "0x10", "NaN", "Infinity",
        // literals
        "true", "false", "null", "tru", "nul", "True",
        // strings: escapes, surrogates, UTF-8 and what breaks each
        R"("")", R"("plain")", R"("\"\\\/\b\f\n\r\t")", R"("\u0000")", R"("\u00e9\u3042")", R"("\ud83d\ude00")",
        R"("\ud83d")", R"("\ude00")", R"("\ud83dx")", R"("\ud83d\u0041")", R"("\x")", R"("\u12")", R"("\u12G4")",
        "\"\x01\"", "\"tab\there\"", "\"\xc3\xa9\"", "\"\xe3\x81\x82\"", "\"\xf0\x9f\x98\x80\"", "\"\xc3\"",
        "\"\xc0\xaf\"", "\"\xe0\x80\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"",
        "\"\xff\"", "\"\x80\"", "\"open",
        // structure
        "{}", "[]", " [ ] ", "\t\r\n{\n}\n", R"({"a":1,"a":2})", R"({"b":[1,{"c":null}],"a":"x"})",
        R"({"k" : true , "j":[ false ,null]})", R"([[[[[]]]]])", R"({"a":1,})", "[1,]", "[1 2]", "[,1]",
        R"({"a" 1})", R"({a:1})", R"({"a":})", "{", "[", "}", "]", "{} x", "1 2", "[] []",
        // what the library skips or refuses before any value
        "", "   ", "\xef\xbb\xbf{}", "\xef\xbb\xbf", "/* c */ 1", "[1] // c",
    };
    for (const std::string_view text : texts) {
        SCOPED_TRACE(std::string(text));
        std::optional<Json> library;
        try {
            library = Json::parse(text.begin(), text.end(), nullptr, true, false);
        } catch (const Json::exception&) {
        }
        if (library) {
            Json ours;
            ASSERT_NO_THROW(ours = parseJson(text));
            EXPECT_TRUE(identical(ours, *library)) << ours.dump();
        } else {
            EXPECT_THROW(parseJson(text), JsonError);
        }
    }
}

// Long plain runs are read several bytes at a time, and valid UTF-8 is taken in place within them:
// whatever breaks a run, or only looks as if it might, is found at every place in it, and a string
// cut short anywhere still fails as the library's does.
TEST(JsonRead, StringsAgreeWithTheLibraryWhereverTheirSpecialBytesFall) {
    const std::string_view specials[] = {
        "\\\"", "\\n", "\\u00e9", "\x01", "\x7f",
        // valid: the first and last character of each length, either side of the surrogates, runs
        "\xc3\xa9", "\xe3\x81\x82", "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80",
        "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "\xf0\x9f\x98\x80\xe3\x81\x82\xc3\xa9",
        "\xe6\x89\x8b\xe9\xa0\x86 {\xe6\x97\xa5\xe6\x99\x82:yyyy-MM-dd} 0",
        // truncated, or a continuation byte that is not one
        "\xc3", "\xe3\x81", "\xf0\x9f\x98", "\xc3\x41", "\xe3\x41\x82", "\xe3\x81\x41", "\xf0\x9f\x41\x80",
        "\xf0\x9f\x98\x41", "\xe3\x81\x82\xe3\x81",
        // overlong, surrogate, past U+10FFFF, a stray continuation, bytes that lead nothing
        "\xc0\xaf", "\xc1\xbf", "\xe0\x9f\xbf", "\xf0\x8f\xbf\xbf", "\xed\xa0\x80", "\xed\xbf\xbf",
        "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\x80", "\xbf", "\xe3\x81\x82\x82", "\xf8\x88\x80\x80\x80", "\xfe", "\xff",
    };
    for (const std::string_view special : specials) {
        for (std::size_t at = 0; at <= 21; ++at) {
            const std::string body = std::string(at, 'a') + std::string(special) + std::string(21 - at, 'b');
            const std::string quoted = "\"" + body + "\"", open = "\"" + body;
            for (const std::string& text : {quoted, open, "[" + quoted + ",\"" + body + "\"]"}) {
                SCOPED_TRACE(::testing::PrintToString(text));
                std::optional<Json> library;
                try {
                    library = Json::parse(text.begin(), text.end(), nullptr, true, false);
                } catch (const Json::exception&) {
                }
                if (library) {
                    Json ours;
                    ASSERT_NO_THROW(ours = parseJson(text));
                    EXPECT_TRUE(identical(ours, *library)) << ours.dump();
                } else {
                    EXPECT_THROW(parseJson(text), JsonError);
                }
                // The string reader alone, whose refusals the library's second reading would hide.
                if (text[0] != '"') continue;
                const char* p = text.data();
                std::string out;
                const bool read = readJsonString(p, text.data() + text.size(), out);
                EXPECT_EQ(read, library.has_value());
                if (read && library) {
                    EXPECT_EQ(out, library->get<std::string>());
                    EXPECT_EQ(p, text.data() + text.size());
                }
            }
        }
    }
}

// Space of any length, a pretty document's indentation included, is skipped up to what is not space.
TEST(JsonRead, TheCursorSkipsSpaceOfAnyLengthAndNothingElse) {
    for (std::size_t n = 0; n <= 20; ++n) {
        for (const std::string& space : {std::string(n, ' '), "\n" + std::string(n, ' '), std::string(n, ' ') + "\t\r\n "}) {
            const auto text = [&](std::string_view stray) {
                return "{" + space + "\"k\"" + space + ":" + space + "[1," + space + "\"v\"" + space + "]" + space +
                       std::string(stray) + "}" + space;
            };
            const std::string plain = text("");
            SCOPED_TRACE(::testing::PrintToString(plain));
            JsonCursor c(plain);
            EXPECT_TRUE(c.skip() && c.atEnd());
            for (const std::string_view stray : {"x", "\x0b", "\f", "\xc2\xa0"}) {
                const std::string strayed = text(stray);
                JsonCursor refused(strayed);
                EXPECT_FALSE(refused.skip());
            }
        }
    }
}

// Up to the depth any document may have, read; deeper, refused before any tree is built, however
// deep (a tree that deep would overflow the stack in the library's recursive copies and writing).
TEST(JsonRead, NestingPastTheDepthLimitIsRefused) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const Json j = parseJson(nested(maxJsonDepth));
    int depth = 1;
    for (const Json* at = &j; at->is_array() && at->size() == 1; at = &(*at)[0]) ++depth;
    EXPECT_EQ(depth, maxJsonDepth);
    // Brackets inside strings are text.
    EXPECT_NO_THROW(parseJson("[\"" + nested(5000) + "\"]"));
    for (const std::size_t deep : {std::size_t(maxJsonDepth) + 1, std::size_t(200000)}) {
        try {
            parseJson(nested(deep));
            FAIL() << deep;
        } catch (const JsonError& e) {
            EXPECT_EQ(e.problem(), "JSON の入れ子が 512 段を超えています");
        }
    }
}

// The elements of a top-level array at any depth and length, each as it stands; anything that is
// not one array in JSON's grammar gives none.
TEST(JsonRead, ArrayElementsAreFoundWithoutBuildingThem) {
    using List = std::vector<std::string_view>;
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(jsonArrayElements(" [ ] "), List{});
    EXPECT_EQ(jsonArrayElements("[1, \"a]\\\"\" , {\"k\": [true, null]} ,-0.5e+3,[]]"),
              (List{"1", "\"a]\\\"\"", "{\"k\": [true, null]}", "-0.5e+3", "[]"}));
    EXPECT_EQ(jsonArrayElements("[" + deep + ",\"\xff\"]"), (List{deep, "\"\xff\""}));
    for (const std::string& bad : std::vector<std::string>{"", "{}", "1", "[1,]", "[,1]", "[1 2]", "[1]]", "[[1]", "[1] x", "[{\"a\"}]",
                                  "[{\"a\":1,}]", "[{1:2}]", "[01]", "[1.]", "[\"a\nb\"]", "[\"\\x\"]", "[\"\\u12\"]",
                                  "[tru]", "[\"a\"", std::string("[\"\0\"]", 5), deep.substr(1)})
        EXPECT_EQ(jsonArrayElements(bad), std::nullopt) << bad.substr(0, 40);
}

TEST(JsonRead, ABadDocumentIsReportedWhereTheLibraryFindsIt) {
    // The quick path gives up at the same byte; the message still comes from the library's count.
    try {
        parseJson(R"({"a":[1,2,}])");
        FAIL();
    } catch (const JsonError& e) {
        EXPECT_EQ(e.kind(), JsonError::Kind::syntax);
        EXPECT_EQ(e.problem(), L("JSON として読めません（%@ バイト目）", std::string("11")));
    }
}

// A NUL byte ends nothing: every byte is read, and a NUL anywhere fails where it stands.
TEST(JsonRead, ANulByteFailsTheTextWhereItStands) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::size_t byte;
    };
    const Case cases[] = {
        {"[1]\0{\"a\": junk"s, 4},
        {"{\"a\":1}\0\0\0"s, 8},
        {"\0"s, 1},
        {"[\"a\0b\"]"s, 4},
        {"[1,\0 2]"s, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        try {
            parseJson(c.text);
            FAIL() << "read";
        } catch (const JsonError& e) {
            EXPECT_EQ(e.kind(), JsonError::Kind::syntax);
            EXPECT_EQ(e.problem(), L("JSON として読めません（%@ バイト目）", std::to_string(c.byte)));
        }
    }
    // Escaped, it is a character like any other.
    EXPECT_EQ(parseJson(R"(["a\u0000b"])")[0].get<std::string>(), "a\0b"s);
}

TEST(JsonRead, AFailureStillNamesItsWholePath) {
    // The first reading keeps no paths; the error comes from the second, which does.
    try {
        decodeJson<std::vector<std::map<std::string, int>>>(R"([{"a":1},{"a":2,"b":"x"}])");
        FAIL();
    } catch (const JsonError& e) {
        EXPECT_EQ(e.path(), "[1].b");
        EXPECT_EQ(e.kind(), JsonError::Kind::type);
    }
}

} // namespace
} // namespace varnok
