// A checked draft's sentences and its merge into the current lists.

#include "ClaudeFixture.h"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

using Mode = SettingDraft::PaletteChange::Mode;

RemapTarget paletteTarget(const Uuid& id) {
    auto t = RemapTarget::make(RemapTargetKind::palette);
    t.palette = id;
    return t;
}
RemapTarget macroTarget(const Uuid& id) {
    auto t = RemapTarget::make(RemapTargetKind::macro);
    t.macro = id;
    return t;
}
// One rule with two targets: the tap goes into the rule's own target and the hold into holdTarget,
// so a single sentence has to name both.
RemapRule tapHold(RemapTarget tap, RemapTarget hold) {
    RemapRule r = RemapRule::make(true, 49, 0, RemapTrigger::tapHold, std::move(tap));
    r.holdTarget = std::move(hold);
    return r;
}
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The live tables as the palette and macro centers install them, for one test.
class LiveNames {
public:
    // The tables are shared by the whole process. The destructor installs empty ones, so that no
    // name reaches the next test; two of these alive at once would clear each other's tables.
    explicit LiveNames(TargetNames names) { TargetNames::install(std::move(names)); }
    ~LiveNames() { TargetNames::install({}); }
};

// Palette and macro ids share the draft's one map of names. Each pairing is tried, two palettes,
// two macros and one of each, so that a name found for the tap target cannot stand in for the hold
// target.
TEST(SettingDraftSentenceTest, NamesComeFromOneLookUpForBothTargets) {
    const Uuid a = Uuid::random(), b = Uuid::random(), m = Uuid::random(), n = Uuid::random();
    SettingDraft d{.url = "d.json"};
    d.names = {{a, "メール"}, {b, "挨拶"}, {m, "月次"}, {n, "週次"}};
    // Neither the live tables nor the draft's first target name the second: each keeps its own name.
    const std::string palettes = d.sentence(tapHold(paletteTarget(a), paletteTarget(b)));
    EXPECT_TRUE(contains(palettes, "パレット「メール」")) << palettes;
    EXPECT_TRUE(contains(palettes, "パレット「挨拶」")) << palettes;
    const std::string macros = d.sentence(tapHold(macroTarget(m), macroTarget(n)));
    EXPECT_TRUE(contains(macros, "マクロ「月次」")) << macros;
    EXPECT_TRUE(contains(macros, "マクロ「週次」")) << macros;
    const std::string mixed = d.sentence(tapHold(paletteTarget(a), macroTarget(m)));
    EXPECT_TRUE(contains(mixed, "パレット「メール」") && contains(mixed, "マクロ「月次」")) << mixed;
}

TEST(SettingDraftSentenceTest, TheLiveTablesNameWhatTheDraftDoesNot) {
    const Uuid mine = Uuid::random(), live = Uuid::random(), nowhere = Uuid::random();
    const LiveNames names{TargetNames{[&](const Uuid& id) -> std::optional<std::string> {
                                          // The live table knows the draft's own id as well, under
                                          // a different name, so the test shows that the draft's
                                          // name wins where both have one.
                                          if (id == live || id == mine) return std::string("生きている");
                                          return std::nullopt;
                                      },
                                      {}}};
    SettingDraft d{.url = "d.json"};
    d.names = {{mine, "下書きの"}};
    const std::string s = d.sentence(tapHold(paletteTarget(mine), paletteTarget(live)));
    EXPECT_TRUE(contains(s, "パレット「下書きの」") && contains(s, "パレット「生きている」")) << s;
    // An id that neither the draft nor the live tables know is shown as the text for none. The
    // macro look-up was left empty above, and making the sentence has to cope with that.
    EXPECT_TRUE(contains(d.sentence(tapHold(paletteTarget(nowhere), macroTarget(nowhere))), "パレット「（なし）」"));
}

TEST(SettingDraftSummaryTest, CountsEachAreaAndFallsBackToTheFileName) {
    // Without any change the summary is the file name with its ending as written, and all four
    // areas are given.
    SettingDraft d{.url = "/drafts/今日.JSON"};
    EXPECT_EQ(d.summary(), "今日.JSON");
    EXPECT_EQ(d.areas(), (std::vector<DraftArea>{DraftArea::swap, DraftArea::launcher, DraftArea::remap, DraftArea::palette}));
    // Rules are counted in two areas: the two made with the default target are swaps, the one
    // whose target kind is none is an assignment. With no entries in the draft, the launcher is
    // left out.
    d.rules = {RemapRule::make(true, 1, 0, RemapTrigger::press), RemapRule::make(true, 2, 0, RemapTrigger::press),
               RemapRule::make(true, 3, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::none))};
    d.palettes = {{KeyPalette::make("P"), Mode::new_}};
    EXPECT_EQ(d.summary(), "入れ替え 2件・割り当て 1件・パレット 1件");
    EXPECT_EQ(d.areas(), (std::vector<DraftArea>{DraftArea::swap, DraftArea::remap, DraftArea::palette}));
    // A problem blocks adoption but leaves the counts in the summary as they were.
    d.problems = {"x"};
    EXPECT_FALSE(d.canAdopt());
    EXPECT_EQ(d.summary(), "入れ替え 2件・割り当て 1件・パレット 1件");
}

