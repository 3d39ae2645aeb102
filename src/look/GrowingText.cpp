#include "look/GrowingText.h"

#include "look/UIType.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace varnok {

GrowingText::GrowingText(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), minLines_(minLines), maxLines_(maxLines) {
    setFont(UIType::body());
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { grow(); });
    grow();
}

int GrowingText::lines() const { return std::max(1, int(document()->size().height())); }

void GrowingText::grow() {
    const int needed = lines();
    const int shown = std::clamp(needed, minLines_, maxLines_);
    // A line's height as the field lays it out, which is a little more than the font's spacing.
    const QTextBlock first = document()->firstBlock();
    const QRectF block = blockBoundingRect(first);
    const int firstLines = first.layout() ? std::max(1, first.layout()->lineCount()) : 1;
    const double line = std::max(double(fontMetrics().lineSpacing()), block.height() / firstLines);
    // No scroll bar while the text fits, so one line is a plain field and not a spin box.
    const bool fits = needed <= maxLines_;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setFixedHeight(int(std::ceil(shown * line + 2 * document()->documentMargin() + 2 * frameWidth())) + 1);
    if (fits && verticalScrollBar()->value() != 0) verticalScrollBar()->setValue(0);
}

void GrowingText::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text again into another number of lines.
    grow();
}

} // namespace varnok
