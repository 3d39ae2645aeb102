#pragma once
// The small up-and-down control beside a number: the upper half raises it, the lower lowers it. It
// keeps no value: each half calls its action, which may refuse the step; neither half is ever
// disabled at a limit. Up and Down arrows do the same while it has the focus.

#include <QWidget>

#include <functional>
#include <string>

namespace varnok {

class Stepper : public QWidget {
public:
    static constexpr int stepperWidth = 18, stepperHeight = 26;

    Stepper(std::function<void()> up, std::function<void()> down, const std::string& label, QWidget* parent = nullptr);

    void stepUp();
    void stepDown();

    QSize sizeHint() const override { return {stepperWidth, stepperHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> up_;
    std::function<void()> down_;
    int pressed_ = 0;   // 1 upper half, -1 lower half
};

} // namespace varnok
