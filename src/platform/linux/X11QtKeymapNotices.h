#pragma once
// What the toolkit's own X connection hears of the keyboards. The server copies a keyboard's keymap
// to the core keyboard whenever keys come from another keyboard than the last, which a key the
// program posts through XTEST among the user's does twice, and tells every client of a new keyboard
// and of the core keyboard's change of device; the toolkit woke for each and read its whole keymap
// again. Its connection now hears of neither: the session's connection sends it the notices that
// change the core keymap, and it hears of the devices' changes for its pointers only (whose
// scrolling it follows). A notice of a copy that changes nothing that still reaches it is kept from it.

#include "platform/linux/X11Keymap.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>

namespace varnok::platform {

class X11Session;

class X11QtKeymapNotices final : public QAbstractNativeEventFilter {
public:
    // toolkit: the toolkit's connection (null: none, then only the filter). Installed on the
    // application at once; a session without a keymap changes nothing.
    X11QtKeymapNotices(X11Session& session, xcb_connection_t* toolkit);
    ~X11QtKeymapNotices() override;
    X11QtKeymapNotices(const X11QtKeymapNotices&) = delete;
    X11QtKeymapNotices& operator=(const X11QtKeymapNotices&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The notices kept from the toolkit so far.
    std::uint64_t kept() const { return kept_; }

private:
    // The toolkit's selection of device changes on the root: its pointers' only, or (give back)
    // every device's as it had it.
    void selectDeviceChanges(bool pointersOnly);

    X11Keymap* keymap_ = nullptr;
    xcb_connection_t* toolkit_ = nullptr;
    X11Keymap::Copies copies_;
    std::uint8_t xiOpcode_ = 0;
    bool tookDeviceChanges_ = false;   // the toolkit selected every device's changes
    std::uint64_t kept_ = 0;
};

} // namespace varnok::platform
