/*
 * Carries a self-test from its switches to its exit status as one coroutine. run() first checks
 * the permission, the filter, other running copies and the event tap, and a check that fails goes
 * straight to finish(). Then come the memory checks and the rounds, where runAll() passes the
 * wanted areas' bodies to trace(). Results collect in lines and in the passed and failed counts,
 * with items for them added to state, and finish() makes the report and the status from the lines
 * and counts.
 */
#include "selftest/Runner.h"

#include "base/Files.h"
#include "platform/Environment.h"
#include "platform/ProcessMemory.h"
#include "selftest/Report.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <system_error>

namespace varnok::SelfTest {

namespace {

// The order in which areas run, with the same names as kAreaNames but in a different sequence. The
// first entry is special, because runAll() repeats it in every round. A name present only in
// kAreaNames would pass the filter and yet run nothing.
constexpr std::string_view kTableOrder[] = {
    "keys",  "conflict", "km",     "heading",     "group",  "palette", "macro",   "settings",
    "ai",    "claude",   "draft",  "place",       "stepoption", "trash", "stage6", "applescript",
    "layout", "steprun", "var",    "flow",        "menu",   "clipboard", "window", "present"};

std::string joinedPids(const std::vector<std::int32_t>& pids) {
    std::string s;
    for (std::int32_t p : pids) s += (s.empty() ? "" : "・") + std::to_string(p);
    return s;
}

} // namespace

Runner::Runner(Scheduler& scheduler, platform::Environment& env, platform::ProcessMemory& memory, SelfTestState& st,
               RunnerLinks l)
    : state(st), links(std::move(l)), scheduler_(scheduler), env_(env), memoryOf_(memory) {
    // Each area starts with an empty body until setArea() supplies one; trace() accepts an empty
    // body and then just measures.
    for (std::string_view id : kTableOrder) table_.push_back(Area{id, {}});
}

std::optional<std::string> Runner::reportPath() const { return env_.get("VARNOK_SELFTEST"); }

int Runner::rounds() {
    // Parsed once and kept, so the loop bound, the last-round test and the growth sum in run() all
    // use the same number.
    if (!rounds_) rounds_ = parseRounds(env_.get("VARNOK_SELFTEST_ROUNDS"));
    return *rounds_;
}

const std::optional<std::set<std::string>>& Runner::only() {
    // The outer optional tells whether the variable has been read, the inner one whether there is
    // a filter; an unfiltered run is therefore cached as well.
    if (!only_) only_ = parseOnly(env_.get("VARNOK_SELFTEST_ONLY"));
    return *only_;
}

void Runner::record(std::string_view title, bool ok, const std::optional<std::string>& detail) {
    // Unlike memory(), this also advances the step counter.
    state.step.set(*state.step + 1);
    if (ok) ++passed;
    else ++failed;
    lines.push_back(resultLine(title, ok, detail));
    state.add(ok, std::string(title), ok ? std::nullopt : detail);
}

void Runner::memory(bool ok, const std::string& text) {
    if (ok) ++passed;
    else ++failed;
    state.add(ok, text);
    lines.push_back((ok ? "OK " : "NG ") + text);
}

void Runner::notApplicable(const std::string& text) {
    lines.push_back("対象外: " + text);
    state.addNotApplicable("対象外: " + text);
}

Task<void> Runner::wait(double seconds) { co_await SelfTest::wait(scheduler_, seconds); }

double Runner::footprint() { return memoryOf_.footprintMB(); }

Task<double> Runner::roundFootprint() {
    double least = -1;
    for (int i = 0; i < roundReadings; ++i) {
        if (i > 0) co_await wait(roundReadingGap);
        const double f = footprint();
        // A negative reading is skipped, and a negative least means none has been taken yet: 61,
        // -1 and 60 give 60.
        if (f >= 0 && (least < 0 || f < least)) least = f;
    }
    co_return least;
}

Task<void> Runner::trace(std::string_view area, const std::function<Task<void>()>& body) {
    // Later rounds run the body without readings, so the breakdown lines come from round 1 alone.
    if (round != 1) {
        if (body) co_await body();
        co_return;
    }
    const int thisRound = round;
    const double before = footprint();
    if (body) co_await body();
    const double after = footprint();
    // Giving free memory back before the second reading separates what the area still occupies
    // from what was merely kept for reuse.
    memoryOf_.releaseFree();
    const double released = footprint();
    const double peak = memoryOf_.peakMB();
    lines.push_back(breakdownLine(thisRound, area, before, after, released, peak));
}

// An id that is not in the table changes nothing and reports nothing.
void Runner::setArea(std::string_view id, std::function<Task<void>()> body) {
    for (Area& a : table_)
        if (a.id == id) a.body = std::move(body);
}

Task<void> Runner::runAll() {
    const auto& filter = only();
    auto wanted = [&](std::string_view id) { return !filter || filter->contains(std::string(id)); };
    if (wanted(table_.front().id)) co_await trace(table_.front().id, table_.front().body);
    // Rounds after the first repeat only the table's first area; with a filter that leaves it out
    // they run no body at all.
    if (round != 1) co_return;
    for (std::size_t i = 1; i < table_.size(); ++i)
        if (wanted(table_[i].id)) co_await trace(table_[i].id, table_[i].body);
}

Task<void> Runner::startMemory() {
    const double f = footprint();
    // The lower bound makes an unreadable footprint fail instead of passing as a very small one.
    memory(f >= 0 && f <= memoryStartLimit, "メモリ: 起動直後 " + format("%.1f MB", f) + "（上限 " +
                                                format("%.1f MB", memoryStartLimit) + "）");
    co_return;
}

Task<void> Runner::usageMemory() {
    if (!links.buildAll) {
        memory(false, "メモリ: ふだんの使い方を測れませんでした（本体のモデルがない）");
        co_return;
    }
    // This first build takes the one-time costs before the baseline is read, so the second build
    // shows only what rebuilding adds.
    links.buildAll();
    co_await wait(0.3);
    const double footBefore = footprint();
    const double useBefore = memoryOf_.inUseMB();
    links.buildAll();
    co_await wait(0.3);
    const double footAfter = footprint();
    const double useAfter = memoryOf_.inUseMB();
    // The verdict rests on memory in use, and the footprint is just printed: 18.0 MB rising to
    // 18.4 MB is +0.40 and passes the limit of 0.5.
    memory(useAfter - useBefore <= memoryRebuildLimit,
           "メモリ: 8つの画面をもう一度組んでも、使っている量が増えない " + format("%+.2f", useAfter - useBefore) +
               " MB（上限 " + format("%.1f", memoryRebuildLimit) + " MB。占める量は " +
               format("%+.1f", footAfter - footBefore) + " MB で、判定しない）");
    // Each run ends before the next starts, and all before the figures are read.
    for (int i = 0; i < 20; ++i)
        if (links.macroRun) co_await links.macroRun();
    const double foot = footprint();
    const double use = memoryOf_.inUseMB();
    memory(use >= 0 && use <= memoryUseLimit,
           "メモリ: ふだんの使い方（8つの画面を2回ずつ組む・マクロを20回動かす）のあと、使っている量 " +
               format("%.1f MB", use) + "（上限 " + format("%.1f MB", memoryUseLimit) + "。占める量は " +
               format("%.1f MB", foot) + " で、判定しない）");
}

// Occupies the requested number of megabytes until the runner goes away. run() calls it just
// before the last round, so with three rounds and a value of 1 the last footprint is about 1 MB
// higher and the growth exceeds its limit of 0.3.
void Runner::holdBack() {
    const auto value = env_.get("VARNOK_SELFTEST_LEAK");
    if (!value) return;
    double mb = 0;
    auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), mb);
    if (ec != std::errc() || end != value->data() + value->size()) return;
    // std::from_chars also reads "inf" and "nan", so finiteness is tested before the range;
    // converting such a value to a byte count would be undefined.
    if (!std::isfinite(mb) || mb <= 0 || mb > 4096) {
        std::cerr << "VARNOK_SELFTEST_LEAK: " << *value << " MB is not held back (above 0 and at most 4096)\n";
        return;
    }
    const auto bytes = static_cast<std::size_t>(mb * 1048576.0);
    // A tiny positive value truncates to 0 bytes, and the write to the first element below needs
    // at least one.
    if (bytes == 0) return;
    // Filling with a nonzero value writes to the whole block, so its pages are really occupied and
    // not just reserved.
    leaked_.assign(bytes, 1);
    leaked_[0] = 2;
}

