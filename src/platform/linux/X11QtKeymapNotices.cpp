#include "platform/linux/X11QtKeymapNotices.h"

#include "platform/linux/X11SessionImpl.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace varnok::platform {

X11QtKeymapNotices::X11QtKeymapNotices(X11Session& session)
    : keymap_(session.impl().typing.get()), xiOpcode_(session.impl().xiOpcode) {
    if (!keymap_) return;
    // A keymap of one keyboard changed, as the session's own connection hears it.
    keymap_->follow(&copies_);
    if (auto* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

X11QtKeymapNotices::~X11QtKeymapNotices() {
    if (!keymap_) return;
    keymap_->follow(nullptr);
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool X11QtKeymapNotices::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) == XCB_GE_GENERIC) {
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
        if (ge->extension == xiOpcode_ && ge->event_type == XCB_INPUT_HIERARCHY) copies_.noteChange();
        return false;
    }
    switch (keymap_->noticeOf(ev)) {
    case X11Keymap::Notice::change: copies_.noteChange(); return false;
    case X11Keymap::Notice::copy:
        if (!copies_.changeNothing(*keymap_)) return false;
        ++kept_;
        return true;
    case X11Keymap::Notice::other: break;
    }
    return false;
}

} // namespace varnok::platform
