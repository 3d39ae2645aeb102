/*
 * Checks the presentation settings without any page: how they are read from JSON, what the
 * defaults are, how tool letters and candidate lists are changed, and how the file is saved and
 * loaded. Reading is lenient about single fields but strict about the document as a whole, and
 * loading tells a missing file from an unreadable one and from one that has not arrived yet. Most
 * tests are tables whose rows give an input and the complete expected result, so a side effect on
 * another field fails them too.
 */
#include "present/PresentSettings.h"

#include "base/Files.h"
#include "base/Json.h"
#include "base/L10n.h"
#include "support/TempFolder.h"
#include "platform/virtual/VirtualServices.h"

#include <gtest/gtest.h>

#include <functional>

namespace varnok {
namespace {

using Edit = std::function<void(PresentSettings&)>;

// The defaults with the edit applied; an empty edit gives the plain defaults.
PresentSettings with(const Edit& edit) {
    PresentSettings s;
    if (edit) edit(s);
    return s;
}

// expect lists only the differences from the defaults, so a field it does not mention has to come
// out at its default.
struct ReadCase {
    const char* name;
    const char* json;
    Edit expect;
};

// Most parts are read field by field, and a bad field costs just itself. The cursor part is the
// exception: it is taken whole or not at all, so one missing, null or unknown value puts all seven
// of its fields back to the defaults.
const ReadCase kReads[] = {
    {"empty object is the defaults", "{}", {}},
    {"parts and fields read on their own",
     R"({"draw":{"enabled":false,"width":6},"whiteboard":{"dark":true},"timer":{"minutes":15,"sound":false}})",
     [](PresentSettings& s) {
         s.draw.enabled = false;
         s.draw.width = 6;
         s.whiteboard.dark = true;
         s.timer.minutes = 15;
         s.timer.sound = false;
     }},
    {"bad fields fall back one by one",
     R"({"draw":{"tool":"brush","keyMode":3,"width":"wide","colorIndex":2,"colors":[1,-1],"textSize":30},
         "whiteboard":{"pattern":"dots","enabled":false},
         "timer":{"minutes":1.5,"message":"またあとで","color":4294967296,"savedMessages":["a",2]}})",
     [](PresentSettings& s) {
         // What is left after the bad fields are dropped. A list with one bad element is dropped
         // as a whole, as with the colours 1 and -1. 1.5 is no whole number of minutes, and
         // 4294967296 is one more than 32 bits can hold. The text size 30 is kept although it is
         // not among the choices.
         s.draw.colorIndex = 2;
         s.draw.textSize = 30;
         s.whiteboard.enabled = false;
         s.timer.message = "またあとで";
     }},
    {"a part that is not an object takes its defaults",
     R"({"draw":[1],"whiteboard":"dark","timer":{"warnOneMinute":true}})",
     [](PresentSettings& s) { s.timer.warnOneMinute = true; }},
    {"nulls keep their defaults", R"({"draw":{"width":null},"cursor":null,"timer":null})", {}},
    {"empty candidate lists take the defaults; empty colours stay",
     R"({"draw":{"widths":[],"textSizeChoices":[],"colors":[]}})", [](PresentSettings& s) { s.draw.colors.clear(); }},
    {"candidates and letters as stored",
     R"({"draw":{"widths":[3,1.5],"toolKeys":{"pen":"Q","unknown":"Z"},"colorIndex":9}})",
     [](PresentSettings& s) {
         // Reading does not tidy up: the widths stay unsorted, a letter for an unknown tool is
         // kept, and a colour index of 9 is accepted with just five colours in the list.
         s.draw.widths = {3, 1.5};
         s.draw.toolKeys = {{"pen", "Q"}, {"unknown", "Z"}};
         s.draw.colorIndex = 9;
     }},
    {"tool letters of another type leave the letters alone", R"({"draw":{"toolKeys":{"pen":1},"pressure":true}})",
     [](PresentSettings& s) { s.draw.pressure = true; }},
    {"a whole cursor part loads",
     R"({"cursor":{"enabled":true,"style":"laser","size":30,"color":255,"opacity":1,"ripple":false,"show":"clickOnly"}})",
     [](PresentSettings& s) {
         // Filled by position, so the values have to stand in the order in which the cursor part
         // declares its fields.
         s.cursor = {true, CursorStyle::laser, 30, 0xFF, 1, false, CursorShowMode::clickOnly};
     }},
    {"a cursor part without show is all defaults, the rest still loads",
     R"({"cursor":{"enabled":true,"style":"laser","size":30,"color":255,"opacity":1,"ripple":false},
         "draw":{"enabled":false}})",
     [](PresentSettings& s) { s.draw.enabled = false; }},
    {"a cursor part with one bad value is all defaults",
     R"({"cursor":{"enabled":true,"style":"star","size":30,"color":255,"opacity":1,"ripple":false,"show":"always"}})",
     {}},
    {"a cursor part with a null is all defaults",
     R"({"cursor":{"enabled":true,"style":"ring","size":null,"color":255,"opacity":1,"ripple":false,"show":"always"}})",
     {}},
    {"unknown keys are ignored", R"({"laser":{},"draw":{"later":1}})", {}},
};

