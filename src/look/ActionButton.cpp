/*
 * Sizes and draws flat buttons from choices made per kind. ActionButtonStyle maps a kind to its
 * font, colours, padding and height, while ActionButton holds the live state and merges the two in
 * currentFill and currentOpacity, which paintEvent reads. Both sizeHint and paintEvent add up the
 * same icon, gap and text widths, so a change to one must be made in the other.
 */
#include "look/ActionButton.h"

#include "look/MIcon.h"
#include "look/UIType.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace varnok {
namespace {

constexpr double kIconSize = 16;
constexpr double kIconGap = 6;

// Scales the alpha the colour already has: one at 0.5 faded by 0.4 ends at 0.2.
QColor faded(QColor c, double opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

} // namespace

QFont ActionButtonStyle::font() const {
    switch (kind) {
    case ActionKind::primary:
    case ActionKind::stop: return UIType::bodyBold();
    case ActionKind::small:
    case ActionKind::raisedSmall: return UIType::note();
    default: return UIType::body();
    }
}

ColorPair ActionButtonStyle::textColor() const {
    switch (kind) {
    case ActionKind::primary: return Theme::accentInk;
    case ActionKind::stop: return Theme::stop;
    case ActionKind::ghost: return Theme::sub;
    default: return Theme::ink;
    }
}

double ActionButtonStyle::sidePadding() const {
    return kind == ActionKind::small || kind == ActionKind::raisedSmall ? 10 : 14;
}

double ActionButtonStyle::height() const {
    return kind == ActionKind::small || kind == ActionKind::raisedSmall ? 30 : 36;
}

std::optional<QColor> ActionButtonStyle::restFill(Look look) const {
    switch (kind) {
    case ActionKind::primary: return Theme::accent.resolve(look);
    case ActionKind::sub:
    case ActionKind::small: return Theme::surface.resolve(look);
    case ActionKind::stop: return Theme::stopSoft.resolve(look);
    case ActionKind::ghost: return std::nullopt;
    case ActionKind::raised:
    case ActionKind::raisedSmall: return Theme::ground.resolve(look);
    }
    // Each kind has returned by now; this only serves a value outside the enum.
    return std::nullopt;
}

// A ghost button has a fill only while hovered. A stop button takes its full stop colour at 18
// percent here instead of the soft tone it rests on.
std::optional<QColor> ActionButtonStyle::hoverFill(Look look) const {
    switch (kind) {
    case ActionKind::primary: return faded(Theme::accent.resolve(look), 0.88);
    case ActionKind::stop: return faded(Theme::stop.resolve(look), 0.18);
    case ActionKind::ghost: return Theme::surface.resolve(look);
    default: return Theme::hover.resolve(look);
    }
}

// Passes an empty icon name, which sizeHint and paintEvent take to mean no icon and no gap.
ActionButton::ActionButton(const std::string& title, ActionKind kind, std::function<void()> action,
                           QWidget* parent)
    : ActionButton(std::string(), title, kind, std::move(action), parent) {}

ActionButton::ActionButton(const std::string& icon, const std::string& title, ActionKind kind,
                           std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), style_{kind}, icon_(icon), action_(std::move(action)) {
    setText(QString::fromStdString(title));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
    // action_ is read at the moment of the click, so setAction works without connecting again, and
    // an empty action makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    restyle();
}

void ActionButton::setKind(ActionKind kind) {
    style_.kind = kind;
    restyle();
}

// The font is set first because sizeHint measures with it. The size policy is fixed, so the layout
// must be told that the hint may have changed before the repaint is of use.
void ActionButton::restyle() {
    setFont(style_.font());
    updateGeometry();
    update();
}

// A disabled button keeps its resting fill even with the pointer over it.
std::optional<QColor> ActionButton::currentFill() const {
    const Look look = Theme::look();
    if (hovering_ && isEnabled()) return style_.hoverFill(look);
    return style_.restFill(look);
}

double ActionButton::currentOpacity() const {
    if (!isEnabled()) return 0.45;
    return isDown() ? 0.75 : 1.0;
}

// A primary button with an icon and a title 60.4 wide needs 60.4 + 28 + 16 + 6 = 110.4, rounded up
// to 111 so that the title is not cut. With an icon alone the gap is dropped: 28 + 16 = 44.
QSize ActionButton::sizeHint() const {
    const QFontMetricsF fm(font());
    double w = fm.horizontalAdvance(text()) + 2 * style_.sidePadding();
    if (!icon_.empty()) w += kIconSize + (text().isEmpty() ? 0 : kIconGap);
    return QSize(int(std::ceil(w)), int(style_.height()));
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(currentOpacity());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
    if (auto fill = currentFill()) p.fillPath(shape, *fill);
    if (style_.kind == ActionKind::raised || style_.kind == ActionKind::raisedSmall) {
        // A raised button stands on the ground colour itself: its outline is its frame, in a tone
        // that stays visible on the dark ground, where the line colour all but vanishes.
        QPainterPath outline;
        // A pen one wide is centred on its path, so moving the path in by half keeps the whole
        // line inside the widget.
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
        p.setPen(QPen(faded(Theme::sub.now(), 0.4), 1));
        p.drawPath(outline);
    }

    const QColor ink = style_.textColor().now();
    QRectF content = QRectF(rect()).adjusted(style_.sidePadding(), 0, -style_.sidePadding(), 0);
    const QFontMetricsF fm(font());
    const double textW = fm.horizontalAdvance(text());
    const double total = textW + (icon_.empty() ? 0 : kIconSize + (text().isEmpty() ? 0 : kIconGap));
    // Centres icon and title as one group. When the button is narrower than they need, the offset
    // stops at zero and the group starts at the left padding.
    double x = content.left() + std::max(0.0, (content.width() - total) / 2);
    if (!icon_.empty()) {
        MIcon::paint(p, QRectF(x, (height() - kIconSize) / 2, kIconSize, kIconSize), icon_, kIconSize, false, 400,
                     ink);
        x += kIconSize + kIconGap;
    }
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void ActionButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ActionButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Presses count only inside the rounded shape that paintEvent fills. Hovering goes by the widget's
// whole rectangle, so a corner can bring up the hover fill and still not take a click.
bool ActionButton::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
    return shape.contains(QPointF(pos));
}

} // namespace varnok
