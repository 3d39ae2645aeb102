// Checks 3 and 4 of the flow suite: the wait-until step's limit, and the file steps.

#include "base/Files.h"
#include "base/Scheduler.h"
#include "macro/MacroCenter.h"
#include "macro/MacroKinds.h"
#include "selftest/suites/Detail.h"
#include "selftest/suites/FlowChecks.h"

#include <system_error>

namespace varnok::SelfTest::Flow {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFlowNoScratch = "一時フォルダを作れませんでした（varnok-selftest-）";

MacroStep fileStep(std::string mode, std::string path, std::string dest = {}) {
    MacroStep s = MacroStep::make(MacroStep::Kind::fileOp);
    s.mode = std::move(mode);
    s.path = std::move(path);
    s.dest = std::move(dest);
    return s;
}

bool fileThere(const std::string& path) {
    std::error_code ec;
    // Looks at the entry itself without following links, so a link whose target is gone still
    // counts as there.
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

} // namespace

Task<Result> waiting(const FlowLinks& links, MacroRun& run, const std::optional<fs::path>& folder) {
    const std::string title = "マクロのそろうまで待つ: そろわなければ決めた秒数で止まり、そろっていればすぐ進む";
    if (!folder || !links.runner || !links.scheduler) co_return Result{title, false, kFlowNoScratch};
    MacroStep a = MacroStep::make(MacroStep::Kind::waitFor);
    a.mode = "file";
    a.path = (*folder / "ない.txt").string();
    // Nothing creates this file, so the wait has to run out after 0.4 seconds.
    a.seconds = 0.4;
    MacroStep b = a;
    // The folder already exists, so this wait must end at once and not use up its 5 seconds.
    b.path = folder->string();
    b.seconds = 5.0;
    Scheduler& clock = *links.scheduler;

    bool timedOut = false;
    const TimePoint first = clock.now();
    try {
        const std::vector<MacroStep> listA{a};
        co_await links.runner->run(listA, run);
    } catch (const std::exception& e) {
        // Only an error with the wait's own wording counts as running out of time; another error,
        // or none, leaves this false.
        timedOut = std::string(e.what()).find("そろいませんでした") != std::string::npos;
    }
    const double waited = clock.now() - first;
    bool passed = true;
    const TimePoint second = clock.now();
    try {
        const std::vector<MacroStep> listB{b};
        co_await links.runner->run(listB, run);
    } catch (const std::exception&) {
        passed = false;
    }
    const double quick = clock.now() - second;
    // The bounds leave room round the 0.4 second limit, 0.35 to 1.5, for timer and scheduling
    // delays.
    co_return Result{title, timedOut && waited >= 0.35 && waited < 1.5 && quick < 0.5 && passed,
                     "timedOut=" + boolText(timedOut) + " waited=" + format("%.2f", waited) + " passed=" +
                         boolText(passed) + " quick=" + format("%.2f", quick)};
}

Task<Result> fileSteps(const FlowLinks& links, MacroRun& run, const std::optional<fs::path>& folder) {
    const std::string title = "マクロのファイルを扱う: {変数} の場所にフォルダを作る（2回目は何もしない）・複製・移す・名前を変える。同じ名前があれば上書きせずに止まる。ないものは「見つからない」に";
    if (!folder || !links.runner) {
        // The run belongs to the caller, so its variables are emptied on this way out as well as
        // at the end.
        run.vars.clear();
        co_return Result{title, false, kFlowNoScratch};
    }
    MacroRunner& runner = *links.runner;
    const std::string base = folder->string();
    // Every {案件} in the paths below becomes 試し, so the first step makes 試し and 中 inside it.
    run.vars = {{"案件", "試し"}};

    std::optional<std::string> err;
    try {
        {
            const std::vector<MacroStep> one{fileStep("mkdir", base + "/{案件}/中")};
            co_await runner.run(one, run);
        }
        {
            // The same step again: a folder that is already there must not be an error.
            const std::vector<MacroStep> one{fileStep("mkdir", base + "/{案件}/中")};
            co_await runner.run(one, run);
        }
        writeFileAtomically(base + "/元.txt", "a");
        {
            // The steps build on each other. This leaves 試し/元.txt, the move then takes the
            // original into 試し/中, and the rename turns the copy into 試し/試し.txt. The first error
            // skips the rest and is kept in err.
            const std::vector<MacroStep> one{fileStep("copy", base + "/元.txt", base + "/試し")};
            co_await runner.run(one, run);
        }
        {
            const std::vector<MacroStep> one{fileStep("move", base + "/元.txt", base + "/{案件}/中")};
            co_await runner.run(one, run);
        }
        {
            const std::vector<MacroStep> one{fileStep("rename", base + "/試し/元.txt", "{案件}.txt")};
            co_await runner.run(one, run);
        }
    } catch (const std::exception& e) {
        err = e.what();
    }
    try {
        // The move took the original away, so a new file of the same name is needed to provoke the
        // clash.
        writeFileAtomically(base + "/元.txt", "b");
    } catch (const std::exception&) {
    }
    bool clash = false;
    try {
        {
            // 試し/中 already holds 元.txt, so this move has to throw. The source must still be in
            // place afterwards, which the result tests.
            const std::vector<MacroStep> one{fileStep("move", base + "/元.txt", base + "/試し/中")};
            co_await runner.run(one, run);
        }
    } catch (const std::exception&) {
        clash = true;
    }
    // A run of its own, so missing holds nothing but what this one trash step reports.
    MacroRun trashRun;
    try {
        {
            const std::vector<MacroStep> one{fileStep("trash", base + "/ない.txt")};
            co_await runner.run(one, trashRun);
        }
    } catch (const std::exception&) {
    }
    const std::vector<std::string>& gone = trashRun.missing;

    // A move without a destination must be refused as incomplete, while trash needs only its path.
    const bool ok = !err && fileThere(base + "/試し/中/元.txt") && fileThere(base + "/試し/試し.txt") &&
                    !fileThere(base + "/元.txt.bak") && clash && fileThere(base + "/元.txt") && gone.size() == 1 &&
                    !MacroFiles::valid(fileStep("move", "~/a")) && MacroFiles::valid(fileStep("trash", "~/a"));
    run.vars.clear();
    co_return Result{title, ok, "err=" + err.value_or(std::string()) + " clash=" + boolText(clash) + " gone=" + arrayText(gone)};
}

} // namespace varnok::SelfTest::Flow
