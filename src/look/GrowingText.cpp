#include "look/GrowingText.h"

#include "look/UIType.h"

#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace varnok {

GrowingText::GrowingText(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), minLines_(minLines), maxLines_(maxLines) {
    setFont(UIType::body());
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { grow(); });
    grow();
}

void GrowingText::grow() {
    const int lines = std::clamp(int(document()->size().height()), minLines_, maxLines_);
    const double line = fontMetrics().lineSpacing();
    setFixedHeight(int(std::ceil(lines * line + 2 * document()->documentMargin() + 2 * frameWidth())));
}

} // namespace varnok
