/*
 * A proxy over the application's style that draws one rounded border for line edits and framed
 * text areas and passes other primitives to the base style. Drawing and spacing are separate:
 * drawPrimitive paints the border, subElementRect moves a line edit's text inwards, and polish
 * does the same for text areas through the document's margin. Both spacings come from the same
 * inset, so the text lines up across the two kinds of field.
 */
#include "look/FieldStyle.h"

#include "look/Theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextEdit>

namespace varnok {

namespace {

// QLineEdit keeps two points of its own between its contents rectangle and the text.
constexpr int lineEditOwnMargin = 2;

// Text areas with their frame switched off do not count, and neither does a null widget, since
// qobject_cast then gives null.
bool framedTextArea(const QWidget* widget) {
    const auto* frame = qobject_cast<const QFrame*>(widget);
    return frame && frame->frameShape() != QFrame::NoFrame &&
           (qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget));
}

// A null fill draws the outline alone and leaves what is already painted inside it.
void drawBorder(QPainter* painter, const QRect& rect, const QBrush* fill) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(Theme::line.now(), 1));
    painter->setBrush(fill ? *fill : QBrush(Qt::NoBrush));
    painter->drawRoundedRect(r, Theme::radius - 0.5, Theme::radius - 0.5);
    painter->restore();
}

} // namespace

// The base is a fresh instance made by name, because a proxy owns its base and setStyle deletes
// the application's previous style.
FieldStyle::FieldStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void FieldStyle::install() {
    // A second call does nothing, so styles are not stacked on one another.
    if (dynamic_cast<FieldStyle*>(QApplication::style())) return;
    // The application's palette survives the change of style.
    const QPalette palette = QApplication::palette();
    QApplication::setStyle(new FieldStyle);
    QApplication::setPalette(palette);
}

void FieldStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // A line edit without a frame has a line width of 0 and falls through to the base style.
    if (element == PE_PanelLineEdit && frame && frame->lineWidth > 0) {
        const QBrush ground = option->palette.brush(QPalette::Base);
        drawBorder(painter, option->rect, &ground);
        return;
    }
    if (element == PE_FrameLineEdit || (element == PE_Frame && framedTextArea(widget))) {
        drawBorder(painter, option->rect, nullptr);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QRect FieldStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    QRect r = QProxyStyle::subElementRect(element, option, widget);
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element == SE_LineEditContents && frame && frame->lineWidth > 0) {
        // The border is one point wide at the edge.
        const int side = 1 + inset - lineEditOwnMargin;
        // The bounds only ever narrow the base style's rectangle. With an inset of 8, side is 1 +
        // 8 - 2 = 7, and the field's own 2 points put the text 9 from the edge: 1 of border and 8
        // of inset.
        r.setLeft(std::max(r.left(), option->rect.left() + side));
        r.setRight(std::min(r.right(), option->rect.right() - side));
    }
    return r;
}

void FieldStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (!framedTextArea(widget)) return;
    // The frame's own width and the document's margin together keep the text off the border.
    const auto* frame = static_cast<const QFrame*>(widget);
    // With an inset of 8 and a frame 1 wide the margin is 8; a frame wider than the border and
    // inset together gives 0, not a negative margin.
    const int margin = std::max(0, 1 + inset - frame->frameWidth());
    QTextDocument* doc = nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) doc = plain->document();
    else if (auto* rich = qobject_cast<QTextEdit*>(widget)) doc = rich->document();
    // The margin is only raised, so polishing again adds nothing and a larger margin set elsewhere
    // stays. It belongs to the document the widget holds now; one set later keeps its own.
    if (doc && doc->documentMargin() < margin) doc->setDocumentMargin(margin);
}

} // namespace varnok
