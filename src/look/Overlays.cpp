/*
 * Passes the overlays' questions to one shared service pointer, which use() sets and nothing here
 * deletes. Each function reads the pointer when called and has its own answer for null. Only the
 * workspace mark outlives its call, through an event filter on the window.
 */
#include "look/Overlays.h"
#include "platform/OverlayWindows.h"
#include "platform/qt/QtHost.h"

#include <QEvent>
#include <QWidget>

namespace varnok::Overlays {

namespace {
// Production wiring: set once by the shell at start.
platform::OverlayWindows*& installed() {
    static platform::OverlayWindows* service = nullptr;
    return service;
}

class EveryWorkspace final : public QObject {
public:
    // A child of the window it filters, so parent() is that window and both go together.
    explicit EveryWorkspace(QWidget& window) : QObject(&window) { window.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched == parent())
            if (auto* service = installed()) service->showOnEveryWorkspace(static_cast<QWidget&>(*watched).winId());
        return false;
    }
};
} // namespace

void use(platform::OverlayWindows* service) { installed() = service; }

bool desktopComposites() {
    auto* service = installed();
    return !service || service->composites();
}

bool grabPointer(QWidget& window) {
    auto* service = installed();
    return service && service->grabPointer(window.winId());
}

void releasePointer() {
    if (auto* service = installed()) service->releasePointer();
}

void onEveryWorkspace(QWidget& window) {
    // The service must be installed first: without one no filter is attached, and a later use()
    // does not make up for it.
    if (installed()) new EveryWorkspace(window);
}

Qt::WindowFlags aboveEverything() {
    return platform::QtHost::aboveEverything();
}

} // namespace varnok::Overlays
