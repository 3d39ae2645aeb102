/*
 * Plays key strokes, pasted texts and pauses into whichever application is in front. run() checks
 * the permission, polls until the entry's application is in front and calls perform(), which can
 * wait for the user's modifier keys, lets the application settle and passes the steps to
 * sendSteps(). Each wait is a scheduler sleep that carries the cancel token, so cancelling takes
 * effect during a wait or before the next step. Pastes that borrow the pasteboard share one saved
 * copy of its contents, counted by holds_.
 */
#include "launcher/StepRunner.h"

#include "base/L10n.h"
#include "keyboard/Accessibility.h"
#include "keyboard/KeyTap.h"
#include "launcher/Launcher.h"
#include "platform/AppDirectory.h"
#include "platform/Events.h"
#include "platform/Permissions.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <cmath>
#include <stdexcept>

namespace varnok {

namespace {

// About 584 years: the longest wait a count of nanoseconds can express.
constexpr double kLongestWait = 18446744073.0;

// Brings a wait into the range from 0 to kLongestWait: -1 and NaN give 0, 2.5 stays 2.5, and
// infinity gives kLongestWait.
double waitSeconds(double seconds) {
    if (!(seconds > 0)) return 0;   // negative and not-a-number alike
    return std::min(seconds, kLongestWait);
}

// Runs while the delegating constructor's arguments are evaluated, so a missing service throws
// before a reference is bound to a null pointer.
template <class T>
T& stepsNeed(T* service, const char* name) {
    if (!service) throw std::invalid_argument(std::string("StepRunner needs the platform's ") + name);
    return *service;
}

} // namespace

std::string StepRunner::Failure::description() const {
    if (kind == Kind::notFront) return L("「%@」が前に出なかったため、開いたあとの操作をしませんでした。", title);
    return L("開いたあとの操作には、アクセシビリティの許可が必要です。設定の「ランチャー」で許可してください。");
}

StepRunner::StepRunner(Scheduler& scheduler, platform::EventPost& events, platform::Pasteboard& pasteboard,
                       platform::Workspace& workspace, platform::Permissions& permissions,
                       const platform::AppDirectory& apps)
    : scheduler_(scheduler), events_(events), pasteboard_(pasteboard), workspace_(workspace),
      permissions_(permissions), apps_(apps) {}

StepRunner::StepRunner(const platform::Platform& p)
    : StepRunner(stepsNeed(p.scheduler, "scheduler"), stepsNeed(p.eventPost, "event post"), stepsNeed(p.pasteboard, "pasteboard"),
                 stepsNeed(p.workspace, "workspace"), stepsNeed(p.permissions, "permissions"), stepsNeed(p.apps, "application directory")) {}

// Bits other than these four are dropped: command with shift gives exactly the two matching event
// flags.
std::uint64_t StepRunner::eventFlags(std::uint32_t carbon) {
    std::uint64_t flags = 0;
    if (carbon & KeyCombo::command) flags |= platform::EventFlags::command;
    if (carbon & KeyCombo::shift) flags |= platform::EventFlags::shift;
    if (carbon & KeyCombo::option) flags |= platform::EventFlags::option;
    if (carbon & KeyCombo::control) flags |= platform::EventFlags::control;
    return flags;
}

void StepRunner::press(const KeyCombo& combo, bool marked) {
    // Key events carry 16-bit codes; "no key" and other larger values cannot be pressed.
    if (combo.keyCode > 0xFFFF) return;
    platform::Event event;
    event.keyCode = combo.keyCode;
    event.flags = eventFlags(combo.modifiers);
    event.sourceUserData = marked ? KeyTap::mark : 0;
    // One event object serves for both halves, so the release carries the same key, flags and mark
    // as the press.
    event.type = platform::EventType::keyDown;
    events_.post(event, platform::PostLocation::hid);
    event.type = platform::EventType::keyUp;
    events_.post(event, platform::PostLocation::hid);
}

bool StepRunner::modifiersHeld() const {
    constexpr std::uint64_t held = platform::EventFlags::shift | platform::EventFlags::control |
                                   platform::EventFlags::option | platform::EventFlags::command;
    return (events_.flagsState(platform::SourceState::hidSystem) & held) != 0;
}

Task<void> StepRunner::waitForModifierRelease(CancelToken cancel) {
    double waited = 0;
    // Counts the sleeps rather than reading a clock: with 0.05 s per poll and a limit of 2 s it
    // gives up after about 40 polls. When no modifier is held it returns without sleeping.
    while (modifiersHeld()) {
        co_await sleep(scheduler_, releasePoll, cancel);
        waited += releasePoll;
        if (waited >= releaseLimit) break;   // carry on as if released
    }
}

StepRunner::SavedClipboard StepRunner::saveClipboard() const {
    SavedClipboard saved;
    for (const platform::PasteboardItem& item : pasteboard_.items()) saved.push_back(item);
    return saved;
}

void StepRunner::restoreClipboard(const SavedClipboard& saved) {
    pasteboard_.clearContents();
    // An empty copy means the pasteboard held nothing, so clearing it already restores that state.
    if (!saved.empty()) pasteboard_.writeItems(saved);
}

void StepRunner::holdClipboard() {
    if (holds_++ == 0) held_ = saveClipboard();
}

void StepRunner::releaseClipboard() {
    // A release without a matching hold is ignored, which keeps the count from going below zero.
    if (holds_ == 0) return;
    // Two overlapping pastes take holds_ through 1, 2, 1 and 0: the contents are saved on the way
    // to 1 and written back only on reaching 0.
    if (--holds_ == 0) {
        restoreClipboard(held_);
        held_.clear();
    }
}

Task<void> StepRunner::paste(std::string text, bool marked, CancelToken cancel) {
    // When the event post takes the text itself, the pasteboard is not touched here. The delay
    // still applies, so that the next step does not follow at once.
    if (events_.pasteText(text)) {
        co_await sleep(scheduler_, pasteRestoreDelay, cancel);
        co_return;
    }
    holdClipboard();
    try {
        pasteboard_.clearContents();
        pasteboard_.setString(text);
        press(KeyCombo{9, KeyCombo::command}, marked);
        // The front application reads the pasteboard when it handles the key stroke, some time
        // after the post. Restoring without this delay could paste the user's old contents instead
        // of the text.
        co_await sleep(scheduler_, pasteRestoreDelay, cancel);
    } catch (...) {
        // A cancelled sleep throws through here, and the hold has to be given back on that path
        // too, or holds_ would never return to 0 and the user's contents would stay unrestored.
        releaseClipboard();
        throw;
    }
    releaseClipboard();
}

Task<void> StepRunner::sendSteps(std::vector<AfterStep> steps, bool marked, CancelToken cancel) {
    for (const AfterStep& step : steps) {
        cancel.throwIfCancelled();
        switch (step.kind) {
        case AfterStep::Kind::key:
            // A key step with no key chosen presses nothing but still takes its pause.
            if (step.key) press(*step.key, marked);
            co_await sleep(scheduler_, pauseAfterKey, cancel);
            break;
        case AfterStep::Kind::text:
            // The text is expanded when its turn comes, so the time passed in already includes the
            // waits of the earlier steps.
            co_await paste(step.expandedText(scheduler_.now()), marked, cancel);
            break;
        case AfterStep::Kind::wait:
            co_await sleep(scheduler_, waitSeconds(step.seconds), cancel);
            break;
        }
    }
}

Task<void> StepRunner::perform(std::vector<AfterStep> steps, bool marked, double settle, bool waitRelease,
                               CancelToken cancel) {
    if (waitRelease) co_await waitForModifierRelease(cancel);
    co_await sleep(scheduler_, waitSeconds(settle), cancel);
    co_await sendSteps(std::move(steps), marked, cancel);
}

bool StepRunner::inFront(const LaunchEntry& entry) const {
    auto front = workspace_.frontmostApplication();
    // With no front application this is false, and run() goes on polling.
    return front && Launcher::belongs(*front, entry, entry.appURL(apps_));
}

// The entry is taken by value because the coroutine outlives the call: a reference could dangle
// after the first wait.
Task<std::optional<StepRunner::Failure>> StepRunner::run(LaunchEntry entry, CancelToken cancel) {
    if (entry.afterSteps.empty()) co_return std::nullopt;
    // Comes after the test for empty steps, so an entry without steps never reports a missing
    // permission.
    if (!Accessibility::trusted(permissions_)) co_return Failure{Failure::Kind::notPermitted, {}};

    // An application already in front costs no wait; otherwise the polls of 0.1 s add up to the 5
    // s limit after about 50 rounds.
    double waited = 0;
    while (!inFront(entry)) {
        co_await sleep(scheduler_, frontPoll, cancel);
        waited += frontPoll;
        if (!(waited < frontLimit)) co_return Failure{Failure::Kind::notFront, entry.title};
    }
    // Unmarked: the program's own tap sees these like the user's keys.
    co_await perform(entry.afterSteps, false, settleBeforeSteps, true, cancel);
    co_return std::nullopt;
}

} // namespace varnok
