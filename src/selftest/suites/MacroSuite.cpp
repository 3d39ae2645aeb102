/*
 * Exercises the macro data model in memory, without running a macro. One nested macro is sent
 * through JSON and back, and its steps are then reused for the moves in and out of a branch. Six
 * small macros in mixed groups serve the renaming and reordering of groups, where the library
 * returns new lists and leaves its input alone. The step moves instead change one shared list in
 * place, so each of those checks starts from the result of the one before and their order matters.
 */
#include "selftest/suites/Detail.h"
#include "selftest/suites/Suites.h"

#include "base/Json.h"
#include "macro/Macro.h"
#include "macro/MacroLibrary.h"
#include "selftest/Runner.h"

#include <optional>
#include <string>
#include <vector>

namespace varnok::SelfTest {

namespace {

MacroStep fileStep(std::string path) {
    MacroStep s = MacroStep::make(MacroStep::Kind::openFile);
    s.path = std::move(path);
    return s;
}

std::vector<std::string> namesOf(const std::vector<Macro>& macros) {
    std::vector<std::string> out;
    for (const Macro& m : macros) out.push_back(m.name);
    return out;
}

// Writes the macros to JSON text and reads them again. An exception becomes nullopt, so a broken
// format shows up as a failed check and the rest of the suite still runs.
std::optional<std::vector<Macro>> macrosRoundTrip(const std::vector<Macro>& macros) {
    try {
        return decodeJson<std::vector<Macro>>(prettyJson(writeJson(macros)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

void macroTests(Runner& runner) {
    using Kind = MacroStep::Kind;
    const MacroStep p = MacroStep::make(Kind::openPages);
    const MacroStep a = fileStep("~/A");
    const MacroStep b = fileStep("~/B");
    MacroStep w = MacroStep::make(Kind::ifMac);
    w.macs = {"MBA"};
    w.then = {a};
    w.otherwise = {b};
    MacroStep k = MacroStep::make(Kind::key);
    k.key = KeyCombo{18, KeyCombo::command};
    // Three steps at the top level, with a and b nested in the two branches of w. Copies keep
    // their ids, so the ids of the local steps still find them inside t.
    const Macro t = Macro::make("試し", {p, w, k});

    const std::optional<std::vector<Macro>> back = macrosRoundTrip({t});
    runner.record("マクロ: 保存して読み直しても同じ（Mac ごとに分けるの中の手順も）",
                  back && *back == std::vector<Macro>{t});

    std::vector<Macro> six;
    // The groups are interleaved on purpose for the checks below: a1 and a2 are apart, as are b1
    // and b2, so the order within a group can be told from the order of the groups.
    for (const auto& [name, group] : std::vector<std::pair<const char*, const char*>>{
             {"a1", "A"}, {"n1", ""}, {"b1", "B"}, {"a2", "A"}, {"c1", "C"}, {"b2", "B"}}) {
        Macro m = Macro::make(name);
        m.group = group;
        six.push_back(m);
    }
    // The spaces around the new name must be trimmed, since the loop below looks for the bare
    // name. A name of spaces alone has to leave the list unchanged.
    const std::vector<Macro> renamed = MacroLibrary::renamingGroup(six, "A", " 新A ");
    std::vector<std::string> inNew;
    for (const Macro& m : renamed)
        if (m.group == "新A") inNew.push_back(m.name);
    const bool rename = inNew == std::vector<std::string>{"a1", "a2"} && namesOf(renamed) == namesOf(six) &&
                        MacroLibrary::renamingGroup(six, "A", "  ") == six;
    const bool merge = MacroLibrary::groups(MacroLibrary::renamingGroup(six, "C", "B")) ==
                       std::vector<std::string>{"A", "B"};
    // The named groups come in the given order, each keeping its inner order, and n1 goes last
    // because it has no group.
    const std::vector<Macro> reordered = MacroLibrary::reorderingGroups(six, {"C", "B", "A"});
    const bool reorder = MacroLibrary::groups(reordered) == std::vector<std::string>{"C", "B", "A"} &&
                         namesOf(reordered) == std::vector<std::string>{"c1", "b1", "b2", "a1", "a2", "n1"};
    // Proves that the order expected above was not already there before the call.
    const bool control = MacroLibrary::groups(six) != std::vector<std::string>{"C", "B", "A"};
    runner.record("マクロ: まとまりの名前を変える（空なら変えない・同じ名前ならまとまる）・並べ替える（中の順は保つ・まとまりなしは最後）",
                  rename && merge && reorder && control,
                  boolText(rename) + " " + boolText(merge) + " " + boolText(reorder) + " " + boolText(control));

    std::vector<MacroStep> steps = t.steps;
    // The number in a slot picks the branch: 1 is otherwise and 0 is then.
    const StepSlot wElse{w.id, 1};
    const StepSlot wThen{w.id, 0};
    // The last argument names the step to land in front of. Putting k before b makes otherwise [k,
    // b] and leaves p and w at the top level, hence the size of 2.
    const bool movedIn = StepTree::move(steps, k.id, wElse, b.id);
    const MacroStep* found = StepTree::find(steps, w.id);
    const bool into = movedIn && found && found->otherwise.size() == 2 && found->otherwise[0].id == k.id &&
                      found->otherwise[1].id == b.id && steps.size() == 2;
    // A default slot is the top level and nullopt means the end, so the list becomes p, w, a and
    // the then branch is left empty.
    const bool movedOut = StepTree::move(steps, a.id, StepSlot{}, std::nullopt);
    // Looked up again after each change, since a pointer into a vector may no longer be valid once
    // its steps have been moved.
    found = StepTree::find(steps, w.id);
    const bool out = movedOut && !steps.empty() && steps.back().id == a.id && found && found->then.empty();
    // Moving w into its own branch would cut it off from the tree. The call must refuse and leave
    // all three steps in place.
    const bool movedSelf = StepTree::move(steps, w.id, wThen, std::nullopt);
    const bool self = !movedSelf && steps.size() == 3;
    const bool inserted = StepTree::insert(steps, MacroStep::make(Kind::wait), wThen, std::nullopt);
    found = StepTree::find(steps, w.id);
    const bool insert = inserted && found && !found->then.empty() && found->then.front().kind == Kind::wait;
    runner.record("マクロ: 手順を分かれ道の中へ・外へ動かす。自分の中へは動かさない。部品を中へ入れる",
                  into && out && self && insert,
                  boolText(into) + " " + boolText(out) + " " + boolText(self) + " " + boolText(insert));

    // The listed text may be just a part of the machine's name, so "Mac-A" matches "Mac-A1". An
    // empty list matches no machine.
    const bool macs = macsMatch({"Mac-A1"}, "Mac-A1") && macsMatch({"Mac-A"}, "Mac-A1") &&
                      !macsMatch({"Mac-B1"}, "Mac-A1") && !macsMatch({}, "Mac-A1");
    runner.record("マクロ: Mac ごとに分ける（名前が同じか、名前を含むとき当てはまる）", macs);
}

} // namespace varnok::SelfTest
