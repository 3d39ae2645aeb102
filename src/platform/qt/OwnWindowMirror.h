#pragma once
// Mirrors the program's titled top-level windows (the main window, the settings window) into the
// own-window list as they show, move, resize and hide, so that a window drag finds them; a frame the
// drag sets moves the Qt window. Frameless windows and panels register themselves.

#include "platform/OwnWindows.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <optional>

class QWidget;

namespace varnok::platform {

class OwnWindowMirror final : public QObject {
public:
    explicit OwnWindowMirror(OwnWindows& windows);
    ~OwnWindowMirror() override;

    static bool mirrors(const QWidget* widget);
    // The own-window list's entry of a mirrored window.
    std::optional<OwnWindows::Id> idOf(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync(QWidget* widget);
    void forget(QWidget* widget);

    OwnWindows& windows_;
    std::map<QWidget*, OwnWindows::Id> ids_;
};

} // namespace varnok::platform
