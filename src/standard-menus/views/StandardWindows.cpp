/*
 * Opens the help and release-notes windows and delivers bug reports, using borrowed platform
 * services. The menus reach it through handlers(); openHelp and showReleaseNotes create their
 * window on the first request and afterwards just bring it forward. The make functions build a
 * window without keeping it, for callers that want their own. Service pointers may be null, and
 * the step that needs a null one is skipped.
 */
#include "standard-menus/views/StandardWindows.h"

#include "base/Url.h"
#include "platform/BundleInfo.h"
#include "platform/Dialogs.h"
#include "platform/HostInfo.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Sound.h"
#include "platform/SystemLog.h"
#include "platform/Workspace.h"
#include "platform/qt/QtHost.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace varnok::StandardMenus {

namespace {

// The resources' top-level .html files, in name order.
std::vector<std::string> htmlFiles(const std::filesystem::path& folder) {
    // Errors go into the error code instead of being thrown, so a missing or unreadable folder
    // yields an empty list. Directory order is unspecified, hence the sort.
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".html") names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Copies pointers, not services, so the platform's objects must outlive the result. The pasteboard
// stands in when the platform has no separate clipboard.
StandardWindows::Services StandardWindows::Services::of(const platform::Platform& p) {
    Services s;
    s.help = {p.http, p.workspace, p.defaults};
    s.bundle = p.bundle;
    s.host = p.host;
    s.clipboard = p.clipboard ? p.clipboard : p.pasteboard;
    s.dialogs = p.dialogs;
    s.sound = p.sound;
    s.log = p.log;
    return s;
}

StandardWindows::StandardWindows(Services services) : services_(services) {}

StandardWindows::~StandardWindows() = default;

// Three of the handlers capture this object, which must therefore outlive the menus built from
// them; openURL holds just the workspace pointer. The about, hide and quit handlers stay unset,
// leaving those to the menu's defaults.
Handlers StandardWindows::handlers() {
    Handlers h;
    h.openHelp = [this](const Help& help, const std::string& title) { openHelp(help, title); };
    h.showReleaseNotes = [this](const Config& config) { showReleaseNotes(config); };
    h.reportProblem = [this](const Report& r, const Config& config) { report(r, config); };
    h.openURL = [workspace = services_.help.workspace](const std::string& url) {
        if (workspace) workspace->openURL(url);
    };
    return h;
}

// Shown first, because a window that was closed is hidden and could not be raised or activated.
void StandardWindows::bringToFront(QWidget& window) {
    window.show();
    platform::QtHost::raise(window);
    platform::QtHost::activate(window);
}

std::optional<std::string> StandardWindows::helpPage(const Help& help) {
    if (help.kind == Help::Kind::web) return HelpLinkPolicy::prepared(help.value);
    // Without a bundle the folder is empty, no files are found and the request ends as a missing
    // page.
    const std::filesystem::path folder = services_.bundle ? services_.bundle->resourcesFolder() : std::filesystem::path();
    if (auto file = bundledPage(help.value, htmlFiles(folder))) {
        Url url;
        url.scheme = "file";
        url.host = "";
        url.path = percentEncoded((folder / *file).string(), "/");
        return url.text();
    }
    if (services_.sound) services_.sound->beep();
    if (services_.log) services_.log->write(missingPageLine(help.value));
    return std::nullopt;
}

// The page is resolved only while there is no window. If that fails nothing is stored, so the next
// request tries again, with another beep if the page is still missing.
void StandardWindows::openHelp(const Help& help, const std::string& title) {
    if (!help_) {
        const auto page = helpPage(help);
        if (!page) return;
        help_ = makeHelpWindow(*page, title);
    }
    bringToFront(*help_);
}

std::unique_ptr<HelpWindow> StandardWindows::makeHelpWindow(const std::string& url, const std::string& title) {
    return std::make_unique<HelpWindow>(url, title, services_.help);
}

// The configuration matters on the first call alone; a later one with another palette shows the
// existing window unchanged.
void StandardWindows::showReleaseNotes(const Config& config) {
    if (!notes_) notes_ = makeReleaseNotesWindow(config);
    bringToFront(*notes_);
}

std::unique_ptr<ReleaseNotesWindow> StandardWindows::makeReleaseNotesWindow(const Config& config) {
    const std::filesystem::path folder = services_.bundle ? services_.bundle->resourcesFolder() : std::filesystem::path();
    return std::make_unique<ReleaseNotesWindow>(config.palette.value_or(Palette{}),
                                                loadReleaseNotes(folder, L(releaseNotesUnreadable)));
}

std::string StandardWindows::environmentText(const Config& config) const {
    HostDescription host;
    // Without host information the description keeps its default values and the text is still
    // produced.
    if (const platform::HostInfo* info = services_.host) {
        const platform::SystemVersion v = info->systemVersion();
        host = {info->systemName(), v.major, v.minor, v.patch, info->modelLabel(), info->model()};
    }
    // Qualified, since the member of the same name hides the free function that formats the text.
    return StandardMenus::environmentText(config.appName, config.version, host);
}

// The same text, a part for the user to fill in and the environment, serves all three ways of
// reporting; what r.value means depends on the kind.
void StandardWindows::report(const Report& r, const Config& config) {
    const std::string text = reportText(environmentText(config), {L("起きたこと・手順:"), L("お使いの環境:")});
    platform::Workspace* workspace = services_.help.workspace;
    switch (r.kind) {
    case Report::Kind::web:
        if (workspace) workspace->openURL(webReportURL(r.value, text));
        break;
    case Report::Kind::mail:
        // When no mail address can be formed from the value, nothing is opened.
        if (auto url = mailReportURL(r.value, L("%@の不具合の報告", config.appName), text); url && workspace)
            workspace->openURL(*url);
        break;
    case Report::Kind::copy: {
        if (services_.clipboard) {
            services_.clipboard->clearContents();
            services_.clipboard->setString(text);
        }
        if (services_.dialogs) {
            platform::Alert alert;
            alert.style = platform::Alert::Style::informational;
            alert.title = L("お使いの環境をコピーしました");
            // For a copied report the value is shown to the user as the alert's first line, not
            // opened.
            alert.text = r.value + "\n" + L("貼り付けたあと、起きたことと手順を書き足してください。");
            alert.buttons = {"OK"};
            services_.dialogs->alert(alert);
        }
        break;
    }
    }
}

} // namespace varnok::StandardMenus
