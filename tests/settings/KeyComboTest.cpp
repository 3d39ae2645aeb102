/*
 * Exercises how a key combination is named, built from a keyboard event and stored as JSON.
 * KeyName holds its layout pointer and its cache as state shared by the whole process, so the
 * fixture installs a fake layout before each test and clears both afterwards. Combo texts put the
 * modifier symbols before the name KeyName gives for the key code.
 */
#include "settings/KeyCombo.h"

#include "base/Json.h"
#include "base/L10n.h"
#include "platform/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace varnok {
namespace {

// Translates only the codes listed in its map and gives nullopt for others, so a test can choose
// between a usable, blank, empty or absent translation for a key.
class FakeLayout : public platform::KeyboardLayout {
public:
    std::map<std::uint16_t, std::string> keys;
    std::optional<std::string> translate(std::uint16_t keyCode) override {
        if (auto it = keys.find(keyCode); it != keys.end()) return it->second;
        return std::nullopt;
    }
    int keyboardType() override { return 40; }
};

class KeyNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        layout.keys = {{0, "a"}, {1, "s"}, {18, "1"}, {27, "ß"}, {41, " ; "}, {49, " "}, {50, "\t"}, {42, ""},
                       {93, "¥"}};
        // Names cached by an earlier test would hide this layout, so the cache is emptied before
        // the first lookup.
        KeyName::resetCacheForTesting();
        KeyName::setLayout(&layout);
    }
    void TearDown() override {
        // KeyName keeps a bare pointer to a fixture member, which has to be withdrawn before the
        // fixture is destroyed.
        KeyName::setLayout(nullptr);
        KeyName::resetCacheForTesting();
    }
    FakeLayout layout;
};

TEST_F(KeyNameTest, NamesKeys) {
    struct Case { std::uint32_t code; const char* name; };
    const Case cases[] = {
        {0, "A"},          {18, "1"},       {27, "SS"},        {93, "¥"},
        {41, " ; "},       // surrounding white space stays with a visible character
        {49, "space"},     {36, "return"},  {53, "esc"},       {51, "delete"},   {117, "⌦"},
        {123, "←"},        {90, "F20"},     {64, "F17"},       {116, "page up"},
        {102, "英数"},     {104, "かな"},
        {50, "#50"},       // white space only
        {42, "#42"},       // empty translation
        {7, "#7"},         // the layout has nothing
        {0x10000, "#65536"},
    };
    // Keys such as return or the arrows have names although the layout lists none. Other keys take
    // the layout's text in upper case, so "ß" becomes "SS", and blank or missing text falls back
    // to "#" and the code. The code is not cut to 16 bits for the layout: 0x10000 would then
    // become 0 and read as "A".
    for (const auto& c : cases) EXPECT_EQ(KeyName::name(c.code), c.name) << c.code;
}

TEST_F(KeyNameTest, CachedNamesOutliveALayoutChange) {
    EXPECT_EQ(KeyName::name(0), "A");
    EXPECT_EQ(KeyName::name(50), "#50");
    layout.keys[0] = "q";
    layout.keys[50] = "x";
    EXPECT_EQ(KeyName::name(0), "A");
    // The "#50" fallback is cached too once a layout was asked, even though the layout now offers
    // "x". Key 1 below was not named before, so it is still looked up.
    EXPECT_EQ(KeyName::name(50), "#50");
    EXPECT_EQ(KeyName::name(1), "S");
}

TEST_F(KeyNameTest, WithoutALayoutNothingSticks) {
    KeyName::setLayout(nullptr);
    // With no layout set the fallback must not be cached, or key 0 would stay "#0" after a layout
    // arrives.
    EXPECT_EQ(KeyName::name(0), "#0");
    EXPECT_EQ(KeyName::name(36), "return");
    KeyName::setLayout(&layout);
    EXPECT_EQ(KeyName::name(0), "A");
}

