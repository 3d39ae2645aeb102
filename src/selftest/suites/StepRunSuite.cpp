#include "selftest/suites/StepRunSuite.h"

#include "base/Json.h"
#include "base/Text.h"
#include "macro/MacroCenter.h"
#include "macro/MacroRunWords.h"
#include "checks/SelfTest.h"
#include "selftest/Runner.h"
#include "selftest/suites/SuiteMacroCenter.h"
#include "selftest/suites/Detail.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace varnok::SelfTest {

std::string expectedRunTime() {
    const auto instant = parseDate(stepRunLogTime, "yyyy-MM-dd'T'HH:mm:ssXXX", "en_US_POSIX");
    return instant ? formatDate(*instant, "H:mm", "en_US_POSIX") : std::string("?");
}

Task<void> stepRunTests(Runner& runner, MacroCenter& center) {
    // A step that fails: a file that is not there is only noted as missing and fails nothing, so
    // it would pass with the mark ignored.
    MacroStep first = MacroStep::make(MacroStep::Kind::shell);
    first.text = "exit 3";
    first.keepGoing = true;
    const MacroStep second = MacroStep::make(MacroStep::Kind::wait);
    // The same failure without the mark must stop the run before the step after it: an engine that
    // keeps going after every failure differs only here.
    MacroStep stopping = first;
    stopping.id = Uuid::random();
    stopping.keepGoing = false;
    MacroStep after = MacroStep::make(MacroStep::Kind::wait);
    after.seconds = 0.05;

    // The callback is the engine's, which every run shares: the runs still going finish first.
    for (int i = 0; i < 100 && !center.running().empty(); ++i) co_await runner.wait(0.05);
    MacroRunner& engine = center.runner();
    std::vector<Uuid> heard;
    // The callback goes back however the run ends, a cancelled suite included.
    struct PutBack {
        PutBack(MacroRunner& e, std::function<void(const std::optional<Uuid>&)> k) : engine(e), kept(std::move(k)) {}
        MacroRunner& engine;
        std::function<void(const std::optional<Uuid>&)> kept;
        ~PutBack() { engine.onStep = std::move(kept); }
    };
    std::optional<PutBack> putBack(std::in_place, engine, engine.onStep);
    engine.onStep = [&heard](const std::optional<Uuid>& id) {
        if (id) heard.push_back(*id);
    };
    MacroRun run;
    bool threw = false;
    const std::vector<MacroStep> steps{first, second};
    try {
        co_await engine.run(steps, run);
    } catch (const std::exception&) {
        threw = true;
    }
    MacroRun stopRun;
    const std::vector<MacroStep> unmarked{stopping, after};
    bool stopped = false;
    const std::size_t heardBefore = heard.size();
    try {
        co_await engine.run(unmarked, stopRun);
    } catch (const std::exception&) {
        stopped = true;
    }
    const std::vector<Uuid> heardStop(heard.begin() + static_cast<std::ptrdiff_t>(heardBefore), heard.end());
    heard.resize(heardBefore);
    putBack.reset();
    const bool stops = stopped && heardStop == std::vector<Uuid>{stopping.id} && stopRun.missing.empty();

    std::optional<MacroStep> decoded;
    try {
        decoded = readJson<MacroStep>(parseJson(writeJson(first).dump()));
    } catch (const std::exception&) {
        decoded.reset();
    }
    bool labels = MacroRunWords::label("ok").text == "動いた";
    if (labels) labels = MacroRunWords::label("failed").text == "止まった";
    const bool time = MacroRunWords::when(stepRunLogTime).find(expectedRunTime()) != std::string::npos;

    const bool ok = !threw && heard == std::vector<Uuid>{first.id, second.id} && run.missing.size() == 1 &&
                    run.missing[0].starts_with("「") &&
                    decoded && decoded->keepGoing && labels && time && stops;
    runner.record("マクロの手順: 止まらずに次へ（keepGoing）を保存でき、うまくいかない手順のあとも次の手順まで進む。動いている手順を順に知らせる。記録の表示（結果の語・日時）",
                  ok,
                  "threw=" + boolText(threw) + " seen=" + std::to_string(heard.size()) + " missing=" + arrayText(run.missing) +
                      " stopped=" + boolText(stopped) + " seenUnmarked=" + std::to_string(heardStop.size()));
}

Task<void> stepRunTests(Runner& runner) {
    MacroCenter* center = macroCenter(runner);
    if (!center) {
        runner.record("マクロの手順: 止まらずに次へ（keepGoing）を保存でき、うまくいかない手順のあとも次の手順まで進む。動いている手順を順に知らせる。記録の表示（結果の語・日時）",
                      false, noMacroEngine);
        co_return;
    }
    co_await stepRunTests(runner, *center);
}

} // namespace varnok::SelfTest
