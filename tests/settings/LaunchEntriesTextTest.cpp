// The entries file's direct reader against the JSON library's reading, which stays the reference:
// the same values, and every text the direct reader does not take left to the library, errors and
// all, worded by the store as always.

#include "settings/LaunchEntriesText.h"

#include "base/Files.h"
#include "base/Json.h"
#include "platform/virtual/VirtualServices.h"
#include "store/Store.h"
#include "support/TempFolder.h"

#include "support/LeftToTheLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace varnok {
namespace {

using testing::expectLeftToTheLibrary;
using testing::RefusedText;
using testing::TempFolder;

// A list read twice with its drawn ids made nil: the two readings differ in those and only those.
std::vector<LaunchEntry> withDrawnIdsMasked(const std::function<std::vector<LaunchEntry>()>& read) {
    // An id missing from the text is drawn anew on each read, so it differs between the two lists;
    // an id given in the text is equal in both and survives the mask. Comparing unmasked lists
    // would fail on the drawn ids alone.
    std::vector<LaunchEntry> out = read();
    const std::vector<LaunchEntry> again = read();
    auto mask = [](Uuid& id, const Uuid& other) {
        if (id != other) id = Uuid{};
    };
    // Bounded by both sizes, so two readings of unequal length are compared as far as they go
    // without running past either end.
    for (std::size_t e = 0; e < out.size() && e < again.size(); ++e) {
        mask(out[e].id, again[e].id);
        for (std::size_t s = 0; s < out[e].afterSteps.size() && s < again[e].afterSteps.size(); ++s)
            mask(out[e].afterSteps[s].id, again[e].afterSteps[s].id);
    }
    return out;
}

// Builds one entry with its optional members filled and one nearly empty, with fixed ids
// throughout so that a round trip can be compared exactly. The title mixes quotes, a backslash,
// control characters and a character outside the 16-bit range to exercise escaping.
std::vector<LaunchEntry> richEntries() {
    auto full = LaunchEntry::make("メモ \"a\" \\ / \n\t\x01 é 𝄞", "/Applications/Notes.app", std::string("com.example.notes"));
    full.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    full.key = KeyCombo{KeyCombo::unset, KeyCombo::hyper | KeyCombo::fn};
    full.tap = TapKind::triple;
    // An empty path is not the same as no path, so the round trip has to keep the two apart.
    full.openPath = "";
    full.reopenWindow = false;
    full.excludedBundleIDs = {"com.example.term", ""};
    full.enabled = false;
    full.kmMacroUID = "KM/1";
    AfterStep key = AfterStep::make(AfterStep::Kind::key, KeyCombo{0, 0});
    key.id = *Uuid::parse("0D6E1A10-0000-4000-8000-000000000001");
    AfterStep text = AfterStep::make(AfterStep::Kind::text, std::nullopt, "{日時:yyyy}\n");
    text.id = *Uuid::parse("0D6E1A10-0000-4000-8000-000000000002");
    full.afterSteps = {key, text};
    // Values whose written form is awkward: a fraction with no exact binary form, a whole number,
    // very small and very large exponents, and negative zero.
    for (double seconds : {0.1, 1.0, 1e-7, 1e21, -0.0, 123456.789}) {
        AfterStep wait = AfterStep::make(AfterStep::Kind::wait, std::nullopt, {}, seconds);
        // Two steps are already in the list, so the appended digit runs from 2 to 7 and the ids
        // end in 012 to 017. It must stay a single digit, or the text is no UUID and the
        // dereference has nothing to read.
        wait.id = *Uuid::parse("0D6E1A10-0000-4000-8000-00000000001" + std::to_string(full.afterSteps.size()));
        full.afterSteps.push_back(wait);
    }
    auto plain = LaunchEntry::make("", "", std::nullopt);
    plain.id = *Uuid::parse("0D6E1A10-0000-4000-8000-000000000100");
    return {full, plain};
}

TEST(LaunchEntriesText, ReadsTheFileAsTheStoreWritesIt) {
    const auto list = richEntries();
    const auto read = readLaunchEntriesText(Store::encode(writeJson(list)));
    ASSERT_TRUE(read);
    // No masking is needed, because each entry and step carries its own fixed id.
    EXPECT_EQ(*read, list);
}

// nested(3) gives "[[[]]]". The cases below use it to reach 200 levels in total, the deepest text
// the direct reader takes. The list and the entry already use two, so nested(198) still fits and
// nested(199) goes to the library. A key inside an entry sits one level deeper and leaves room for
// 197, a step leaves 196 and a step's key 195.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(LaunchEntriesText, ReadsAsTheLibraryReadsOrLeavesItTheText) {
    struct Case {
        const char* name;
        std::string text;
        bool direct;   // the direct reader takes it
    };
    // The rows marked false are valid as well. They hold forms the direct reader hands over rather
    // than interprets, such as repeated members, 45.0 for a whole number, integers too long for
    // it, or a byte-order mark.
    const Case cases[] = {
        {"empty list", " [ ] ", true},
        {"defaults everywhere", R"([{},{"afterSteps":[{}]}])", true},
        {"nulls keep the defaults", R"([{"id":null,"title":null,"appPath":null,"bundleID":null,"key":null,"tap":null,
          "openPath":null,"reopenWindow":null,"excludedBundleIDs":null,"enabled":null,"kmMacroUID":null,
          "afterSteps":[{"id":null,"kind":null,"key":null,"text":null,"seconds":null}]},{"afterSteps":null}])", true},
        {"every member, out of order, with one unknown", R"([{
          "id": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "title": "メモ", "appPath": "/Applications/Notes.app",
          "bundleID": "com.example.notes", "key": {"keyCode": 45, "modifiers": 6912}, "tap": "double",
          "openPath": "/Users/me/todo.txt", "reopenWindow": false, "excludedBundleIDs": ["com.example.term"],
          "enabled": false, "kmMacroUID": "ABC-1", "afterSteps": [{"kind": "wait", "seconds": 1}, {"text": "x"}],
          "futureKey": {"nested": true}}])", true},
        {"every tap and kind", R"([{"tap":"single","afterSteps":[{"kind":"key"},{"kind":"text"},{"kind":"wait"}]},
          {"tap":"double"},{"tap":"triple"}])", true},
        {"a key with a member more", R"([{"key":{"modifiers":256,"keyCode":4294967295,"x":[1]}}])", true},
        {"key edges", R"([{"key":{"keyCode":0,"modifiers":-0},"afterSteps":[{"key":{"keyCode":4294967295,"modifiers":131072}}]}])", true},
        {"numbers as seconds", R"([{"afterSteps":[{"seconds":3},{"seconds":-2},{"seconds":1E2},{"seconds":0.25},{"seconds":-0.0},
          {"seconds":123456789012345678}]}])", true},
        {"unknown members of every shape", R"([{"x":{"a":[1,2.5e3,"s",true,false,null,{}]},"afterSteps":[{"y":[[]],"z":-0}]}])", true},
        {"escapes", R"([{"t\u0069tle":"\u00e9\ud834\udd1e\/\"\\\b\f\n\r\t\u0000","tap":"\u0064ouble"}])", true},
        {"space everywhere", "\r\n\t[ {\n \"title\" :\t\"a\" , \"afterSteps\" : [ { } ] } ]\n", true},
        {"deep within unknown members", R"([{"x":)" + nested(198) + R"(,"key":{"keyCode":1,"modifiers":2,"y":)" + nested(197) +
          R"(},"afterSteps":[{"z":)" + nested(196) + R"(,"key":{"keyCode":1,"modifiers":2,"w":)" + nested(195) + "}}]}]", true},
        // Read by the library, with the same result.
        {"deeper within an entry", R"([{"x":)" + nested(199) + "}]", false},
        {"deeper within a key", R"([{"key":{"keyCode":1,"modifiers":2,"y":)" + nested(198) + "}}]", false},
        {"deeper within a step", R"([{"afterSteps":[{"z":)" + nested(197) + "}]}]", false},
        {"deeper within a step's key", R"([{"afterSteps":[{"key":{"keyCode":1,"modifiers":2,"w":)" + nested(196) + "}}]}]", false},
        {"a whole number with a fraction", R"([{"key":{"keyCode":45.0,"modifiers":1e2}}])", false},
        {"a member twice", R"([{"title":"a","title":"b","afterSteps":[{"text":"x","text":null}]}])", false},
        {"a key code twice", R"([{"key":{"keyCode":1,"keyCode":2,"modifiers":0}}])", false},
        {"a very long integer", R"([{"x":123456789012345678901234567890}])", false},
        {"a byte-order mark", "\xef\xbb\xbf[]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks which path was taken, not only the result: a direct reader that refused
        // everything would still pass the comparison through decodeLaunchEntries below.
        EXPECT_EQ(readLaunchEntriesText(c.text).has_value(), c.direct);
        // Each reading is masked on its own, since the library and the direct reader draw
        // different ids for the same text.
        const auto reference = withDrawnIdsMasked([&c] { return decodeJson<std::vector<LaunchEntry>>(c.text); });
        if (c.direct) {
            EXPECT_EQ(withDrawnIdsMasked([&c] { return *readLaunchEntriesText(c.text); }), reference);
        }
        // The function callers use must agree with the library in both cases, whether the direct
        // reader took the text or left it.
        EXPECT_EQ(withDrawnIdsMasked([&c] { return decodeLaunchEntries(c.text); }), reference);
    }
}

