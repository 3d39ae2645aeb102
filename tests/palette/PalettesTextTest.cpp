// The palette list's direct reader against the JSON library's reading, which stays the reference:
// the same values and the same word on drawn ids, and every text the direct reader does not take
// left to the library, errors and all.

#include "base/Json.h"
#include "palette/PalettesFile.h"
#include "palette/PalettesText.h"

#include "support/LeftToTheLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace varnok::testing {
namespace {

using ItemKind = PaletteItem::Kind;

// A list read twice with its drawn ids made nil: those of their place in the file, the same at both
// readings, or (the library's own reading) ones the two readings differ in.
struct Masked {
    std::vector<KeyPalette> palettes;
    // Becomes true as soon as one id was made nil; compared below with the reader's own
    // inventedIds.
    bool drewIds = false;
};
// Reading twice tells drawn ids from stored ones: a stored id is the same both times, while a
// random one differs. An id derived from its place also repeats, so it is recognized by comparing
// it with drawnPaletteId or drawnItemId. With the drawn ones made nil, lists from two readers can
// be compared whole.
Masked masked(const std::function<std::vector<KeyPalette>()>& read) {
    Masked out{read()};
    const std::vector<KeyPalette> again = read();
    auto mask = [&out](Uuid& id, const Uuid& other, const Uuid& placed) {
        // Only an id that repeats and is not the one of its place counts as stored.
        if (id == other && id != placed) return;
        id = Uuid{};
        out.drewIds = true;
    };
    // Bounded by both readings, so that two lists of different length end in a failed comparison
    // rather than an access past the end.
    for (std::size_t p = 0; p < out.palettes.size() && p < again.size(); ++p) {
        mask(out.palettes[p].id, again[p].id, drawnPaletteId(p));
        for (std::size_t i = 0; i < out.palettes[p].items.size() && i < again[p].items.size(); ++i)
            mask(out.palettes[p].items[i].id, again[p].items[i].id, drawnItemId(p, i));
    }
    return out;
}
// The reference path: the whole text is parsed first and the values are decoded from the tree.
Masked libraryReading(std::string_view text) {
    return masked([text] { return readJson<std::vector<KeyPalette>>(parseJson(text)); });
}

// Two palettes that between them set the optional members and both values of detail. The ids are
// all fixed, because the test compares whole values and expects no invented id.
std::vector<KeyPalette> richPalettes() {
    // The title and text hold what a writer has to escape or pass through unharmed: quotes,
    // backslash, slash, control characters, DEL, a two-byte letter and an emoji beyond the basic
    // plane. The empty second target must survive as well.
    PaletteItem odd = PaletteItem::make(ItemKind::open, "\"引用\" a\\b/c", "\b\f\n\r\t\x01\x1f\x7f é 🙂", {"https://a.jp/x", ""});
    odd.id = *Uuid::parse("5C3E8D2A-1B4F-4C6D-9E7F-0A1B2C3D4E5F");
    odd.kmMacroUID = "K/1";
    odd.macro = *Uuid::parse("0D6E1A10-0000-4000-8000-000000000001");
    odd.newWindow = true;
    odd.arrange = true;
    // Left at its defaults apart from the id, so a member that the writer omits is read back as
    // the default.
    PaletteItem header = PaletteItem::make(ItemKind::header);
    header.id = *Uuid::parse("0D6E1A10-0000-4000-8000-000000000002");
    PaletteItem macro = PaletteItem::make(ItemKind::macro, "m");
    macro.id = *Uuid::parse("0D6E1A10-0000-4000-8000-000000000003");
    KeyPalette full = KeyPalette::make("名前", {odd, header, macro});
    full.id = *Uuid::parse("0D6E1A10-0000-4000-8000-000000000010");
    full.detail = false;
    full.kmGroupUID = "G";
    KeyPalette plain = KeyPalette::make("");
    plain.id = *Uuid::parse("0D6E1A10-0000-4000-8000-000000000011");
    plain.detail = true;
    return {full, plain};
}

TEST(PalettesText, ReadsTheFileAndTheCacheAsWritten) {
    const auto list = richPalettes();
    // The list is written in two ways, by the direct writer and by dumping the library's tree. The
    // reader has to take both.
    for (const std::string& text : {*palettesText(list), encodePalettes(list).dump()}) {
        const auto read = readPalettesText(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->palettes, list);
        EXPECT_FALSE(read->inventedIds);
    }
}

// nested(3) gives "[[[]]]", three levels deep.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(PalettesText, ReadsAsTheLibraryReadsOrLeavesItTheText) {
    struct Case {
        const char* name;
        std::string text;
        bool direct;   // the direct reader takes it
    };
    const std::string id = "0d6e1a10-0000-4000-8000-00000000000a";
    // The depth cases sit on both sides of the direct reader's limit of 200 levels. An unknown
    // member of a palette already lies two deep, so 2 + 198 = 200 is taken and 199 is not. Within
    // an item it lies four deep, in list, palette, items and item, so 196 is the last that fits
    // and 197 goes to the library.
    const Case cases[] = {
        {"empty list", " [ ] ", true},
        {"defaults everywhere", R"([{},{"items":[{}]}])", true},
        {"nulls keep the defaults", R"([{"id":null,"name":null,"items":null,"kmGroupUID":null,"detail":null},
          {"items":[{"id":null,"kind":null,"title":null,"text":null,"targets":null,"kmMacroUID":null,
          "newWindow":null,"arrange":null,"macro":null}]}])", true},
        {"a palette's id stored, an item's drawn", R"([{"id":")" + id + R"(","items":[{"kind":"text"}]}])", true},
        {"an item's id stored, the palette's drawn", R"([{"items":[{"id":")" + id + R"("}]}])", true},
        {"every id stored", R"([{"id":")" + id + R"(","items":[{"id":")" + id + R"("},{"id":")" + id + R"("}]},{"id":")" + id + R"("}])", true},
        {"every kind and both details", R"([{"id":")" + id + R"(","detail":true,"items":[{"kind":"text"},{"kind":"open"},
          {"kind":"macro","macro":")" + id + R"("},{"kind":"header"}]},{"detail":false}])", true},
        {"unknown members of every shape", R"([{"x":{"a":[1,2.5e3,"s",true,false,null,{}]},"items":[{"y":[[]],"kind":"open","z":-0}]}])", true},
        {"members out of order", R"([{"name":"n","items":[{"title":"t","targets":["a","b"],"arrange":true}],"id":")" + id + R"("}])", true},
        {"escapes", R"([{"\u006eame":"\u00e9\ud834\udd1e\/\"\\\b\f\n\r\t\u0000","items":[{"kind":"\u0074ext"}]}])", true},
        {"space everywhere", "\r\n\t[ {\n \"name\" :\t\"a\" , \"items\" : [ { } ] } ]\n", true},
        {"deep within an unknown member", R"([{"x":)" + nested(198) + R"(,"items":[{"y":)" + nested(196) + "}]}]", true},
        // Read by the library, with the same result.
        {"deeper within an unknown member", R"([{"x":)" + nested(199) + "}]", false},
        {"deeper within an item", R"([{"items":[{"y":)" + nested(197) + "}]}]", false},
        {"a member twice", R"([{"name":"a","name":"b","items":[{"title":"x","title":null}]}])", false},
        {"an id twice, the last null", R"([{"id":")" + id + R"(","id":null}])", false},
        {"a very long integer", R"([{"x":123456789012345678901234567890}])", false},
        {"a byte-order mark", "\xef\xbb\xbf[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto direct = readPalettesText(c.text);
        // Checked in both directions: a text refused without need would still read correctly
        // through the library, and only this line would notice.
        EXPECT_EQ(direct.has_value(), c.direct);
        const Masked reference = libraryReading(c.text);
        if (direct) {
            // Read anew inside the helper, as it needs two independent readings to find the drawn
            // ids.
            const Masked read = masked([&c] { return readPalettesText(c.text)->palettes; });
            EXPECT_EQ(read.palettes, reference.palettes);
            EXPECT_EQ(direct->inventedIds, reference.drewIds);
        }
        // decodePalettes is checked for each case, whichever reader ends up taking the text, so
        // its result and its word on drawn ids may not depend on the route.
        const Masked decoded = masked([&c] { return decodePalettes(c.text).palettes; });
        EXPECT_EQ(decoded.palettes, reference.palettes);
        EXPECT_EQ(decodePalettes(c.text).inventedIds, reference.drewIds);
    }
}

