/*
 * Changes the installed program's folder from outside the running process, by starting detached
 * shell scripts that are given its process id. For an update, prepareForQuit fetches the new
 * folder ahead of time and keeps it in prepared_, and willTerminate hands it to replaceAfterQuit,
 * which starts the swap at most once per run. At launch, beginLaunch first lets fixIfNeeded
 * correct the install folder's name, and only if no rename was started does it look for a finished
 * update to announce. The last launched version and the last rename attempt are kept in the user
 * defaults, so they carry over between runs.
 */
#include "update/AfterQuit.h"

#include "update/InstallPlace.h"
#include "update/InstallerScript.h"
#include "update/UpdateRecords.h"
#include "update/Versions.h"

#include "base/Url.h"
#include "platform/BundleInfo.h"
#include "platform/Environment.h"
#include "platform/Processes.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

#include <ctime>
#include <utility>

namespace varnok::UpdateInstaller {
namespace {

namespace fs = std::filesystem;

// Changing this string loses the stored version: the next launch would look like the first one and
// announce nothing.
constexpr const char* lastLaunchedKey = "updatePrompt.lastLaunchedVersion";
constexpr const char* lastAttemptKey = "appBundleName.lastAttempt";

// Fractions of a second are dropped. The two patterns used here give 15 and 19 characters; a
// result that didn't fit the 64-byte buffer would come back empty.
std::string localTime(TimePoint now, const char* pattern) {
    const auto seconds = static_cast<std::time_t>(now);
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, pattern, &parts);
    return std::string(text, n);
}

// An unset variable matches no value, not even an empty one.
bool envIs(const platform::Environment& env, const char* name, const char* value) {
    const auto v = env.get(name);
    return v && *v == value;
}

// The work folder above verified: the nearest folder whose name begins with "update-".
std::optional<fs::path> workFolderOf(const fs::path& verified) {
    // Starts at the parent, so verified itself is never the answer. For /a/update-1/x/new it looks
    // at x, then stops at update-1. The length test ends the climb near the root when no folder
    // matches.
    fs::path at = verified.parent_path();
    while (!at.filename().string().starts_with("update-") && std::distance(at.begin(), at.end()) >= 3)
        at = at.parent_path();
    if (!at.filename().string().starts_with("update-")) return std::nullopt;
    return at;
}

platform::DetachedStart startScript(AfterQuitServices& s, const std::string& script, std::vector<std::string> args) {
    platform::ProcessRequest request;
    request.program = "/bin/sh";
    // With sh -c, the word after the script becomes $0, so args begin at $1. Passing paths as
    // arguments keeps spaces and quotes in them from being read as shell code.
    request.args = {"-c", script, "sh"};
    for (auto& a : args) request.args.push_back(std::move(a));
    request.environment = s.environment;
    return s.processes.startDetached(request);
}

} // namespace

