#include "look/ThemeLabel.h"

#include "look/PhraseBreaks.h"
#include "look/ShownText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace varnok {

ThemeLabel::ThemeLabel(const std::string& text, QFont font, ColorPair color, QWidget* parent)
    : QLabel(shownText(text), parent), color_(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyColor();
    themed_ = Theme::onChange([this] { applyColor(); });
}

void ThemeLabel::setText(const QString& text) { QLabel::setText(shownText(text)); }

void ThemeLabel::setText(const std::string& text) { QLabel::setText(shownText(text)); }

void ThemeLabel::setColor(ColorPair color) {
    color_ = color;
    applyColor();
}

void ThemeLabel::applyColor() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color_.now());
    p.setColor(QPalette::Text, color_.now());
    setPalette(p);
}

bool ThemeLabel::phrased() const {
    return wordWrap() && textFormat() == Qt::PlainText && !(textInteractionFlags() & Qt::TextSelectableByMouse) &&
           !QLabel::text().isEmpty();
}

void ThemeLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) prepared_ = false;
    if (event->type() == QEvent::ContentsRectChange)
        for (Height& h : heights_) h = {};
    QLabel::changeEvent(event);
}

void ThemeLabel::prepare() const {
    // QLabel::setText is not virtual: the text is compared, not told.
    if (prepared_ && source_ == QLabel::text()) return;
    source_ = QLabel::text();
    joined_ = PhraseBreaks::joined(source_);
    prepared_ = true;
    for (Height& h : heights_) h = {};
    oneLine_ = !joined_.contains(QChar('\n')) && !joined_.contains(QChar::LineSeparator);
    if (oneLine_) {
        natural_ = QFontMetricsF(font()).horizontalAdvance(joined_);
    } else {
        QTextLayout one(joined_, font());
        one.beginLayout();
        natural_ = 0;
        for (QTextLine line = one.createLine(); line.isValid(); line = one.createLine()) {
            line.setLineWidth(1e6);
            natural_ = std::max(natural_, line.naturalTextWidth());
        }
        one.endLayout();
    }
    // The widest piece that no break divides: the narrowest the label lays out without cutting.
    QTextLayout pieces(joined_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    pieces.setTextOption(option);
    pieces.beginLayout();
    narrowest_ = 0;
    for (QTextLine line = pieces.createLine(); line.isValid(); line = pieces.createLine()) {
        line.setLineWidth(1);
        narrowest_ = std::max(narrowest_, line.naturalTextWidth());
    }
    pieces.endLayout();
}

QSizeF ThemeLabel::laidOut(double width, QStringList* lines, QPainter* painter, QPointF at) const {
    prepare();
    QTextLayout layout(joined_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment() & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    const double leading = std::max(0.0, QFontMetricsF(font()).leading());
    double y = 0, widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
        widest = std::max(widest, line.naturalTextWidth());
        if (lines) lines->push_back(joined_.mid(line.textStart(), line.textLength()).remove(PhraseBreaks::joiner));
    }
    layout.endLayout();
    if (y > 0) y -= leading;
    if (painter) layout.draw(painter, at);
    return {widest, y};
}

QStringList ThemeLabel::linesAt(double width) const {
    QStringList lines;
    laidOut(width, &lines);
    return lines;
}

QSize ThemeLabel::sizeHint() const {
    if (!phrased()) return QLabel::sizeHint();
    prepare();
    const QMargins m = contentsMargins();
    const int extra = 2 * margin();
    // One line as long as it stays within eighty average characters, as a label's hint does.
    const double cap = QFontMetricsF(font()).averageCharWidth() * 80;
    int w = int(std::ceil(std::min(natural_, std::max(cap, narrowest_)))) + m.left() + m.right() + extra;
    if (maximumWidth() < QWIDGETSIZE_MAX) w = std::min(w, maximumWidth());
    return {w, heightForWidth(w)};
}

QSize ThemeLabel::minimumSizeHint() const {
    if (!phrased()) return QLabel::minimumSizeHint();
    prepare();
    const QMargins m = contentsMargins();
    const int extra = 2 * margin();
    const int w = int(std::ceil(narrowest_)) + m.left() + m.right() + extra;
    // One line high: a layout takes the height for the width it gives, so the narrowest shape's
    // height is never asked for and not laid out.
    return {w, int(std::ceil(QFontMetricsF(font()).height())) + m.top() + m.bottom() + extra};
}

bool ThemeLabel::hasHeightForWidth() const { return phrased() || QLabel::hasHeightForWidth(); }

int ThemeLabel::heightForWidth(int width) const {
    if (!phrased()) return QLabel::heightForWidth(width);
    prepare();
    for (const Height& h : heights_)
        if (h.width == width) return h.height;
    const QMargins m = contentsMargins();
    const int extra = 2 * margin();
    const double inner = std::max(1.0, double(width - m.left() - m.right() - extra));
    // Text that fits on its one line needs no layout to know its height.
    const double text = oneLine_ && inner >= natural_ ? QFontMetricsF(font()).height() : laidOut(inner).height();
    const int height = int(std::ceil(text)) + m.top() + m.bottom() + extra;
    heights_[nextHeight_] = {width, height};
    nextHeight_ = (nextHeight_ + 1) % 3;
    return height;
}

void ThemeLabel::paintEvent(QPaintEvent* event) {
    if (!phrased()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const double height = laidOut(r.width()).height();
    double top = r.top();
    if (alignment() & Qt::AlignVCenter) top += std::max(0.0, (r.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom) top += std::max(0.0, r.height() - height);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    p.setPen(palette().color(group, foregroundRole()));
    p.setClipRect(r);
    laidOut(r.width(), nullptr, &p, QPointF(r.left(), top));
}

} // namespace varnok
