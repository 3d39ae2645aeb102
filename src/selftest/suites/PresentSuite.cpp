/*
 * Runs the presentation tools' checks and records their results in one pass near the end. The
 * tools come in as optional functions, so a missing one simply adds no results. Unit checks run
 * first, then the live ones one after another, with the abort flag tested between the stages; what
 * was gathered before an abort is still recorded. The live settings are saved before the first
 * check and put back before the program is brought to the front.
 */
#include "selftest/suites/PresentSuite.h"

#include "keyboard/KeyTap.h"
#include "platform/Events.h"
#include "platform/Workspace.h"
#include "present/BoardColors.h"
#include "present/PresentSettings.h"
#include "app/Core.h"
#include "selftest/Runner.h"
#include "selftest/suites/Detail.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace varnok::SelfTest {

namespace {

// The name goes into the title of each recorded line. Several sections may share a name.
struct Section {
    std::string name;
    Results items;
};

// Hexadecimal capitals without padding, so 0x111111 prints as 111111 and 0 prints as a single 0.
std::string hexList(const std::vector<std::uint32_t>& colors) {
    std::vector<std::string> out;
    for (std::uint32_t c : colors) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%X", c);
        out.push_back(buf);
    }
    return arrayText(out);
}

Results keyPass() {
    namespace F = platform::EventFlags;
    constexpr std::int64_t P = 35, Z = 6, caps = 57, F5 = 96;
    // The flags must match closely: Z passes with command or with shift and command, and P passes
    // plain or with shift.
    const std::pair<std::int64_t, std::uint64_t> passing[] = {{P, 0}, {P, F::shift}, {Z, F::command}, {Z, F::shift | F::command}};
    bool passes = true;
    for (const auto& [code, flags] : passing)
        if (passes) passes = DrawKeyPass::shouldPass(code, flags, false);
    struct Held {
        std::int64_t code;
        std::uint64_t flags;
        bool presentRule;
    };
    // P without modifiers is in both tables. Here presentRule is true, and that alone must keep
    // the key from the drawing layer.
    const Held held[] = {{P, 0, true}, {P, F::command, false}, {P, F::control, false}, {caps, 0, false}, {F5, 0, false}};
    bool kept = true;
    for (const Held& h : held)
        if (kept) kept = !DrawKeyPass::shouldPass(h.code, h.flags, h.presentRule);
    return {{"描いているあいだ: 修飾キーなし・⇧・⌘Z・⇧⌘Z は描く層へ渡す", passes, "渡すはずのキーが渡っていない"},
            {"描いているあいだ: プレゼンの割り当て・⌘P・⌃P・caps lock・F5 は割り当てのまま（陽性対照）", kept,
             "渡さないはずのキーが渡っている"}};
}

Result boardColours() {
    const std::vector<std::uint32_t> pens = PresentSettings().draw.colors;
    const std::vector<std::uint32_t> light = BoardColors::adapt(pens, false);
    const std::vector<std::uint32_t> dark = BoardColors::adapt(pens, true);
    bool ok = light.size() > 4;
    // The fifth pen has to turn dark on the light board and come out white on the dark one. Each
    // size test comes before the index it protects.
    if (ok) ok = light[4] == 0x111111;
    if (ok) ok = dark.size() > 4 && dark[4] == 0xFFFFFF;
    // Only the light board is compared here: its first four colours must equal the pens they came
    // from.
    if (ok) ok = pens.size() >= 4 && std::vector<std::uint32_t>(light.begin(), light.begin() + 4) ==
                                        std::vector<std::uint32_t>(pens.begin(), pens.begin() + 4);
    if (ok) ok = BoardColors::adapt({0x000000}, true) == std::vector<std::uint32_t>{0xFFFFFF};
    return {"ホワイトボード: 白の地では白を黒に、黒の地ではそのまま（色は1〜4は変えない）", ok,
            "白の地 " + hexList(light) + "・黒の地 " + hexList(dark)};
}

} // namespace

