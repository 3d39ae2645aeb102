#pragma once
// A switch without a title: a rounded track with a knob, tinted with the accent colour when on.

#include "base/Subscription.h"

#include <QAbstractButton>

namespace varnok {

class SwitchToggle : public QAbstractButton {
public:
    explicit SwitchToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Subscription themed_;
};

} // namespace varnok
