#pragma once
// What happens around the quit: the swap of the install folder by a script that waits for the
// program to end, the silent preparation of an update for the next quit, and at each start the
// folder name's repair and the record of the version that runs.

#include "update/Feed.h"
#include "update/UpdateDownload.h"
#include "update/UpdateInstaller.h"

#include "base/Scheduler.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace varnok::platform {
class BundleInfo;
class Environment;
class Processes;
class SystemLog;
class UserDefaults;
} // namespace varnok::platform

namespace varnok::UpdateInstaller {

// The program's environment for the scripts, less every "UPDATE_PROMPT_" and "APP_BUNDLE_NAME_"
// variable, so no test switch reaches the version it starts.
std::map<std::string, std::string> scriptEnvironment(char** environment);
std::map<std::string, std::string> scriptEnvironment(std::map<std::string, std::string> environment);

// The old folder's name in the trash: "<folder>（<version> を置き換え yyyyMMdd-HHmmss）", local time.
std::string trashName(const std::string& folderName, const std::string& version, TimePoint now);

struct AfterQuitServices {
    Scheduler& scheduler;
    platform::Processes& processes;
    platform::BundleInfo& bundle;
    platform::Environment& env;
    platform::SystemLog& log;
    platform::UserDefaults& defaults;
    int pid = 0;
    std::filesystem::path home;
    // The user's trash folder.
    std::filesystem::path trash;
    std::map<std::string, std::string> environment;
    std::function<std::shared_ptr<Task>(const UpdatePrompt::Feed& feed, DownloadCallbacks callbacks)> download;
    std::function<void()> terminate;
};

class AfterQuit {
public:
    explicit AfterQuit(AfterQuitServices services);
    ~AfterQuit();
    AfterQuit(const AfterQuit&) = delete;
    AfterQuit& operator=(const AfterQuit&) = delete;

    // Whether the install folder may be swapped in place.
    bool canReplaceRunningApp() const;

    // Starts the script that swaps the install folder for verified once the program has ended; the
    // reason when it could not. The version in the trash's name is the running one.
    std::optional<std::string> replaceAfterQuit(const std::filesystem::path& verified, bool relaunch);

    // Downloads and verifies the feed's archive for the next quit, without a window. A preparation
    // in flight counts as prepared.
    void prepareForQuit(const UpdatePrompt::Feed& feed);
    // The program is ending: a prepared update is swapped in, unless the switch went off since.
    void willTerminate();
    bool prepared() const { return prepared_.has_value(); }

    // At the start: true when a rename and relaunch was started (the start stops there); else the
    // launch is recorded and a completed update announced through announce, 0.8 s later.
    bool beginLaunch(std::function<void(const std::string& version)> announce);
    bool fixIfNeeded();
    // The version to announce as newly installed, or none; records this launch.
    std::optional<std::string> noteLaunchedVersion();

private:
    AfterQuitServices s_;
    std::shared_ptr<Task> preparing_;
    std::optional<std::filesystem::path> prepared_;
    bool swapStarted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace varnok::UpdateInstaller
