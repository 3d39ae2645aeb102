#pragma once
// Types into the front application on the user's behalf: a launcher entry's after-launch steps once
// its application is in front, single key combinations, texts pasted through the pasteboard without
// losing what the user had copied, and the wait for the user to let go of the modifier keys.

#include "base/Task.h"
#include "platform/Pasteboard.h"
#include "settings/AfterStep.h"
#include "settings/KeyCombo.h"
#include "settings/LaunchEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace varnok {

class Scheduler;

namespace platform {
class AppDirectory;
class EventPost;
class Pasteboard;
class Permissions;
class Workspace;
struct Platform;
} // namespace platform

class StepRunner {
public:
    using SavedClipboard = std::vector<platform::PasteboardItem>;

    struct Failure {
        enum class Kind { notFront, notPermitted };
        Kind kind = Kind::notFront;
        std::string title;   // the entry's, for notFront

        std::string description() const;
        bool operator==(const Failure&) const = default;
    };

    static constexpr double frontPoll = 0.1;
    static constexpr double frontLimit = 5.0;
    static constexpr double releasePoll = 0.05;
    static constexpr double releaseLimit = 2.0;
    static constexpr double settleBeforeSteps = 0.3;
    static constexpr double pauseAfterKey = 0.08;
    static constexpr double pasteRestoreDelay = 0.35;

    StepRunner(Scheduler& scheduler, platform::EventPost& events, platform::Pasteboard& pasteboard,
               platform::Workspace& workspace, platform::Permissions& permissions,
               const platform::AppDirectory& apps);
    // Needs the platform's scheduler, event post, pasteboard, workspace, permissions and apps.
    explicit StepRunner(const platform::Platform& platform);

    // Plays the entry's steps once its application is in front. Nothing when it has no steps.
    // Throws Cancelled when cancelled; no step is played after that.
    Task<std::optional<Failure>> run(LaunchEntry entry, CancelToken cancel = {});
    Task<void> perform(std::vector<AfterStep> steps, bool marked, double settle, bool waitRelease,
                       CancelToken cancel = {});
    Task<void> waitForModifierRelease(CancelToken cancel = {});
    void press(const KeyCombo& combo, bool marked);
    // Puts the user's pasteboard back afterwards, also when cancelled.
    Task<void> paste(std::string text, bool marked, CancelToken cancel = {});

    SavedClipboard saveClipboard() const;
    void restoreClipboard(const SavedClipboard& saved);

    // Work that borrows the pasteboard holds it: the first hold saves the user's contents and the
    // last release puts them back, so overlapping pastes never save each other's temporary text.
    void holdClipboard();
    void releaseClipboard();

    static std::uint64_t eventFlags(std::uint32_t carbonModifiers);
    bool modifiersHeld() const;

    Scheduler& scheduler() { return scheduler_; }
    platform::Pasteboard& pasteboard() { return pasteboard_; }

private:
    Task<void> sendSteps(std::vector<AfterStep> steps, bool marked, CancelToken cancel);
    bool inFront(const LaunchEntry& entry) const;

    Scheduler& scheduler_;
    platform::EventPost& events_;
    platform::Pasteboard& pasteboard_;
    platform::Workspace& workspace_;
    platform::Permissions& permissions_;
    const platform::AppDirectory& apps_;
    int holds_ = 0;
    SavedClipboard held_;

public:
    // Owns the runs started on their own (by key rules, launcher entries); declared last, so that
    // a run still waiting when the runner goes ends before anything it uses.
    TaskScope runs;
};

} // namespace varnok
