/*
 * Turns a list of macros into running watchers and passes what they report to the gate. A new list
 * enters through update, which compares its watched part with the last one and, where it differs,
 * indexes the times at once and leaves the rest to rebuild. Ticks, application events, wake and
 * the start check pick their macros and hand entries to enqueue; next feeds the gate from that
 * queue. Entries carry an id that is looked up when their turn comes, so a macro edited meanwhile
 * runs in its new form. The run times and depths noted here also decide what becomes of folder
 * arrivals.
 */
#include "macro/MacroTriggerCenter.h"

#include "platform/AppID.h"
#include "base/JsonText.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "macro/MacroKinds.h"
#include "macro/MacroRunLog.h"
#include "macro/MacroTime.h"
#include "platform/Sound.h"
#include "platform/UserDefaults.h"
#include "platform/Wake.h"
#include "platform/Workspace.h"

#include <utility>
#include <cmath>
#include <set>

namespace varnok {

using Kind = MacroTrigger::Kind;

namespace {

// A length before every text keeps the encoding one-to-one whatever the texts hold. Written in
// place: at a start the signature covers every trigger of a thousand macros.
void put(std::string& out, std::string_view text) {
    // "ab" then "c" gives 2:ab1:c, while "a" then "bc" gives 1:a2:bc; without the lengths both
    // would read abc.
    appendJsonInteger(out, text.size());
    out += ':';
    out += text;
}

// The id's sixteen bytes as they are: the signature is only ever compared with the last one.
void put(std::string& out, const Uuid& id) {
    // The width is fixed, so no length is needed in front.
    out.append(reinterpret_cast<const char*>(id.bytes().data()), id.bytes().size());
}

// A field left out here could be edited without the signature changing, and update would then keep
// the old time index and watchers. The days stand in brackets with commas because their number
// varies and 1,2 must not read as 12.
void put(std::string& out, const MacroTrigger& t) {
    put(out, t.id);
    out += caseName(t.kind);
    put(out, t.time);
    out += caseName(t.repeatMode);
    out += '(';
    for (int d : t.days) {
        appendJsonInteger(out, d);
        out += ',';
    }
    out += ')';
    appendJsonInteger(out, t.day);
    put(out, t.bundleID);
    put(out, t.appName);
    put(out, t.appPath);
    out += caseName(t.event);
    put(out, t.path);
    put(out, t.abbr);
    put(out, t.mac);
    out += t.off ? '1' : '0';
}

} // namespace

// s_ is declared before abbr_ and so is filled before abbr_ reads it. The scheduler is
// dereferenced here and must be set; the gate is tested at the time of a run. Workspace, wake and
// timers wait for the first update.
MacroTriggerCenter::MacroTriggerCenter(TriggerServices services)
    : s_(std::move(services)),
      abbr_(s_.abbr, *s_.scheduler, pause, [this](const Uuid& id, const std::string& trigger) {
          if (s_.gate) s_.gate->run(id, trigger);
      }) {}

// The guard ends first, so that a callback already on its way finds the center closed. The delays
// after a wake, after an application event and before a queue retry have no Timer among the
// members cancelled here; the guard is what stops those.
MacroTriggerCenter::~MacroTriggerCenter() {
    guard_.end();
    for (Timer* t : {&timer_, &pendingUpdate_, &runPoll_, &heal_, &startCheck_}) t->cancel();
    if (s_.workspace)
        for (auto id : observers_) s_.workspace->removeObserver(id);
    if (s_.wake && wakeObserver_) s_.wake->removeObserver(wakeObserver_);
    folders_.clear();
}

// --- the list and the watchers ---------------------------------------------------------------------

namespace {

// One macro's share of the signature, none for a macro without triggers.
void putMacro(std::string& out, const Macro& m) {
    put(out, m.id);
    // The name counts as watched, so renaming a macro with triggers leads to a rebuild and through
    // it to onMenubarChange.
    put(out, m.name);
    out += '[';
    for (std::size_t i = 0; i < m.offMacs.size(); ++i) {
        if (i) out += ',';
        put(out, m.offMacs[i]);
    }
    out += ']';
    for (const MacroTrigger& t : m.triggers) put(out, t);
}

// Macros without triggers have no share: two of them are equal whatever else differs, and one with
// triggers never equals one without.
bool sameShare(const Macro& a, const Macro& b) {
    if (a.triggers.empty() || b.triggers.empty()) return a.triggers.empty() == b.triggers.empty();
    std::string x, y;
    putMacro(x, a);
    putMacro(y, b);
    return x == y;
}

// Whether the signature of now is the one of before, from the macros that changed alone; false
// when that cannot be told without the whole list.
bool sameSignature(const MacroSeries& before, const MacroSeries& now) {
    const auto changed = MacroSeries::changedRanges(before, now);
    if (!changed) return false;
    // The ranges are half-open and hold for both lists: from 2 to 4 compares macros 2 and 3 of the
    // one with 2 and 3 of the other.
    for (const auto& [from, to] : *changed)
        for (std::size_t i = from; i < to; ++i)
            if (!sameShare(before[i], now[i])) return false;
    return true;
}

} // namespace

// The new list is in place before anything else happens, so a handler that fires during the
// rebuild delay already works on it. The old one is held in before just for the comparison. The
// pointer must not be null.
void MacroTriggerCenter::update(SharedMacros macros) {
    const SharedMacros before = std::exchange(macros_, std::move(macros));
    startIfNeeded();
    // An edit of a step leaves the watched part as it was: no need to walk every macro.
    if (sameSignature(*before, *macros_)) return;
    // Reached when the quick comparison found a difference or could not tell. On the first update
    // signature_ is still empty, so a list without triggers ends here and schedules no rebuild.
    std::string sig = signature(*macros_);
    if (sig == signature_) return;
    signature_ = std::move(sig);
    // At once, as every handler: a time set for this minute fires at the next tick.
    indexTimes();
    pendingUpdate_.cancel();
    // Each further change starts the wait again: changes at 0 s and 0.5 s give one rebuild, at 1.3
    // s.
    pendingUpdate_ = s_.scheduler->after(rebuildDelay, guard_.wrap([this] { rebuild(); }));
}

// List order counts as well: swapping two macros that have triggers gives another text. Macros
// without triggers are skipped, so adding or moving them changes nothing.
std::string MacroTriggerCenter::signature(const MacroSeries& macros) {
    std::string out;
    bool first = true;
    for (const Macro& m : macros) {
        if (m.triggers.empty()) continue;
        if (!first) out += '|';
        first = false;
        putMacro(out, m);
    }
    return out;
}

// Runs its body once in the center's life, at the first update. The 8 s before the start check
// therefore count from the first list, not from construction.
void MacroTriggerCenter::startIfNeeded() {
    if (started_) return;
    started_ = true;
    if (s_.workspace) {
        observers_.push_back(s_.workspace->observeLaunch(guard_.wrap([this](const platform::RunningApp& app) {
            appEvent(MacroTrigger::AppEvent::launch, app.bundleID, app.name);
        })));
        observers_.push_back(s_.workspace->observeFrontApplication(guard_.wrap([this](const platform::RunningApp& app) {
            appEvent(MacroTrigger::AppEvent::activate, app.bundleID, app.name);
        })));
    }
    if (s_.wake)
        wakeObserver_ = s_.wake->observe(guard_.wrap([this] {
            // The inner callback needs a guard of its own: it fires 5 s after the outer one has
            // returned, when the center may be gone.
            s_.scheduler->after(wakeDelay, guard_.wrap([this] { runAll(Kind::wake, "スリープから戻ったとき"); }));
        }));
    heal_ = s_.scheduler->every(healSeconds, guard_.wrap([this] { heal(); }));
    startCheck_ = s_.scheduler->after(startCheckDelay, guard_.wrap([this] { startCheck(); }));
}

// Brings timers and watchers in line with the list instead of making them anew: a timer that is
// still needed keeps its rhythm, and a live watcher on a folder still wanted is left alone.
void MacroTriggerCenter::rebuild() {
    ++rebuilds_;
    bool timed = false;
    // A set, so several triggers on one folder share a single watcher; folderChanged finds the
    // macros again from the path.
    std::set<std::string> wanted;
    for (const Macro& m : *macros_) {
        timed = timed || !m.triggersOf(Kind::time, s_.machine).empty();
        for (const MacroTrigger& t : m.triggersOf(Kind::folder, s_.machine))
            wanted.insert(folderOf(t));
    }
    if (timed && !timer_.active())
        timer_ = s_.scheduler->every(tickSeconds, guard_.wrap([this] { tick(s_.scheduler->now()); }));
    else if (!timed)
        timer_.cancel();

    for (auto it = folders_.begin(); it != folders_.end();)
        if (!wanted.count(it->first)) it = folders_.erase(it);
        else ++it;
    // A dead watcher is replaced here as well as a missing one, without waiting for heal.
    for (const std::string& path : wanted) {
        auto it = folders_.find(path);
        if (it == folders_.end() || !it->second->alive()) watch(path);
    }

    // Needed just for folder triggers: runs that do not come from the queue report no end here,
    // and arrivals can be judged only against known run times.
    if (!wanted.empty() && !runPoll_.active())
        runPoll_ = s_.scheduler->every(pollSeconds, guard_.wrap([this] { pollRuns(s_.scheduler->now()); }));
    else if (wanted.empty())
        runPoll_.cancel();

    // Called with an empty list too, so that removing the last abbreviation also reaches the
    // watch.
    abbr_.configure(abbrPairs());
    if (onMenubarChange) onMenubarChange();
}

void MacroTriggerCenter::heal() {
    // Gathered first, because watch erases and inserts in folders_ and would upset a loop over it.
    std::vector<std::string> dead;
    for (const auto& [path, w] : folders_)
        if (!w->alive()) dead.push_back(path);
    for (const std::string& path : dead) {
        std::error_code ec;
        // The error code form does not throw; a folder that cannot be reached counts as absent and
        // is tried again at the next heal, 30 s later.
        if (std::filesystem::exists(path, ec)) watch(path);
    }
    // The pairs change only with the list, which configures them again.
    abbr_.heal();
}

std::vector<std::pair<std::string, Uuid>> MacroTriggerCenter::abbrPairs() const {
    std::vector<std::pair<std::string, Uuid>> out;
    for (const Macro& m : *macros_)
        for (const MacroTrigger& t : m.triggersOf(Kind::abbr, s_.machine)) out.emplace_back(t.abbr, m.id);
    return out;
}

// --- the status menu -------------------------------------------------------------------------------

std::vector<Macro> MacroTriggerCenter::menubarMacros() const {
    std::vector<Macro> out;
    for (const Macro& m : *macros_)
        if (!m.triggersOf(Kind::menubar, s_.machine).empty()) out.push_back(m);
    return out;
}

void MacroTriggerCenter::runFromMenu(const Uuid& id) {
    const Macro* found = find(id);
    if (!found) {
        if (s_.sound) s_.sound->beep();
        return;
    }
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would die with the temporary lambda at the first suspension. The macro goes in as a
    // copy because the list may be replaced during the wait.
    scope_.start([](MacroTriggerCenter* self, Macro macro, WeakGuard::Token alive) -> Task<void> {
        if (self->s_.restoreFront) co_await self->s_.restoreFront();
        // The center may have been destroyed while the focus moved, so the token is asked before
        // self is touched.
        if (!alive || !self->s_.gate) co_return;
        self->s_.gate->run(macro, "メニューバー", {}, {});
    }(this, *found, guard_.token()));
}

// --- the queue -------------------------------------------------------------------------------------

const Macro* MacroTriggerCenter::find(const Uuid& id) const {
    // The pointer leads into the current list and must not be kept past an update; code that waits
    // keeps the id or a copy.
    for (const Macro& m : *macros_)
        if (m.id == id) return &m;
    return nullptr;
}

bool MacroTriggerCenter::running(const Uuid& id) const { return s_.gate && s_.gate->isRunning(id); }

// A time never recorded counts as minus infinity. With neither start nor end, start > end is
// false, so the macro counts as not started; with a start at 10 and no end it is true.
TimePoint MacroTriggerCenter::at(const std::map<Uuid, TimePoint>& m, const Uuid& id) {
    auto it = m.find(id);
    return it == m.end() ? -INFINITY : it->second;
}

// An entry that comes while paused is dropped, not kept: nothing is made up for when the pause
// ends.
void MacroTriggerCenter::enqueue(Entry entry) {
    if (pause.paused) return;
    queue_.push_back(std::move(entry));
    next();
}

void MacroTriggerCenter::next() {
    // A gate that refuses at once completes inside its call, which calls next() again: that call
    // leaves the work to this loop, so the stack stays flat however many entries wait.
    if (inNext_) return;
    inNext_ = true;
    // Clears the flag on every way out, the early return for a retry included; left set, it would
    // block the queue for good.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inNext_};
    while (!busy_ && !queue_.empty()) {
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        const Macro* macro = find(entry.id);
        if (!macro) continue;   // deleted meanwhile: the next one is tried at once
        // The gate ignores a macro that is still running and does not call done, which would leave
        // busy_ set. So the entry goes back to the front, keeping the order, and the whole queue
        // waits 0.5 s with it.
        if (running(entry.id)) {
            queue_.push_front(std::move(entry));
            s_.scheduler->after(retryDelay, guard_.wrap([this] { next(); }));
            return;
        }
        // Set before the call to the gate, since a refusal calls done inside run: done must find
        // the start recorded, and its clearing of busy_ must come last.
        busy_ = true;
        const Uuid id = entry.id;
        runStart_[id] = s_.scheduler->now();
        runDepth_[id] = entry.depth;
        s_.gate->run(*macro, entry.trigger,
                     guard_.wrap([this, id](const std::string&, const std::optional<std::string>&) {
                         // The end is noted and busy_ cleared before held files are released,
                         // because releasing them enqueues and so calls next. The last next covers
                         // the case where nothing was held.
                         runEnd_[id] = s_.scheduler->now();
                         busy_ = false;
                         releaseHeld(id);
                         next();
                     }),
                     std::move(entry.vars));
    }
}

// Notices runs the queue did not start, by comparing the gate's answer with the recorded times: a
// start later than the end means a run is noted as under way. Runs from the queue write the same
// maps.
void MacroTriggerCenter::pollRuns(TimePoint now) {
    for (const Macro& m : *macros_) {
        if (m.triggersOf(Kind::folder, s_.machine).empty()) continue;
        const bool isRunning = running(m.id);
        const bool started = at(runStart_, m.id) > at(runEnd_, m.id);
        if (isRunning && !started) {
            runStart_[m.id] = now;
            // A run begun elsewhere starts a new chain, so its held files count from depth 0.
            runDepth_[m.id] = 0;
        } else if (!isRunning && started) {
            runEnd_[m.id] = now;
            // Taken out of held_ before dispatching, which may start runs and so lead to new held
            // files.
            std::vector<std::string> held;
            if (auto it = held_.find(m.id); it != held_.end()) {
                held = std::move(it->second);
                held_.erase(it);
            }
            dispatchHeld(m.id, held);
        }
    }
}

// --- time, start, wake and applications --------------------------------------------------------------

std::string MacroTriggerCenter::minuteKey(TimePoint t, std::string_view zone) {
    return formatDate(t, "yyyyMMddHHmm", "en_US_POSIX", zone);
}

// Keys are minutes since midnight, as tick computes them: half past seven is 7 * 60 + 30 = 450.
// Triggers that are off or meant for another Mac are indexed too; tick sorts them out. A time that
// gives no minute gets no entry.
void MacroTriggerCenter::indexTimes() {
    timedAt_.clear();
    for (const Macro& m : *macros_)
        for (const MacroTrigger& t : m.triggers)
            if (t.kind == Kind::time)
                if (const auto minute = MacroCond::minutes(t.time)) timedAt_[*minute].insert(m.id);
}

// Looks at the current minute alone: one that passes without a tick, as during sleep, is not made
// up for.
void MacroTriggerCenter::tick(TimePoint now) {
    // One reading of the calendar for every trigger: it is most of a tick's cost.
    const CalendarDay day = calendarDay(now, s_.timeZone);
    // Most minutes no trigger names: the list is not walked then.
    const auto at = timedAt_.find(day.hour * 60 + day.minute);
    if (at == timedAt_.end()) return;
    const std::set<Uuid>& candidates = at->second;
    const std::string key = minuteKey(now, s_.timeZone);
    // Queued after the walk, because enqueue may start a run, and a run may bring a new list that
    // replaces both macros_ and timedAt_.
    std::vector<Entry> due;
    for (const Macro& m : *macros_) {
        if (!candidates.count(m.id) || m.offHere(s_.machine)) continue;
        for (const MacroTrigger& t : m.triggers) {
            // The minute first: it turns away nearly every trigger at once.
            if (t.kind != Kind::time || !t.matches(day) || !t.applies(s_.machine)) continue;
            // Ticks come every 15 s, so about four fall in one minute; the key lets the first
            // through. It is kept per trigger, so two times of one macro do not block each other,
            // and it holds the date, so a daily trigger fires again tomorrow.
            auto& last = fired_[t.id];
            if (last == key) continue;
            // The minute counts as used even while paused.
            last = key;
            due.push_back({m.id, "時刻 " + t.time, {}, 0});
        }
    }
    for (Entry& e : due) enqueue(std::move(e));
}

void MacroTriggerCenter::startCheck() {
    const double boot = s_.bootTime ? s_.bootTime() : 0;
    if (boot <= 0 || !s_.defaults) return;
    // This boot has been dealt with: restarting the program does not run the start triggers again.
    if (s_.defaults->doubleValue(lastBootRunKey) == boot) return;
    // Not recorded: a later start in the same boot, unpaused, looks again.
    if (pause.paused) return;
    // Recorded before the window is tested, so a first start that comes too late uses up the boot
    // as well. With a boot at 1000, a check at 1600 runs the macros (600 < 900) and one at 2000
    // does not.
    s_.defaults->set(lastBootRunKey, boot);
    if (s_.scheduler->now() - boot < startWindow) runAll(Kind::start, "Mac の起動");
}

void MacroTriggerCenter::runAll(Kind kind, const std::string& trigger) {
    // Ids first, since enqueue may lead to a new list. A macro with several triggers of the kind
    // gets one entry.
    std::vector<Uuid> ids;
    for (const Macro& m : *macros_)
        if (!m.triggersOf(kind, s_.machine).empty()) ids.push_back(m.id);
    for (const Uuid& id : ids) enqueue({id, trigger, {}, 0});
}

void MacroTriggerCenter::appEvent(MacroTrigger::AppEvent event, const std::string& bundleID, const std::string& name) {
    if (bundleID.empty() || bundleID == s_.ownBundleID) return;
    const TimePoint now = s_.scheduler->now();
    for (const Macro& m : *macros_)
        for (const MacroTrigger& t : m.triggersOf(Kind::app, s_.machine)) {
            if (t.event != event || !platform::sameApp(t.bundleID, bundleID)) continue;
            auto last = lastAppRun_.find(m.id);
            // The guard is per macro, not per application or event: after a launch at 100 s, an
            // activation at 101 s is passed over and one at 105 s counts again. Events passed over
            // do not extend it.
            if (last == lastAppRun_.end() || now - last->second >= appGuard) {
                lastAppRun_[m.id] = now;
                appLater(m.id, name, event);
            }
            break;   // the macro's further triggers are not looked at
        }
}

// The delay can outlast the list, so the id is kept and the macro looked up again; it must still
// have an application trigger that applies here. A pause is tested when the delay ends, in
// enqueue.
void MacroTriggerCenter::appLater(const Uuid& id, std::string name, MacroTrigger::AppEvent event) {
    const double delay = event == MacroTrigger::AppEvent::launch ? launchDelay : activateDelay;
    s_.scheduler->after(delay, guard_.wrap([this, id, name = std::move(name), event] {
        const Macro* m = find(id);
        if (!m || m->triggersOf(Kind::app, s_.machine).empty()) return;
        enqueue({id, name + " を" + label(event), {{"アプリ", name}}, 0});
    }));
}

} // namespace varnok

