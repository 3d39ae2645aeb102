/*
 * Shows the keys of a set of remap rules as caps and lets the user record, replace or remove one.
 * A click starts listening; presses then arrive either through links_.capture, when there is one,
 * or through a local monitor and Qt's own key events, which both lead to capture. Each way ends in
 * record, which stops listening, saves the rule through links_ and shows the warning that comes
 * back. The rules are not kept here but read from links_.keys each time, so refresh is what brings
 * the field up to date.
 */
#include "key-controls/KeyRecorderField.h"

#include "base/L10n.h"
#include "look/MIcon.h"
#include "look/QtKeys.h"
#include "look/Theme.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "platform/KeyCodes.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace varnok {

namespace {

// Sits inside the face and takes its own clicks, so removing a key does not also start listening.
class RemoveButton : public QAbstractButton {
public:
    explicit RemoveButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        const QString text = QString::fromStdString(L("キーを外す"));
        setToolTip(text);
        setAccessibleName(text);
    }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        MIcon::paint(p, QRectF(rect()), "delete", 16, false, 400, Theme::sub.now());
    }
};

// The rounded field the main button fills.
class Face : public QWidget {
public:
    // Draws through a function the field sets, and reports a left press to click as soon as the
    // button goes down.
    Face(KeyRecorderField& field, QWidget* parent) : QWidget(parent), field_(field) {}
    std::function<void(QPainter&)> draw;
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (draw) draw(p);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) field_.click();
    }
private:
    KeyRecorderField& field_;
};

} // namespace

