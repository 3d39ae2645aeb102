/*
 * Runs one break from start to end. A run is stored as an end time, and each tick works out the
 * remaining seconds afresh from the scheduler's clock, so late ticks do not make the countdown
 * drift. The results go into model_, which the panel's view observes, while the panel and the
 * status item take turns as the run is folded and unfolded. A start is accepted in any phase and
 * replaces the run under way; tick moves running to finished, and stop returns to idle and drops
 * both panel and item.
 */
#include "present/views/PresentTimer.h"

#include "base/L10n.h"
#include "present/TimerText.h"
#include "present/views/TimerView.h"

#include <algorithm>
#include <cmath>

namespace varnok {

PresentTimer::PresentTimer(TimerServices services) : services_(std::move(services)) {}

PresentTimer::~PresentTimer() {
    // The tick, the panel's actions and the status item's click are all wrapped by guard_, so it
    // ends before the rest is torn down.
    guard_.end();
    ticker_.cancel();
}

const char* PresentTimer::phaseName(Phase phase) {
    switch (phase) {
    case Phase::idle: return "idle";
    case Phase::running: return "running";
    case Phase::finished: return "finished";
    }
    return "idle";
}

// A length of 0 becomes 1 minute and 20000 becomes 10080.
std::int64_t PresentTimer::boundedMinutes(std::int64_t minutes) { return std::clamp<std::int64_t>(minutes, 1, maxMinutes); }

double PresentTimer::remaining() const {
    if (model_.phase.get() != Phase::running || !endDate_) return 0;
    return std::max(0.0, *endDate_ - services_.scheduler->now());
}

void PresentTimer::toggle() {
    if (model_.phase.get() != Phase::idle) {
        stop();
        return;
    }
    start();
}

void PresentTimer::start(std::optional<std::int64_t> minutes) {
    const std::int64_t m = boundedMinutes(minutes.value_or(services_.settings->timer.minutes));
    start(static_cast<double>(m * 60), std::nullopt);
}

void PresentTimer::start(double seconds, std::optional<bool> playSound) {
    soundOverride_ = playSound;
    // Set before the phase changes, because tick and the view read this copy and not the live
    // settings.
    model_.settings.set(services_.settings->timer);
    // std::max alone would let NaN and infinity through. Both run for one second, as does a length
    // of 0.2.
    const double x = std::isfinite(seconds) ? std::max(seconds, 1.0) : 1.0;
    const TimePoint now = services_.scheduler->now();
    endDate_ = now + x;
    total_ = x;
    warned_ = false;
    model_.resume.set(TimerText::resumeText(*endDate_, services_.scheduler->now(), services_.timeZone));
    // remaining() gives 0 unless the phase is running and endDate_ is set, so both must be in
    // place before the next line.
    model_.phase.set(Phase::running);
    model_.remaining.set(remaining());
    removeStatusItem();
    showPanel();
    startTicker();
}

void PresentTimer::startTicker() {
    ticker_.cancel();
    ticker_ = services_.scheduler->every(tickSeconds, guard_.wrap([this] { tick(); }));
}

void PresentTimer::tick() {
    if (model_.phase.get() != Phase::running || !endDate_) return;
    const double x = std::max(0.0, *endDate_ - services_.scheduler->now());
    model_.remaining.set(x);
    const PresentSettings::Timer& s = model_.settings.get();
    if (x <= 0) {
        ticker_.cancel();
        ticker_ = {};
        model_.phase.set(Phase::finished);
        model_.remaining.set(0);
        removeStatusItem();
        showPanel();
        const bool play = soundOverride_.value_or(s.sound);
        if (play && services_.sound) {
            if (services_.sound->exists(s.soundName))
                services_.sound->play(s.soundName);
            else if (services_.sound->exists("Glass"))
                services_.sound->play("Glass");
        }
        return;
    }
    // Sounds once per run: a run of 600 seconds warns on the first tick at 60 or less, a run of 90
    // does not warn.
    if (s.warnOneMinute && !warned_ && total_ >= 120 && x <= 60) {
        warned_ = true;
        if (services_.sound) services_.sound->play("Tink");
        if (services_.notice) services_.notice(L("あと1分です"), L("休憩タイマー"));
    }
    if (statusItem_) updateStatusTitle();
}

void PresentTimer::stop() {
    ticker_.cancel();
    ticker_ = {};
    endDate_.reset();
    soundOverride_.reset();
    model_.phase.set(Phase::idle);
    model_.remaining.set(0);
    removeStatusItem();
    if (panel_) {
        // Hidden at once, since the deletion waits for the event loop.
        panel_->orderOut();
        // Its own button may be what stopped the run.
        panel_.release()->deleteLater();
    }
}

void PresentTimer::collapse() {
    if (model_.phase.get() != Phase::running) return;
    if (panel_) panel_->orderOut();
    addStatusItem();
}

void PresentTimer::expand() {
    if (model_.phase.get() == Phase::idle) return;
    removeStatusItem();
    showPanel();
}

void PresentTimer::showPanel() {
    if (!services_.screens) return;
    const std::vector<platform::Display> displays = services_.screens->displays();
    const platform::Point at = services_.pointer ? services_.pointer() : platform::Point{};
    std::optional<platform::Display> chosen;
    for (const platform::Display& d : displays)
        if (d.frame.contains(at)) {
            chosen = d;
            break;
        }
    // The pointer may lie on no display. The screen is chosen anew at each showing, so unfolding
    // can bring the panel up elsewhere.
    if (!chosen) chosen = services_.screens->mainDisplay();
    if (!chosen) return;
    if (!panel_)
        panel_ = std::make_unique<TimerPanel>(
            model_, services_.windows,
            TimerPanel::Actions{guard_.wrap([this] { collapse(); }), guard_.wrap([this] { stop(); })});
    panel_->setFrame(chosen->frame);
    panel_->orderFront();
}

void PresentTimer::addStatusItem() {
    if (statusItem_ || !services_.statusBar) return;
    statusItem_ = services_.statusBar->makeItem();
    if (!statusItem_) return;
    statusTitle_.clear();
    statusItem_->setIcon(platform::StatusIcon{"timer", false});
    statusItem_->setToolTip(L("休憩タイマー（押すと戻す）"));
    statusItem_->setClickAction(guard_.wrap([this] { expand(); }));
    updateStatusTitle();
    statusItem_->setVisible(true);
}

void PresentTimer::removeStatusItem() {
    statusItem_.reset();
    statusTitle_.clear();
}

void PresentTimer::updateStatusTitle() {
    const std::string text = TimerText::string(model_.remaining.get());
    const std::string title = " " + text;
    // Ticks come about five times a second but the text changes less often, so an equal title is
    // not set again. A cleared statusTitle_ never equals a title, which starts with a space, so a
    // new item gets its title at once.
    if (title != statusTitle_) {
        statusTitle_ = title;
        statusItem_->setTitle(title);
    }
    statusItem_->setAccessibilityLabel(L("休憩タイマー、残り%@。押すと戻す", text));
}

} // namespace varnok
