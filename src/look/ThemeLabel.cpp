/*
 * Lays out wrapping plain text itself, from a joined form that keeps phrases together, and leaves
 * other text to QLabel. Measuring rests on prepare, which caches the joined text and its widths,
 * and on laidOut, the layout routine shared by wrapped heights, line lists, balancing and
 * painting. Mouse-selectable text is drawn by QLabel from the joined string, while given_ keeps
 * the source so that copies carry no joiners. The cached measures depend on text, font and
 * contents rectangle and are dropped when one of these changes.
 */
#include "look/ThemeLabel.h"

#include "base/L10n.h"
#include "look/PhraseBreaks.h"
#include "look/ShownText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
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
    // The colours are written into the label's own palette, which a new application palette does
    // not override, so each change of look must write them again.
    themed_ = Theme::onChange([this] { applyColor(); });
}

void ThemeLabel::setText(const QString& text) { setShown(shownText(text)); }

void ThemeLabel::setText(const std::string& text) { setShown(shownText(text)); }

void ThemeLabel::setShown(const QString& text) {
    if (!selectable_) {
        QLabel::setText(text);
        return;
    }
    // Qt's own layout of selectable text knows no phrases: it is given the joined text.
    given_ = text;
    QLabel::setText(PhraseBreaks::joined(given_));
}

QString ThemeLabel::shownSource() const { return selectable_ ? given_ : QLabel::text(); }

void ThemeLabel::setSelectable(Qt::TextInteractionFlags flags) {
    // Read before selectable_ changes, because that flag decides whether the source is given_ or
    // the text QLabel holds.
    const QString text = shownSource();
    setTextInteractionFlags(flags);
    // Worked out here and not again when the wrapping changes, so word wrap and text format must
    // be set before this call.
    selectable_ = wordWrap() && textFormat() == Qt::PlainText && (flags & Qt::TextSelectableByMouse);
    setShown(text);
}

void ThemeLabel::setBalanced(bool balanced) {
    balanced_ = balanced;
    // No real width is -1, so the next balancedWidth computes afresh.
    balancedFor_ = -1;
    update();
}

QString ThemeLabel::selectionAsGiven() const { return selectedText().remove(PhraseBreaks::joiner); }

