#pragma once
// The update checks: one 10 s after a start, quiet unless there is something to offer, and one on
// the user's request, which always ends in the update window.

#include "update/Feed.h"
#include "update/FeedReader.h"
#include "update/UpdatePrompt.h"

#include "base/Scheduler.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace varnok::platform {
class UserDefaults;
} // namespace varnok::platform

namespace varnok::UpdatePrompt {

enum class Phase { offer, downloading, installing, failed, upToDate, checkFailed, notPublished };

struct UpdateCenterHooks {
    std::function<void(const Feed& feed, const std::optional<Source>& source, Phase phase)> showWindow;
    // Gets the update ready to be installed after the quit, without a window.
    std::function<void(const Feed& feed)> prepareForQuit;
    // Whether the install folder may be swapped in place.
    std::function<bool()> canReplace;
    // The update window's screenshot mode: versions and records do not matter.
    bool snapshotting = false;
    // "UPDATE_PROMPT_TEST_RESET" is "1": the records go before an offer of a version learnt elsewhere.
    bool resetRecords = false;
};

// The page to show when no feed could be read: a web feed's folder, a folder source's folder below
// home (none when not found), none for a portal.
std::optional<Url> fallbackURL(const std::optional<Source>& source, const std::filesystem::path& home = {});

class UpdateCenter {
public:
    static constexpr double firstDelay = 10;

    UpdateCenter(FeedReaderServices services, platform::UserDefaults& defaults, UpdateCenterHooks hooks,
                 std::string currentVersion);
    ~UpdateCenter();
    UpdateCenter(const UpdateCenter&) = delete;
    UpdateCenter& operator=(const UpdateCenter&) = delete;

    void checkAtLaunch(const Source& source);
    void checkNow(const Source& source);
    // Newer and not skipped: prepared for the quit or offered in the window (true); else quiet.
    bool offer(const Feed& feed, const std::optional<Source>& source);
    // A version learnt elsewhere, with the address of its page when known: false at once when it is
    // not newer or skipped; else true, and offered as it stands, or from the "version.json" beside
    // the page when that names exactly this version.
    bool offer(const std::string& latest, const std::optional<Url>& page);

private:
    FeedReaderServices services_;
    platform::UserDefaults& defaults_;
    UpdateCenterHooks hooks_;
    std::string currentVersion_;
    Timer launchTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace varnok::UpdatePrompt
