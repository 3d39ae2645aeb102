/*
 * Builds the plain-text box for a request; the font is set first because the fixed height is
 * measured from it.
 */
#include "request-controls/RequestField.h"

#include "base/L10n.h"
#include "look/Theme.h"
#include "look/UIType.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace varnok {

QPlainTextEdit* requestField(QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setFont(UIType::body());
    field->setTabChangesFocus(true);
    field->setAccessibleName(QString::fromStdString(L("Claude Code に頼むこと")));
    QPalette pal = field->palette();
    QColor prompt = Theme::ink.now();
    prompt.setAlphaF(0.3);
    pal.setColor(QPalette::PlaceholderText, prompt);
    field->setPalette(pal);
    const QFontMetrics metrics(field->font());
    // Two text lines plus document margin and frame at top and bottom: line spacing 17, margin 4
    // and frame 1 give 34 + 8 + 2 = 44.
    field->setFixedHeight(2 * metrics.lineSpacing() + int(2 * field->document()->documentMargin()) + 2 * field->frameWidth());
    return field;
}

} // namespace varnok