KeyRecorderField::KeyRecorderField(Links links, double width, QWidget* parent)
    : QWidget(parent), links_(std::move(links)), width_(width) {
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* face = new Face(*this, this);
    face_ = face;
    face_->setFixedSize(int(width_), fieldHeight);
    face_->setCursor(Qt::PointingHandCursor);
    auto* inner = new QHBoxLayout(face_);
    inner->setContentsMargins(8, 0, 8, 0);
    inner->setSpacing(6);
    inner->addStretch(1);
    remove_ = new RemoveButton(face_);
    QObject::connect(remove_, &QAbstractButton::clicked, this, [this] { removeKey(); });
    inner->addWidget(remove_);
    warnIcon_ = new MIcon("warning", 16, true, 400, this);
    note_ = new ThemeLabel("", UIType::note(), Theme::sub, this);
    note_->setWordWrap(true);
    row->addWidget(face_);
    row->addWidget(warnIcon_);
    row->addWidget(note_, 1);

    face->draw = [this](QPainter& p) {
        const QRectF box = QRectF(face_->rect()).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(box, Theme::radius, Theme::radius);
        p.fillPath(path, (listening_ ? Theme::accentSoft : hover_ ? Theme::hover : Theme::ground).now());
        p.setPen(QPen(listening_ ? Theme::accent.now() : Theme::line.now(), listening_ ? 2 : 1));
        p.drawPath(path);
        // Caps end 6 before the remove button, or 8 before the edge when it is not offered. In a
        // face 200 wide the button starts at 172, so caps must end by 166.
        const double right = offersRemove() ? remove_->geometry().left() - 6 : face_->width() - 8;
        const std::vector<RemapRule> keys = links_.keys ? links_.keys() : std::vector<RemapRule>{};
        if (listening_ || keys.empty()) {
            p.setFont(UIType::note());
            p.setPen((listening_ ? Theme::accent : Theme::sub).now());
            p.drawText(QRectF(8, 0, right - 8, face_->height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromStdString(shownText()));
            return;
        }
        // One key cap per rule, those switched off at half strength.
        double x = 8;
        const QFont font = UIType::monoDigits(UIType::key());
        p.setFont(font);
        for (const RemapRule& rule : keys) {
            const QString text = QString::fromStdString(rule.fromText());
            const double w = QFontMetricsF(font).horizontalAdvance(text) + 14;
            // A cap that would cross the edge is left out whole, together with those after it.
            // With a right edge of 166 and caps 40 wide, three fit at 8, 54 and 100, and a fourth
            // at 146 does not.
            if (x + w > right) break;
            p.setOpacity(rule.enabled ? 1 : 0.5);
            QPainterPath cap;
            const QRectF capRect(x, (face_->height() - 24) / 2.0, w, 24);
            cap.addRoundedRect(capRect, 4, 4);
            p.fillPath(cap, Theme::surface.now());
            p.setPen(Theme::ink.now());
            p.drawText(capRect, Qt::AlignCenter, text);
            p.setOpacity(1);
            x += w + 6;
        }
    };
    // The callbacks run refresh, which touches the button, icon and note, so they are registered
    // only after those exist.
    if (links_.watchRules) rules_ = links_.watchRules([this] { refresh(); });
    themed_ = Theme::onChange([this] { refresh(); });
    refresh();
}

// While listening, stop also refreshes and so calls links_.keys; whatever that reads has to
// outlive the field.
KeyRecorderField::~KeyRecorderField() { stop(); }

bool KeyRecorderField::offersRemove() const {
    return !listening_ && links_.keys && !links_.keys().empty();
}

std::string KeyRecorderField::shownText() const {
    if (listening_) return L("キーを押してください…");
    const std::vector<RemapRule> keys = links_.keys ? links_.keys() : std::vector<RemapRule>{};
    if (keys.empty()) return L("押してキーを決める");
    std::string out;
    for (const RemapRule& rule : keys) out += (out.empty() ? "" : " ") + rule.fromText();
    return out;
}

std::string KeyRecorderField::tooltip() const {
    if (listening_) return L("esc でやめます");
    if (!links_.keys || links_.keys().empty()) return L("押してから、使うキーを押してください");
    return L("押してから、別のキーを押すと変わります");
}

std::string KeyRecorderField::accessibleText() const {
    return !links_.keys || links_.keys().empty() ? L("キーを決める") : L("キーを変更");
}

// The way to cancel takes the place of a warning while listening.
std::string KeyRecorderField::noteText() const {
    if (listening_) return L("esc でやめる");
    return warning_.value_or(std::string());
}

void KeyRecorderField::refresh() {
    remove_->setVisible(offersRemove());
    face_->setToolTip(QString::fromStdString(tooltip()));
    face_->setAccessibleName(QString::fromStdString(accessibleText()));
    note_->setColor(listening_ ? Theme::sub : Theme::warn);
    const std::string note = noteText();
    note_->setText(note);
    note_->setVisible(!note.empty());
    warnIcon_->setColor(Theme::warn.now());
    warnIcon_->setVisible(!listening_ && warning_.has_value());
    face_->update();
}

void KeyRecorderField::click() {
    if (listening_) {
        stop();
        return;
    }
    // A warning belongs to the last recorded key, so a new attempt starts without it.
    warning_.reset();
    start();
}

void KeyRecorderField::start() {
    stop();
    // Set before the capture starts, because its end callback does nothing unless listening_ is
    // true.
    listening_ = true;
    pendingModifier_.reset();
    if (links_.capture) {
        refresh();
        links_.capture->start([this](std::uint32_t code, std::uint64_t mods,
                                     std::optional<std::int64_t> keyboard) { record(code, mods, keyboard); },
                              [this] {
                                  // stop clears listening_ before it stops the capture, so an end
                                  // reported because of stop is ignored and only one that came by
                                  // itself redraws here.
                                  if (!listening_) return;
                                  listening_ = false;
                                  refresh();
                              });
        return;
    }
    if (links_.setRecording) links_.setRecording(true);
    if (links_.taps) {
        using platform::EventType;
        // Releases and flag changes are needed too, because a modifier pressed alone is recorded
        // only when it is let go.
        const std::uint64_t mask = platform::eventMaskBit(EventType::keyDown) | platform::eventMaskBit(EventType::keyUp) |
                                   platform::eventMaskBit(EventType::flagsChanged);
        // The monitor returns true to let an event pass, while capture returns true when it took
        // it, hence the negation.
        monitor_ = links_.taps->addLocalMonitor(mask, [this](platform::Event& e) { return !capture(e); });
    }
    // Focus brings key events to keyPressEvent, so recording also works without taps.
    setFocus();
    refresh();
}

// Harmless when not listening. With a capture of its own, only that is stopped, since start set up
// neither monitor nor setRecording in that case.
void KeyRecorderField::stop() {
    if (links_.capture) {
        const bool was = std::exchange(listening_, false);
        if (was) {
            links_.capture->stop();
            refresh();
        }
        return;
    }
    if (monitor_ && links_.taps) links_.taps->removeLocalMonitor(*monitor_);
    monitor_.reset();
    const bool was = listening_;
    listening_ = false;
    pendingModifier_.reset();
    // Sent only if listening was on, so each true from start is matched by one false.
    if (was && links_.setRecording) links_.setRecording(false);
    if (was) refresh();
}

// Returns whether the event was taken. An ordinary key is recorded when pressed, together with the
// modifiers held; a modifier key only becomes pending, and is recorded alone if it is released
// before another key is pressed.
bool KeyRecorderField::capture(platform::Event e) {
    if (!listening_) return false;
    if (links_.capture) return links_.capture->feed ? links_.capture->feed(e) : false;
    using platform::EventType;
    const auto code = static_cast<std::uint32_t>(e.keyCode);
    const bool modifierKey = SideMod::bitForCode(code).has_value() || e.keyCode == KeyCode::capsLock ||
                             SideMod::layerForCode(code).has_value();
    // A keyboard type of 0 counts as unknown and is recorded as no type at all.
    const std::optional<std::int64_t> type = e.keyboardType ? std::optional<std::int64_t>(e.keyboardType) : std::nullopt;
    if (e.type == EventType::keyDown) {
        if (modifierKey) {
            pendingModifier_ = e.keyCode;
            return true;
        }
        // Repeats of a key already held when listening began are swallowed, not recorded.
        if (e.autorepeat) return true;
        const std::uint64_t mods = SideMod::held(e.flags, e.keyCode);
        // Escape cancels when it is pressed alone or with fn; with another modifier, such as
        // Shift, it is recorded like any key.
        if (e.keyCode == KeyCode::escape && (mods & ~SideMod::fn) == 0) {
            stop();
            return true;
        }
        record(code, mods, type);
        return true;
    }
    if (e.type == EventType::flagsChanged && modifierKey) {
        const auto bit = SideMod::bitForCode(code);
        // A key with a side bit is down when the flags say so. Caps Lock and layer keys without
        // one are told apart by order: the first change makes the key pending, the second counts
        // as its release and records it.
        const bool down = bit ? (SideMod::held(e.flags, e.keyCode) & *bit) != 0 : pendingModifier_ != e.keyCode;
        if (down) pendingModifier_ = e.keyCode;
        else if (pendingModifier_ == e.keyCode) record(code, 0, type);
        return true;
    }
    // Covers modifier keys that arrive as plain down and up events instead of flag changes.
    if (e.type == EventType::keyUp && modifierKey && pendingModifier_ == e.keyCode) record(code, 0, type);
    return true;
}

// Changes the first rule, or a new one from makeNew when there is none; further rules stay as they
// are. The rule is switched on even if it was off before.
void KeyRecorderField::record(std::uint32_t code, std::uint64_t mods, std::optional<std::int64_t> keyboardType) {
    const std::vector<RemapRule> keys = links_.keys ? links_.keys() : std::vector<RemapRule>{};
    // Listening ends before the save, so a refresh set off by changed rules already shows the keys
    // again.
    stop();
    if (keys.empty() && !links_.makeNew) return;
    RemapRule rule = keys.empty() ? links_.makeNew() : keys.front();
    rule.fromCode = code;
    rule.requiredMods = mods;
    rule.keyboardType = keyboardType;
    rule.enabled = true;
    if (links_.saveRule) links_.saveRule(rule);
    // The warning does not hold back the save; it is only shown beside the field afterwards.
    warning_ = links_.remapWarning ? links_.remapWarning(rule) : std::nullopt;
    refresh();
}

// Deletes only the first rule, so a field with three keys needs three clicks to become empty.
void KeyRecorderField::removeKey() {
    const std::vector<RemapRule> keys = links_.keys ? links_.keys() : std::vector<RemapRule>{};
    if (!keys.empty() && links_.deleteRule) links_.deleteRule(keys.front());
    warning_.reset();
    refresh();
}

// Nothing to paint here: the face, icon and note draw themselves.
void KeyRecorderField::paintEvent(QPaintEvent*) {}

void KeyRecorderField::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }

