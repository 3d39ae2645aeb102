/*
 * Turns Qt's drag events into what a subclass decides: whether it takes drops now, how it looks
 * while targeted, and whether the dropped data changed anything.
 */
#include "macro/views/StepDropWidget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace varnok {

bool StepDropWidget::acceptsText(const QMimeData& data) { return data.hasText(); }

void StepDropWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (!takesDrops() || !acceptsText(*e->mimeData())) return e->ignore();
    e->acceptProposedAction();
    setTargeted(true);
}

void StepDropWidget::dragMoveEvent(QDragMoveEvent* e) {
    if (!takesDrops() || !acceptsText(*e->mimeData())) return e->ignore();
    e->acceptProposedAction();
}

void StepDropWidget::dragLeaveEvent(QDragLeaveEvent*) { setTargeted(false); }

void StepDropWidget::dropEvent(QDropEvent* e) {
    // A drop ends the drag without a leave event, so the mark is cleared here.
    setTargeted(false);
    if (dropped(*e->mimeData())) e->acceptProposedAction();
    else e->ignore();
}

} // namespace varnok