void Runner::userAbort() {
    // A second press, or one after the run has ended, must not add another failure.
    if (aborted || *state.finished) return;
    aborted = true;
    lines.push_back("中止: 「中断」を押した（" + std::to_string(round) + "周目 " +
                    state.current->value_or("準備中") + "）");
    // Counting the abort as a failure is what makes finish() return 1 although it gets no reason.
    ++failed;
    state.add(false, "中断しました（" + std::to_string(round) + "周目）",
              "「中断」を押したので、残りのテストは流していません");
}

int Runner::finish(const std::optional<std::string>& reason) {
    // Works on a copy, so the stop reason and the totals do not enter the runner's own lines.
    std::vector<std::string> out = lines;
    if (reason) out.push_back("中止: " + *reason);
    out.push_back(totalsLine(passed, failed));
    int status = (failed > 0 || reason) ? 1 : 0;
    if (const auto path = reportPath()) {
        const std::filesystem::path file(*path);
        std::error_code ec;
        try {
            // The base's write would make missing folders; a report's folder is the caller's to make.
            const auto parent = file.parent_path();
            // A variable set to nothing still counts as a path, so the empty one is refused here
            // and ends in status 2.
            if (file.empty() || (!parent.empty() && !std::filesystem::is_directory(parent, ec)))
                throw FileError(*path + ": " + std::strerror(ENOENT));
            writeFileAtomically(file, reportText(out));
        } catch (const std::exception& e) {
            std::cerr << "varnok: the self-test report could not be written: " << e.what() << "\n";
            // Replaces 0 or 1, so a caller that sees 2 knows there is no new report to read.
            status = 2;
        }
    }
    finished_ = true;
    if (links.quit) links.quit(status);
    return status;
}