TEST(PresentSettings, ReadsByItsRules) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PresentSettings::decode(c.json), with(c.expect));
    }
}

TEST(PresentSettings, OnlyANonObjectDocumentFails) {
    // The first three are valid JSON but not objects; the last is cut off in the middle and does
    // not parse at all.
    for (const char* json : {"[]", "\"draw\"", "null", R"({"draw":{)"}) {
        EXPECT_THROW(PresentSettings::decode(json), JsonError) << json;
    }
}

TEST(PresentSettings, Defaults) {
    const PresentSettings s;
    EXPECT_TRUE(s.draw.enabled);
    EXPECT_EQ(s.draw.colors, (std::vector<std::uint32_t>{0xE53935, 0xFDD835, 0x43A047, 0x1E88E5, 0xFFFFFF}));
    EXPECT_EQ(s.draw.widths, (std::vector<double>{2, 4, 6, 10}));
    // Compared with the list the type itself offers, so the two cannot drift apart.
    EXPECT_EQ(s.draw.textSizeChoices, (std::vector<double>(s.draw.textSizes.begin(), s.draw.textSizes.end())));
    EXPECT_EQ(s.whiteboard, (PresentSettings::Whiteboard{true, false, BoardPattern::plain}));
    EXPECT_EQ(s.cursor, (PresentSettings::Cursor{false, CursorStyle::ring, 48, 0xFDD835, 0.45, true, CursorShowMode::always}));
    EXPECT_EQ(s.timer.minutes, 10);
    EXPECT_EQ(s.timer.message, "休憩中です。{再開}に再開します");
    EXPECT_EQ(s.timer.soundName, "Glass");
    EXPECT_EQ(s.timer.backdropOpacity, 0.6);
}

TEST(PresentSettings, TimerMessageFollowsTheLanguage) {
    Localization english;
    english.table = {{"休憩中です。{再開}に再開します", "On a break until {再開}"}};
    // In force until the end of the test, so the decode below runs under it. The default message
    // is looked up when the settings are made, not fixed once at program start.
    ScopedLocalization scoped(english);
    EXPECT_EQ(PresentSettings::decode("{}").timer.message, "On a break until {再開}");
}

TEST(PresentSettings, EnumerationTexts) {
    EXPECT_EQ(label(DrawTool::highlighter), "蛍光ペン");
    EXPECT_EQ(icon(DrawTool::ellipse), "circle");
    EXPECT_EQ(key(DrawTool::ellipse), "O");
    EXPECT_EQ(label(DrawKeyMode::hold), "押しているあいだだけ描く");
    EXPECT_EQ(label(DrawAutoClear::keep), "残す（全部消すまで）");
    EXPECT_EQ(label(CursorShowMode::hideIdle), "止まって2秒で消す");
    EXPECT_EQ(label(BoardPattern::grid), "方眼");
    struct Clear {
        DrawAutoClear clear;
        std::optional<int> seconds;
    };
    // Three of the cases name a delay in seconds. The first and the last have none, and the result
    // is then empty, not 0.
    for (const Clear& c : {Clear{DrawAutoClear::onEnd, {}}, Clear{DrawAutoClear::after3, 3},
                           Clear{DrawAutoClear::after5, 5}, Clear{DrawAutoClear::after10, 10},
                           Clear{DrawAutoClear::keep, {}}}) {
        EXPECT_EQ(seconds(c.clear), c.seconds) << caseName(c.clear);
    }
    for (ToolbarPosition p : allCases<ToolbarPosition>()) {
        EXPECT_EQ(vertical(p), p == ToolbarPosition::left || p == ToolbarPosition::right) << caseName(p);
    }
    const auto sounds = PresentSettings::Timer::sounds();
    // Stops the test on a shorter list, since the next lines read the fifth entry.
    ASSERT_EQ(sounds.size(), 5u);
    EXPECT_EQ(sounds[4].name, "Purr");
    EXPECT_EQ(sounds[4].label, "ゴロゴロ");
}

