/*
 * Opens or activates the application of a launcher entry and reports the outcome through a
 * completion. launch first rules out a missing application, then takes one of three paths: open
 * the entry's file, bring a running instance forward, or open the application. The static helpers
 * prepare the paths and decide which running application is the entry's.
 */
#include "launcher/Launcher.h"

#include "platform/AppID.h"
#include "base/L10n.h"
#include "platform/AppDirectory.h"
#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <stdexcept>

namespace varnok {

namespace {

std::filesystem::path standardised(const std::filesystem::path& p) {
    std::filesystem::path out = p.lexically_normal();
    // lexically_normal keeps a trailing separator, so "/Applications/A.app/" would differ from
    // "/Applications/A.app". The root has no relative path and stays "/".
    if (out.has_relative_path() && !out.has_filename()) out = out.parent_path();   // drop a trailing "/"
    return out;
}

} // namespace

std::string Launcher::Failure::description() const {
    if (kind == Kind::missingApp)
        return L("「%@」が見つかりません。アプリを移動したか、削除した可能性があります。", title);
    return L("「%@」を開けませんでした（%@）。", title, reason);
}

Launcher::Launcher(platform::Workspace& workspace, const platform::AppDirectory& apps, std::filesystem::path home)
    : workspace_(workspace), apps_(apps), home_(std::move(home)) {}

namespace {
template <class T>
T& launcherNeeds(T* service, const char* name) {
    // The other constructor binds references, so a null service has to be stopped here, before it
    // is dereferenced.
    if (!service) throw std::invalid_argument(std::string("Launcher needs the platform's ") + name);
    return *service;
}
} // namespace

Launcher::Launcher(const platform::Platform& p)
    : Launcher(launcherNeeds(p.workspace, "workspace"), launcherNeeds(p.apps, "application directory"),
               launcherNeeds(p.files, "file system").homeFolder()) {}

bool Launcher::belongs(const platform::RunningApp& app, const LaunchEntry& entry, const std::filesystem::path& appURL) {
    // An entry with an identifier never falls back to the location, so a copy of the application
    // in another folder still matches.
    if (entry.bundleID) return !app.bundleID.empty() && platform::sameApp(app.bundleID, *entry.bundleID);
    if (app.location.empty()) return false;
    return standardised(app.location) == standardised(appURL);
}

std::filesystem::path Launcher::expandTilde(const std::string& path, const std::filesystem::path& home) {
    if (path == "~") return home;
    // The slash is cut off with the tilde, since appending the absolute path "/a" to home would
    // replace home. A form such as "~ann/a" is returned unchanged.
    if (path.rfind("~/", 0) == 0) return home / path.substr(2);
    return path;
}

std::string Launcher::fileURL(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // Unsigned, so that bytes from 0x80 up give a table index of 0 to 15 below. A space becomes
    // %20, and é, two bytes in UTF-8, becomes %C3%A9.
    for (unsigned char c : path.string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

void Launcher::launch(const LaunchEntry& entry, Completion completion) {
    if (!entry.appExists(apps_)) {
        completion(Failure{Failure::Kind::missingApp, entry.title, {}});
        return;
    }
    const std::filesystem::path appURL = entry.appURL(apps_);
    const platform::OpenOptions options{.activate = true, .addToRecents = false, .newInstance = false, .arguments = {}};
    // Copied because the callbacks may run after the caller's entry is gone.
    const std::string title = entry.title;

    if (entry.openPath && !entry.openPath->empty()) {
        const std::string url = fileURL(expandTilde(*entry.openPath, home_));
        workspace_.open({url}, appURL, options, [title, completion](const platform::OpenResult& result) {
            if (result.error) completion(Failure{Failure::Kind::open, title, *result.error});
            else completion(std::nullopt);
        });
        return;
    }

    std::optional<platform::RunningApp> remembered;
    for (const platform::RunningApp& app : workspace_.runningApplications()) {
        if (!belongs(app, entry, appURL)) continue;
        // With reopenWindow set, activate is not even tried here and the application is opened
        // again below.
        if (!entry.reopenWindow && workspace_.activate(app.pid, platform::ActivateOption::allWindows)) {
            completion(std::nullopt);
            return;
        }
        remembered = app;   // reopened so that it shows a window, or it refused to come forward
        break;
    }

    // The callback captures this pointer and not the Launcher, so it is the workspace that has to
    // outlive the request.
    platform::Workspace* workspace = &workspace_;
    workspace_.openApplication(appURL, options, [workspace, title, remembered, completion](const platform::OpenResult& result) {
        if (result.error) {
            completion(Failure{Failure::Kind::open, title, *result.error});
            return;
        }
        if (remembered) {
            // The instance named in the answer wins, as its pid may differ from the remembered
            // one.
            const platform::RunningApp& app = result.app ? *result.app : *remembered;
            workspace->activate(app.pid, platform::ActivateOption::allWindows);
        }
        completion(std::nullopt);
    });
}

} // namespace varnok
