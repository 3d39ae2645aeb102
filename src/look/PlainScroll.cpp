/*
 * Sets up a frameless scroll area that belongs to the parent, or to the caller when there is none.
 */
#include "look/PlainScroll.h"

namespace varnok {

QScrollArea* plainScrollArea(QWidget* parent, Qt::ScrollBarPolicy vertical, Qt::ScrollBarPolicy horizontal) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(vertical);
    scroll->setHorizontalScrollBarPolicy(horizontal);
    // A filled viewport would cover the ground behind it.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace varnok