// Whatever the direct reader refuses reaches the library, whose message says where and what.
TEST(PalettesText, BadTextFailsWithTheLibrarysError) {
    // Name, text and the expected message. Byte positions count from 1, and a text that ends too
    // soon is reported one past its end: the first case has 36 bytes and fails at 37. The NUL case
    // passes its length of 15, since a plain literal would stop at the NUL, which is byte 12.
    // Errors about values name a path such as [0].items[1] instead.
    const RefusedText cases[] = {
        {"cut short", R"([{"name":"a","items":[{"kind":"text")", "JSON として読めません（37 バイト目）"},
        {"a comma too many", R"([{"name":"a",}])", "JSON として読めません（14 バイト目）"},
        {"text after the list", R"([] [])", "JSON として読めません（4 バイト目）"},
        {"a NUL byte", std::string("[{\"name\":\"a\0\"}]", 15), "JSON として読めません（12 バイト目）"},
        {"a number out of range", R"([{"x":1e400}])", "JSON として読めません（数が範囲を超えています）"},
        {"an object for the list", R"({"name":"p"})", "配列のはずがオブジェクトです"},
        {"a null palette", R"([null])", "[0]: オブジェクトのはずがnullです"},
        {"an item of another type", R"([{"items":[{},3]}])", "[0].items[1]: オブジェクトのはずが整数です"},
        {"items as an object", R"([{"items":{"kind":"text"}}])", "[0].items: 配列のはずがオブジェクトです"},
        {"an unknown kind", R"([{"items":[{"kind":"paste"}]}])", "[0].items[0].kind: 「paste」は使えない値です"},
        {"an item id that is no id", R"([{"items":[{"id":"not-a-uuid"}]}])", "[0].items[0].id: UUID の形ではありません"},
        {"a palette id as a number", R"([{"id":5}])", "[0].id: UUID の文字列のはずが整数です"},
        {"a macro as a number", R"([{"items":[{"macro":5}]}])", "[0].items[0].macro: UUID の文字列のはずが整数です"},
        {"a name as a number", R"([{"name":3}])", "[0].name: 文字列のはずが整数です"},
        {"a null target", R"([{"items":[{"targets":["a",null]}]}])", "[0].items[0].targets[1]: 文字列のはずがnullです"},
        {"a detail as text", R"([{"detail":"yes"}])", "[0].detail: 真偽値のはずが文字列です"},
        {"a new window as a number", R"([{"items":[{"newWindow":0}]}])", "[0].items[0].newWindow: 真偽値のはずが整数です"},
        {"a bad value after a good first one", R"([{"name":"a","name":5}])", "[0].name: 文字列のはずが整数です"},
    };
    for (const RefusedText& c : cases) {
        SCOPED_TRACE(c.name);
        // Both readers are handed over, as each case concerns the pair: the direct one has to
        // decline and the full one has to fail with the message.
        expectLeftToTheLibrary(c, readPalettesText, decodePalettes);
    }
}

} // namespace
} // namespace varnok::testing
