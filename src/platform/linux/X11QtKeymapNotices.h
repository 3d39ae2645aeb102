#pragma once
// What the toolkit's own X connection hears of the keyboards: the server tells every client of a
// new core keyboard whenever keys come from another keyboard than the last, which a key the
// program posts through XTEST among the user's does twice, and the toolkit reads its whole keymap
// again for each. The notices of those copies that change nothing are kept from it; every other
// notice reaches it.

#include "platform/linux/X11Keymap.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace varnok::platform {

class X11Session;

class X11QtKeymapNotices final : public QAbstractNativeEventFilter {
public:
    // Installed on the application at once; a session without a keymap keeps nothing from it.
    explicit X11QtKeymapNotices(X11Session& session);
    ~X11QtKeymapNotices() override;
    X11QtKeymapNotices(const X11QtKeymapNotices&) = delete;
    X11QtKeymapNotices& operator=(const X11QtKeymapNotices&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The notices kept from the toolkit so far.
    std::uint64_t kept() const { return kept_; }

private:
    X11Keymap* keymap_ = nullptr;
    X11Keymap::Copies copies_;
    std::uint8_t xiOpcode_ = 0;
    std::uint64_t kept_ = 0;
};

} // namespace varnok::platform
