/*
 * Records a single check on how a step's off switch and memo behave. A macro goes through JSON
 * text and back, a step without either key is decoded, and StepTree::active is compared with the
 * ids expected to remain. A decode that throws leaves its optional empty, which turns the check
 * into a failure instead of ending the suite.
 */
#include "selftest/suites/StepOptionSuite.h"

#include "base/Json.h"
#include "macro/Macro.h"
#include "selftest/Runner.h"

#include <optional>

namespace varnok::SelfTest {

namespace {

std::vector<Uuid> idsOf(const std::vector<const MacroStep*>& steps) {
    std::vector<Uuid> out;
    for (const MacroStep* s : steps) out.push_back(s->id);
    return out;
}

} // namespace

void stepOptionTests(Runner& runner) {
    MacroStep a = MacroStep::make(MacroStep::Kind::wait);
    a.off = true;
    a.memo = "読み込みを待つ";
    const MacroStep b = MacroStep::make(MacroStep::Kind::openFile);
    MacroStep c = MacroStep::make(MacroStep::Kind::ifMac);
    // The branch repeats a and b, so the switched-off a sits at both levels: b and c must remain
    // outside, b alone inside.
    c.then = {a, b};
    const Macro m = Macro::make("x", {a, b, c});

    std::optional<Macro> d;
    try {
        d = decodeJson<Macro>(writeJson(m).dump());
    } catch (const std::exception&) {
    }
    std::optional<MacroStep> s;
    try {
        s = decodeJson<MacroStep>(R"({"kind":"wait","seconds":1})");
    } catch (const std::exception&) {
    }
    const bool ok = d && *d == m && !d->steps.empty() && d->steps[0].memo == "読み込みを待つ" && s && !s->off &&
                    s->memo.empty() && idsOf(StepTree::active(m.steps)) == std::vector<Uuid>{b.id, c.id} &&
                    idsOf(StepTree::active(c.then)) == std::vector<Uuid>{b.id};
    const std::string memo = d && !d->steps.empty() ? "\"" + d->steps[0].memo + "\"" : "nil";
    runner.record("マクロの手順: 無効（off）とメモ（memo）を保存して読み直せる。無効の手順は動かすときに飛ばす（分かれ道の中も）。前の形の手順は有効・メモなしで読む",
                  ok, "memo=" + memo);
}

} // namespace varnok::SelfTest
