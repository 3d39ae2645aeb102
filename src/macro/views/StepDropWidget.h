#pragma once
// A widget that takes step drops: while editable it accepts a drag of text, shows itself targeted
// while the drag is over it and hands the dropped data over.

#include <QWidget>

class QMimeData;

namespace varnok {

class StepDropWidget : public QWidget {
public:
    using QWidget::QWidget;

    // What a step list takes of a drag: its text, whatever it says (the drop decides).
    static bool acceptsText(const QMimeData& data);

protected:
    virtual bool takesDrops() const = 0;
    virtual void setTargeted(bool on) = 0;
    // True when the drop changed the steps.
    virtual bool dropped(const QMimeData& data) = 0;

    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

} // namespace varnok
