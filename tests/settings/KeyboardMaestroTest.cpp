/*
 * Covers three helpers for Keyboard Maestro data: turning modifiers into side-specific bits,
 * finding remap rules that collide with a new one, and recognising step lists that type a Markdown
 * heading. The tests are tables of cases run through one function each, and the functions keep no
 * state between calls here.
 */
#include "settings/KeyboardMaestro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnok {
namespace {

TEST(KeyboardMaestroTest, SideMods) {
    struct Case { std::uint32_t modifiers; std::uint64_t side; };
    const Case cases[] = {
        {KeyCombo::hyper, 0x1 | 0x2 | 0x8 | 0x20},
        {KeyCombo::command, 0x8},
        {KeyCombo::shift, 0x2},
        {KeyCombo::option, 0x20},
        {KeyCombo::control, 0x1},
        {KeyCombo::fn, 0},
        {0x400, 0},
        {KeyCombo::command | KeyCombo::fn, 0x8},
    };
    // Each of the four modifiers maps to one bit and the bits are joined, so hyper gives 0x1 + 0x2
    // + 0x8 + 0x20 = 0x2B. Bits without a counterpart, such as fn or 0x400, add nothing.
    for (const auto& c : cases) EXPECT_EQ(KMRest::sideMods(c.modifiers), c.side) << c.modifiers;
}

// The shape of a remap rule, as far as collisions look at it.
enum class Scope { all, only, except };
// KMRest::clashes accepts this local type, so it works on the member names rather than on one
// fixed rule type. Renaming a member here breaks the call.
struct Rule {
    std::uint32_t fromCode = 0;
    std::uint64_t requiredMods = 0;
    bool enabled = true;
    Scope appScope = Scope::all;
    std::vector<std::string> apps;
};

TEST(KeyboardMaestroTest, Clashes) {
    const Rule candidateAll{4, 8, true, Scope::all, {}};
    // Disabled on purpose: it still collides in the cases below, so the enabled flag matters for
    // existing rules but not for the candidate.
    const Rule candidateOnlyA{4, 8, false, Scope::only, {"a"}};
    struct Case { const char* name; Rule candidate; std::vector<Rule> existing; bool clash; };
    const Case cases[] = {
        {"no rules", candidateAll, {}, false},
        {"same key, scope all", candidateOnlyA, {{4, 8, true, Scope::all, {}}}, true},
        {"disabled rule", candidateAll, {{4, 8, false, Scope::all, {}}}, false},
        {"other key", candidateAll, {{5, 8, true, Scope::all, {}}}, false},
        {"other modifiers", candidateAll, {{4, 0x18, true, Scope::all, {}}}, false},
        {"existing except", candidateOnlyA, {{4, 8, true, Scope::except, {"b"}}}, true},
        {"candidate not only", candidateAll, {{4, 8, true, Scope::only, {"a"}}}, true},
        {"only, disjoint", candidateOnlyA, {{4, 8, true, Scope::only, {"b", "c"}}}, false},
        {"only, shared", candidateOnlyA, {{4, 8, true, Scope::only, {"c", "a"}}}, true},
        {"later rule collides", candidateOnlyA, {{4, 8, true, Scope::only, {"b"}}, {4, 8, true, Scope::all, {}}}, true},
    };
    // A clash needs an enabled rule with the same key and exactly equal modifiers; 0x18 contains 8
    // but is not equal to it. Two rules limited to certain apps then collide only if they share
    // one: {"a"} meets {"c", "a"} but not {"b", "c"}. With any other pair of scopes they collide.
    for (const auto& c : cases) EXPECT_EQ(KMRest::clashes(c.candidate, c.existing), c.clash) << c.name;
}

AfterStep keyStep(std::uint32_t code, std::uint32_t mods) {
    return AfterStep::make(AfterStep::Kind::key, KeyCombo{code, mods});
}
AfterStep textStep(std::string text) { return AfterStep::make(AfterStep::Kind::text, std::nullopt, std::move(text)); }

TEST(KeyboardMaestroTest, HeadingLevel) {
    const AfterStep cmdLeft = keyStep(123, KeyCombo::command);
    const AfterStep eisu = keyStep(102, KeyCombo::shift | KeyCombo::fn);
    struct Case { const char* name; std::vector<AfterStep> steps; std::optional<int> level; };
    const Case cases[] = {
        {"⌘← then ##", {cmdLeft, textStep("## ")}, 2},
        {"英数, ⌘← then six", {eisu, cmdLeft, textStep("###### ")}, 6},
        {"one", {eisu, textStep("# ")}, 1},
        {"seven", {cmdLeft, textStep("####### ")}, std::nullopt},
        {"no space", {cmdLeft, textStep("##")}, std::nullopt},
        {"character after the space", {cmdLeft, textStep("## x")}, std::nullopt},
        {"line break after the space", {cmdLeft, textStep("## \n")}, std::nullopt},
        {"space only", {cmdLeft, textStep(" ")}, std::nullopt},
        {"text alone", {textStep("## ")}, std::nullopt},
        {"← without command", {keyStep(123, 0), textStep("## ")}, std::nullopt},
        {"⌘⇧←", {keyStep(123, KeyCombo::command | KeyCombo::shift), textStep("## ")}, std::nullopt},
        {"key step without key", {AfterStep::make(AfterStep::Kind::key), textStep("## ")}, std::nullopt},
        {"wait before", {AfterStep::make(AfterStep::Kind::wait), textStep("## ")}, std::nullopt},
        {"last is a key", {cmdLeft, keyStep(102, 0)}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    // The last step must be text of one to six "#" and a single space, and its number of "#" is
    // the level. At least one step has to come before it, and those steps may only be ⌘← or key
    // 102. For key 102 extra modifiers don't matter, while ⌘⇧← is refused.
    for (const auto& c : cases) EXPECT_EQ(KMImport::headingLevel(c.steps), c.level) << c.name;
}

} // namespace
} // namespace varnok
