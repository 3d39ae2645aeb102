/*
 * Provides a button that records a source key into three bindings, and a small cap that shows a
 * key's text. A click starts the capture or stops a running one, and the result callback writes
 * code, modifiers and keyboard type to the bindings. The button stores no label: text works it out
 * from the listening state and the bindings, and painting and sizing both start from that string.
 */
#include "key-controls/SourceKeyRecorder.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/Theme.h"
#include "look/UIType.h"
#include "remap/RemapRule.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace varnok {

SourceKeyRecorder::SourceKeyRecorder(const PaneServices& services, platform::EventTaps* taps, const CapsMapping* caps,
                                     Binding<std::uint32_t> code, Binding<std::uint64_t> mods,
                                     Binding<std::optional<std::int64_t>> keyboard, bool keyOnly, QWidget* parent)
    : QAbstractButton(parent), capture_(services, taps, caps), code_(std::move(code)), mods_(std::move(mods)),
      keyboard_(std::move(keyboard)), keyOnly_(keyOnly) {
    // With this attribute Qt repaints on mouse enter and leave, which the hover fill in paintEvent
    // relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Listening changes the text, the font and the button style, all of which feed sizeHint, so
    // the layout has to ask again.
    watch_ = capture_.listening.observe([this] {
        setAccessibleName(QString::fromStdString(text()));
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (capture_.listening.get()) {
            capture_.stop();
            return;
        }
        capture_.start(keyOnly_, std::nullopt, [this](const SourceKeyCapture::Result& r) {
            code_.set(r.code);
            mods_.set(r.mods);
            keyboard_.set(r.keyboard);
            // The capture has already stopped when this callback runs, so the new values need a
            // repaint of their own.
            update();
        });
    });
    setAccessibleName(QString::fromStdString(text()));
}

// Stops while the members are still alive, because the listening observer calls text, which reads
// the bindings.
SourceKeyRecorder::~SourceKeyRecorder() { capture_.stop(); }

std::string SourceKeyRecorder::text() const {
    if (capture_.listening.get()) return L("キーを押してください（esc でキャンセル）");
    if (code_.get() == RemapRule::unsetCode) return L("クリックしてキーを押す");
    // A temporary rule is built just for its wording, so the key reads here as it does in a rule.
    return RemapRule::make(true, code_.get(), mods_.get(), RemapTrigger::press, RemapTarget::make(RemapTargetKind::key))
        .fromText();
}

namespace {
// Tells prompts from keys by comparing strings, so both literals must stay identical to those in
// text; otherwise a prompt would be drawn in the key font.
bool showsKey(const std::string& text) {
    return text != L("キーを押してください（esc でキャンセル）") && text != L("クリックしてキーを押す");
}
} // namespace

QSize SourceKeyRecorder::sizeHint() const {
    const std::string t = text();
    const QFont f = showsKey(t) ? UIType::key() : UIType::body();
    const ActionButtonStyle style{capture_.listening.get() ? ActionKind::raised : ActionKind::sub};
    // The text area is at least 220 wide: a text of 180 still gets 220, one of 260 gets 260,
    // before the padding on both sides.
    const double w = std::max(220.0, QFontMetricsF(f).horizontalAdvance(QString::fromStdString(t)));
    return {int(std::ceil(w + 2 * style.sidePadding())), int(style.height())};
}

void SourceKeyRecorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool listening = capture_.listening.get();
    const ActionButtonStyle style{listening ? ActionKind::raised : ActionKind::sub};
    const auto fill = underMouse() ? style.hoverFill(Theme::look()) : style.restFill(Theme::look());
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
    // widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
    if (fill) p.fillPath(path, *fill);
    if (!listening) {
        p.setPen(Theme::line.now());
        p.drawPath(path);
    }
    const std::string t = text();
    const bool key = showsKey(t);
    p.setFont(key ? UIType::key() : UIType::body());
    p.setPen((listening ? Theme::accent : key ? Theme::ink : Theme::sub).now());
    p.drawText(QRectF(rect()).adjusted(style.sidePadding(), 0, -style.sidePadding(), 0),
               Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(t));
}

// A hidden button must not go on holding the recording claim and taking keys, so hiding cancels
// the capture.
void SourceKeyRecorder::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    capture_.stop();
}

KeyText::KeyText(std::string text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size policy is fixed, so the width follows the new text only when the layout reads sizeHint
// again.
void KeyText::setText(std::string text) {
    text_ = std::move(text);
    updateGeometry();
    update();
}

// Measures with the font paintEvent uses, plus 7 on each side: a text 20.3 wide gives 34.3,
// rounded up to 35 so that it is not clipped.
QSize KeyText::sizeHint() const {
    const QFont f = UIType::monoDigits(UIType::key());
    return {int(std::ceil(QFontMetricsF(f).horizontalAdvance(QString::fromStdString(text_)) + 14)), 24};
}

void KeyText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, Theme::surface.now());
    p.setFont(UIType::monoDigits(UIType::key()));
    p.setPen(Theme::ink.now());
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::fromStdString(text_));
}

} // namespace varnok
