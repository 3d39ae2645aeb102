#pragma once
// The divider between the macro list and the rest of the page: a 1-point line with a transparent
// grip 9 points wide over it. A drag sets the bound width to the width at the drag's start plus the
// horizontal translation, within the range; accessibility sees an adjustable value in steps of 20.

#include "look/Binding.h"

#include <QWidget>

#include <optional>

namespace varnok {

class ColumnResizer : public QWidget {
public:
    static constexpr int gripWidth = 9;

    ColumnResizer(Binding<double> width, double low, double high, QWidget* parent = nullptr);
    ~ColumnResizer() override;

    static double clamp(double value, double low, double high);

    double width() const { return width_.get(); }
    double low() const { return low_; }
    double high() const { return high_; }
    // The grip that takes the pointer; it carries the resize cursor itself.
    QWidget* grip() const { return grip_; }
    std::optional<double> dragStart() const { return start_; }

    // What the grip's mouse events do; translation in global coordinates.
    void dragChanged(double translation);
    void dragEnded();
    void increment();
    void decrement();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeGrip();
    void changed();

    Binding<double> width_;
    double low_, high_;
    std::optional<double> start_;
    double pressX_ = 0;
    QWidget* grip_;
};

} // namespace varnok