std::map<std::string, std::string> scriptEnvironment(char** environment) {
    std::map<std::string, std::string> out;
    for (char** e = environment; e && *e; ++e) {
        const std::string entry(*e);
        // Splits at the first "=", so a value may hold more of them. Entries without one are
        // dropped, and emplace keeps the first of two entries with the same name.
        const auto eq = entry.find('=');
        if (eq != std::string::npos) out.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return scriptEnvironment(std::move(out));
}

std::map<std::string, std::string> scriptEnvironment(std::map<std::string, std::string> environment) {
    // The program's own test and control variables are removed, so a program reopened by the
    // script doesn't inherit them.
    std::erase_if(environment, [](const auto& kv) {
        return kv.first.starts_with("UPDATE_PROMPT_") || kv.first.starts_with("APP_BUNDLE_NAME_");
    });
    return environment;
}

// The time down to the second lets the same folder and version be replaced again later without the
// names colliding in the trash.
std::string trashName(const std::string& folderName, const std::string& version, TimePoint now) {
    return folderName + "（" + version + " を置き換え " + localTime(now, "%Y%m%d-%H%M%S") + "）";
}

AfterQuit::AfterQuit(AfterQuitServices services) : s_(std::move(services)) {}

AfterQuit::~AfterQuit() {
    *alive_ = false;
    if (preparing_) preparing_->cancel();
}

bool AfterQuit::canReplaceRunningApp() const {
    const auto folder = s_.bundle.installFolder();
    return folder && canReplace(*folder, envIs(s_.env, "UPDATE_PROMPT_TEST_ALLOW_ANYWHERE", "1"));
}

// Returns nothing on success and a message on failure. Success means only that the script was
// started; the swap itself comes later. Once a swap has been started, further calls return at once
// and their arguments are not used.
std::optional<std::string> AfterQuit::replaceAfterQuit(const fs::path& verified, bool relaunch) {
    if (swapStarted_) return std::nullopt;
    const auto folder = s_.bundle.installFolder();
    if (!folder) return std::string("No install folder.");
    const auto work = workFolderOf(verified);
    if (!work) return "作業用のフォルダが見つかりません " + verified.string();
    const TimePoint now = s_.scheduler.now();
    std::string version = s_.bundle.shortVersion();
    if (version.empty()) version = "?";
    const std::string name = trashName(folder->filename().string(), version, now);
    Replacement r;
    r.pid = s_.pid;
    r.newFolder = verified.string();
    r.dest = folder->string();
    // The layout of the freedesktop.org trash: the item goes under files, and a description with
    // the same name plus ".trashinfo" goes under info. Both names must stay in step, or a file
    // manager can't restore the folder.
    r.trashedFolder = (s_.trash / "files" / name).string();
    r.trashInfoFile = (s_.trash / "info" / (name + ".trashinfo")).string();
    r.trashInfoText = "[Trash Info]\nPath=" + percentEncoded(folder->string(), "/") +
                      "\nDeletionDate=" + localTime(now, "%Y-%m-%dT%H:%M:%S");
    r.workFolder = work->string();
    r.relaunch = relaunch;
    const auto started = startScript(s_, installerScript(), arguments(r));
    // swapStarted_ is still false here, so a failed start can be tried again.
    if (!started.started()) return started.error;
    // One swap per run, whoever asked first.
    swapStarted_ = true;
    return std::nullopt;
}

void AfterQuit::prepareForQuit(const UpdatePrompt::Feed& feed) {
    // Does nothing when a folder is ready, a download is running, the feed names no archive or no
    // downloader was supplied.
    if (prepared_ || preparing_ || !feed.zip || !s_.download) return;
    std::weak_ptr<bool> alive = alive_;
    DownloadCallbacks callbacks;
    // The callback holds only a weak reference to alive_, so a download that finishes after this
    // object is gone returns before it touches any member.
    callbacks.completion = [this, alive, version = feed.version](const Result& result) {
        if (alive.expired()) return;
        // Cleared on failure too; as prepared_ then stays empty, a later call may try again.
        preparing_.reset();
        if (const auto* failure = std::get_if<Failure>(&result)) {
            s_.log.write("UpdatePrompt: 自動インストールの用意ができませんでした: " + failure->headline + " " + failure->detail);
            return;
        }
        prepared_ = std::get<fs::path>(result);
        s_.log.write("UpdatePrompt: " + version + " を用意しました。終了したときに差し替えます");
    };
    preparing_ = s_.download(feed, std::move(callbacks));
}

void AfterQuit::willTerminate() {
    // A preparation still in flight is given up with the program, its folder with it.
    if (auto task = std::exchange(preparing_, nullptr)) task->cancel();
    if (!prepared_ || swapStarted_) return;
    // The setting is read again at quit, so turning it off after the download still prevents the
    // swap.
    if (!UpdatePrompt::autoInstall(s_.defaults)) {
        s_.log.write("UpdatePrompt: 自動インストールがオフになったので、差し替えません");
        return;
    }
    // false: the user is quitting, so the new version isn't opened afterwards.
    if (const auto error = replaceAfterQuit(*prepared_, false))
        s_.log.write("UpdatePrompt: 終了時の差し替えを始められませんでした: " + *error);
}

// True means a rename is under way and the program is about to quit, so the caller should not go
// on launching. The version is then not noted, which leaves the announcement to the reopened
// program.
bool AfterQuit::beginLaunch(std::function<void(const std::string& version)> announce) {
    if (fixIfNeeded()) return true;
    if (auto version = noteLaunchedVersion()) {
        s_.scheduler.after(0.8, [announce, v = *version] {
            if (announce) announce(v);
        });
    }
    return false;
}

std::optional<std::string> AfterQuit::noteLaunchedVersion() {
    std::string version = s_.bundle.shortVersion();
    if (version.empty()) version = "?";
    // These two variables are looked at before the defaults, so neither kind of run changes the
    // stored version.
    if (const auto from = s_.env.get("UPDATE_PROMPT_TEST_COMPLETED_FROM"); from && !from->empty()) return version;
    if (const auto shot = s_.env.get("UPDATE_PROMPT_SNAPSHOT"); shot && !shot->empty()) return std::nullopt;
    if (!canReplaceRunningApp()) return std::nullopt;
    const auto previous = s_.defaults.string(lastLaunchedKey);
    // Stored before the comparison, so an update is announced once: with 1.2 stored, 1.3 is
    // returned on its first launch, and the next launch finds 1.3 and returns nothing. A first
    // launch has nothing to compare with.
    s_.defaults.set(lastLaunchedKey, version);
    if (!previous || !UpdatePrompt::isNewer(version, *previous)) return std::nullopt;
    s_.log.write("UpdatePrompt: " + *previous + " から " + version + " へのアップデートが完了しました");
    return version;
}

bool AfterQuit::fixIfNeeded() {
    const auto folder = s_.bundle.installFolder();
    if (!folder) return false;
    const auto info = s_.bundle.infoOnDisk();
    if (!info) return false;
    const auto expected = expectedFileName(*info);
    if (!expected || folder->filename() == *expected) return false;
    const fs::path parent = folder->parent_path();
    // Renaming is limited to folders directly in ~/.local/opt, unless the test variable lifts
    // this. Both paths are normalized so that "." and ".." parts don't matter.
    const bool allowed = parent.lexically_normal() == (s_.home / ".local" / "opt").lexically_normal();
    if (!allowed && !envIs(s_.env, "APP_BUNDLE_NAME_TEST_ALLOW_ANYWHERE", "1")) return false;
    const fs::path dest = parent / *expected;
    std::error_code error;
    // symlink_status doesn't follow links, so a dangling link also counts as taken. An error other
    // than "not found" stops the rename as well.
    if (fs::symlink_status(dest, error).type() != fs::file_type::not_found) {
        s_.log.write("AppBundleName: " + dest.string() + " がすでにあるので、名前を変えません");
        return false;
    }
    const TimePoint now = s_.scheduler.now();
    if (!renameAllowed(now, s_.defaults.doubleValue(lastAttemptKey).value_or(0))) {
        s_.log.write("AppBundleName: 10分以内に名前を変えようとしたので、今回は変えません");
        return false;
    }
    // Written before the script starts, so that a rename that doesn't take effect can't send the
    // program round a loop of quitting and reopening.
    s_.defaults.set(lastAttemptKey, now);
    const std::string relaunch = envIs(s_.env, "APP_BUNDLE_NAME_TEST_NO_RELAUNCH", "1") ? "0" : "1";
    const auto started =
        startScript(s_, renameScript(), {std::to_string(s_.pid), folder->string(), dest.string(), relaunch});
    if (!started.started()) {
        s_.log.write("AppBundleName: 名前を変える処理を始められませんでした: " + started.error);
        return false;
    }
    s_.log.write("AppBundleName: " + folder->filename().string() + " を " + *expected + " に変えて開き直します");
    // Posted rather than called here, so that true can reach the caller before the program quits.
    // The function is copied into the task, which therefore doesn't depend on this object.
    s_.scheduler.post([terminate = s_.terminate] {
        if (terminate) terminate();
    });
    return true;
}

} // namespace varnok::UpdateInstaller
