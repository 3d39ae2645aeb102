/*
 * Opens addresses through the given opener and tells the simulated workspace only of those that
 * succeeded. Hiding lists the windows it hides; unhiding shows just those and empties the list, so
 * windows hidden before stay hidden. Activation unhides first, then raises the first window
 * listed.
 */
#include "platform/qt/DesktopWorkspace.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace varnok::platform {

struct DesktopWorkspace::Hidden {
    // A QPointer turns null when its widget is destroyed, so a window deleted while hidden is
    // skipped later.
    std::vector<QPointer<QWidget>> windows;
};

DesktopWorkspace::DesktopWorkspace(VirtualWorkspace& simulated, std::function<bool(const QUrl&)> open)
    : simulated_(simulated), open_(std::move(open)) {
    ownBundleID = simulated.ownBundleID;
    if (!open_) open_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QUrl DesktopWorkspace::urlOf(const std::string& text) {
    const QString s = QString::fromStdString(text);
    // Must precede the scheme check: "/tmp/a" parsed as a URL has an empty scheme and would be
    // refused.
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
    simulated_.openedElsewhere(text);
    return true;
}

// Defined here because unique_ptr needs the complete Hidden to delete it.
DesktopWorkspace::~DesktopWorkspace() = default;

void DesktopWorkspace::hideOwn() {
    simulated_.hideOwn();
    // Without a QApplication there are no widgets to hide.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!hidden_) hidden_ = std::make_unique<Hidden>();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !(w->windowFlags() & Qt::FramelessWindowHint)) {
            // A repeated call adds no duplicates, as windows already hidden fail isVisible().
            hidden_->windows.emplace_back(w);
            w->hide();
        }
}

void DesktopWorkspace::unhideOwnWithoutActivation() {
    simulated_.unhideOwnWithoutActivation();
    if (!hidden_) return;
    for (const QPointer<QWidget>& w : hidden_->windows)
        if (w) w->show();
    hidden_->windows.clear();
}

void DesktopWorkspace::activateOwn() {
    // Read before unhiding, which clears the list.
    QWidget* front = hidden_ && !hidden_->windows.empty() ? hidden_->windows.front().data() : nullptr;
    unhideOwnWithoutActivation();
    simulated_.activateOwn();
    if (front) {
        front->raise();
        front->activateWindow();
    }
}

} // namespace varnok::platform
