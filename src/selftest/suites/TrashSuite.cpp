/*
 * Runs one macro through being trashed, put back, put back again, purged and saved, and records a
 * single finding from five partial results. Working copies of the starting lists are changed step
 * by step and compared with the untouched originals, so the order of the calls matters. The entry
 * returned by take feeds both put-backs and the encoding trip; the purge check uses entries of its
 * own.
 */
#include "selftest/suites/TrashSuite.h"

#include "macro/MacroTrash.h"
#include "checks/SelfTest.h"
#include "selftest/Runner.h"

#include <algorithm>

namespace varnok::SelfTest {

void macroTrashTests(Runner& runner, TimePoint now, const PutBack& putBack) {
    // The macro and the item go from the middle of their lists: put back at the end, either would
    // look just as right when taken from the end.
    const Macro keep = Macro::make("残す");
    const Macro del = Macro::make("消す");
    const Macro after = Macro::make("あと");
    RemapTarget runsDel = RemapTarget::make(RemapTargetKind::macro);
    runsDel.macro = del.id;
    const RemapRule ruleDel = RemapRule::make(true, 122, 0, RemapTrigger::press, runsDel);
    // A second rule of the macro's, with a trigger of its own: a trash that keeps one rule, or keeps
    // them out of order, differs only here.
    const RemapRule ruleDel2 = RemapRule::make(true, 99, 0, RemapTrigger::double_, runsDel);
    const RemapRule ruleOther = RemapRule::make(true, 120, 0, RemapTrigger::press);
    const PaletteItem itemA = PaletteItem::make(PaletteItem::Kind::text, "a", "a");
    PaletteItem itemDel = PaletteItem::make(PaletteItem::Kind::macro, "消す", "");
    itemDel.macro = del.id;
    const PaletteItem itemB = PaletteItem::make(PaletteItem::Kind::text, "b", "b");
    const std::vector<Macro> macros0{keep, del, after};
    const std::vector<RemapRule> rules0{ruleOther, ruleDel, ruleDel2};
    const std::vector<KeyPalette> palettes0{KeyPalette::make("p", {itemA, itemDel, itemB})};

    std::vector<Macro> macros = macros0;
    std::vector<RemapRule> rules = rules0;
    std::vector<KeyPalette> palettes = palettes0;
    // take edits the three lists in place and returns what it removed; a null result leaves taken
    // and round false.
    const std::optional<TrashedMacro> t = MacroTrash::take(del.id, macros, rules, palettes, "Travel-Book", now);
    const bool taken = t && macros == std::vector<Macro>{keep, after} && rules == std::vector<RemapRule>{ruleOther} &&
                       palettes[0].items == std::vector<PaletteItem>{itemA, itemB} &&
                       t->rules == std::vector<RemapRule>{ruleDel, ruleDel2} && !t->paletteItems.empty() &&
                       t->paletteItems[0].index == 1;
    // Position 1 is where the macro stood between its neighbours, so equality with the starting
    // lists covers order as well as content.
    if (t) putBack(*t, macros, rules, palettes, 1);
    const bool back = macros == macros0 && rules == rules0 && palettes == palettes0;
    // A repeat without a position must find the macro, its rules and its item already there: each
    // list stays at 3 entries.
    if (t) putBack(*t, macros, rules, palettes, std::nullopt);
    const bool once = macros.size() == 3 && rules.size() == 3 && palettes[0].items.size() == 3;

    // 31 days is 31 × 86400 = 2678400 seconds and 29 days is 2505600, so the entries fall on
    // either side of the 30-day keep; different macros show which one survived.
    const TrashedMacro old{keep, now - 2678400, "x", {}, {}};
    const TrashedMacro young{del, now - 2505600, "x", {}, {}};
    const auto kept = MacroTrash::purge({old, young}, now, trashCheckDays);
    const bool purged = kept.size() == 1 && kept[0].macro.id == del.id;

    bool round = false;
    if (t) {
        try {
            // A throw while encoding or decoding leaves round false, so it becomes a failed
            // finding instead of ending the suite.
            const TrashContent read = MacroTrash::decode(MacroTrash::encode(TrashContent{{*t}, {}}));
            round = !read.entries.empty() && read.entries[0].rules == std::vector<RemapRule>{ruleDel, ruleDel2};
        } catch (const std::exception&) {
        }
    }
    runner.record("マクロのゴミ箱: 消すと割り当てとパレットの項目も一緒にしまい、戻すと元の位置に戻る。2回戻しても重ならない。30日を過ぎたものは消える。保存して読み直せる",
                  taken && back && once && purged && round,
                  "taken=" + boolText(taken) + " back=" + boolText(back) + " once=" + boolText(once) +
                      " purged=" + boolText(purged) + " round=" + boolText(round));
}

void macroTrashTests(Runner& runner) { macroTrashTests(runner, runner.scheduler().now()); }

} // namespace varnok::SelfTest