void ThemeLabel::keyPressEvent(QKeyEvent* event) {
    // Handled before QLabel sees the key, as it would copy the joined string with its joiners.
    if (selectable_ && event->matches(QKeySequence::Copy) && hasSelectedText()) {
        QGuiApplication::clipboard()->setText(selectionAsGiven());
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ThemeLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt has just offered the joined selection as the primary selection: offer the text as given.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (selectable_ && hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(selectionAsGiven(), QClipboard::Selection);
}

void ThemeLabel::contextMenuEvent(QContextMenuEvent* event) {
    if (!selectable_) {
        QLabel::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction* copy = menu.addAction(QString::fromStdString(L("コピー")),
                                   [this] { QGuiApplication::clipboard()->setText(selectionAsGiven()); });
    copy->setEnabled(hasSelectedText());
    // Counts the joined string that QLabel holds, since selection positions refer to it and not to
    // given_.
    menu.addAction(QString::fromStdString(L("すべてを選択")), [this] { setSelection(0, int(QLabel::text().size())); });
    menu.exec(event->globalPos());
}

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

// The size methods and paintEvent all ask this first, so that measuring and drawing agree on who
// lays out the text, this class or QLabel. Empty text goes to QLabel.
bool ThemeLabel::phrased() const {
    return wordWrap() && textFormat() == Qt::PlainText && !(textInteractionFlags() & Qt::TextSelectableByMouse) &&
           !QLabel::text().isEmpty();
}

void ThemeLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) prepared_ = false;
    if (event->type() == QEvent::ContentsRectChange) balancedFor_ = -1;
    // The cached heights include the contents margins, so a new contents rectangle makes them
    // stale.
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
    balancedFor_ = -1;
    oneLine_ = !joined_.contains(QChar('\n')) && !joined_.contains(QChar::LineSeparator);
    if (oneLine_) {
        natural_ = QFontMetricsF(font()).horizontalAdvance(joined_);
    } else {
        QTextLayout one(joined_, font());
        one.beginLayout();
        natural_ = 0;
        for (QTextLine line = one.createLine(); line.isValid(); line = one.createLine()) {
            // Wide enough that wrapping plays no part: natural_ becomes the widest line as the
            // text itself divides it.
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
        // One pixel forces a break at each permitted place, while WordWrap, unlike the mode in
        // laidOut, lets a long piece overrun instead of cutting it.
        line.setLineWidth(1);
        narrowest_ = std::max(narrowest_, line.naturalTextWidth());
    }
    pieces.endLayout();
}

QSizeF ThemeLabel::laidOut(double width, QStringList* lines, QPainter* painter, QPointF at) const {
    prepare();
    QTextLayout layout(joined_, font());
    QTextOption option;
    // A piece wider than the label is cut inside rather than running past the edge.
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
    // Leading counts between lines only: three lines of 20 with leading 2 add up to 66, less 2
    // gives 64.
    if (y > 0) y -= leading;
    if (painter) layout.draw(painter, at);
    return {widest, y};
}

QStringList ThemeLabel::linesAt(double width) const {
    QStringList lines;
    laidOut(balancedWidth(width), &lines);
    return lines;
}

// Finds, to within a pixel, the narrowest width that needs as many lines as the given one, which
// evens out the lines' lengths.
double ThemeLabel::balancedWidth(double width) const {
    if (!balanced_) return width;
    // Must come before the cache is tested, since a changed text resets balancedFor_ in there.
    prepare();
    if (balancedFor_ == width) return balancedWidth_;
    balancedFor_ = width;
    // Stored in advance, so that the early returns below leave the full width as the cached
    // answer.
    balancedWidth_ = width;
    if (oneLine_ && width >= natural_) return width;
    const auto lines = [this](double w) {
        QStringList out;
        laidOut(w, &out);
        return out.size();
    };
    const qsizetype wanted = lines(width);
    if (wanted < 2) return width;
    // Halving to within a pixel: a few layouts, once for each width the label is given.
    double narrow = std::max(1.0, narrowest_), wide = width;
    if (lines(narrow) == wanted) wide = narrow;
    // In the loop wide gives the wanted number of lines and narrow does not. From 100 and 200 with
    // the turning point at 130, it tries 150, 125, 137.5, 131.25 and so on to 130.47, rounded up
    // to 131.
    while (wide - narrow > 1) {
        const double mid = (narrow + wide) / 2;
        (lines(mid) == wanted ? wide : narrow) = mid;
    }
    // The narrowest piece may be wider than the label; the result still stays within the given
    // width.
    balancedWidth_ = std::min(width, std::ceil(wide));
    return balancedWidth_;
}

QSize ThemeLabel::sizeHint() const {
    if (!phrased()) return QLabel::sizeHint();
    prepare();
    const QMargins m = contentsMargins();
    const int extra = 2 * margin();
    // One line as long as it stays within eighty average characters, as a label's hint does.
    const double cap = QFontMetricsF(font()).averageCharWidth() * 80;
    // With a natural width of 900 and a cap of 560 the hint wraps at 560; a single unbreakable
    // piece of 600 raises that to 600.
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
    // Margins may use up the whole width; the layout still gets at least one pixel.
    const double inner = std::max(1.0, double(width - m.left() - m.right() - extra));
    // Text that fits on its one line needs no layout to know its height.
    const double text = oneLine_ && inner >= natural_ ? QFontMetricsF(font()).height() : laidOut(inner).height();
    const int height = int(std::ceil(text)) + m.top() + m.bottom() + extra;
    // A ring of three entries: the fourth new width overwrites the first.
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
    // Measured at the full width, which serves for the balanced text too, as balancing keeps the
    // number of lines.
    const double height = laidOut(r.width()).height();
    double top = r.top();
    if (alignment() & Qt::AlignVCenter) top += std::max(0.0, (r.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom) top += std::max(0.0, r.height() - height);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    p.setPen(palette().color(group, foregroundRole()));
    p.setClipRect(r);
    const double width = balancedWidth(r.width());
    double left = r.left();
    // Places the narrower block as a whole, while laidOut aligns the lines inside it: 300 balanced
    // to 220 and centred starts 40 in.
    if (alignment() & Qt::AlignHCenter) left += (r.width() - width) / 2;
    else if (alignment() & Qt::AlignRight) left += r.width() - width;
    laidOut(width, nullptr, &p, QPointF(left, top));
}

} // namespace varnok
