/*
 * A field that records a key for a rule: a click starts the capture, the next key press goes
 * through captured() into the model, and refresh() brings labels, colours and buttons in line.
 * capturing_ is mirrored in the model's recording flag, so each way out of a capture, by key, Esc,
 * second click, hiding or destruction, must clear both or at least the flag. keys_ is this
 * widget's own list of rules and is changed alongside the model.
 */
#include "app/views/window/WindowKeyRecorder.h"

#include "base/L10n.h"
#include "look/ActionButton.h"
#include "look/MIcon.h"
#include "look/QtKeys.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/KeyCodes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace varnok {

WindowKeyRecorder::WindowKeyRecorder(AppModel& model, std::vector<RemapRule> keys, std::function<RemapRule()> makeNew,
                                   double width, QWidget* parent)
    : QWidget(parent), model_(model), keys_(std::move(keys)), makeNew_(std::move(makeNew)) {
    setFocusPolicy(Qt::ClickFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    field_ = new QWidget(this);
    field_->setFixedSize(int(width), 30);
    // Mouse presses pass through the field to the recorder, which handles the click and takes the
    // keyboard focus.
    field_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inner = new QHBoxLayout(field_);
    inner->setContentsMargins(8, 0, 8, 0);
    inner->setSpacing(6);
    label_ = new ThemeLabel("", UIType::note(), Theme::sub, field_);
    inner->addWidget(label_, 1);
    row->addWidget(field_);
    // The lambda needs this->, because the local variable remove hides the method of the same
    // name.
    auto* remove = new ActionButton("delete", "", ActionKind::ghost, [this] { this->remove(); }, this);
    remove->setObjectName("removeKey");
    remove->setToolTip(QString::fromStdString(L("キーを外す")));
    remove->setAccessibleName(QString::fromStdString(L("キーを外す")));
    removeButton_ = remove;
    row->addWidget(remove);
    warnIcon_ = new MIcon("warning", 16, true, 400, this);
    row->addWidget(warnIcon_);
    note_ = new ThemeLabel("", UIType::note(), Theme::sub, this);
    note_->setWordWrap(true);
    row->addWidget(note_, 1);
    refresh();
}

WindowKeyRecorder::~WindowKeyRecorder() {
    // Without this the model would stay in recording after the widget is gone. stop() is not used,
    // as it would also refresh the labels.
    if (capturing_) model_.recording.set(false);
}

std::string WindowKeyRecorder::shownText() const {
    if (capturing_) return L("キーを押してください…");
    if (keys_.empty()) return L("押してキーを決める");
    std::string text;
    // Several keys are shown side by side with two spaces between them, in list order.
    for (const auto& r : keys_) text += (text.empty() ? "" : "  ") + r.fromText();
    return text;
}

void WindowKeyRecorder::refresh() {
    label_->setText(shownText());
    label_->setColor(capturing_ ? Theme::accent : keys_.empty() ? Theme::sub : Theme::ink);
    removeButton_->setVisible(!keys_.empty() && !capturing_);
    setToolTip(QString::fromStdString(capturing_      ? L("esc でやめます")
                                      : keys_.empty() ? L("押してから、使うキーを押してください")
                                                      : L("押してから、別のキーを押すと変わります")));
    setAccessibleName(QString::fromStdString(keys_.empty() ? L("キーを決める") : L("キーを変更")));
    if (capturing_) {
        note_->setText(L("esc でやめる"));
        note_->setColor(Theme::sub);
    } else if (warning_) {
        note_->setText(*warning_);
        note_->setColor(Theme::warn);
    } else {
        note_->setText("");
    }
    warnIcon_->setVisible(!capturing_ && warning_);
    warnIcon_->setColor(Theme::warn.now());
    update();
}

void WindowKeyRecorder::click() {
    if (capturing_) return stop();
    warning_.reset();
    capturing_ = true;
    model_.recording.set(true);
    // Key presses reach keyPressEvent() only while this widget has the focus.
    setFocus(Qt::MouseFocusReason);
    refresh();
}

void WindowKeyRecorder::stop() {
    if (!capturing_) return;
    capturing_ = false;
    model_.recording.set(false);
    refresh();
}

// Takes away the first key only: with A and B the field then shows B, and the button stays for
// another press.
void WindowKeyRecorder::remove() {
    if (keys_.empty()) return;
    const RemapRule first = keys_.front();
    warning_.reset();
    model_.deleteRule(first);
    keys_.erase(keys_.begin());
    refresh();
}

// Changes the first rule in place, or makes one if there is none. An existing rule keeps its
// target and other fields; only the key, modifiers and keyboard type are replaced and the rule is
// switched on. With A and B recorded, pressing C leaves C and B.
void WindowKeyRecorder::captured(std::uint32_t code, std::uint64_t mods, std::optional<std::int64_t> keyboardType) {
    // Ends the capture first, so the recording flag is already off when the rule is saved.
    stop();
    RemapRule rule = keys_.empty() ? makeNew_() : keys_.front();
    rule.fromCode = code;
    rule.requiredMods = mods;
    rule.keyboardType = keyboardType;
    rule.enabled = true;
    model_.saveRule(rule);
    if (keys_.empty()) keys_.push_back(rule);
    else keys_.front() = rule;
    // Asked after saving, so the model judges the rule among the stored ones.
    warning_ = model_.remapWarning(rule);
    refresh();
}

void WindowKeyRecorder::keyPressEvent(QKeyEvent* event) {
    if (!capturing_) return QWidget::keyPressEvent(event);
    // Tested before the modifiers are looked at, so Esc cancels with or without them and cannot be
    // recorded here.
    if (event->key() == Qt::Key_Escape) return stop();
    const auto e = QtKeys::event(*event);
    // Anything that is not a key going down is swallowed, and the capture goes on waiting.
    if (!e || e->type != platform::EventType::keyDown) return;
    captured(static_cast<std::uint32_t>(e->keyCode), SideMod::held(e->flags, e->keyCode), e->keyboardType);
}

void WindowKeyRecorder::mousePressEvent(QMouseEvent* event) {
    // Both the geometry and the position are in the recorder's coordinates. The test keeps a press
    // on the note or the icon from starting a capture.
    if (field_->geometry().contains(event->position().toPoint())) click();
    QWidget::mousePressEvent(event);
}

void WindowKeyRecorder::hideEvent(QHideEvent* event) {
    // A hidden widget gets no more keys, so an open capture would otherwise leave the model
    // recording.
    stop();
    QWidget::hideEvent(event);
}

void WindowKeyRecorder::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QWidget::enterEvent(event);
}

void WindowKeyRecorder::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QWidget::leaveEvent(event);
}

void WindowKeyRecorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is painted here, beneath the transparent field. One point of inset leaves room for
    // the outer half of the 2-point capture outline: a field 30 high gets a box 28 high.
    const QRectF r = QRectF(field_->geometry()).adjusted(1, 1, -1, -1);
    QPainterPath box;
    box.addRoundedRect(r, Theme::radius, Theme::radius);
    p.fillPath(box, capturing_ ? Theme::accentSoft.now() : hover_ ? Theme::hover.now() : Theme::ground.now());
    p.setPen(QPen(capturing_ ? Theme::accent.now() : Theme::line.now(), capturing_ ? 2 : 1));
    p.drawPath(box);
}

} // namespace varnok
