#pragma once
// An editor of a menu path (the titles from the menu bar down to one item) that a feature's page
// embeds without knowing whose editor it is: the remap pages make it, the macro's menu step shows
// it. It writes the path through the binding it was made with.

#include <QWidget>

namespace varnok {

class MenuPathField : public QWidget {
public:
    using QWidget::QWidget;

    // Shows the bound path again after the caller changed it (an undo); an unchanged path leaves
    // the typing field as the user left it.
    virtual void refresh() = 0;
    // For a place whose own ground is the surface colour (a step card): the path's plate and the
    // buttons take the ground colour, so they still stand out.
    virtual void standOnSurface() = 0;
};

} // namespace varnok
