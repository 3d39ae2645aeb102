/*
 * Keeps the toolkit's X connection from reacting to keymap notices that change nothing.
 * Construction hooks copies_ into the session's keymap and narrows the toolkit's device-change
 * selection on the root window to its pointers. From then on nativeEventFilter() sees the events
 * Qt reads, notes real changes in copies_ and swallows a copy found to have no effect. The
 * destructor takes these steps back through the same pointers, so the session's keymap and the
 * toolkit's connection must outlive the object.
 */
#include "platform/linux/X11QtKeymapNotices.h"

#include "platform/linux/X11SessionImpl.h"

#include <QCoreApplication>

#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace varnok::platform {

X11QtKeymapNotices::X11QtKeymapNotices(X11Session& session, xcb_connection_t* toolkit)
    : keymap_(session.impl().typing.get()), xiOpcode_(session.impl().xiOpcode) {
    if (!keymap_) return;
    // A keymap of one keyboard changed, as the session's own connection hears it.
    keymap_->follow(&copies_);
    if (toolkit && !xcb_connection_has_error(toolkit)) {
        toolkit_ = toolkit;
        keymap_->speakFor(toolkit_);
        selectDeviceChanges(true);
        // The selection names pointers one by one, so it has to be made again for a pointer that
        // was not there at the last query.
        keymap_->onKeyboards = [this] { selectDeviceChanges(true); };
    }
    if (auto* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

X11QtKeymapNotices::~X11QtKeymapNotices() {
    if (!keymap_) return;
    keymap_->follow(nullptr);
    if (toolkit_) {
        // The callback captures this, so it must not stay behind in the keymap.
        keymap_->onKeyboards = nullptr;
        keymap_->speakFor(nullptr);
        selectDeviceChanges(false);
    }
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

// Selecting replaces the whole mask of each device named, so the toolkit's present masks are read
// first and sent back with only the device-change bit altered.
void X11QtKeymapNotices::selectDeviceChanges(bool pointersOnly) {
    xcb_connection_t* c = toolkit_;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* r = xcb_input_xi_get_selected_events_reply(c, xcb_input_xi_get_selected_events(c, root), nullptr);
    if (!r) return;
    std::map<xcb_input_device_id_t, std::vector<std::uint32_t>> masks;
    for (auto it = xcb_input_xi_get_selected_events_masks_iterator(r); it.rem; xcb_input_event_mask_next(&it)) {
        const std::uint32_t* words = xcb_input_event_mask_mask(it.data);
        masks[it.data->deviceid].assign(words, words + it.data->mask_len);
    }
    std::free(r);
    constexpr std::uint32_t changes = XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED;
    std::vector<std::uint32_t>& every = masks[XCB_INPUT_DEVICE_ALL];
    if (every.empty()) every.push_back(0);
    if (pointersOnly) {
        // Remembered across calls: the first call clears this bit on the server, and a later one
        // would otherwise conclude that the toolkit never asked.
        if (every[0] & changes) tookDeviceChanges_ = true;
        if (!tookDeviceChanges_) return;   // it never asked for them
        every[0] &= ~changes;
        auto* d = xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
        // Only local masks have been edited so far, so a failed query leaves the server's
        // selection as it was.
        if (!d) return;
        for (auto it = xcb_input_xi_query_device_infos_iterator(d); it.rem; xcb_input_xi_device_info_next(&it)) {
            if (it.data->type != XCB_INPUT_DEVICE_TYPE_MASTER_POINTER && it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
                continue;
            std::vector<std::uint32_t>& m = masks[it.data->deviceid];
            if (m.empty()) m.push_back(0);
            m[0] |= changes;
        }
        std::free(d);
    } else {
        if (!tookDeviceChanges_) return;
        for (auto& [device, m] : masks)
            if (!m.empty()) m[0] &= ~changes;
        // Set after the loop, which clears the bit in this mask too.
        every[0] |= changes;
    }
    // The masks one after the other, each behind its head.
    std::vector<std::uint32_t> list;
    // A head is a 16-bit device id and a 16-bit length in mask words, one 32-bit word together:
    // two devices with one mask word each give head, mask, head, mask.
    for (const auto& [device, m] : masks) {
        const xcb_input_event_mask_t head{device, std::uint16_t(m.size())};
        std::uint32_t word = 0;
        static_assert(sizeof head == sizeof word);
        std::memcpy(&word, &head, sizeof word);
        list.push_back(word);
        list.insert(list.end(), m.begin(), m.end());
    }
    xcb_input_xi_select_events(c, root, std::uint16_t(masks.size()), reinterpret_cast<const xcb_input_event_mask_t*>(list.data()));
    xcb_flush(c);
}

bool X11QtKeymapNotices::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    // The session's copies of the notices that change the keymap come sent.
    if (ev->response_type & 0x80) return false;
    if (ev->response_type == XCB_GE_GENERIC) {
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
        if (ge->extension == xiOpcode_ && ge->event_type == XCB_INPUT_HIERARCHY) copies_.noteChange();
        return false;
    }
    switch (keymap_->noticeOf(ev)) {
    case X11Keymap::Notice::change: copies_.noteChange(); return false;
    case X11Keymap::Notice::copy:
        // True ends the event here; a copy that does change something goes on to Qt.
        if (!copies_.changeNothing(*keymap_)) return false;
        ++kept_;
        return true;
    case X11Keymap::Notice::other: break;
    }
    return false;
}

} // namespace varnok::platform
