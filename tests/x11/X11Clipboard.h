/*
 * Keeps the pasteboard's contents in memory and offers their text to other X clients as the
 * CLIPBOARD selection. Each write or clear goes to the in-memory board first, then publish()
 * copies the text, takes or gives up the selection and tells the observers. A second thread
 * answers the clients' requests from that copy, so it never touches the board, and reads through
 * the class never go to the server.
 */
#pragma once
// The program's pasteboard in the tests as the toolkit's is on an X11 desktop: what the program
// writes is the X server's clipboard, served by a thread with a connection of its own (the test's
// Qt runs offscreen, where its clipboard is the process's alone). Reading gives what was written.

#include "platform/linux/XcbCalls.h"
#include "platform/virtual/VirtualPasteboard.h"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>

namespace varnok::x11test {

class XClipboard final : public platform::Pasteboard {
public:
    explicit XClipboard(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        window_ = xcb_generate_id(c_);
        // Never mapped: the window exists because a selection needs an owner and the requests need
        // somewhere to arrive. An input-only window must have depth 0.
        xcb_create_window(c_, 0, window_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        utf8_ = atom("UTF8_STRING");
        xcb_flush(c_);
        // Started last, as serve() uses the window and the atoms without checking that they are
        // set.
        thread_ = std::thread([this] { serve(); });
    }
    ~XClipboard() override {
        // Set before the message is sent: a thread woken first would see false and wait again, and
        // join() would hang.
        quit_ = true;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window_;
        {
            std::lock_guard g(lock_);
            // With an empty event mask the server sends the event to the client that created the
            // window, here this same connection, which ends the blocking wait in serve().
            xcb_send_event(c_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
            xcb_flush(c_);
        }
        thread_.join();
        xcb_disconnect(c_);
    }

    std::int64_t changeCount() const override { return board_.changeCount(); }
    std::optional<Subscription> observeChanges(std::function<void()> fn) override { return changes_.add(std::move(fn)); }
    std::vector<platform::PasteboardItem> items() const override { return board_.items(); }
    std::int64_t clearContents() override {
        const auto n = board_.clearContents();
        publish();
        return n;
    }
    bool writeItems(const std::vector<platform::PasteboardItem>& items) override {
        const bool ok = board_.writeItems(items);
        publish();
        return ok;
    }
    std::optional<std::string> string() const override { return board_.string(); }
    bool setString(const std::string& text) override {
        const bool ok = board_.setString(text);
        publish();
        return ok;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        // 0 is X's "no atom", the result when the request fails.
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }
    void publish() {
        {
            std::lock_guard g(lock_);
            text_ = board_.string();
            // Without text the selection is given up, so that other clients find no owner and not
            // an old text.
            xcb_set_selection_owner(c_, text_ ? window_ : XCB_NONE, clipboard_, XCB_CURRENT_TIME);
            // Owned before the program's next request on another connection (its paste) is made.
            std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        }
        // Outside the lock: an observer that writes to the pasteboard enters publish() again, and
        // lock_ is not recursive.
        changes_.notify();
    }
    void serve() {
        while (!quit_) {
            xcb_generic_event_t* ev = xcb_wait_for_event(c_);
            // Null means that the connection has failed; no event can follow.
            if (!ev) return;
            // The top bit marks events sent by a client, so it is masked off before the
            // comparison.
            if ((ev->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                std::lock_guard g(lock_);
                auto& r = *reinterpret_cast<xcb_selection_request_event_t*>(ev);
                xcb_selection_notify_event_t n = platform::xcb::selectionNotify(r);
                // Older clients may name no property; by convention the target's name then serves
                // as one.
                const xcb_atom_t property = r.property ? r.property : r.target;
                if (r.target == targets_) {
                    const xcb_atom_t list[] = {targets_, utf8_};
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32, 2, list);
                    n.property = property;
                } else if (r.target == utf8_ && text_) {
                    // Format 8 counts bytes, not characters: "é" has length 2.
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, utf8_, 8,
                                        std::uint32_t(text_->size()), text_->data());
                    n.property = property;
                }
                xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
                xcb_flush(c_);
            }
            std::free(ev);
        }
    }

    platform::VirtualPasteboard board_;
    ObserverList<> changes_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0;
    std::mutex lock_;
    // The served copy, shared by both threads and guarded by lock_; empty when the board has no
    // text.
    std::optional<std::string> text_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
};

} // namespace varnok::x11test
