/*
 * Tries out one step of a macro, or everything from that step to the end of its list, on a copy
 * that is never stored. The program hides itself, waits, hands the copy to the engine and comes
 * back a moment after the answer, which lands in stepResult. The copy keeps the macro's id, so the
 * engine's test for a running macro covers trials and ordinary runs alike.
 */
#include "macro/MacroModel.h"

#include "base/L10n.h"
#include "base/WeakGuard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace varnok {

void MacroModel::tryStep(const Uuid& macroID, const Uuid& stepID, const StepSlot& slot, bool toEnd) {
    const MacroSeries& all = macros.get();
    const Macro* macro = nullptr;
    for (const Macro& m : all)
        if (m.id == macroID) {
            macro = &m;
            break;
        }
    if (!macro) return;
    const std::vector<MacroStep>* list = StepTree::list(macro->steps, slot);
    if (!list) return;
    // The size stands for "not found", since no step has that index.
    std::size_t at = list->size();
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].id == stepID) {
            at = i;
            break;
        }
    if (at == list->size()) return;

    Macro trial = *macro;
    if (toEnd) {
        // Only the slot's own list counts: from C in A, B, C, D the trial is C, D, without steps
        // that follow outside that list.
        trial.steps.assign(list->begin() + std::ptrdiff_t(at), list->end());
    } else {
        MacroStep alone = (*list)[at];
        // A step that is switched off still runs when tried alone; a trial to the end leaves the
        // switches as they are.
        alone.off = false;
        trial.steps = {std::move(alone)};
    }
    // Cleared first, so an earlier answer does not stand beside the new trial.
    stepResult.set(std::nullopt);
    MacroEngine* engine = links_.engine;
    if (!engine) return;
    platform::Workspace& workspace = *platform_.workspace;
    const std::string trigger = toEnd ? "ここから試し" : "1手だけ試し";
    // The gate ignores a macro that runs already, without an answer: say so at once instead of
    // leaving the program hidden.
    auto busy = [this, stepID, &workspace](bool hidden) {
        if (hidden) workspace.activateOwn();
        stepResult.set(StepResult{stepID, false, L("このマクロはいま動いています。終わってから試してください")});
    };
    if (engine->isRunning(trial.id)) return busy(false);
    workspace.hideOwn();
    scheduler_.after(trialHideDelay, guard().wrap([this, engine, trial, trigger, stepID, busy] {
        // Asked again because the macro may have started during the delay. The program is hidden
        // by now, so this answer also brings it back.
        if (engine->isRunning(trial.id)) return busy(true);
        engine->run(trial, trigger,
                    guard().wrap([this, stepID](const std::string& result, const std::optional<std::string>& message) {
                        const bool ok = result == "ok";
                        const std::string text = ok ? L("動かしました") : message ? *message : L("止まりました");
                        stepResult.set(StepResult{stepID, ok, text});
                        scheduler_.after(trialShowDelay, guard().wrap([this] {
                            platform_.workspace->activateOwn();
                            runLogVersion.set(runLogVersion.get() + 1);
                        }));
                    }));
    }));
}

} // namespace varnok