// Whatever the direct reader refuses reaches the library, whose message says where and what; the
// store words it for the launcher as before.
TEST(LaunchEntriesText, BadTextFailsWithTheLibrarysError) {
    // Byte positions count from one. In the second case the stray "}" is the 15th byte, and in the
    // first the text has 42 bytes, so the error is at 43, just past its end. The NUL case passes
    // its length of 16, because a plain C string would stop at the NUL. The last case shows that
    // the later of two equal members counts: the good first title does not save the entry.
    const RefusedText cases[] = {
        {"cut short", R"([{"title":"a","afterSteps":[{"kind":"wait")", "JSON として読めません（43 バイト目）"},
        {"a comma too many", R"([{"title":"a",}])", "JSON として読めません（15 バイト目）"},
        {"text after the list", R"([] [])", "JSON として読めません（4 バイト目）"},
        {"a NUL byte", std::string("[{\"title\":\"a\0\"}]", 16), "JSON として読めません（13 バイト目）"},
        {"seconds out of range", R"([{"afterSteps":[{"seconds":1e400}]}])", "JSON として読めません（数が範囲を超えています）"},
        {"an object for the list", R"({"title":"x"})", "配列のはずがオブジェクトです"},
        {"an entry of another type", R"([{},3])", "[1]: オブジェクトのはずが整数です"},
        {"an unknown tap", R"([{},{"tap":"quadruple"}])", "[1].tap: 「quadruple」は使えない値です"},
        {"a tap as a number", R"([{"tap":2}])", "[0].tap: 文字列のはずが整数です"},
        {"an id that is no id", R"([{"id":"1234"}])", "[0].id: UUID の形ではありません"},
        {"an id as a number", R"([{"id":5}])", "[0].id: UUID の文字列のはずが整数です"},
        {"a title as a number", R"([{"title":3}])", "[0].title: 文字列のはずが整数です"},
        {"a bundle id as a list", R"([{"bundleID":["a"]}])", "[0].bundleID: 文字列のはずが配列です"},
        {"a key without its code", R"([{"key":{"modifiers":0}}])", "[0].key.keyCode: 値がありません"},
        {"a null key code", R"([{"key":{"keyCode":null,"modifiers":0}}])", "[0].key.keyCode: 値がありません"},
        {"modifiers below zero", R"([{"key":{"keyCode":1,"modifiers":-1}}])", "[0].key.modifiers: 数が範囲を超えています"},
        {"a key code past 32 bits", R"([{"key":{"keyCode":4294967296,"modifiers":0}}])", "[0].key.keyCode: 数が範囲を超えています"},
        {"a key code with a fraction", R"([{"key":{"keyCode":1.5,"modifiers":0}}])", "[0].key.keyCode: 整数ではありません"},
        {"a key as text", R"([{"key":"cmd+a"}])", "[0].key: オブジェクトのはずが文字列です"},
        {"reopening as text", R"([{"reopenWindow":"yes"}])", "[0].reopenWindow: 真偽値のはずが文字列です"},
        {"enabled as a number", R"([{"enabled":0}])", "[0].enabled: 真偽値のはずが整数です"},
        {"exclusions as text", R"([{"excludedBundleIDs":"com.a"}])", "[0].excludedBundleIDs: 配列のはずが文字列です"},
        {"a null exclusion", R"([{"excludedBundleIDs":["com.a",null]}])", "[0].excludedBundleIDs[1]: 文字列のはずがnullです"},
        {"steps as an object", R"([{"afterSteps":{}}])", "[0].afterSteps: 配列のはずがオブジェクトです"},
        {"an unknown step kind", R"([{"afterSteps":[{},{"kind":"type"}]}])", "[0].afterSteps[1].kind: 「type」は使えない値です"},
        {"seconds as text", R"([{"afterSteps":[{"seconds":"1"}]}])", "[0].afterSteps[0].seconds: 数のはずが文字列です"},
        {"a step's key code below zero", R"([{"afterSteps":[{"key":{"keyCode":-1,"modifiers":0}}]}])",
         "[0].afterSteps[0].key.keyCode: 数が範囲を超えています"},
        {"a bad value after a good first one", R"([{"title":"a","title":5}])", "[0].title: 文字列のはずが整数です"},
    };
    // Declared before the services and the store, so the folder is removed only after both are
    // gone.
    TempFolder tmp;
    platform::VirtualServices services{tmp.path()};
    const platform::Platform platform = services.platform();
    const Store store{platform};
    const auto file = tmp / "entries.json";
    for (const RefusedText& c : cases) {
        SCOPED_TRACE(c.name);
        // Receives both the direct reader and the full decoder, so the refusal and the library's
        // message are checked on the same text.
        expectLeftToTheLibrary(c, readLaunchEntriesText, decodeLaunchEntries);
        // The same file is replaced for each case, so each load sees just the current text.
        writeFileAtomically(file, c.text);
        // The store reports bad text as a failed result instead of letting the exception out, and
        // sets the library's message in full-width brackets after its own sentence.
        EXPECT_EQ(store.load(file), Store::LoadResult::failed("ランチャーのファイルを読めませんでした（" + std::string(c.message) + "）"));
    }
}

} // namespace
} // namespace varnok
