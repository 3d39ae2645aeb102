// The folder side of the trigger center: where each arrival goes, and the chain limit that stops a
// macro from running on its own output for ever.

#include "macro/MacroTriggerCenter.h"

#include "base/L10n.h"
#include "macro/MacroKinds.h"
#include "macro/MacroRunLog.h"
#include "platform/SystemLog.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace varnok {

using Kind = MacroTrigger::Kind;

namespace {

// A path that cannot be examined counts as gone instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Keeps the order of first appearance: a, b, a with b refused gives just a.
std::vector<std::string> once(const std::vector<std::string>& paths, const std::function<bool(const std::string&)>& keep) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& p : paths)
        if (keep(p) && seen.insert(p).second) out.push_back(p);
    return out;
}

} // namespace

// The old watcher is destroyed before the new one is made, so two never watch the folder together.
// The argument must not be the map's own key, which erase would destroy.
void MacroTriggerCenter::watch(const std::string& folder) {
    folders_.erase(folder);
    folders_[folder] = std::make_unique<FolderWatch>(
        folder, *s_.scheduler, s_.fileWatch,
        guard_.wrap([this, folder](const std::vector<FolderWatch::Arrival>& arrivals) { folderChanged(folder, arrivals); }));
}

// Sorts an arrival by the macro's last run. With a run from 100 to 110 and the default margins, a
// file seen at 99 is now, at 112 afterRun and at 113 now again; one seen at 105 during the run is
// hold.
MacroTriggerCenter::Arrival MacroTriggerCenter::classifyArrival(TimePoint seen, bool running, std::optional<TimePoint> start,
                                                                std::optional<TimePoint> end, double grace, double slack) {
    // The run is not recorded yet, so nothing tells whether the file came before it; it waits.
    if (running && !start) return Arrival::hold;
    if (!start) return Arrival::now;
    if (seen < *start - slack) return Arrival::now;
    if (running) return Arrival::hold;
    // An end before the start belongs to an earlier run and says nothing about this one.
    if (!end || *end < *start) return Arrival::now;
    return seen <= *end + grace + slack ? Arrival::afterRun : Arrival::now;
}

void MacroTriggerCenter::folderChanged(const std::string& folder, const std::vector<FolderWatch::Arrival>& arrivals) {
    // Brings the run times up to date first; the last poll may be 0.25 s old.
    pollRuns(s_.scheduler->now());
    const auto recorded = [](const std::map<Uuid, TimePoint>& m, const Uuid& id) -> std::optional<TimePoint> {
        auto it = m.find(id);
        if (it == m.end()) return std::nullopt;
        return it->second;
    };
    // Runs queued on the way may change the list; the ids are taken first.
    std::vector<Uuid> ids;
    for (const Macro& m : *macros_) {
        const auto triggers = m.triggersOf(Kind::folder, s_.machine);
        if (std::any_of(triggers.begin(), triggers.end(),
                        [&](const MacroTrigger& t) { return folderOf(t) == folder; }))
            ids.push_back(m.id);
    }
    for (const Uuid& id : ids) {
        // Read once, before the batch is queued, since its first file may start the macro.
        const bool isRunning = running(id);
        std::vector<std::string> afterRun;
        for (const FolderWatch::Arrival& a : arrivals) {
            switch (classifyArrival(a.seen, isRunning, recorded(runStart_, id), recorded(runEnd_, id))) {
            case Arrival::hold: {
                auto& list = held_[id];
                // A file reported again during the run is held once.
                if (std::find(list.begin(), list.end(), a.path) == list.end()) list.push_back(a.path);
                break;
            }
            case Arrival::afterRun: afterRun.push_back(a.path); break;
            case Arrival::now: queueFile(id, a.path, 0); break;
            }
        }
        // Their run is over, so no release is to come for them; they pass the chain limit
        // together, as one step.
        dispatchHeld(id, afterRun);
    }
}

// Used both for the watcher keys and for finding the macros of a folder, so the two agree. "/in//"
// becomes "/in", while "/" alone stays.
std::string MacroTriggerCenter::folderOf(const MacroTrigger& t) const {
    std::string path = PaletteRunner::expand(t.path, s_.home, s_.homeOf);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Makes one entry per file, so three files give three runs. The depth reaches runDepth_ when the
// entry starts.
void MacroTriggerCenter::queueFile(const Uuid& id, const std::string& path, int depth) {
    const std::string name = std::filesystem::path(path).filename().string();
    enqueue({id, "フォルダ " + name, {{"ファイル", path}, {"ファイル名", name}}, depth});
}

// Serves runs from the queue, at their done; pollRuns does the same for runs started elsewhere.
void MacroTriggerCenter::releaseHeld(const Uuid& id) {
    std::vector<std::string> paths;
    if (auto it = held_.find(id); it != held_.end()) {
        paths = std::move(it->second);
        held_.erase(it);
    }
    dispatchHeld(id, paths);
}

// The batch runs or stops as a whole. With a limit of 3, files from a run at depth 2 run at depth
// 3, and files from that run are stopped (4 > 3). Vanished files are dropped first and not
// reported as stopped.
MacroTriggerCenter::HeldPlan MacroTriggerCenter::planHeld(const std::vector<std::string>& paths, int depth, int limit,
                                                          const std::function<bool(const std::string&)>& exists) {
    std::vector<std::string> keep = once(paths, exists);
    if (keep.empty()) return {{}, depth, {}};
    if (depth + 1 > limit) return {{}, depth, std::move(keep)};
    return {std::move(keep), depth + 1, {}};
}

void MacroTriggerCenter::dispatchHeld(const Uuid& id, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    const Macro* macro = find(id);
    if (!macro || macro->triggersOf(Kind::folder, s_.machine).empty()) return;
    const auto depth = runDepth_.find(id);
    const HeldPlan plan = planHeld(paths, depth == runDepth_.end() ? 0 : depth->second, maxHeldChain, exists);
    // Copied before queueing, since a run started there may replace the list macro points into.
    const std::string name = macro->name;
    for (const std::string& p : plan.run) queueFile(id, p, plan.depth);
    if (plan.stopped.empty()) return;
    std::string names;
    for (const std::string& p : plan.stopped) {
        if (!names.empty()) names += "、";
        names += std::filesystem::path(p).filename().string();
    }
    const std::string message =
        L("動いている間に入ったファイルから続けて %@ 回動いたので、止めました（自分で出したファイルで回り続けないため）。きっかけにしなかったファイル: %@",
          std::to_string(maxHeldChain), names);
    if (s_.log) s_.log->write("Varnok: 「" + name + "」 " + message);
    if (s_.runLog) {
        // No run took place; the entry shows the user which files were passed over.
        MacroRunEntry e;
        e.at = s_.runLog->now();
        e.macro = name;
        e.id = id.string();
        e.trigger = "フォルダ";
        e.result = "cancelled";
        e.message = message;
        s_.runLog->append(e);
    }
}

} // namespace varnok