class AppliedTest : public ::testing::Test {
protected:
    // Three rules, two palettes and one entry stand for the user's current lists. The first
    // palette gets a group and a changed detail setting, so that a merge which loses them shows
    // up.
    AppliedTest() {
        for (int i = 0; i < 3; ++i) rules.push_back(RemapRule::make(true, static_cast<std::uint32_t>(i), 0, RemapTrigger::press));
        KeyPalette first = KeyPalette::make("一", {PaletteItem::make(PaletteItem::Kind::text, "a", "a")});
        first.kmGroupUID = "g";
        first.detail = false;
        palettes = {first, KeyPalette::make("二")};
        entries = {LaunchEntry::make("E", "/a", std::nullopt)};
    }
    // The merge returns new lists and leaves the fixture's own alone, so tests can compare the
    // result with them.
    SettingDraft::Lists apply(const SettingDraft& d) const { return d.applied(rules, palettes, entries); }

    std::vector<RemapRule> rules;
    std::vector<KeyPalette> palettes;
    std::vector<LaunchEntry> entries;
};

// The draft's first rule borrows the id of the rule at index 2 and lands there, although
// everything else in it differs. The other has an id of its own and goes to the end, at index 3.
TEST_F(AppliedTest, RulesAndEntriesReplaceByIdInPlaceElseAppend) {
    SettingDraft d{.url = "d.json"};
    RemapRule third = RemapRule::make(false, 99, 0, RemapTrigger::hold);
    third.id = rules[2].id;
    RemapRule added = RemapRule::make(true, 50, 0, RemapTrigger::press);
    LaunchEntry entry = LaunchEntry::make("新", "/b", std::nullopt);
    entry.id = entries[0].id;
    d.rules = {third, added};
    d.entries = {entry};
    const auto out = apply(d);
    EXPECT_EQ(out.rules, (std::vector<RemapRule>{rules[0], rules[1], third, added}));
    EXPECT_EQ(out.entries, (std::vector<LaunchEntry>{entry}));
    EXPECT_EQ(out.palettes, palettes);
}

TEST_F(AppliedTest, PaletteModes) {
    SettingDraft d{.url = "d.json"};
    KeyPalette gone = KeyPalette::make("消えた", {PaletteItem::make(PaletteItem::Kind::header, "h")});
    KeyPalette more = KeyPalette::make("別の名前", {PaletteItem::make(PaletteItem::Kind::text, "b", "b")});
    more.id = palettes[0].id;
    KeyPalette whole = KeyPalette::make("丸ごと");
    whole.id = palettes[1].id;
    // Replacing an id that is not there adds the palette at the end, so two palettes become three.
    // Appending takes only the items, so the draft's different name for the first palette is
    // dropped.
    d.palettes = {{gone, Mode::replace}, {more, Mode::append}, {whole, Mode::replace}};
    const auto out = apply(d);
    ASSERT_EQ(out.palettes.size(), 3u);
    KeyPalette appended = palettes[0];
    appended.items.push_back(more.items[0]);
    EXPECT_EQ(out.palettes[0], appended);   // its name, group and detail kept
    EXPECT_EQ(out.palettes[1], whole);
    EXPECT_EQ(out.palettes[2], gone);
}

// A draft is merged some time after it was checked, so a palette marked new may meet its id in the
// list. It then replaces that palette, since two under one id would be ambiguous.
TEST_F(AppliedTest, ANewPaletteWithAnIdThereAlreadyTakesItsPlace) {
    SettingDraft d{.url = "d.json"};
    // Arrived from another Mac since the check.
    KeyPalette arrived = KeyPalette::make("届いた");
    palettes.push_back(arrived);
    KeyPalette mine = KeyPalette::make("下書きの");
    mine.id = arrived.id;
    // Twice in one draft under one unknown id.
    KeyPalette first = KeyPalette::make("一度目"), second = KeyPalette::make("二度目");
    second.id = first.id;
    d.palettes = {{mine, Mode::new_}, {first, Mode::new_}, {second, Mode::new_}};
    const auto out = apply(d);
    // Three palettes become four: mine replaces the arrived one at index 2, the first of the pair
    // is added at index 3, and the second replaces it there.
    EXPECT_EQ(out.palettes, (std::vector<KeyPalette>{palettes[0], palettes[1], mine, second}));
}

class CheckedDraftTest : public ::testing::Test, public ClaudeFixture {};

// The ids are written out in the draft, so a second merge finds what the first one added and
// replaces it with the same. The later of two palettes under one id wins, while the rule still
// refers to the palette by its earlier name.
TEST_F(CheckedDraftTest, AdoptingTheSameDraftAgainChangesNothingMore) {
    const SettingDraft d = check(R"({"palettes":[{"id":"00000000-0000-4000-8000-000000000123","name":"新"},
        {"id":"00000000-0000-4000-8000-000000000123","name":"新しく"}],
        "rules":[{"id":"00000000-0000-4000-8000-000000000124","key":"f6","do":{"kind":"palette","palette":"新"}}]})");
    ASSERT_TRUE(d.canAdopt()) << ::testing::PrintToString(d.problems);
    const auto once = d.applied(context.rules, context.palettes, context.entries);
    EXPECT_EQ(once.palettes.size(), 2u);
    EXPECT_EQ(once.palettes[1].name, "新しく");
    // The result of the first merge serves as the current lists for the second.
    const auto twice = d.applied(once.rules, once.palettes, once.entries);
    EXPECT_EQ(twice, once);
}

} // namespace
} // namespace varnok::testing
