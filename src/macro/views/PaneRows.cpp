#include "macro/views/PaneRows.h"

#include "look/MIcon.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace varnok {

namespace {
constexpr int padX = 12, padY = 8, gap = 8;

QFont titleFont(bool bold) {
    QFont f = UIType::body();
    if (bold) f.setWeight(QFont::DemiBold);
    return f;
}

QFont countFont() {
    return UIType::monoDigits(UIType::note());
}

constexpr int textFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;
} // namespace

ThemeLabel* plainLabel(const std::string& text, QFont font, ColorPair color, QWidget* parent, bool wrap) {
    auto* label = new ThemeLabel(std::string(), std::move(font), color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setText(text);
    return label;
}

PaneRow::PaneRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void PaneRow::setFace(const Face& face) {
    if (face == face_) return;
    const bool relayout = face.title != face_.title || face.bold != face_.bold || face.key != face_.key ||
                          face.count != face_.count || face.icon.empty() != face_.icon.empty() ||
                          face.leadIcon.empty() != face_.leadIcon.empty();
    face_ = face;
    ++facesSet_;
    setAccessibleName(QString::fromStdString(face_.title));
    if (relayout) {
        cachedWidth_ = -1;
        updateGeometry();
    }
    update();
}

int PaneRow::leadWidth() const { return face_.leadIcon.empty() ? 0 : 16 + gap; }

int PaneRow::trailingWidth() const {
    int w = 0;
    if (!face_.icon.empty()) w += 16 + gap;
    if (!face_.key.empty()) {
        const QFontMetrics m(MacroKeyCap::capFont());
        w += m.horizontalAdvance(QString::fromStdString(face_.key)) + 12 + gap;
    }
    if (!face_.count.empty()) w += QFontMetrics(countFont()).horizontalAdvance(QString::fromStdString(face_.count)) + gap;
    return w + 4;
}

int PaneRow::heightForWidth(int width) const {
    if (width == cachedWidth_) return cachedHeight_;
    const int textWidth = std::max(40, width - 2 * padX - trailingWidth() - leadWidth());
    const QFontMetrics m(titleFont(face_.bold));
    const int text = face_.title.empty() ? m.height()
                                         : m.boundingRect(QRect(0, 0, textWidth, 100000), textFlags,
                                                          QString::fromStdString(face_.title)).height();
    cachedWidth_ = width;
    cachedHeight_ = std::max(text, 18) + 2 * padY;
    return cachedHeight_;
}

QSize PaneRow::sizeHint() const { return {200, heightForWidth(width() > 0 ? width() : 200)}; }
QSize PaneRow::minimumSizeHint() const { return {80, QFontMetrics(titleFont(false)).height() + 2 * padY}; }

void PaneRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = Theme::look();
    if (face_.ground != Ground::none) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::radius, Theme::radius);
        p.fillPath(path, face_.ground == Ground::soft ? Theme::accentSoft.resolve(look) : Theme::surface.resolve(look));
    }
    int right = width() - padX;
    const int mid = height() / 2;
    if (!face_.count.empty()) {
        p.setFont(countFont());
        p.setPen(Theme::sub.resolve(look));
        const QString count = QString::fromStdString(face_.count);
        const int w = p.fontMetrics().horizontalAdvance(count);
        p.drawText(QRect(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, count);
        right -= w + gap;
    }
    if (!face_.key.empty()) {
        const QFont f = MacroKeyCap::capFont();
        const QString key = QString::fromStdString(face_.key);
        const int w = QFontMetrics(f).horizontalAdvance(key) + 12;
        MacroKeyCap::paintCap(p, QRectF(right - w, mid - 10, w, 20), key, f);
        right -= w + gap;
    }
    if (!face_.icon.empty()) {
        MIcon::paint(p, QRectF(right - 16, mid - 8, 16, 16), face_.icon, 16, face_.iconFill, 400, face_.iconColor.resolve(look));
        right -= 16 + gap;
    }
    int left = padX;
    if (!face_.leadIcon.empty()) {
        MIcon::paint(p, QRectF(left, mid - 8, 16, 16), face_.leadIcon, 16, false, 400, face_.leadColor.resolve(look));
        left += 16 + gap;
    }
    p.setFont(titleFont(face_.bold));
    p.setPen(face_.titleColor.resolve(look));
    p.drawText(QRect(left, padY, std::max(10, right - 4 - left), height() - 2 * padY), textFlags | Qt::AlignVCenter,
               QString::fromStdString(face_.title));
}

void PaneRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
}

void PaneRow::contextMenuEvent(QContextMenuEvent* event) {
    if (onMenu) onMenu(event->globalPos());
}

PaneIconButton::PaneIconButton(std::string icon, double size, std::string help, std::string label, std::function<void()> action,
                       QWidget* parent, QSize box)
    : QAbstractButton(parent), icon_(std::move(icon)), size_(size), box_(box) {
    setFixedSize(box_);
    setCursor(Qt::ArrowCursor);
    if (!help.empty()) setToolTip(QString::fromStdString(help));
    setAccessibleName(QString::fromStdString(label.empty() ? help : label));
    setFocusPolicy(Qt::NoFocus);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void PaneIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = Theme::sub.now();
    if (!isEnabled()) c.setAlphaF(0.4);
    else if (isDown()) c = Theme::ink.now();
    MIcon::paint(p, QRectF(rect()), icon_, size_, false, 400, c);
}

MacroKeyCap::MacroKeyCap(const std::string& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MacroKeyCap::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QFont MacroKeyCap::capFont() {
    QFont f = UIType::note();
    f.setWeight(QFont::Medium);
    return f;
}

QSize MacroKeyCap::sizeHint() const {
    return {QFontMetrics(capFont()).horizontalAdvance(QString::fromStdString(text_)) + 12, 20};
}

void MacroKeyCap::paintCap(QPainter& p, const QRectF& rect, const QString& text, const QFont& font) {
    const Look look = Theme::look();
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.fillPath(path, Theme::surface.resolve(look));
    p.setPen(QPen(Theme::line.resolve(look), 1));
    p.drawPath(path);
    p.setFont(font);
    p.setPen(Theme::ink.resolve(look));
    p.drawText(rect, Qt::AlignCenter, text);
}

void MacroKeyCap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCap(p, QRectF(rect()), QString::fromStdString(text_), capFont());
}

} // namespace varnok