TEST_F(KeyNameTest, Texts) {
    struct Case { KeyCombo combo; const char* modifiers; const char* text; };
    const Case cases[] = {
        {{0, KeyCombo::command | KeyCombo::shift}, "⇧⌘", "⇧⌘ A"},
        {{0, 0}, "", "A"},
        {{0, 0x400}, "", "A"},   // caps lock is no modifier here
        {{36, KeyCombo::hyper | KeyCombo::fn}, "fn⌃⌥⇧⌘", "fn⌃⌥⇧⌘ return"},
        {{123, KeyCombo::option | KeyCombo::control}, "⌃⌥", "⌃⌥ ←"},
        {{KeyCombo::unset, KeyCombo::command}, "⌘", "⌘ （キーを選択してください）"},
        {{KeyCombo::unset, 0}, "", "（キーを選択してください）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.combo.modifierText(), c.modifiers);
        EXPECT_EQ(c.combo.text(), c.text);
    }
}


TEST(KeyComboTest, KeyTextIsLocalised) {
    Localization l;
    l.shipped = {"ja", "en"};
    l.preferred = {"en"};
    l.table = {{"（キーを選択してください）", "(choose a key)"}};
    ScopedLocalization scope(std::move(l));
    // Only the placeholder is translated; the modifier symbols before it stay as they are.
    EXPECT_EQ((KeyCombo{KeyCombo::unset, KeyCombo::command}).text(), "⌘ (choose a key)");
}

// The function flag counts as fn only on keys that don't carry it by themselves. Key 0 with the
// flag gives fn, while 124 with the same flag gives no modifiers. Caps lock and numeric pad flags
// are dropped.
TEST(KeyComboTest, FromEvent) {
    using F = KeyCombo::Flags;
    struct Case { std::uint16_t code; std::uint64_t flags; std::uint32_t modifiers; };
    const Case cases[] = {
        {124, F::function, 0},                         // → always carries the function flag
        {0, F::function, KeyCombo::fn},
        {122, F::function | F::command, KeyCombo::command},
        {90, F::function, 0},
        {0, F::command | F::shift | F::option | F::control, KeyCombo::hyper},
        {0, F::capsLock | F::numericPad, 0},
        {49, F::shift | F::capsLock, KeyCombo::shift},
        {36, F::function | F::control, KeyCombo::fn | KeyCombo::control},
    };
    for (const auto& c : cases) {
        KeyCombo k = KeyCombo::fromEvent(c.code, c.flags);
        EXPECT_EQ(k.keyCode, c.code);
        EXPECT_EQ(k.modifiers, c.modifiers) << c.code;
        EXPECT_EQ(k.hasFn(), (c.modifiers & KeyCombo::fn) != 0);
    }
    EXPECT_EQ(KeyCombo::implicitFnKeys().size(), 30u);
}

TEST(KeyComboTest, Json) {
    EXPECT_EQ(decodeJson<KeyCombo>(R"({"keyCode": 0, "modifiers": 256})"), (KeyCombo{0, KeyCombo::command}));
    EXPECT_EQ(decodeJson<KeyCombo>(R"({"keyCode": 4294967295, "modifiers": 0, "other": 1})"),
              (KeyCombo{KeyCombo::unset, 0}));
    const char* bad[] = {
        R"({"keyCode": 0})",
        R"({"modifiers": 0})",
        R"({"keyCode": null, "modifiers": 0})",
        R"({"keyCode": -1, "modifiers": 0})",
        R"({"keyCode": 4294967296, "modifiers": 0})",
        R"({"keyCode": "0", "modifiers": 0})",
        R"({"keyCode": 0.5, "modifiers": 0})",
        R"([0, 0])",
    };
    // Both members are required, and each must be a whole number that fits 32 unsigned bits:
    // 4294967295 is accepted above, 4294967296 is not.
    for (const char* text : bad) EXPECT_THROW(decodeJson<KeyCombo>(text), JsonError) << text;

    KeyCombo k{12, KeyCombo::hyper};
    // 6912 is 0x1B00, the four bits of command, shift, option and control that make up hyper.
    EXPECT_EQ(prettyJson(writeJson(k)), "{\n  \"keyCode\": 12,\n  \"modifiers\": 6912\n}\n");
    EXPECT_EQ(readJson<KeyCombo>(writeJson(k)), k);
}

} // namespace
} // namespace varnok
