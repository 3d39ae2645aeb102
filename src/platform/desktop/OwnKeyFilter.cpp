#include "platform/desktop/OwnKeyFilter.h"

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

bool OwnKeyFilter::eventFilter(QObject*, QEvent* event) {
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
        if (auto e = keys_.translate(*key)) consumed = deliver_ && !deliver_(*e);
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
