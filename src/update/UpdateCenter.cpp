/*
 * Decides whether a feed leads to silence, a quiet preparation for the quit or the update window.
 * A launch check passes its feed to offer(), which may stay quiet, while a check on request goes
 * straight to the window with a phase that tells the outcome. Answers to a fetch can arrive after
 * this object is gone, so their callbacks carry a weak pointer to alive_ and test it before they
 * touch a member.
 */
#include "update/UpdateCenter.h"

#include "update/FolderSources.h"
#include "update/UpdateRecords.h"
#include "update/Versions.h"

#include <utility>

namespace varnok::UpdatePrompt {

std::optional<Url> fallbackURL(const std::optional<Source>& source, const std::filesystem::path& home) {
    if (!source) return std::nullopt;
    std::optional<std::filesystem::path> folder;
    switch (source->kind) {
    case Source::Kind::portal:
        return portalPageURL(source->value);
    case Source::Kind::staffFolder:
        folder = staffFolder(home, source->value);
        break;
    case Source::Kind::dropboxFolder:
        folder = dropboxFolder(home, source->value);
        break;
    case Source::Kind::remote:
        break;
    }
    if (source->kind != Source::Kind::remote) {
        if (!folder) return std::nullopt;
        return fileURLOf(*folder, true);
    }
    auto url = Url::parse(source->value);
    if (!url) return std::nullopt;
    // Keeps everything up to the last slash: "/app/feed.json" becomes "/app/". Without a slash
    // rfind() gives npos, npos + 1 is 0, and the path ends up empty.
    url->path = url->path.substr(0, url->path.rfind('/') + 1);
    url->query.reset();
    url->fragment.reset();
    return url;
}

UpdateCenter::UpdateCenter(FeedReaderServices services, platform::UserDefaults& defaults, UpdateCenterHooks hooks,
                           std::string currentVersion)
    : services_(services), defaults_(defaults), hooks_(std::move(hooks)), currentVersion_(std::move(currentVersion)) {}

// The timer's callback uses services_ without a look at alive_, so it has to be cancelled here;
// fetch callbacks are stopped by alive_ expiring with the members.
UpdateCenter::~UpdateCenter() {
    *alive_ = false;
    launchTimer_.cancel();
}

bool UpdateCenter::offer(const Feed& feed, const std::optional<Source>& source) {
    if (!isNewer(feed.version, currentVersion_)) return false;
    if (isSkipped(defaults_, feed.version)) return false;
    // An unset canReplace counts as no, and the update is then offered in the window.
    if (autoInstall(defaults_) && feed.zip && hooks_.canReplace && hooks_.canReplace()) {
        if (hooks_.prepareForQuit) hooks_.prepareForQuit(feed);
        return true;
    }
    if (hooks_.showWindow) hooks_.showWindow(feed, source, Phase::offer);
    return true;
}

bool UpdateCenter::offer(const std::string& latest, const std::optional<Url>& page) {
    // Comes before the skip test, which reads the same defaults_.
    if (hooks_.resetRecords) clearRecords(defaults_);
    if (!hooks_.snapshotting && (!isNewer(latest, currentVersion_) || isSkipped(defaults_, latest))) return false;
    Feed basic;
    basic.version = latest;
    basic.page = page;
    if (!page) {
        if (hooks_.showWindow) hooks_.showWindow(basic, std::nullopt, Phase::offer);
        return true;
    }
    // A folder's "version.json", or the one beside a file (its query and fragment gone).
    Url name;
    name.path = "version.json";
    const Source source = Source::remote(page->resolved(name).text());
    std::weak_ptr<bool> alive = alive_;
    fetchChecked(services_, source, [this, alive, basic, source](std::optional<Feed> feed, bool) {
        if (alive.expired()) return;
        // A feed for another version is set aside: with "2.1" learnt and "2.0" in the feed, basic
        // is offered. It carries no zip, so it goes to the window even with automatic installing
        // on.
        const Feed chosen = feed && feed->version == basic.version ? *feed : basic;
        if (!hooks_.snapshotting) {
            // Tests version and skip again, since the user may have skipped it during the fetch.
            // The caller already got true, so this result is dropped.
            offer(chosen, source);
            return;
        }
        if (hooks_.showWindow) hooks_.showWindow(chosen, source, Phase::offer);
    });
    return true;
}

void UpdateCenter::checkAtLaunch(const Source& source) {
    // A second call replaces the pending check instead of adding one.
    launchTimer_.cancel();
    std::weak_ptr<bool> alive = alive_;
    launchTimer_ = services_.scheduler.after(firstDelay, [this, alive, source] {
        fetchChecked(services_, source, [this, alive, source](std::optional<Feed> feed, bool) {
            if (alive.expired() || !feed) return;
            offer(*feed, source);
        });
    });
}

void UpdateCenter::checkNow(const Source& source) {
    std::weak_ptr<bool> alive = alive_;
    fetchChecked(services_, source, [this, alive, source](std::optional<Feed> feed, bool notPublished) {
        if (alive.expired() || !hooks_.showWindow) return;
        if (feed) {
            // The user asked: the skipped version and the switch do not apply.
            return hooks_.showWindow(*feed, source, isNewer(feed->version, currentVersion_) ? Phase::offer : Phase::upToDate);
        }
        // The window needs a Feed even when none was read, so it gets the running version and the
        // page from fallbackURL().
        Feed substitute;
        substitute.version = currentVersion_;
        substitute.page = fallbackURL(source, services_.home);
        hooks_.showWindow(substitute, source, notPublished ? Phase::notPublished : Phase::checkFailed);
    });
}

} // namespace varnok::UpdatePrompt
