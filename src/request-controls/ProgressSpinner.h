#pragma once
// The small spinning progress indicator of a running request; it turns only while shown.

#include <QTimer>
#include <QWidget>

namespace varnok {

class ProgressSpinner : public QWidget {
public:
    explicit ProgressSpinner(int size = 14, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int size_;
    int step_ = 0;
    QTimer turn_;
};

} // namespace varnok
