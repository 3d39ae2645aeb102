#pragma once
// The status item as a tray icon of the Linux desktop (StatusNotifierItem or the old tray, as Qt
// finds them), with its menu. A tray has no disabled look of its own, so the dimming is drawn
// into the icon; an icon that cannot be drawn from the font becomes a plain mark, never a null icon.

#include "platform/StatusBar.h"

#include <QIcon>

#include <functional>

namespace varnok::platform {

class DesktopStatusBar final : public StatusBar {
public:
    // Draws a symbol of the icon font; the icon layer installs it. A null result falls back to the mark.
    using Renderer = std::function<QIcon(const StatusIcon& icon)>;

    explicit DesktopStatusBar(Renderer renderer = {});

    bool available() const override;
    std::unique_ptr<StatusItem> makeItem() override;

    // The icon shown for a state: the renderer's, or the mark; never null.
    QIcon iconFor(const StatusIcon& icon) const;
    // A filled circle, dimmed as asked, for a missing font.
    static QIcon fallbackMark(bool dimmed);

private:
    class Item;
    Renderer renderer_;
};

} // namespace varnok::platform
