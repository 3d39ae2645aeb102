#pragma once
// The request fields' keys: Return sends, as a field's submit does; with Shift it breaks the line.

#include <QEvent>
#include <QKeyEvent>

namespace varnok {

inline bool returnSends(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !(key.modifiers() & Qt::ShiftModifier);
}

} // namespace varnok
