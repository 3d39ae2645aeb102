#include "platform/qt/OwnKeyFilter.h"

#include "platform/KeyCodes.h"
#include "platform/virtual/KeyCharacters.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace varnok::platform {

OwnKeyFilter::OwnKeyFilter(std::function<bool(Event&)> deliver, std::int64_t keyboardType)
    : deliver_(std::move(deliver)) {
    keys_.keyboardType = keyboardType;
}

void OwnKeyFilter::install() {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

OwnKeyFilter::Seen OwnKeyFilter::identity(const QKeyEvent& k) {
    return {&k, int(k.type()), k.key(), k.nativeScanCode(), int(k.modifiers()), k.timestamp(), false};
}

// The keypad, the arrows, the function keys and 英数/かな type the same on every Mac, whatever the
// X keymap makes of them (a keypad without Num Lock types nothing); a key with Control held types
// its own character, as the Mac's characters ignore every modifier but shift.
void OwnKeyFilter::macCharacters(Event& e) {
    if (e.type != EventType::keyDown && e.type != EventType::keyUp) return;
    const std::int64_t c = e.keyCode;
    const bool control = (e.flags & EventFlags::command) && e.characters.size() == 1 &&
                         static_cast<unsigned char>(e.characters[0]) < 0x20;
    if (!control && !KeyCharacters::isKeypadOrArrow(c) && !KeyCharacters::carriesFn(c) && c != KeyCode::eisu &&
        c != KeyCode::kana)
        return;
    if (std::string mac = KeyCharacters::forKey(c, (e.flags & EventFlags::shift) != 0); !mac.empty())
        e.characters = std::move(mac);
}

bool OwnKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A modifier key alone triggers no shortcut, and the override Qt makes of a sent event carries
    // no scan code to tell its side: the key press itself decides.
    if (type == QEvent::ShortcutOverride) switch (key->key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_AltGr: return false;
        default: break;
        }
    Seen id = identity(*key);
    auto same = [&id](const Seen& s) {
        return s.event == id.event && s.type == id.type && s.key == id.key && s.scan == id.scan &&
               s.modifiers == id.modifiers && s.time == id.time;
    };
    auto answer = [type, event](bool consumed) {
        if (consumed && type == QEvent::ShortcutOverride) event->accept();
        return consumed;
    };
    // The same event again, on its way to the parents of the widget that had it.
    if (seen_ && same(*seen_)) return answer(seen_->consumed);

    bool consumed = false;
    if (type == QEvent::KeyPress && override_ && override_->key == id.key && override_->modifiers == id.modifiers) {
        consumed = override_->consumed;
        override_.reset();
    } else {
        if (type == QEvent::KeyRelease) override_.reset();
        if (auto e = keys_.translate(*key)) {
            macCharacters(*e);
            // A monitor tells the window's keys from another window's, as the Mac's events say.
            if (windowOf) e->ownWindow = windowOf(watched);
            consumed = deliver_ && !deliver_(*e);
        }
        if (type == QEvent::ShortcutOverride) {
            override_ = id;
            override_->consumed = consumed;
        }
    }
    id.consumed = consumed;
    seen_ = id;
    return answer(consumed);
}

} // namespace varnok::platform
