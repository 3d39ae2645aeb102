#pragma once
// The recorder's bar: "操作を記録しています" and "止める" in a frameless window on top of every
// other, never focused, on every workspace, where the recorder places it.

#include "macro/MacroRecorder.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace varnok {

class ActionButton;

namespace MacroRecorderViews {

// The bar's content (300 × 52).
class RecordingBar : public QWidget {
public:
    explicit RecordingBar(std::function<void()> stop, QWidget* parent = nullptr);
    ActionButton* stopButton() const { return stop_; }
    void setStop(std::function<void()> stop) { onStop_ = std::move(stop); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onStop_;
    ActionButton* stop_ = nullptr;
};

// The recorder's side of the bar: one window, made on the first start and kept.
std::unique_ptr<RecorderBar> makeBar();

} // namespace MacroRecorderViews

} // namespace varnok
