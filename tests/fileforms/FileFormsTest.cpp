// Every fixture of a stored file form, read and written back as the program saves it: the bytes
// written are those checked in under written/ (or the fixture itself, where its form is the written
// one), and a document that fails, fails with the same message at the same place.
//
// VARNOK_RECORD_FILE_FORMS=1 writes the expectations of written/ instead of comparing with them,
// for a fixture that is new or a change of form that is meant.

#include "base/Files.h"
#include "base/Json.h"
#include "macro/Macro.h"
#include "macro/MacrosFile.h"
#include "macro/MacrosText.h"
#include "palette/PalettesFile.h"
#include "present/PresentSettings.h"
#include "present/WhiteboardStore.h"
#include "remap/RemapRule.h"
#include "settings/LaunchEntry.h"
#include "store/Store.h"
#include "window/WindowSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {
namespace {

namespace fs = std::filesystem;

// Fixture paths and the written/ folder both start here. expectationOf takes a fixture's path
// relative to this one, so a fixture has to be spelled with the same prefix for its expectation
// name to come out right.
const fs::path kTests = VARNOK_TESTS_DIR;

// Reads a document of one form and gives the bytes the program would save for it.
using FileForm = std::string (*)(std::string_view text);

// The way out shared by the forms whose value writeJson can turn into JSON. Store::encode then
// makes the bytes, so the layout under test is the store's and not one made up here.
template <class T>
std::string savedForm(const T& value) { return Store::encode(writeJson(value)); }

// An empty optional from macrosText leaves the JSON bytes as the only result. Where the two
// writers differ, the text handed back carries the direct writer's output after a heading, so a
// comparison with the expected file shows what it wrote.
std::string macrosForm(std::string_view t) {
    const auto macros = decodeMacros(t);
    std::string bytes = Store::encode(encodeMacros(macros));
    // The macros file has a writer of its own besides the JSON one; both must give these bytes.
    if (const auto direct = macrosText(macros); direct && *direct != bytes) return "macrosText differs:\n" + *direct;
    return bytes;
}
// Reads one macro, not a list, so the place in an error message starts at a field: "steps[0].then"
// here, against "[0].steps[0]..." from macrosForm.
std::string macroForm(std::string_view t) { return savedForm(decodeJson<Macro>(t)); }
std::string entriesForm(std::string_view t) { return savedForm(decodeJson<std::vector<LaunchEntry>>(t)); }
// Only the palettes member of what decodePalettes returns is written back. Anything else in that
// result has no influence on the comparison.
std::string palettesForm(std::string_view t) {
    const auto palettes = decodePalettes(t).palettes;
    std::string bytes = Store::encode(encodePalettes(palettes));
    // The palettes file has a writer of its own besides the JSON one; both must give these bytes.
    if (const auto direct = palettesText(palettes); direct && *direct != bytes) return "palettesText differs:\n" + *direct;
    return bytes;
}
std::string presentForm(std::string_view t) { return savedForm(PresentSettings::decode(t)); }
std::string rulesForm(std::string_view t) { return Store::encode(encodeRulesDocument(decodeRulesDocument(t))); }
std::string windowForm(std::string_view t) { return savedForm(WindowSettings::decode(t)); }
// This form does not pass through Store::encode: WhiteboardStore has an encoder of its own, and
// the closing newline is added here. An expected whiteboard file therefore has to end with that
// newline too.
std::string whiteboardForm(std::string_view t) { return WhiteboardStore::encode(WhiteboardStore::decode(t)) + "\n"; }
std::string combosForm(std::string_view t) { return savedForm(decodeJson<std::vector<KeyCombo>>(t)); }

// What the form makes of the text: the bytes written, or the failure as its message.
std::string outcome(FileForm form, std::string_view text) {
    // Only JsonError becomes text to compare. Any other exception leaves this function and fails
    // the running test, so a reader that starts throwing something else is noticed.
    try {
        return form(text);
    } catch (const JsonError& e) {
        // The prefix keeps a failure distinct from saved bytes inside an expected file. A bad id
        // in the first macro, for example, gives "JsonError: [0].id: " followed by the reason and
        // a newline.
        return std::string("JsonError: ") + e.what() + "\n";
    }
}

// A value read without an id draws a new one at each reading; such ids are written as one mark.
std::string freshIdsMarked(const std::string& written, std::string_view input) {
    // Matches upper-case ids alone, so an id written in lower case would stay in the text
    // unmarked. Static, so that the pattern is compiled once and not for each fixture.
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::string lowerInput(input);
    // An id may stand in lower case in the input and in upper case in the output, so both sides
    // are lowered before the search. The unsigned char parameter matters: the input can hold UTF-8
    // bytes above 127, and tolower is undefined for negative values.
    std::transform(lowerInput.begin(), lowerInput.end(), lowerInput.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string out;
    // Marks the end of what has been copied so far. Each turn copies the text between the previous
    // id and this one, then the id or its mark, and moves past it.
    auto from = written.cbegin();
    for (std::sregex_iterator it(written.begin(), written.end(), uuid), end; it != end; ++it) {
        std::string id = it->str();
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
        out.append(from, (*it)[0].first);
        // An id found in the input is kept as written, so a reader that drops or alters a stored
        // id still shows up as a difference. For the input [{"name":"x"}] the id in the output
        // occurs nowhere in the input and becomes "(new id)".
        out += lowerInput.find(id) == std::string::npos ? "(new id)" : it->str();
        from = (*it)[0].second;
    }
    // The text after the last id, or the whole text when there was no id at all.
    out.append(from, written.cend());
    return out;
}

struct FixtureForm {
    const char* path;   // below tests/: a file, or a folder whose every file is a fixture
    FileForm form;
    bool roundTrips;    // the fixture is in the written form: it is its own expectation
};

// A row naming a folder takes in files added there without a change to this table, but each new
// one then needs its expectation under written/. Rows with true are compared with themselves and
// need none.
const FixtureForm kFixtures[] = {
    {"fuzz/seeds/macros_file", macrosForm, false},
    {"fuzz/seeds/macro_records/draft.json", macroForm, false},
    {"fuzz/seeds/launch_entries", entriesForm, false},
    {"fuzz/seeds/palettes_file", palettesForm, false},
    {"fuzz/seeds/present_settings", presentForm, false},
    {"fuzz/seeds/rules_document", rulesForm, false},
    {"fuzz/seeds/window_settings", windowForm, false},
    {"fuzz/seeds/whiteboard", whiteboardForm, false},
    {"fuzz/seeds/key_combo/combos.json", combosForm, false},
    {"palette/views/snapshot-palettes.json", palettesForm, false},
    {"palette/views/snapshot-palette-rules.json", rulesForm, false},
    {"remap/views/snapshot-rules.json", rulesForm, false},
    {"fileforms/fixtures/lenient-present.json", presentForm, false},
    {"fileforms/fixtures/older-macros.json", macrosForm, false},
    {"fileforms/fixtures/older-entries.json", entriesForm, false},
    {"fileforms/fixtures/every-field-macros.json", macrosForm, true},
    {"fileforms/fixtures/every-field-entries.json", entriesForm, true},
    {"fileforms/fixtures/every-field-palettes.json", palettesForm, true},
    {"fileforms/fixtures/every-field-present.json", presentForm, true},
    {"fileforms/fixtures/every-field-rules.json", rulesForm, true},
    {"fileforms/fixtures/every-field-window.json", windowForm, true},
    {"fileforms/fixtures/every-field-whiteboard.json", whiteboardForm, true},
};

std::vector<fs::path> filesOf(const fs::path& path) {
    // A path that is no folder is returned even when nothing exists there, which leaves it to the
    // test to report the missing fixture by name.
    if (!fs::is_directory(path)) return {path};
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(path))
        if (e.is_regular_file()) out.push_back(e.path());
    // Directory iteration has no set order. Sorting makes the fixtures run, and their failures
    // appear, in the same order each time.
    std::sort(out.begin(), out.end());
    return out;
}

// "fuzz/seeds/rules_document/flat-form.json" → written/fuzz.seeds.rules_document.flat-form.json
fs::path expectationOf(const fs::path& fixture) {
    // generic_string gives '/' as the separator on every platform, which the replacement below
    // relies on.
    std::string name = fixture.lexically_relative(kTests).generic_string();
    std::replace(name.begin(), name.end(), '/', '.');
    return kTests / "fileforms" / "written" / name;
}

TEST(FileForms, EveryFixtureWritesTheBytesCheckedIn) {
    const char* record = std::getenv("VARNOK_RECORD_FILE_FORMS");
    // Unset and empty both mean comparing. Any other value records, "0" included.
    const bool recording = record && *record;
    std::size_t compared = 0;
    for (const FixtureForm& f : kFixtures) {
        const auto files = filesOf(kTests / f.path);
        // Without this an emptied folder would pass with nothing compared.
        ASSERT_FALSE(files.empty()) << f.path;
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            ASSERT_TRUE(fs::exists(file));
            const std::string input = readFile(file);
            // The input goes in twice: once to be read, once to tell stored ids from drawn ones.
            const std::string written = freshIdsMarked(outcome(f.form, input), input);
            // Tested before recording, so a recording run still checks these fixtures and never
            // rewrites them. Such a fixture must carry all its ids: a drawn one would come out as
            // "(new id)" and differ from the input.
            if (f.roundTrips) {
                EXPECT_EQ(written, input);
            } else if (recording) {
                // What is stored already has its drawn ids marked, otherwise the next run would
                // draw others and fail.
                writeFileAtomically(expectationOf(file), written);
            } else {
                ASSERT_TRUE(fs::exists(expectationOf(file))) << "no expectation: " << expectationOf(file);
                EXPECT_EQ(written, readFile(expectationOf(file)));
            }
            ++compared;
        }
    }
    // The table has 22 rows and each gives at least one file, so reaching 30 depends on the seed
    // folders holding several. The floor catches folders that have shrunk.
    EXPECT_GE(compared, 30u);
}

