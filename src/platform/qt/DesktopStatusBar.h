#pragma once
// The status item as a tray icon of the Linux desktop (StatusNotifierItem or the old tray, as Qt
// finds them), with its menu. A tray neither tints its icons as the menu bar tints a template
// image nor has a disabled look of its own, so the icon is drawn in the panel's ink and the dimming
// into it; an icon that cannot be drawn from the font becomes a plain mark, never a null icon.

#include "platform/StatusBar.h"

#include <QColor>
#include <QIcon>

#include <functional>
#include <vector>

namespace varnok::platform {

class DesktopStatusBar final : public StatusBar {
public:
    // Draws a symbol of the icon font in an ink; the icon layer installs it. A null result falls
    // back to the mark.
    using Renderer = std::function<QIcon(const StatusIcon& icon, const QColor& ink)>;

    explicit DesktopStatusBar(Renderer renderer = {});
    ~DesktopStatusBar() override;

    bool available() const override;
    std::unique_ptr<StatusItem> makeItem() override;

    // The text colour of the panel the icons sit on; every item's icon is drawn again in it.
    void setInk(const QColor& ink);
    QColor ink() const { return ink_; }

    // The icon shown for a state: the renderer's, or the mark; never null.
    QIcon iconFor(const StatusIcon& icon) const;
    // A filled circle in the ink, dimmed as asked, for a missing font.
    static QIcon fallbackMark(bool dimmed, const QColor& ink);

private:
    class Item;
    Renderer renderer_;
    QColor ink_ = Qt::black;
    std::vector<Item*> items_;
};

} // namespace varnok::platform
