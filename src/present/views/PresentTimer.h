#pragma once
// The break timer: a full-screen panel on the pointer's screen with the remaining time, a message
// that says when the talk resumes and its buttons; folded into a status item with the remaining
// time, a warning a minute before the end, and the end sound. A run takes a copy of the timer's
// settings when it starts. Main thread only.

#include "base/Published.h"
#include "base/Scheduler.h"
#include "base/WeakGuard.h"
#include "platform/OwnWindows.h"
#include "platform/Screens.h"
#include "platform/Sound.h"
#include "platform/StatusBar.h"
#include "present/PresentSettings.h"
#include "checks/SelfTest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnok {

class TimerPanel;

struct TimerServices {
    Scheduler* scheduler = nullptr;
    const PresentSettings* settings = nullptr;   // the owner's live settings
    const platform::Screens* screens = nullptr;
    std::function<platform::Point()> pointer;    // global top-left points
    platform::OwnWindows* windows = nullptr;     // may be null
    platform::Sound* sound = nullptr;            // may be null
    platform::StatusBar* statusBar = nullptr;    // may be null: folding shows no item
    // The one small notice (text, title); may be empty.
    std::function<void(const std::string& text, const std::string& title)> notice;
    // The zone the resume time is told in; empty is the process's own.
    std::string timeZone;
};

class PresentTimer {
public:
    enum class Phase { idle, running, finished };
    static constexpr double tickSeconds = 0.2;
    // A hand-edited length beyond a week is taken as a week.
    static constexpr std::int64_t maxMinutes = 10080;

    // What the panel shows; the view follows it.
    struct Model {
        Published<Phase> phase{Phase::idle, Notify::onChange};
        Published<double> remaining{0, Notify::onChange};
        Published<std::string> resume{std::string(), Notify::onChange};
        Published<PresentSettings::Timer> settings{PresentSettings::Timer{}, Notify::onChange};
    };

    explicit PresentTimer(TimerServices services);
    ~PresentTimer();
    PresentTimer(const PresentTimer&) = delete;
    PresentTimer& operator=(const PresentTimer&) = delete;

    void toggle();
    void start(std::optional<std::int64_t> minutes = std::nullopt);
    void start(double seconds, std::optional<bool> playSound);
    void stop();
    void collapse();
    void expand();

    bool running() const { return model_.phase.get() == Phase::running; }
    bool collapsed() const { return statusItem_ != nullptr; }
    Phase phase() const { return model_.phase.get(); }
    double remaining() const;
    Model& model() { return model_; }
    TimerPanel* panel() const { return panel_.get(); }
    bool ticking() const { return ticker_.active(); }
    // The status item's title as last set (" 9分58秒").
    const std::string& statusTitle() const { return statusTitle_; }

    // The built-in checks: the texts and settings, then a real two-second run.
    SelfTest::Results selfTests() const;
    Task<SelfTest::Results> liveTests();

    static std::int64_t boundedMinutes(std::int64_t minutes);
    static const char* phaseName(Phase phase);

private:
    void showPanel();
    void tick();
    void startTicker();
    void addStatusItem();
    void removeStatusItem();
    void updateStatusTitle();

    TimerServices services_;
    Model model_;
    std::optional<TimePoint> endDate_;
    double total_ = 0;
    bool warned_ = false;
    std::optional<bool> soundOverride_;
    Timer ticker_;
    std::unique_ptr<TimerPanel> panel_;
    std::unique_ptr<platform::StatusItem> statusItem_;
    std::string statusTitle_;
    WeakGuard guard_;
};

} // namespace varnok