// The opposite direction of the test above: a file in written/ whose fixture was renamed or
// removed would otherwise stay there, compared with nothing.
TEST(FileForms, EveryExpectationHasItsFixture) {
    std::vector<fs::path> expected;
    for (const FixtureForm& f : kFixtures)
        for (const fs::path& file : filesOf(kTests / f.path)) expected.push_back(expectationOf(file));
    // The iterator builds its paths from the folder given here, the same one expectationOf uses,
    // so the plain path comparison in find matches.
    for (const auto& e : fs::directory_iterator(kTests / "fileforms" / "written"))
        EXPECT_NE(std::find(expected.begin(), expected.end(), e.path()), expected.end()) << "left over: " << e.path();
}

struct FailureCase {
    const char* name;
    FileForm form;
    const char* input;
    const char* message;   // the JsonError's what(): where, then what
};

// Places count from zero, and an error at the root has no place before the reason. Text that is
// not valid JSON gives no path either: 1e999 is beyond a double, and bad UTF-8 is reported by
// byte, counted from one. The lone \xff in the name is byte 11. The \xc3 in the title is byte 12,
// but it opens a two-byte sequence, so the error falls on byte 13, the quote found where the
// second byte belongs.
const FailureCase kFailures[] = {
    {"macros: a fraction deep in a branch", macrosForm,
     R"([{"steps":[{"kind":"wait"},{"kind":"ifThen","then":[{"kind":"wait","dx":1.5}]}]}])", "[0].steps[1].then[0].dx: 整数ではありません"},
    {"macros: an unknown step kind", macrosForm, R"([{},{"steps":[{"kind":"jump"}]}])", "[1].steps[0].kind: 「jump」は使えない値です"},
    {"macros: a key without its modifiers", macrosForm, R"([{"steps":[{"key":{"keyCode":1}}]}])", "[0].steps[0].key.modifiers: 値がありません"},
    {"macros: the older key text of another type", macrosForm, R"([{"steps":[{"keys":5}]}])", "[0].steps[0].keys: 文字列のはずが整数です"},
    {"macros: a step in otherwise", macrosForm, R"([{"steps":[{"otherwise":[{},{"seconds":"1"}]}]}])", "[0].steps[0].otherwise[1].seconds: 数のはずが文字列です"},
    {"macros: a bad id", macrosForm, R"([{"id":"not-an-id"}])", "[0].id: UUID の形ではありません"},
    {"macros: a group of another type", macrosForm, R"([{"group":3}])", "[0].group: 文字列のはずが整数です"},
    {"macros: a called macro that is no id", macrosForm, R"([{"steps":[{"macro":"x"}]}])", "[0].steps[0].macro: UUID の形ではありません"},
    {"macros: an object for the list", macrosForm, R"({"name":"x"})", "配列のはずがオブジェクトです"},
    {"macros: a number too large", macrosForm, R"([{"steps":[{"seconds":1e999}]}])", "JSON として読めません（数が範囲を超えています）"},
    {"macros: text that is not UTF-8", macrosForm, "[{\"name\":\"\xff\"}]", "JSON として読めません（11 バイト目）"},
    {"macro: a branch list of another type", macroForm, R"({"steps":[{"then":{}}]})", "steps[0].then: 配列のはずがオブジェクトです"},
    {"triggers: an unknown kind", macrosForm, R"([{"triggers":[{"kind":"never"}]}])", "[0].triggers[0].kind: 「never」は使えない値です"},
    {"triggers: a day of another type", macrosForm, R"([{"triggers":[{},{"days":[1,"2"]}]}])", "[0].triggers[1].days[1]: 整数のはずが文字列です"},
    {"triggers: a day beyond int", macrosForm, R"([{"triggers":[{"day":2147483648}]}])", "[0].triggers[0].day: 数が範囲を超えています"},
    {"rules: a missing source key", rulesForm, R"([{"fromCode":1},{}])", "[1].fromCode: 値がありません"},
    {"rules: a null source key", rulesForm, R"([{"fromCode":null}])", "[0].fromCode: 値がありません"},
    {"rules: a negative key code in the target", rulesForm,
     R"([{"fromCode":1,"target":{"kind":"key","key":{"keyCode":-1,"modifiers":0}}}])", "[0].target.key.keyCode: 数が範囲を超えています"},
    {"rules: the flat form's key of another type", rulesForm, R"([{"fromCode":1,"toKey":"a"}])", "[0].toKey: オブジェクトのはずが文字列です"},
    {"rules: a fraction for the source key", rulesForm, R"([{"fromCode":1.5}])", "[0].fromCode: 整数ではありません"},
    {"rules: an application name of another type", rulesForm, R"([{"fromCode":1,"appNames":{"a":1}}])", "[0].appNames.a: 文字列のはずが整数です"},
    {"rules: a hold target's amount as text", rulesForm, R"([{"fromCode":1,"holdTarget":{"amount":"3"}}])", "[0].holdTarget.amount: 整数のはずが文字列です"},
    {"rules: a target step of another type", rulesForm,
     R"([{"fromCode":1,"target":{"kind":"steps","steps":[{"seconds":true}]}}])", "[0].target.steps[0].seconds: 数のはずが真偽値です"},
    {"rules: an unknown window action", rulesForm, R"([{"fromCode":1,"target":{"window":"sideways"}}])", "[0].target.window: 「sideways」は使えない値です"},
    {"rules: a target that is a list", rulesForm, R"([{"fromCode":1,"target":[]}])", "[0].target: オブジェクトのはずが配列です"},
    {"rules: a long press too long for a double", rulesForm, R"([{"fromCode":1,"longPress":1e999}])", "JSON として読めません（数が範囲を超えています）"},
    {"window: a negative mask", windowForm, R"({"moveMods":-1})", "moveMods: 数が範囲を超えています"},
    {"window: an excluded name of another type", windowForm, R"({"excluded":{"a":1}})", "excluded.a: 文字列のはずが整数です"},
    {"window: a list for the settings", windowForm, "[]", "オブジェクトのはずが配列です"},
    {"present: a list for the settings", presentForm, "[]", "オブジェクトのはずが配列です"},
    {"present: a number too large", presentForm, R"({"timer":{"minutes":1e999}})", "JSON として読めません（数が範囲を超えています）"},
    {"entries: a wait of another type", entriesForm, R"([{"afterSteps":[{},{"seconds":"1"}]}])", "[0].afterSteps[1].seconds: 数のはずが文字列です"},
    {"entries: an unknown tap", entriesForm, R"([{"tap":"quadruple"}])", "[0].tap: 「quadruple」は使えない値です"},
    {"entries: a fraction in a key", entriesForm, R"([{"key":{"keyCode":1,"modifiers":0.5}}])", "[0].key.modifiers: 整数ではありません"},
    {"entries: a title that is not UTF-8", entriesForm, "[{\"title\":\"\xc3\"}]", "JSON として読めません（13 バイト目）"},
    {"palettes: an unknown item kind", palettesForm, R"([{"items":[{},{"kind":"link"}]}])", "[0].items[1].kind: 「link」は使えない値です"},
    {"palettes: detail as text", palettesForm, R"([{},{"detail":"yes"}])", "[1].detail: 真偽値のはずが文字列です"},
    {"palettes: a target of another type", palettesForm, R"([{"items":[{"targets":[null]}]}])", "[0].items[0].targets[0]: 文字列のはずがnullです"},
    {"whiteboard: a stroke without its colour", whiteboardForm, R"({"version":1,"strokes":[{"tool":"pen"}]})", "strokes[0].color: 値がありません"},
    {"whiteboard: a date that is none", whiteboardForm,
     R"({"version":1,"strokes":[{"tool":"pen","color":1,"width":1,"points":[],"created":"soon"}]})", "strokes[0].created: 日時ではありません"},
    {"key combos: a missing modifiers", combosForm, R"([{"keyCode":1}])", "[0].modifiers: 値がありません"},
};

TEST(FileForms, FailuresSayWhereAndWhat) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        try {
            // The form is called directly and not through outcome, so the message is compared
            // without the "JsonError: " prefix. Coming back at all is the failure here, and the
            // bytes are shown to tell what the reader accepted.
            const std::string bytes = c.form(c.input);
            ADD_FAILURE() << "read; wrote " << bytes;
        } catch (const JsonError& e) {
            // Compares the characters, where EXPECT_EQ on two char pointers would compare
            // addresses. It does not stop the loop, so one run reports every message that changed.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace varnok
