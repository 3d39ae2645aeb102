// The whole path a key event takes in the running Linux program, with the allocations it costs:
// a Qt key event typed into one of the program's windows, through the application-wide filter and
// the translation to the local monitors; and a key on the simulated desktop as the running program
// keeps it (its history limit), through the key tap with a remap rule to the application in front.

#include "base/VirtualClock.h"
#include "keyboard/KeyTap.h"
#include "platform/KeyCodes.h"
#include "platform/qt/OwnKeyFilter.h"
#include "platform/virtual/VirtualDesktop.h"
#include "platform/virtual/VirtualPlatform.h"
#include "support/Allocations.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>


namespace varnok::platform {
namespace {

void report(benchmark::State& state, long before, double eventsPerIteration) {
    const double events = static_cast<double>(state.iterations()) * eventsPerIteration;
    state.counters["allocs/event"] = static_cast<double>(varnok::bench::allocations() - before) / events;
    state.counters["events_per_iteration"] = eventsPerIteration;
    state.SetItemsProcessed(static_cast<std::int64_t>(events));
}

// A key typed into an own window: Qt's press and release reach the filter, as every event of the
// application does, and a local monitor (a key recorder's) sees each.
void BM_OwnWindowKey(benchmark::State& state) {
    VirtualClock clock;
    VirtualDesktop desktop(clock);
    desktop.historyLimit = VirtualDesktop::kRunningHistoryLimit;
    desktop.keepsJournal = false;
    long seen = 0;
    desktop.addLocalMonitor(eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp), [&seen](Event& e) {
        seen += e.keyCode;
        return true;
    });
    OwnKeyFilter filter([&desktop](Event& e) { return desktop.ownWindowEvent(e); });
    filter.install();
    QObject window;
    // The XKB key code of "a" (evdev 30 + 8), as X11 and Wayland report it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0x61, 0, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, 0x61, 0, QStringLiteral("a"));
    const long before = varnok::bench::allocations();
    for (auto _ : state) {
        QCoreApplication::sendEvent(&window, &press);
        QCoreApplication::sendEvent(&window, &release);
    }
    report(state, before, 2);
    benchmark::DoNotOptimize(seen);
}

// A key on the simulated desktop as the running program has it: a → b through the tap, x as it is,
// to the editor in front, with the running program's history limit.
void BM_SimulatedKeyThroughTap(benchmark::State& state) {
    VirtualClock clock;
    VirtualDesktop desktop(clock);
    desktop.historyLimit = VirtualDesktop::kRunningHistoryLimit;
    desktop.keepsJournal = false;
    desktop.permissions.set(Permission::accessibility, true);
    desktop.addEditor();
    desktop.workspace.launchNow(VirtualDesktop::kEditorBundleID, true);
    Platform platform;
    desktop.fill(platform);
    KeyTap tap(platform);
    RemapTarget b = RemapTarget::make(RemapTargetKind::key);
    b.key = KeyCombo{static_cast<std::uint32_t>(KeyCode::b), 0};
    tap.configure({}, {}, {RemapRule::make(true, KeyCode::a, 0, RemapTrigger::press, b)});
    clock.runPending();
    // Fill the history first: its limit is what the running program lives with.
    for (std::size_t i = 0; i < VirtualDesktop::kRunningHistoryLimit; ++i) {
        desktop.press(KeyCode::x);
        desktop.release(KeyCode::x);
    }
    const long before = varnok::bench::allocations();
    for (auto _ : state) {
        desktop.press(KeyCode::a);
        desktop.release(KeyCode::a);
        desktop.press(KeyCode::x);
        desktop.release(KeyCode::x);
        clock.advance(0.01);
    }
    report(state, before, 4);
}

BENCHMARK(BM_OwnWindowKey);
BENCHMARK(BM_SimulatedKeyThroughTap);

} // namespace
} // namespace varnok::platform