DrawRepeat drawRepeat(double before, double after) {
    const double growth = after - before;
    // Two unreadable readings of -1 would give a growth of 0, which is why both signs are tested
    // as well as the limit.
    return {before >= 0 && after >= 0 && growth <= drawRepeatLimit,
            "メモリ: 描く（本物）を繰り返して1回あたり " + format("%+.2f", growth) + " MB（上限 " +
                format("%.2f", drawRepeatLimit) + " MB）"};
}

Task<void> presentTests(Runner& runner, PresentChecks checks, platform::Workspace* workspace) {
    if (runner.aborted) co_return;
    // The copy goes back however the suite ends, a cancelled one included.
    struct PutBack {
        std::function<void(const PresentSettings&)> putBack;
        PresentSettings saved;
        ~PutBack() {
            if (putBack) putBack(saved);
        }
    };
    std::optional<PutBack> putBack;
    // Saved before any check runs, and only when the live settings can be read; otherwise there is
    // nothing to put back.
    if (checks.live) putBack.emplace(PutBack{checks.putBack, checks.live()});
    const auto run = [](const std::function<Results()>& f) { return f ? f() : Results{}; };
    // The function is taken by reference and used after a suspension, so it must outlive the
    // await. Those passed here are members of checks, which lives in this coroutine's frame.
    const auto live = [](const std::function<Task<Results>()>& f) -> Task<Results> {
        if (!f) co_return Results{};
        co_return co_await f();
    };

    std::vector<Section> sections;
    sections.push_back({"描く", run(checks.drawUnit)});
    sections.push_back({"カーソル", run(checks.cursorUnit)});
    sections.push_back({"タイマー", run(checks.timerUnit)});
    runner.state.current.set(std::string("プレゼン: 描く（実地）"));
    // Awaited apart from the push: g++ 12 loses temporaries that span a co_await inside a braced list.
    Results drawn = co_await live(checks.drawLive);
    sections.push_back({"描く・実地", std::move(drawn)});
    if (!runner.aborted) {
        runner.state.current.set(std::string("プレゼン: 描くを繰り返す（メモリ）"));
        // The results of this run are dropped because the first live run already supplied them. It
        // comes before the first reading, so one-time allocations made while drawing are not
        // counted as growth.
        co_await live(checks.drawLive);
        co_await runner.wait(0.5);
        const double before = runner.footprint();
        // The one run between the two readings, so the difference is the growth for a single
        // round. The waits let work left over from a run settle before the footprint is read.
        co_await live(checks.drawLive);
        co_await runner.wait(0.5);
        const double after = runner.footprint();
        const DrawRepeat m = drawRepeat(before, after);
        runner.memory(m.ok, m.text);
        // The abort flag is tested again before each live stage, since the run may have been
        // stopped during the awaits above.
        if (!runner.aborted) {
            runner.state.current.set(std::string("プレゼン: カーソルの強調（実地）"));
            Results cursor = co_await live(checks.cursorLive);
            sections.push_back({"カーソル・実地", std::move(cursor)});
        }
        if (!runner.aborted) {
            runner.state.current.set(std::string("プレゼン: 休憩タイマー（実地）"));
            Results timer = co_await live(checks.timerLive);
            sections.push_back({"タイマー・実地", std::move(timer)});
        }
    }
    sections.push_back({"描く", keyPass()});
    sections.push_back({"描く", {boardColours()}});
    for (const Section& s : sections)
        for (const Result& item : s.items)
            runner.record("プレゼン（" + s.name + "）: " + item.title, item.ok, item.detail);
    // Emptying the optional runs the destructor now, so the settings are back before the program
    // is activated and not only when the coroutine ends.
    putBack.reset();
    if (workspace) workspace->activateOwn();
    co_await runner.wait(0.5);
}

Task<void> presentTests(Runner& runner) {
    PresentChecks checks;
    platform::Workspace* workspace = nullptr;
    if (runner.core) {
        // The feature may offer no function, or its function may return nothing. In both cases
        // checks stays empty and the suite's own two checks still run.
        if (const auto& offer = runner.core->featureLinks().presentChecks)
            if (auto c = offer()) checks = std::move(*c);
        workspace = runner.core->platform().workspace;
    }
    co_await presentTests(runner, std::move(checks), workspace);
}

} // namespace varnok::SelfTest
