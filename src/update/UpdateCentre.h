#pragma once
// The update checks: one 10 s after a start, quiet unless there is something to offer, and one on
// the user's request, which always ends in the update window.

#include "update/Feed.h"
#include "update/FeedReader.h"
#include "update/UpdatePrompt.h"

#include "base/Scheduler.h"

#include <functional>
#include <optional>
#include <string>

namespace varnok::platform {
class UserDefaults;
} // namespace varnok::platform

namespace varnok::UpdatePrompt {

enum class Phase { offer, downloading, installing, failed, upToDate, checkFailed, notPublished };

struct UpdateCentreHooks {
    std::function<void(const Feed& feed, const std::optional<Source>& source, Phase phase)> showWindow;
    // Gets the update ready to be installed after the quit, without a window.
    std::function<void(const Feed& feed)> prepareForQuit;
    // Whether the install folder may be swapped in place.
    std::function<bool()> canReplace;
};

// The page to show when no feed could be read: a web feed's folder; none for the other sources.
std::optional<Url> fallbackURL(const std::optional<Source>& source);

class UpdateCentre {
public:
    static constexpr double firstDelay = 10;

    UpdateCentre(FeedReaderServices services, platform::UserDefaults& defaults, UpdateCentreHooks hooks,
                 std::string currentVersion);
    ~UpdateCentre();
    UpdateCentre(const UpdateCentre&) = delete;
    UpdateCentre& operator=(const UpdateCentre&) = delete;

    void checkAtLaunch(const Source& source);
    void checkNow(const Source& source);
    // Newer and not skipped: prepared for the quit or offered in the window (true); else quiet.
    bool offer(const Feed& feed, const std::optional<Source>& source);

private:
    FeedReaderServices services_;
    platform::UserDefaults& defaults_;
    UpdateCentreHooks hooks_;
    std::string currentVersion_;
    Timer launchTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace varnok::UpdatePrompt
