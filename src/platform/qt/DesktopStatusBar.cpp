/*
 * Shows status items as tray icons, drawing each in the panel's ink. The bar and its items point
 * at each other without ownership: an item enters the bar's list when made and leaves it when
 * destroyed, and a bar that goes first detaches the items left. A new ink makes each listed item
 * draw its last icon again.
 */
#include "platform/qt/DesktopStatusBar.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

namespace varnok::platform {

namespace {
constexpr int kIconSide = 22;
}

class DesktopStatusBar::Item final : public StatusItem {
public:
    // The list holds this address, so an item must stay where it was made.
    explicit Item(DesktopStatusBar& bar) : bar_(&bar) { bar.items_.push_back(this); }
    ~Item() override {
        if (bar_) std::erase(bar_->items_, this);
    }

    void setIcon(const StatusIcon& icon) override {
        // Kept even while there is no tray icon, since a later change of ink has to draw the same
        // state again.
        shown_ = icon;
        redraw();
    }
    // Draws the last icon again, in the bar's ink now.
    void redraw() {
        if (!bar_ || !shown_) return;
        // Stored whether or not the tray icon exists; setVisible() picks it up when it makes one.
        icon_ = bar_->iconFor(*shown_);
        if (tray_) tray_->setIcon(icon_);
    }
    // The bar went first: the item keeps its icon and draws no more.
    void detach() { bar_ = nullptr; }
    void setToolTip(const std::string& text) override {
        toolTip_ = QString::fromStdString(text);
        if (tray_) tray_->setToolTip(shownTip());
    }
    // A tray shows no title beside its icon: the title leads the tooltip instead.
    void setTitle(const std::string& title) override {
        title_ = QString::fromStdString(title).trimmed();
        if (tray_) tray_->setToolTip(shownTip());
    }
    void setClickAction(std::function<void()> action) override { click_ = std::move(action); }
    QString shownTip() const { return title_.isEmpty() ? toolTip_ : title_ + "\n" + toolTip_; }

    void setMenu(std::vector<StatusMenuItem> items) override {
        // Clearing deletes the old actions and their connections, so no old index can reach into
        // the new list.
        menu_.clear();
        items_ = std::move(items);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const StatusMenuItem& item = items_[i];
            if (item.separator) {
                menu_.addSeparator();
                continue;
            }
            QAction* action = menu_.addAction(QString::fromStdString(item.title));
            action->setEnabled(item.enabled);
            // Checkable only when checked, so an unchecked entry shows no empty box.
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
            // The action runs after the menu has closed, from a copy: it may rebuild this menu.
            QObject::connect(action, &QAction::triggered, &menu_, [this, i] {
                // The entry is looked up by index at the click; one without an action does
                // nothing.
                if (i >= items_.size() || !items_[i].action) return;
                auto run = items_[i].action;
                QMetaObject::invokeMethod(&menu_, [run] { run(); }, Qt::QueuedConnection);
            });
        }
    }

    // The tray icon is made when first shown: a desktop without a tray never gets one.
    void setVisible(bool visible) override {
        // Made once; hiding later only hides it, so its click handler is connected a single time.
        if (visible && !tray_) {
            tray_ = std::make_unique<QSystemTrayIcon>();
            tray_->setContextMenu(&menu_);
            // The item may be shown before setIcon() was called, or after its bar has gone, when
            // black stands in for the ink.
            tray_->setIcon(icon_.isNull() ? DesktopStatusBar::fallbackMark(false, bar_ ? bar_->ink_ : Qt::black) : icon_);
            tray_->setToolTip(shownTip());
            // A left click opens the menu too, as in the menu bar, unless the item has an action.
            QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                             [this](QSystemTrayIcon::ActivationReason why) {
                                 // Trigger is the plain click; the context menu set above is
                                 // opened by Qt itself.
                                 if (why != QSystemTrayIcon::Trigger) return;
                                 if (click_) {
                                     auto run = click_;
                                     // The queued copy lets the action replace click_ while it
                                     // runs. With menu_ as the context, a call still waiting is
                                     // dropped if the item is destroyed.
                                     QMetaObject::invokeMethod(&menu_, [run] { run(); }, Qt::QueuedConnection);
                                 } else {
                                     menu_.popup(QCursor::pos());
                                 }
                             });
        }
        if (tray_) tray_->setVisible(visible);
    }

private:
    DesktopStatusBar* bar_;
    std::optional<StatusIcon> shown_;
    // The tray icon does not own its context menu; declared before tray_, the menu is destroyed
    // after it.
    QMenu menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QIcon icon_;
    QString toolTip_;
    QString title_;
    std::function<void()> click_;
    std::vector<StatusMenuItem> items_;
};

DesktopStatusBar::DesktopStatusBar(Renderer renderer) : renderer_(std::move(renderer)) {}

DesktopStatusBar::~DesktopStatusBar() {
    // Items belong to the callers of makeItem() and may outlive the bar, so their pointers back to
    // it are cleared here.
    for (Item* item : items_) item->detach();
}

bool DesktopStatusBar::available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

std::unique_ptr<StatusItem> DesktopStatusBar::makeItem() { return std::make_unique<Item>(*this); }

void DesktopStatusBar::setInk(const QColor& ink) {
    // An unchanged ink would redraw every icon for nothing.
    if (ink == ink_) return;
    ink_ = ink;
    for (Item* item : items_) item->redraw();
}

QIcon DesktopStatusBar::iconFor(const StatusIcon& icon) const {
    if (renderer_) {
        // The renderer gets the whole state and must draw the dimming itself; only the mark is
        // dimmed here.
        QIcon drawn = renderer_(icon, ink_);
        if (!drawn.isNull()) return drawn;
    }
    return fallbackMark(icon.dimmed, ink_);
}

QIcon DesktopStatusBar::fallbackMark(bool dimmed, const QColor& ink) {
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(dimmed ? 0.4 : 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // A margin of 4 on each side leaves a circle 14 across in the 22-pixel square.
    painter.drawEllipse(QRectF(4, 4, kIconSide - 8, kIconSide - 8));
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace varnok::platform
