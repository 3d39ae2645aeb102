// The gate: one run of each macro at a time, its log entry and the names the targets show. The
// interpreter is MacroRunner.cpp, the file steps MacroFileSteps.cpp.
#include "macro/MacroCenter.h"

#include "base/L10n.h"
#include "keyboard/Accessibility.h"
#include "keyboard/FeatureSwitch.h"
#include "launcher/StepRunner.h"
#include "platform/Platform.h"
#include "platform/Sound.h"
#include "remap/RemapTarget.h"

#include <utility>
#include <algorithm>

namespace varnok {

// Copies plain pointers and owns nothing, so the platform's services must outlive everything built
// from the result. Fields not set here stay null, empty or false until the caller fills them in.
MacroServices MacroServices::over(const platform::Platform& p) {
    MacroServices s;
    s.scheduler = p.scheduler;
    s.permissions = p.permissions;
    s.sound = p.sound;
    // The clipboard step sets what the user pastes next, which a history keeps: where the keys act
    // on the desktop that is the user's clipboard, not the board of the program's own pastes.
    s.pasteboard = p.keysActOnDesktop && p.clipboard ? p.clipboard : p.pasteboard;
    s.workspace = p.workspace;
    s.ownWindows = p.ownWindows;
    s.files = p.files;
    s.processes = p.processes;
    return s;
}


MacroCancelled::MacroCancelled() : std::runtime_error(L("途中でやめました")) {}

// The look-up given to the runner reads macros_ at the moment a step asks, so it follows each
// setMacros. It returns a copy, which lets a called macro keep its steps even when the list is
// replaced while it runs.
MacroCenter::MacroCenter(MacroServices services)
    : s_(std::move(services)), runner_(s_, [this](const Uuid& id) -> std::optional<Macro> {
          for (const Macro& m : *macros_)
              if (m.id == id) return m;
          return std::nullopt;
      }) {
    // Finds names in names_ at call time, so this is installed once while setMacros may rebuild
    // the map. It captures this, which is why the destructor has to take it out again.
    MacroNames::install([this](const Uuid& id) -> std::optional<std::string> {
        auto it = names_.find(id);
        if (it == names_.end()) return std::nullopt;
        return it->second;
    });
}

// The runs are cancelled first, while everything they use still exists. Then both name look-ups
// that captured this are cleared; the other entries of TargetNames are read back and installed
// unchanged.
MacroCenter::~MacroCenter() {
    scope_.cancelAll();
    MacroNames::install({});
    TargetNames names = TargetNames::current();
    names.macro = {};
    TargetNames::install(std::move(names));
}

namespace {

// Whether the macros that changed kept their ids and names, so that the names stay as they are.
bool sameNames(const MacroSeries& before, const MacroSeries& now) {
    // No result from changedRanges counts as different names, which costs a rebuild but never
    // leaves stale ones.
    const auto changed = MacroSeries::changedRanges(before, now);
    if (!changed) return false;
    // A range is half-open and indexes both lists alike: 3 to 5 compares entries 3 and 4.
    for (const auto& [from, to] : *changed)
        for (std::size_t i = from; i < to; ++i)
            if (before[i].id != now[i].id || before[i].name != now[i].name) return false;
    return true;
}

} // namespace

void MacroCenter::setMacros(MacroSeries macros) {
    // The old list is held until the comparison is done. Runs in progress are not touched, as
    // perform works on its own copy of the macro.
    const SharedMacros before = std::exchange(macros_, std::make_shared<const MacroSeries>(std::move(macros)));
    if (!sameNames(*before, *macros_)) {
        names_.clear();
        // With a duplicate id emplace keeps the first name, matching run by id, which also takes
        // the first macro found.
        for (const Macro& m : *macros_) names_.emplace(m.id, m.name);
    }
    TargetNames names = TargetNames::current();
    names.macro = [this](const Uuid& id) -> std::optional<std::string> {
        auto it = names_.find(id);
        if (it == names_.end()) return std::nullopt;
        return it->second;
    };
    TargetNames::install(std::move(names));
    if (!s_.selfTest && triggers) triggers->update(macros_);
}

std::string MacroCenter::name(const std::optional<Uuid>& id) const {
    if (id)
        if (auto it = names_.find(*id); it != names_.end()) return it->second;
    return L("（なし）");
}

std::vector<std::string> MacroCenter::loggedMacs() const {
    return s_.log ? MacroRunLog::loggedMacs(s_.log->file().parent_path()) : std::vector<std::string>{};
}

// Keeps the order of first appearance and puts this machine last unless it is logged already: A,
// B, A on machine C gives A, B, C.
std::vector<std::string> MacroCenter::knownMacs() const {
    std::vector<std::string> out;
    for (auto& n : loggedMacs())
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    if (!s_.machine.empty() && std::find(out.begin(), out.end(), s_.machine) == out.end()) out.push_back(s_.machine);
    return out;
}

void MacroCenter::log(const Macro& macro, const std::string& trigger, const std::string& result,
                      const std::optional<std::string>& step, const std::optional<std::string>& message) {
    if (!s_.log) return;
    s_.log->append(MacroRunEntry{s_.log->now(), macro.name, macro.id.string(), trigger, result, step, message});
}

// An empty trigger is logged as "キー". The reference into the list is enough here because perform
// takes the macro by value.
void MacroCenter::run(const Uuid& id, const std::string& trigger) {
    for (const Macro& m : *macros_)
        if (m.id == id) {
            run(m, trigger.empty() ? std::string("キー") : trigger);
            return;
        }
    if (s_.sound) s_.sound->beep();
}

// The gates come in a fixed order: already running, feature switch, this machine, accessibility.
// Passing them only queues the work; the outcome arrives later through done.
void MacroCenter::run(const Macro& macro, const std::string& trigger, Done done, MacroVariables vars) {
    // A second start of a running macro is dropped silently: no log entry and no call of done.
    if (isRunning(macro.id)) return;
    // The editor's trials run while the feature is off or paused.
    const bool trial = trigger == "試し" || trigger == "ここから試し" || trigger == "1手だけ試し";
    // Trials skip only this gate; the machine and permission checks below still apply to them. A
    // refusal here reaches done but neither the log nor onFailure.
    if (!trial && s_.switches && !s_.switches->active(Feature::macro)) {
        if (done) done("refused", L("マクロの機能をオフにしているか、一時停止しています"));
        return;
    }
    if (macro.offHere(s_.machine)) {
        const std::string message = L("「%@」は、この Mac（%@）では動かさない設定です", macro.name, s_.machine);
        log(macro, trigger, "refused", std::nullopt, message);
        // rfind with position 0 is a "starts with" test. "時刻 09:00" therefore gets its log entry
        // but no onFailure, while "キー" gets both.
        if (trigger.rfind("フォルダ", 0) != 0 && trigger.rfind("時刻", 0) != 0 && onFailure) onFailure(message);
        if (done) done("refused", message);
        return;
    }
    // Without the permission a macro is refused only if one of its steps needs it; a macro that
    // merely waits, say, may still run.
    if (s_.permissions && !Accessibility::trusted(*s_.permissions)) {
        bool needs = false;
        for (const MacroStep& top : macro.steps)
            for (const MacroStep* s : top.all()) needs = needs || needsAX(s->kind);
        if (needs) {
            if (s_.sound) s_.sound->beep();
            const std::string message =
                L("「%@」には、アクセシビリティの許可が必要です。設定の「ランチャー」で許可してください", macro.name);
            if (onFailure) onFailure(message);
            log(macro, trigger, "refused", std::nullopt, message);
            if (runner_.onStep) runner_.onStep(std::nullopt);
            if (done) done("refused", message);
            return;
        }
    }
    // Marked before the task starts, so a second start is refused from here on. perform removes
    // both entries at its end, and the stored token is the one cancelAll cancels.
    running_.insert(macro.id);
    CancelToken token;
    tokens_[macro.id] = token;
    scope_.start(perform(macro, trigger, std::move(done), std::move(vars), token));
}

void MacroCenter::cancelAll() {
    // A cancelled question resumes its run at once, which may end it and erase its entry: walk a copy.
    std::vector<CancelToken> tokens;
    for (const auto& [id, token] : tokens_) tokens.push_back(token);
    for (const CancelToken& token : tokens) token.cancel();
}

// Parameters are taken by value because the coroutine goes on after the caller's arguments are
// gone.
Task<void> MacroCenter::perform(Macro macro, std::string trigger, Done done, MacroVariables vars, CancelToken cancel) {
    MacroRun run;
    run.vars = std::move(vars);
    run.macroName = macro.name;
    run.calling = {macro.id};
    run.cancel = cancel;
    // Whatever is thrown is kept and sorted out below, so that a failed or cancelled run still
    // passes through the same ending: log, callbacks, then removal from running_.
    std::exception_ptr failure;
    try {
        // The caller's call returns before anything of the run happens.
        co_await nextTurn(*s_.scheduler);
        if (s_.steps) co_await s_.steps->waitForModifierRelease(cancel);
        co_await runner_.run(macro.steps, run);
    } catch (...) {
        failure = std::current_exception();
    }
    std::string result = "ok";
    std::optional<std::string> message, step;
    if (failure) {
        // Only a run that threw names a step in the log; "ok" and "missing" entries have none.
        step = run.current;
        try {
            // The specific handlers must stay in front: MacroCancelled derives from
            // std::runtime_error, so the std::exception handler would otherwise report it as
            // "failed".
            std::rethrow_exception(failure);
        } catch (const MacroCancelled&) {
            result = "cancelled";
        } catch (const Cancelled&) {
            result = "cancelled";
        } catch (const std::exception& e) {
            result = "failed";
            message = L("「%@」を最後まで動かせませんでした（%@）", macro.name, std::string(e.what()));
        } catch (...) {
            result = "failed";
            message = L("「%@」を最後まで動かせませんでした（%@）", macro.name, std::string("?"));
        }
        if (result == "cancelled") message = L("途中でやめました");
    } else if (!run.missing.empty()) {
        // Steps that failed but let the run go on end up here, so the run reached its end. Two
        // entries A and B are joined as "A、B".
        result = "missing";
        std::string joined;
        for (std::size_t i = 0; i < run.missing.size(); ++i) joined += (i ? "、" : "") + run.missing[i];
        message = L("「%@」で、見つからないか動かなかったものがあります: %@", macro.name, joined);
        if (s_.sound) s_.sound->beep();
    }
    // Both results set a message above, so the dereference holds. A cancelled run is logged but
    // not reported as a failure.
    if ((result == "missing" || result == "failed") && onFailure) onFailure(*message);
    log(macro, trigger, result, step, message);
    if (runner_.onStep) runner_.onStep(std::nullopt);
    if (done) done(result, message);
    // Removed after the callbacks, so isRunning is still true inside done and a restart of the
    // same macro from there is dropped.
    running_.erase(macro.id);
    tokens_.erase(macro.id);
}

} // namespace varnok
