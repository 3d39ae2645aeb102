// Copies of a macro share its steps, triggers and Mac names until one copy changes them: a change
// through any member leaves the other copy as it was, what was not changed stays shared, and
// equality holds between shared and unshared lists alike.

#include "base/Json.h"
#include "macro/Macro.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace varnok {
namespace {

using K = MacroStep::Kind;

Macro sample() {
    Macro m = Macro::make("m", {MacroStep::make(K::text), MacroStep::make(K::wait), MacroStep::make(K::key)});
    m.triggers = {MacroTrigger::make(MacroTrigger::Kind::time, ""), MacroTrigger::make(MacroTrigger::Kind::abbr, "A")};
    m.offMacs = {"Mac 1", "Mac 2"};
    return m;
}

TEST(MacroSharing, AChangeToACopyLeavesTheOriginalAndSharesTheRest) {
    enum Member { steps, triggers, offMacs, none };
    struct Case {
        const char* name;
        std::function<void(Macro&)> change;
        Member changed;
    };
    const std::vector<Case> cases = {
        {"a step's field", [](Macro& m) { m.steps[1].seconds = 2; }, steps},
        {"a step inserted", [](Macro& m) { m.steps.insert(std::as_const(m.steps).begin(), MacroStep::make(K::menu)); }, steps},
        {"a step erased", [](Macro& m) { m.steps.erase(m.steps.begin() + 1); }, steps},
        {"a step moved in the tree", [](Macro& m) { StepTree::move(m.steps, m.steps[2].id, {}, m.steps[0].id); }, steps},
        {"a trigger switched off", [](Macro& m) { m.triggers[0].off = true; }, triggers},
        {"a trigger added", [](Macro& m) { m.triggers.push_back(MacroTrigger::make(MacroTrigger::Kind::wake, "")); }, triggers},
        {"the triggers set anew", [](Macro& m) { m.triggers = std::vector<MacroTrigger>{}; }, triggers},
        {"a Mac name erased", [](Macro& m) { m.offMacs.erase(std::as_const(m.offMacs).begin()); }, offMacs},
        {"a Mac name added through the vector", [](Macro& m) { static_cast<std::vector<std::string>&>(m.offMacs).push_back("Mac 3"); }, offMacs},
        {"the name", [](Macro& m) { m.name = "n"; }, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Macro original = sample();
        const std::string before = writeJson(original).dump();
        Macro copy = original;
        c.change(copy);
        EXPECT_EQ(writeJson(original).dump(), before);
        EXPECT_NE(writeJson(copy).dump(), before);
        EXPECT_NE(copy, original);
        EXPECT_EQ(&copy.steps.get() == &original.steps.get(), c.changed != steps);
        EXPECT_EQ(&copy.triggers.get() == &original.triggers.get(), c.changed != triggers);
        EXPECT_EQ(&copy.offMacs.get() == &original.offMacs.get(), c.changed != offMacs);
    }
}

TEST(MacroSharing, EqualityHoldsForSharedAndUnsharedMembers) {
    const Macro a = sample();
    const Macro shared = a;
    Macro unshared = a;
    unshared.steps = std::vector<MacroStep>(a.steps.get());
    unshared.triggers = std::vector<MacroTrigger>(a.triggers.get());
    unshared.offMacs = std::vector<std::string>(a.offMacs.get());
    EXPECT_NE(&unshared.triggers.get(), &a.triggers.get());
    EXPECT_EQ(shared, a);
    EXPECT_EQ(unshared, a);
    unshared.offMacs.push_back("Mac 3");
    EXPECT_NE(unshared, a);
    // A copy written back to its element's value compares equal again.
    unshared.offMacs.pop_back();
    EXPECT_EQ(unshared, a);
    // The file form does not see the sharing.
    EXPECT_EQ(writeJson(unshared).dump(), writeJson(a).dump());
}

} // namespace
} // namespace varnok