TEST(PresentSettings, ToolLetters) {
    using Keys = std::map<std::string, std::string>;
    using D = PresentSettings::Draw;
    // expect holds the new map and the tool that lost its letter, if there was one.
    struct Case {
        const char* name;
        Keys keys;
        const char* letter;
        DrawTool tool;
        D::Assignment expect;
    };
    // Taking a letter swaps: the highlighter gets P, and the pen, which had it, gets the
    // highlighter's H. The map holds only letters that differ from the defaults, so swapping back
    // leaves it empty while still naming the pen as the other tool. A small p is a different
    // letter from P and displaces nobody. The brush entry belongs to no tool and stays, while the
    // text entry goes because T is its default.
    const Case cases[] = {
        {"takes another tool's letter", {}, "P", DrawTool::highlighter,
         {{{"highlighter", "P"}, {"pen", "H"}}, DrawTool::pen}},
        {"giving it back empties the map", {{"highlighter", "P"}, {"pen", "H"}}, "H", DrawTool::highlighter,
         {{}, DrawTool::pen}},
        {"a free letter swaps nothing", {}, "Q", DrawTool::pen, {{{"pen", "Q"}}, std::nullopt}},
        {"back to the default letter", {{"pen", "Q"}}, "P", DrawTool::pen, {{}, std::nullopt}},
        {"letters are exact", {}, "p", DrawTool::eraser, {{{"eraser", "p"}}, std::nullopt}},
        {"entries of no tool stay", {{"brush", "B"}, {"text", "T"}}, "T", DrawTool::text,
         {{{"brush", "B"}}, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(D::assigning(c.letter, c.tool, c.keys), c.expect);
    }

    D draw;
    EXPECT_EQ(draw.key(DrawTool::highlighter), "H");
    // A stored empty letter counts as the pen's setting and does not fall back to P.
    draw.toolKeys = {{"pen", ""}};
    EXPECT_EQ(draw.key(DrawTool::pen), "");
    // The map covers all eight tools, including those without a stored letter.
    EXPECT_EQ(draw.keyMap().size(), 8u);
    EXPECT_EQ(draw.keyMap().at(DrawTool::eraser), "E");
}

TEST(PresentSettings, ChangingACandidate) {
    using D = PresentSettings::Draw;
    const std::vector<double> widths{2, 4, 6, 10};
    struct Case {
        std::int64_t index;
        double value, selected;
        D::Change expect;
    };
    // Row by row: 4 becomes 5 and the selected 4 follows, while a selected 6 stays. Indexes 4 and
    // -1 lie outside and change nothing. Turning 2 into 4 meets an existing 4, so the two merge
    // and three values remain, with 4 selected. Turning 10 into 1 sorts the list again, and the
    // selection goes with the value to the front.
    const Case cases[] = {
        {1, 5, 4, {{2, 5, 6, 10}, 5}},
        {1, 5, 6, {{2, 5, 6, 10}, 6}},
        {4, 5, 4, {widths, 4}},
        {-1, 5, 4, {widths, 4}},
        {0, 4, 2, {{4, 6, 10}, 4}},
        {3, 1, 10, {{1, 2, 4, 6}, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(D::changing(widths, c.index, c.value, c.selected), c.expect) << c.index << " → " << c.value;
    }
}

class PresentSettingsFile : public ::testing::Test {
protected:
    PresentSettingsFile() { services.env.set("VARNOK_CONFIG_DIR", (tmp / "config").string()); }
    std::filesystem::path path() const { return PresentSettings::file(store); }

    // Each of these four is built from the one before it, so their order matters. The folder goes
    // last, after the store and the services that work in it.
    testing::TempFolder tmp;
    platform::VirtualServices services{tmp.path()};
    platform::Platform platform = services.platform();
    Store store{platform};
};

TEST_F(PresentSettingsFile, SavesEveryFieldAndReadsItBack) {
    EXPECT_EQ(path(), store.folder() / "present-settings.json");
    PresentSettings().save(store);
    const Json saved = parseJson(readFile(path()));
    std::vector<std::string> parts;
    for (const auto& [key, value] : saved.items()) parts.push_back(key);
    EXPECT_EQ(parts, (std::vector<std::string>{"cursor", "draw", "timer", "whiteboard"}));
    // The counts cover every field of each part. A field that is added but not saved, or saved
    // under a new key, shows up here and not just as a silent default on loading.
    EXPECT_EQ(saved["draw"].size(), 14u);
    EXPECT_EQ(saved["whiteboard"].size(), 3u);
    EXPECT_EQ(saved["cursor"].size(), 7u);
    EXPECT_EQ(saved["timer"].size(), 10u);
    // Colours are stored as plain numbers, not as hex text.
    EXPECT_EQ(saved["cursor"]["color"], 0xFDD835);
    EXPECT_EQ(PresentSettings::load(store), Loaded<PresentSettings>::loaded(PresentSettings()));
}

TEST_F(PresentSettingsFile, RoundTripsChangedValues) {
    // Includes values the page does not offer, such as a colour index of -1, a single colour and a
    // cursor size of 120, because saving and loading must not correct them. The message has a
    // slash and Japanese text, which have to survive the JSON writing.
    PresentSettings s;
    s.draw.tool = DrawTool::eraser;
    s.draw.colors = {0x123456};
    s.draw.colorIndex = -1;
    s.draw.toolKeys = {{"pen", "Q"}};
    s.draw.toolbarPosition = ToolbarPosition::left;
    s.whiteboard.pattern = BoardPattern::lines;
    s.cursor = {true, CursorStyle::spotlight, 120, 0xFF00FF, 0.3, false, CursorShowMode::hideIdle};
    s.timer.message = "{再開}/戻ります";
    s.timer.savedMessages = {"a", "b"};
    s.timer.size = 1.4;
    s.save(store);
    EXPECT_EQ(PresentSettings::load(store), Loaded<PresentSettings>::loaded(s));
}

TEST_F(PresentSettingsFile, MissingUnreadableAndNotArrived) {
    // No file at all is its own result, different from a failure, so a first start is not reported
    // as an error.
    EXPECT_TRUE(PresentSettings::load(store).isNone());

    // Valid JSON of the wrong kind: decoding throws, and load() turns that into a failed result
    // with a message for the user.
    writeFileAtomically(path(), "[]");
    auto bad = PresentSettings::load(store);
    ASSERT_TRUE(bad.isFailed());
    EXPECT_NE(bad.message.find("プレゼンの設定のファイルを読めませんでした"), std::string::npos) << bad.message;

    // An empty file is taken as one that has not arrived yet, so the message is not the one for an
    // unreadable file.
    writeFileAtomically(path(), "");
    EXPECT_EQ(PresentSettings::load(store), Loaded<PresentSettings>::failed(Store::notHereMessage("プレゼンの設定")));
}

TEST_F(PresentSettingsFile, SaveRefusesAFileThatHasNotArrived) {
    struct Stub {
        const char* name;
        bool emptyFile;   // else only the cloud placeholder is there
    };
    for (const Stub& stub : {Stub{"empty file", true}, Stub{"cloud placeholder", false}}) {
        SCOPED_TRACE(stub.name);
        // Clears what the round before left behind, or the empty file would still be there when
        // the placeholder is tested.
        std::filesystem::remove_all(store.folder());
        const auto target = stub.emptyFile ? path() : Store::placeholder(path());
        writeFileAtomically(target, stub.emptyFile ? "" : "placeholder");

        EXPECT_TRUE(PresentSettings::load(store).isFailed());
        // Saving here would replace settings that are still on their way with the defaults, so it
        // throws.
        EXPECT_THROW(PresentSettings().save(store), StoreError);
        // The refusal has to leave the file as it was, and in the placeholder case it must not
        // create a settings file beside it either.
        EXPECT_EQ(readFile(target), stub.emptyFile ? "" : "placeholder");
        if (!stub.emptyFile) {
            EXPECT_FALSE(std::filesystem::exists(path()));
        }
    }
}

} // namespace
} // namespace varnok
