/*
 * Shows a notice in a frameless panel and hides it again on a timer. The first show() builds the
 * panel and later ones reuse it: each sets the texts, places the panel on the primary screen,
 * raises it and restarts the timer. Until that first call the widget pointers are null, so the
 * getters check them.
 */
#include "macro/views/MacroToast.h"

#include "look/Overlays.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/qt/QtHost.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace varnok {
namespace {

// The panel's own face: a rounded, nearly opaque card that follows the look.
class ToastPanel : public QWidget {
public:
    // The panel is a top-level window without a parent, so no Qt parent deletes it; MacroToast's
    // destructor does.
    ToastPanel()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                               Overlays::aboveEverything()) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset keeps the 1 px outline, which is centred on the path, inside the
        // widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
        QColor fill = Theme::surface.now();
        fill.setAlphaF(0.97f);
        p.fillPath(shape, fill);
        p.setPen(QPen(Theme::line.now(), 1));
        p.drawPath(shape);
    }
};

} // namespace

MacroToast::MacroToast(Scheduler& scheduler) : scheduler_(scheduler) {}

MacroToast::~MacroToast() {
    // The timer's callback uses this object, so it is cancelled before anything is torn down.
    hide_.cancel();
    delete panel_;
}

void MacroToast::build() {
    panel_ = new ToastPanel;
    panel_->setFixedWidth(width);
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    title_ = new ThemeLabel("", UIType::font(13, QFont::DemiBold), Theme::ink, panel_);
    text_ = new ThemeLabel("", UIType::font(14), Theme::ink, panel_);
    text_->setWordWrap(true);
    text_->setFixedWidth(width - 28);
    column->addWidget(title_);
    column->addWidget(text_);
    // The panel is held at its layout's size hint, so its height follows the wrapped text of each
    // notice.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void MacroToast::place() {
    panel_->adjustSize();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last column inside the area, hence the + 1. On an area 1440 wide
    // starting at 0, the 320 px panel lands at 1439 + 1 - 16 - 320 = 1104.
    panel_->move(area.right() + 1 - margin - panel_->width(), area.top() + margin);
}

void MacroToast::show(const std::string& text, const std::string& title) {
    if (!panel_) build();
    title_->setText(title);
    text_->setText(text);
    place();
    panel_->show();
    platform::QtHost::raise(*panel_);
    // The earlier timer must not hide the new notice. With notices at 0 s and 3 s, the panel goes
    // away at 6.5 s and not at 3.5 s.
    hide_.cancel();
    hide_ = scheduler_.after(shownFor, [this] {
        if (panel_) panel_->hide();
    });
}

bool MacroToast::shown() const { return panel_ && panel_->isVisible(); }
std::string MacroToast::title() const { return title_ ? title_->text() : std::string(); }
std::string MacroToast::text() const { return text_ ? text_->text() : std::string(); }

} // namespace varnok