void Runner::start() { scope_.start(run()); }

Task<void> Runner::run() {
    state.rounds = rounds();
    state.filtered = only().has_value();
    co_await wait(1);
    if (links.trusted && !links.trusted()) {
        finish("アクセシビリティの許可がないため、テストできませんでした");
        co_return;
    }
    if (const auto& filter = only()) {
        if (auto refusal = filterRefusal(*filter)) {
            finish(*refusal);
            co_return;
        }
        lines.push_back(filterLine(*filter));
    }
    std::vector<std::int32_t> others = links.otherInstances ? links.otherInstances() : std::vector<std::int32_t>{};
    // Gives another copy up to 50 looks 0.1 seconds apart, about five seconds, to quit. The loop
    // is entered only with a nonempty list, which means the link is set and can be called again.
    for (int i = 0; i < 50 && !others.empty(); ++i) {
        co_await wait(0.1);
        others = links.otherInstances();
    }
    bool refused = !others.empty();
    // Held from here on, so that a second self-test waits for this one and is refused in turn; a
    // copy that took the place between the last look and the claim is refused the same way.
    if (!refused && links.claimInstance && !links.claimInstance()) {
        refused = true;
        // The earlier list was empty, so it is read again to name the copy that won the place.
        if (links.otherInstances) others = links.otherInstances();
    }
    if (refused) {
        finish("Varnokの本体が動いています（pid " + joinedPids(others) + "）。本体を終了してから流してください");
        co_return;
    }
    if (links.configureTap && !links.configureTap()) {
        finish("イベントタップを作れませんでした");
        co_return;
    }
    if (links.centerPointer) links.centerPointer();
    co_await wait(0.5);
    co_await startMemory();
    co_await usageMemory();

    std::vector<double> footprints;
    int laterFailures = 0;
    for (int r = 1; r <= rounds(); ++r) {
        round = r;
        state.round.set(r);
        const int failedBefore = failed;
        // Held back after the second round's footprint has been read, provided there are at least
        // three rounds; otherwise the growth would not show it.
        if (r == rounds()) holdBack();
        co_await runAll();
        // An aborted round leaves no footprint, so the sums below, which rely on one per round,
        // are skipped after an abort.
        if (aborted) break;
        if (r >= 2) laterFailures += failed - failedBefore;
        footprints.push_back(co_await roundFootprint());
        lines.push_back(roundEndLine(r, footprints.back()));
    }
    round = 1;
    const int n = rounds();
    if (!aborted && n >= 3) {
        const bool ok = laterFailures == 0;
        // No count is added on failure, because each NG summed here already entered failed when it
        // happened.
        if (ok) ++passed;
        const std::string title =
            "くり返し: " + std::to_string(n - 1) + "周ぶんの動作 NG " + std::to_string(laterFailures) + "件";
        state.add(ok, title);
        lines.push_back((ok ? "OK " : "NG ") + title);
        const double last = footprints.back();
        const double second = footprints[1];
        // The first round is left out as warm-up, leaving n - 2 steps; fewer than three rounds
        // would divide by zero. With n = 5, 40.0 MB after round 2 and 40.6 MB at the end give 0.2
        // per round.
        const double growth = (last - second) / (n - 2);
        // An unreadable footprint among those the growth uses proves nothing, least of all no growth.
        const bool readable = last >= 0 && second >= 0;
        memory(readable && growth <= memoryGrowthLimit,
               "メモリ: 1周目 " + format("%.1f MB", footprints[0]) + " → 2周目 " + format("%.1f MB", second) +
                   " → " + std::to_string(n) + "周目 " + format("%.1f MB", last) + "（2周目からの1周あたりの増え " +
                   format("%.2f", growth) + " MB、上限 " + format("%.2f", memoryGrowthLimit) + " MB）");
    } else if (!aborted) {
        lines.push_back("記録 メモリ: 全テストのあと " + format("%.1f MB", footprints.back()) + "（途中の最大 " +
                        format("%.1f MB", memoryOf_.peakMB()) + "。判定しない。くり返しの増え方は3周以上で測る）");
    }
    if (links.stopTap) links.stopTap();
    state.current.set(std::nullopt);
    // From here userAbort() does nothing, so a press during the last two seconds cannot change the
    // totals.
    state.finished.set(true);
    co_await wait(2);
    finish();
}

} // namespace varnok::SelfTest
