/*
 * Opens web and file addresses through a replaceable opener, by default Qt's, and tells the
 * simulated workspace of those that opened.
 */
#include "platform/desktop/DesktopWorkspace.h"

#include <QDesktopServices>

namespace varnok::platform {

DesktopWorkspace::DesktopWorkspace(VirtualWorkspace& simulated, std::function<bool(const QUrl&)> open)
    : simulated_(simulated), open_(std::move(open)) {
    ownBundleID = simulated.ownBundleID;
    if (!open_) open_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QUrl DesktopWorkspace::urlOf(const std::string& text) {
    const QString s = QString::fromStdString(text);
    // Paths come first: parsed as a URL, "/tmp/a" has no scheme and would be refused below.
    if (!text.empty() && text.front() == '/') return QUrl::fromLocalFile(s);
    QUrl url(s);
    // Pages and files only: the Mac's own schemes (its settings panes …) have no handler here.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "file")) return {};
    return url;
}

bool DesktopWorkspace::openURL(const std::string& text) {
    const QUrl url = urlOf(text);
    if (!url.isValid() || !open_(url)) return false;
    // Only after a successful open, and with the caller's text, not the parsed URL.
    simulated_.openedElsewhere(text);
    return true;
}

} // namespace varnok::platform
