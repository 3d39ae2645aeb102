#pragma once
// Taking a widget out of a view while one of its own events may still be running (the click that
// brought the change): hidden and out of the tree at once, deleted once the event loop comes back,
// and at the latest with its owner, so that it never outlives the model its owner shows.

class QObject;
class QWidget;

namespace varnok {

void discardLater(QWidget* widget, QObject* owner);

} // namespace varnok
