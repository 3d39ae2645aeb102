#pragma once
// The box a request to Claude Code is written in: body type, two lines high at all times (a longer
// request scrolls inside), Tab leaving it, its example faint.

class QPlainTextEdit;
class QWidget;

namespace varnok {

QPlainTextEdit* requestField(QWidget* parent);

} // namespace varnok
