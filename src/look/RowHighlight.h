#pragma once
// The highlight of a selected or hovered row in the lists: a rounded rectangle of the whole row in
// Theme::accentSoft, drawn from the row's paint event.

class QWidget;

namespace varnok {

void paintRowHighlight(QWidget& row);

} // namespace varnok
