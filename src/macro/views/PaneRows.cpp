/*
 * Small widgets shared by panes: a plain text label, a button that shows only an icon, and a key
 * cap that sizes itself to its text. The button and the cap paint themselves and resolve the
 * theme's colours on each paint.
 */
#include "macro/views/PaneRows.h"

#include "look/MIcon.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QPainter>
#include <QPainterPath>

namespace varnok {

ThemeLabel* plainLabel(const std::string& text, QFont font, ColorPair color, QWidget* parent, bool wrap) {
    auto* label = new ThemeLabel(std::string(), std::move(font), color, parent);
    // The format is set while the label is still empty, so text that looks like markup, such as
    // "<b>", is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setText(text);
    return label;
}

PaneIconButton::PaneIconButton(std::string icon, double size, std::string help, std::string label, std::function<void()> action,
                       QWidget* parent, QSize box)
    : QAbstractButton(parent), icon_(std::move(icon)), size_(size), box_(box) {
    setFixedSize(box_);
    setCursor(Qt::ArrowCursor);
    if (!help.empty()) setToolTip(QString::fromStdString(help));
    // An icon has no text for assistive tools to read, so the help text stands in when no label is
    // given.
    setAccessibleName(QString::fromStdString(label.empty() ? help : label));
    setFocusPolicy(Qt::NoFocus);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void PaneIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = Theme::sub.now();
    // Disabled is tested first, so a disabled button is faded even if it is held down.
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
    // The width hint depends on the text, so the layout must ask for it again; update() alone
    // would repaint in the old size.
    updateGeometry();
    update();
}

QFont MacroKeyCap::capFont() {
    QFont f = UIType::note();
    f.setWeight(QFont::Medium);
    return f;
}

QSize MacroKeyCap::sizeHint() const {
    // The text gets 6 px on each side: one 30 px wide makes a cap of 42 by 20. The font must be
    // the one paintEvent() uses, or the measured width would not fit.
    return {QFontMetrics(capFont()).horizontalAdvance(QString::fromStdString(text_)) + 12, 20};
}

void MacroKeyCap::paintCap(QPainter& p, const QRectF& rect, const QString& text, const QFont& font) {
    // The look is read once so that fill, outline and text come from the same one.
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