namespace varnok {

namespace {

// Judges the trigger alone; whether its macro is off on this Mac is for the caller to test. An
// empty mac means it applies everywhere.
bool liveAbbr(const MacroTrigger& t, std::string_view machine) {
    return t.kind == Kind::abbr && !t.off && t.isValid() && (t.mac.empty() || macsMatch({t.mac}, machine));
}

} // namespace

std::optional<std::string> MacroTriggerCenter::abbrNotice(const MacroTrigger& trigger, const std::vector<MacroTrigger>& own,
                                                          const std::vector<Macro>& others, std::string_view machine) {
    if (!liveAbbr(trigger, machine)) return std::nullopt;
    // others may contain the edited macro itself, which is recognised by a trigger id it shares
    // with own and then passed over.
    std::set<Uuid> ownIds;
    for (const MacroTrigger& t : own) ownIds.insert(t.id);
    std::string names;
    for (const Macro& m : others) {
        if (m.triggers.empty() || m.offHere(machine)) continue;
        bool mine = false, clash = false;
        for (const MacroTrigger& t : m.triggers) {
            mine = mine || ownIds.count(t.id);
            clash = clash || (liveAbbr(t, machine) && t.abbr == trigger.abbr);
        }
        if (mine || !clash) continue;
        names += "「" + (m.name.empty() ? L("名前なし") : m.name) + "」";
    }
    if (!names.empty())
        return L("この略語は、ほかのマクロ%@にも付いています。どれが動くかは決まらないので、略語を変えてください。", names);
    // Looked at after the other macros, so a clash with one of those is the one reported. The id
    // test keeps the trigger from clashing with itself.
    for (const MacroTrigger& t : own)
        if (t.id != trigger.id && liveAbbr(t, machine) && t.abbr == trigger.abbr)
            return L("この略語は、このマクロのほかの動かし方にも付いています。1つで足ります。");
    return std::nullopt;
}

std::map<std::string, std::vector<std::string>> MacroTriggerCenter::duplicateAbbrs(const std::vector<Macro>& macros,
                                                                                   std::string_view machine) {
    std::map<std::string, std::vector<std::string>> all;
    for (const Macro& m : macros)
        for (const MacroTrigger& t : m.triggersOf(Kind::abbr, machine)) all[t.abbr].push_back(m.name);
    // A macro carrying an abbreviation twice has put its name in twice, so it stays in the result
    // even when no other macro uses it.
    std::erase_if(all, [](const auto& kv) { return kv.second.size() < 2; });
    return all;
}

} // namespace varnok
