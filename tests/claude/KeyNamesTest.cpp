// The source-key and modifier texts of setting drafts.

#include "claude/SettingCheck.h"
#include "remap/RemapRule.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

using SettingCheck::FromKey;

// The expected value holds the key code, the modifier bits by side, and whether either side will
// do. No value means that the text is refused.
struct FromCase {
    const char* text;
    std::optional<FromKey> expected;
};

class ParseFromTest : public ::testing::TestWithParam<FromCase> {};

TEST_P(ParseFromTest, ReadsCodeSidesAndEitherSide) {
    EXPECT_EQ(SettingCheck::parseFrom(GetParam().text), GetParam().expected) << GetParam().text;
}

constexpr std::uint32_t kT = 17, kH = 4;

// A modifier without a side is stored as its left bit with the last field true. One explicit side
// makes the whole text exact: "lctrl+shift+t" has the same bits as "ctrl+shift+t" but false. Fn
// has no sides and does not set the flag by itself. A name such as "kana" is a key when it stands
// alone and a modifier before another key.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFromTest,
    ::testing::Values(FromCase{"ctrl+shift+t", FromKey{kT, SideMod::lctrl | SideMod::lshift, true}},
                      FromCase{"lctrl+shift+t", FromKey{kT, SideMod::lctrl | SideMod::lshift, false}},
                      FromCase{"  CTRL + Shift +  T ", FromKey{kT, SideMod::lctrl | SideMod::lshift, true}},
                      FromCase{"fn+cmd+t", FromKey{kT, SideMod::fn | SideMod::lcmd, true}},
                      FromCase{"fn+t", FromKey{kT, SideMod::fn, false}},
                      FromCase{"rcmd+k", FromKey{40, SideMod::rcmd, false}},
                      FromCase{"rcmd", FromKey{54, 0, false}},
                      FromCase{"kana", FromKey{104, 0, false}},
                      FromCase{"kana+h", FromKey{kH, SideMod::kana, false}},
                      FromCase{"かな+h", FromKey{kH, SideMod::kana, false}},
                      FromCase{"英数", FromKey{102, 0, false}},
                      FromCase{"capslock", FromKey{57, 0, false}},
                      FromCase{"caps lock", FromKey{57, 0, false}},
                      FromCase{"⌘+f5", FromKey{96, SideMod::lcmd, true}},
                      FromCase{"hyper+t", std::nullopt}, FromCase{"ctrl++t", std::nullopt},
                      FromCase{"ctrl+", std::nullopt}, FromCase{"ctrl++", std::nullopt},
                      FromCase{"", std::nullopt}, FromCase{"tt", std::nullopt}));

TEST(ParseModsTest, ReadsModifierWordsAndFn) {
    // The first case gives its bits as a number, which pins the values of the constants too. An
    // empty piece between two pluses is passed over here, though parseFrom refuses "ctrl++t".
    // Sided names, other keys and texts without any modifier give no value.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"ctrl+opt+shift+cmd", 0x1B00},
        {" Control + ALT ", KeyCombo::control | KeyCombo::option},
        {"fn", KeyCombo::fn},
        {"cmd++shift", KeyCombo::command | KeyCombo::shift},
        {"⌘", KeyCombo::command},
        {"lcmd", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"cmd+x", std::nullopt},
    };
    for (const auto& [text, bits] : cases) EXPECT_EQ(SettingCheck::parseMods(text), bits) << text;
}

// The counts are exact, so a name added to either table has to be counted here as well.
TEST(KeyNameTablesTest, HoldTheirEntries) {
    EXPECT_EQ(SettingCheck::sideNames().size(), 13u);
    EXPECT_EQ(SettingCheck::specialKeys().size(), 15u);
    EXPECT_EQ(SettingCheck::sideNames().at("英数"), SideMod::eisu);
    EXPECT_EQ(SettingCheck::specialKeys().at("rshift"), 60u);
}

} // namespace
} // namespace varnok::testing
