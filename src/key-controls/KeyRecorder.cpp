/*
 * Turns the next suitable key press into the bound combination. start takes a recording claim and
 * a local key monitor, handle passes each press to KeyRecording::decide, and stop gives both back
 * and redraws. The button holds no state of its own: it reads text, colours and size from the
 * recorder, so each change of state has to end in refresh.
 */
#include "key-controls/KeyRecorder.h"

#include "base/L10n.h"
#include "launcher/KeyRecording.h"
#include "look/ActionButton.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/Events.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace varnok {

namespace {

class RecorderButton : public QAbstractButton {
public:
    RecorderButton(const KeyRecorder& owner, QWidget* parent) : QAbstractButton(parent), owner_(owner) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // Clicking to record leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        // The content is at least 220 wide, so short combinations do not make the button shrink.
        // The width is measured with font(), which is why restyle sets the font before it calls
        // updateGeometry.
        const double text = QFontMetricsF(font()).horizontalAdvance(QString::fromStdString(owner_.buttonText()));
        const ActionButtonStyle style{kind()};
        return {int(std::ceil(std::max(220.0, text) + 2 * style.sidePadding())), int(style.height())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    void restyle() {
        setFont(owner_.listening() ? UIType::body() : UIType::key());
        updateGeometry();
        update();
    }

protected:
    ActionKind kind() const { return owner_.listening() ? ActionKind::raised : ActionKind::sub; }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ActionButtonStyle style{kind()};
        const Look look = Theme::look();
        const auto fill = underMouse() ? style.hoverFill(look) : style.restFill(look);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
        if (fill) p.fillPath(path, *fill);
        if (!owner_.listening()) {
            p.setPen(Theme::line.now());
            p.drawPath(path);
        }
        p.setPen((owner_.listening() ? Theme::accent : Theme::ink).now());
        p.setFont(font());
        p.drawText(QRectF(rect()).adjusted(style.sidePadding(), 0, -style.sidePadding(), 0),
                   Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(owner_.buttonText()));
    }

private:
    const KeyRecorder& owner_;
};

} // namespace

KeyRecorder::KeyRecorder(RecordingClaims& claims, platform::EventTaps* taps, Binding<std::optional<KeyCombo>> combo,
                         bool requireModifier, QWidget* parent)
    : QWidget(parent), claims_(claims), taps_(taps), combo_(std::move(combo)), requireModifier_(requireModifier) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* button = new RecorderButton(*this, this);
    button_ = button;
    row->addWidget(button_, 0, Qt::AlignVCenter);
    hintLabel_ = new ThemeLabel("", UIType::note(), Theme::warn, this);
    hintLabel_->setWordWrap(true);
    hintLabel_->hide();
    row->addWidget(hintLabel_, 1, Qt::AlignVCenter);
    connect(button_, &QAbstractButton::clicked, this, [this] { listening() ? stop() : start(); });
    // Needs both button_ and hintLabel_ to exist, and already reads the binding, which must
    // therefore be valid at construction.
    refresh();
}

// What the binding reads is often its parent's, already destroyed while its children go.
KeyRecorder::~KeyRecorder() { stopListening(); }

std::string KeyRecorder::buttonText() const {
    if (listening()) return L("キーを押してください（esc でキャンセル）");
    const auto combo = combo_.get();
    return combo ? combo->text() : L("クリックしてキーを押す");
}

void KeyRecorder::refresh() {
    // The cast holds because the constructor sets button_ to a RecorderButton and nothing here
    // replaces it.
    static_cast<RecorderButton*>(button_)->restyle();
    button_->setAccessibleName(QString::fromStdString(buttonText()));
    hintLabel_->setText(hint());
    hintLabel_->setVisible(hint_.has_value());
}

void KeyRecorder::start() {
    if (listening()) return;
    hint_.reset();
    // The claim is given stop as its callback, so its holder can be made to quit listening from
    // outside.
    claim_ = claims_.claim([this] { stop(); });
    if (taps_)
        monitor_ = taps_->addLocalMonitor(platform::eventMaskBit(platform::EventType::keyDown),
                                          [this](platform::Event& e) { return handle(e.keyCode, e.flags); });
    // Without a monitor nothing could reach it; it still shows that it listens.
    if (!monitor_) monitor_ = ~std::uint64_t{0};
    refresh();
}

void KeyRecorder::stop() {
    stopListening();
    refresh();
}

// May be called repeatedly: what was given back is cleared. The all-ones value from start only
// marks listening without a monitor, so it must not be passed to removeLocalMonitor.
void KeyRecorder::stopListening() {
    if (monitor_ && monitor_ != ~std::uint64_t{0} && taps_) taps_->removeLocalMonitor(monitor_);
    monitor_ = 0;
    // claim_ is emptied before release runs, so a call that came back here could not release the
    // same claim twice.
    if (claim_) claims_.release(*std::exchange(claim_, std::nullopt));
}

// Returning false consumes the press, whatever the outcome. A refused press shows the hint and
// leaves the recorder listening for another try; cancel leaves the binding as it was.
bool KeyRecorder::handle(std::int64_t keyCode, std::uint64_t flags) {
    const auto d = KeyRecording::decide(keyCode, flags, requireModifier_);
    switch (d.outcome) {
    case KeyRecording::Outcome::cancel: stop(); break;
    case KeyRecording::Outcome::refuse:
        hint_ = KeyRecording::refusalHint();
        refresh();
        break;
    case KeyRecording::Outcome::accept:
        // Set before stop, whose refresh then shows the new combination.
        combo_.set(d.combo);
        stop();
        break;
    }
    return false;
}

// Also sent while the parent is being destroyed, when the binding can no longer be read: the
// text is read again when the recorder shows.
void KeyRecorder::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopListening();
}

// hideEvent ends listening without a redraw, so the button may still show the listening text until
// this refresh.
void KeyRecorder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

} // namespace varnok
