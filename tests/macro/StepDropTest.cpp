// Drops on a macro's step tree: what the payloads do, and that a refused drop changes nothing.

#include "macro/StepDrop.h"
#include <cctype>
#include <functional>

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

using K = MacroStep::Kind;

// Top: wait A, ifThen C (then: text T1, repeat R (then: key K1)), shell S; C's otherwise: notify N.
struct DropTree {
    DropTree() {
        MacroStep k1 = MacroStep::make(K::key);
        MacroStep r = MacroStep::make(K::repeatSteps);
        r.then = {k1};
        MacroStep t1 = MacroStep::make(K::text);
        MacroStep n = MacroStep::make(K::notify);
        MacroStep c = MacroStep::make(K::ifThen);
        c.then = {t1, r};
        c.otherwise = {n};
        root = {MacroStep::make(K::wait), c, MacroStep::make(K::shell)};
        a = root[0].id, cond = root[1].id, s = root[2].id, t = t1.id, rep = r.id, key = k1.id, note = n.id;
    }
    std::vector<MacroStep> root;
    Uuid a, cond, s, t, rep, key, note;
};

std::vector<K> kinds(const std::vector<MacroStep>& list) {
    std::vector<K> out;
    for (const MacroStep& s : list) out.push_back(s.kind);
    return out;
}

TEST(StepDropTable, PayloadsInsertMoveOrChangeNothing) {
    DropTree base;
    const std::string moveC = StepDrop::movePayload(base.cond);
    struct Case {
        const char* name;
        std::vector<std::string> items;
        StepSlot slot;
        std::optional<Uuid> before;
        bool applied;
        std::function<void(const std::vector<MacroStep>&)> check;
    };
    const Case cases[] = {
        {"a new shell at the end of the top list", {"new:shell"}, {}, std::nullopt, true,
         [](const auto& r) { EXPECT_EQ(kinds(r), (std::vector<K>{K::wait, K::ifThen, K::shell, K::shell})); }},
        {"a capitalised kind", {"new:Shell"}, {}, std::nullopt, false, {}},
        {"an unknown kind", {"new:sleep"}, {}, std::nullopt, false, {}},
        {"only the first item counts", {"hello", "new:wait"}, {}, std::nullopt, false, {}},
        {"the first of several items", {"new:wait", "hello"}, {}, std::nullopt, true,
         [](const auto& r) { EXPECT_EQ(r.size(), 4u); }},
        {"no items", {}, {}, std::nullopt, false, {}},
        {"an unreadable id", {"move:not-an-id"}, {}, std::nullopt, false, {}},
        {"an id no step has", {StepDrop::movePayload(Uuid::random())}, {}, std::nullopt, false, {}},
        {"into a gone parent", {"new:wait"}, {Uuid::random(), 0}, std::nullopt, false, {}},
        {"onto its own header", {StepDrop::movePayload(base.a)}, {}, base.a, false, {}},
        {"to the end of its own list", {StepDrop::movePayload(base.a)}, {}, std::nullopt, true,
         [&](const auto& r) { EXPECT_EQ(r.back().id, base.a); }},
        {"a condition into its own otherwise list", {moveC}, {base.cond, 1}, std::nullopt, false, {}},
        {"a condition onto a card in its own then list", {moveC}, {base.cond, 0}, base.t, false, {}},
        {"a condition into a repeat nested in it", {moveC}, {base.rep, 0}, std::nullopt, false, {}},
        {"a wait tile onto a card in a repeat", {"new:wait"}, {base.rep, 0}, base.key, true,
         [&](const auto& r) {
             const auto& inner = r[1].then[1].then;
             ASSERT_EQ(inner.size(), 2u);
             EXPECT_EQ(inner[0].kind, K::wait);
             EXPECT_EQ(inner[1].id, base.key);
         }},
        {"a step out of a branch before a top-level card", {StepDrop::movePayload(base.rep)}, {}, base.s, true,
         [&](const auto& r) {
             ASSERT_EQ(r.size(), 4u);
             EXPECT_EQ(r[2].id, base.rep);
             EXPECT_EQ(r[2].then.at(0).id, base.key);   // with what it holds
             EXPECT_EQ(r[1].then.size(), 1u);
         }},
        {"lower case ids read too", {"move:" + [&] {
             std::string id = base.note.string();
             for (char& c : id) c = char(std::tolower(static_cast<unsigned char>(c)));
             return id;
         }()},
         {}, base.a, true, [&](const auto& r) { EXPECT_EQ(r[0].id, base.note); }},
        {"before a step of another list lands at the end", {"new:notify"}, {base.cond, 1}, base.a, true,
         [&](const auto& r) { EXPECT_EQ(kinds(r[1].otherwise), (std::vector<K>{K::notify, K::notify})); }},
    };
    for (const Case& c : cases) {
        DropTree t = base;
        std::vector<MacroStep> root = t.root;
        EXPECT_EQ(StepDrop::apply(c.items, root, c.slot, c.before), c.applied) << c.name;
        if (!c.applied) {
            EXPECT_EQ(root, t.root) << c.name;
        }
        if (c.check) c.check(root);
    }
}

TEST(StepDropTable, PayloadsAreTheCaseNameAndTheUpperCaseId) {
    const Uuid id = Uuid::random();
    EXPECT_EQ(StepDrop::newPayload(K::openPages), "new:openPages");
    EXPECT_EQ(StepDrop::movePayload(id), "move:" + id.string());
}

} // namespace
} // namespace varnok::testing
