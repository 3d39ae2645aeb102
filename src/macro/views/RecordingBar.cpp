/*
 * Shows the recorder's bar and passes a press of its button to the recorder's callback. makeBar()
 * hands out a BarWindow, which creates its RecordingBar on the first show() and reuses it
 * afterwards, replacing the callback and position each time. The bar paints its own rounded
 * ground, since its window is translucent.
 */
#include "macro/views/RecordingBar.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/MIcon.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"

#include <QHBoxLayout>
#include <QPainter>

namespace varnok::MacroRecorderViews {

RecordingBar::RecordingBar(std::function<void()> stop, QWidget* parent) : QWidget(parent), onStop_(std::move(stop)) {
    setFixedSize(static_cast<int>(MacroRecorder::barWidth), static_cast<int>(MacroRecorder::barHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    auto* dot = new MIcon("fiber_manual_record", 18, true, 400, this);
    dot->setColor(Theme::stop.now());
    row->addWidget(dot);
    row->addWidget(new ThemeLabel(L("操作を記録しています"), UIType::bodyBold(), Theme::ink, this));
    row->addStretch(1);
    row->addSpacing(8);
    // The lambda reads onStop_ at the press, so a callback replaced through setStop() takes effect
    // without reconnecting the button. An empty one is skipped.
    stop_ = new ActionButton(L("止める"), ActionKind::stop, [this] {
        if (onStop_) onStop_();
    }, this);
    stop_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(stop_);
}

void RecordingBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::line.now(), 1));
    p.setBrush(Theme::ground.now());
    // The half-pixel inset centres the 1 px line inside the widget: a width of 300 is drawn from
    // 0.5 to 299.5, so no edge is cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}

namespace {

class BarWindow final : public RecorderBar {
public:
    void show(const platform::Rect& frame, std::function<void()> stop) override {
        if (!bar_) {
            // Made without a callback; setStop() below supplies it before the bar is shown. The
            // flags are set while the window is still hidden, because changing them later would
            // hide it.
            bar_ = std::make_unique<RecordingBar>(nullptr);
            // Unmanaged by the window manager: on top, on every workspace, never given the focus.
            bar_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                 Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint);
            bar_->setAttribute(Qt::WA_ShowWithoutActivating);
            bar_->setAttribute(Qt::WA_TranslucentBackground);
        }
        bar_->setStop(std::move(stop));
        bar_->move(static_cast<int>(frame.x), static_cast<int>(frame.y));
        bar_->show();
        bar_->raise();
    }
    void hide() override {
        // A hide() before the first show() has no window to act on and does nothing.
        if (bar_) bar_->hide();
    }

private:
    std::unique_ptr<RecordingBar> bar_;
};

} // namespace

std::unique_ptr<RecorderBar> makeBar() { return std::make_unique<BarWindow>(); }

} // namespace varnok::MacroRecorderViews