// The face's fill depends on hover_, which covers the whole field and not just the face, so the
// face has to be repainted explicitly.
void KeyRecorderField::enterEvent(QEnterEvent* event) {
    hover_ = true;
    face_->update();
    QWidget::enterEvent(event);
}

void KeyRecorderField::leaveEvent(QEvent* event) {
    hover_ = false;
    face_->update();
    QWidget::leaveEvent(event);
}

void KeyRecorderField::keyPressEvent(QKeyEvent* event) {
    // A capture of its own takes the keys through its monitor, before any widget sees them.
    if (listening_ && !links_.capture)
        if (auto e = QtKeys::event(*event)) {
            // Returning without the base call keeps the event accepted, so it does not go on to
            // the parent, where Escape could close a dialog.
            capture(*e);
            return;
        }
    QWidget::keyPressEvent(event);
}

// Releases go the same way as presses; without them a modifier pressed alone would never be
// recorded when there is no monitor.
void KeyRecorderField::keyReleaseEvent(QKeyEvent* event) {
    if (listening_ && !links_.capture)
        if (auto e = QtKeys::event(*event)) {
            capture(*e);
            return;
        }
    QWidget::keyReleaseEvent(event);
}

void KeyRecorderField::hideEvent(QHideEvent* event) {
    // A hidden field must not go on taking keys, so listening ends as it would with a second
    // click.
    stop();
    QWidget::hideEvent(event);
}

} // namespace varnok
