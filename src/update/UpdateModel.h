#pragma once
// The update window's model: one offer, the phase the window shows, the release notes between the
// running and the offered version, and the install-without-asking choice. Its operations are the
// window's buttons; the download's reports hold it weakly, so one arriving after the window has
// gone changes nothing.

#include "update/Feed.h"
#include "update/UpdateCenter.h"
#include "update/UpdateDownload.h"
#include "update/UpdatePrompt.h"
#include "update/UpdateReleaseNotes.h"

#include "base/Published.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok {
class Scheduler;
}
namespace varnok::platform {
class Http;
class SystemLog;
class UserDefaults;
} // namespace varnok::platform

namespace varnok::UpdatePrompt {

// The phase with what it carries: the download's progress, or the failure.
struct PhaseState {
    Phase phase = Phase::offer;
    double fraction = 0;
    std::int64_t received = 0;
    std::int64_t expected = 0;   // 0: the server gave no size
    std::string headline;
    std::string detail;

    static PhaseState of(Phase phase) { return {phase}; }
    static PhaseState downloading(double fraction, std::int64_t received, std::int64_t expected) {
        return {Phase::downloading, fraction, received, expected};
    }
    static PhaseState failed(std::string headline, std::string detail) {
        return {Phase::failed, 0, 0, 0, std::move(headline), std::move(detail)};
    }
    bool operator==(const PhaseState&) const = default;
};

inline constexpr std::size_t maxNotesBytes = 1024 * 1024;

struct UpdateModelServices {
    Scheduler& scheduler;
    platform::Http* http = nullptr;   // none: web notes are not read
    platform::UserDefaults& defaults;
    platform::SystemLog& log;
    // Whether the install folder may be swapped in place.
    std::function<bool()> canReplace;
    // Whether this build carries a release key; without one nothing is ever installed.
    bool hasReleaseKey = false;
    std::function<std::shared_ptr<UpdateInstaller::Task>(const Feed& feed, UpdateInstaller::DownloadCallbacks callbacks)>
        download;
    // Starts the swap after the quit; the reason when it could not.
    std::function<std::optional<std::string>(const std::filesystem::path& verified, bool relaunch)> replaceAfterQuit;
    std::function<void()> terminate;
    std::function<void(const std::optional<Url>& page)> openPage;
    // "UPDATE_PROMPT_TEST_NO_RELAUNCH" is "1".
    bool noRelaunch = false;
    bool loopbackAllowed = false;
    // Where a folder source's Dropbox folders are.
    std::filesystem::path home;
};

class UpdateModel : public std::enable_shared_from_this<UpdateModel> {
public:
    UpdateModel(UpdateModelServices services, std::string appName, std::string currentVersion, Feed feed,
                std::optional<Source> source, Phase phase);
    ~UpdateModel();
    UpdateModel(const UpdateModel&) = delete;
    UpdateModel& operator=(const UpdateModel&) = delete;

    const std::string appName;
    const std::string currentVersion;
    const Feed feed;
    const std::optional<Source> source;

    Published<PhaseState> phase;
    Published<std::vector<UpdateReleaseNotes::Note>> notes{{}};
    Published<bool> notesLoaded{false};
    // Every change is stored at once.
    Published<bool> autoInstall;
    std::function<void()> onClose;

    // The feed names an archive, the folder may be swapped and the build holds a release key.
    bool canInstall() const;
    // An archive that would install but for the missing release key.
    bool blockedByMissingKey() const;
    bool canReplace() const;
    bool hasReleaseKey() const { return services_.hasReleaseKey; }
    std::optional<Url> pageURL() const;

    void loadNotes(std::function<void()> loaded = {});
    void install();
    void cancelDownload();
    void skip();
    void later();
    void openPage();
    void close();
    // The window closes by itself: a download or a verification in flight is cancelled.
    void windowClosing();

    bool hasTask() const { return task_ != nullptr; }

private:
    void deliverNotes(std::optional<std::string> text, std::function<void()> loaded);
    void completed(const UpdateInstaller::Result& result);

    UpdateModelServices services_;
    std::shared_ptr<UpdateInstaller::Task> task_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace varnok::UpdatePrompt
