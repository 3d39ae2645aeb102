/*
 * Plays both sides of an X selection transfer, so that tests can copy from and paste into the
 * program. The owner claims the selection in its constructor and then answers requests from its
 * own thread until it is destroyed; the reader runs in the caller's thread and blocks until it has
 * the contents or gives up. Small contents travel in one property. Larger ones go as an INCR
 * exchange in which each deletion of the property by the reader asks the owner for the next piece,
 * and an empty piece ends it.
 */
#pragma once
// Another application's clipboard on its own connection and thread: it owns CLIPBOARD with
// contents of any size, gives those above a piece's size in pieces (INCR), and can be slow to
// answer one target. And a reader that fetches a target as an application pastes it, in pieces
// when the owner sends them so.

#include "platform/linux/XcbCalls.h"
#include "support/TestXServer.h"

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace varnok::x11test {

// The 0 asks the server to create the atom if it does not exist yet. The result is 0, which is no
// atom, when the reply fails.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

class SelectionOwner {
public:
    // The limit is inclusive: 65536 bytes still go in one property, 65537 go in pieces.
    static constexpr std::size_t piece = 64 * 1024;
    struct Target {
        std::string name, data;
        // How long the owner takes before it answers this target.
        std::chrono::milliseconds delay{0};
    };

    // selection: CLIPBOARD, or PRIMARY for the text a user selected.
    SelectionOwner(const std::string& display, std::vector<Target> targets, const char* selection = "CLIPBOARD") {
        c_ = xcb_connect(display.c_str(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        window_ = xcb_generate_id(c_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A 1 × 1 input-only window that is never mapped: it serves as the selection's owner and
        // receives its events, and nothing shows.
        xcb_create_window(c_, 0, window_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &events);
        clipboard_ = internAtom(c_, selection);
        targetsAtom_ = internAtom(c_, "TARGETS");
        incr_ = internAtom(c_, "INCR");
        // Keyed by atom, so of two targets with the same name the later one counts.
        for (auto& t : targets) targets_[internAtom(c_, t.name.c_str())] = std::move(t);
        // A server time for the ownership.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c_);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        // The empty property change above makes the server send a PropertyNotify that carries its
        // time. If the connection breaks, the wait returns null and the time stays
        // XCB_CURRENT_TIME.
        while (xcb_generic_event_t* ev = xcb_wait_for_event(c_)) {
            const bool stamp = (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (stamp) time = reinterpret_cast<xcb_property_notify_event_t*>(ev)->time;
            std::free(ev);
            if (stamp) break;
        }
        xcb_set_selection_owner(c_, window_, clipboard_, time);
        // Waits for the server, so the selection is owned by the time the constructor returns.
        testing::roundTrip(c_);
        // Started last, when every member is set. From here on targets_ and out_ are used by this
        // thread alone, which is why they have no lock.
        thread_ = std::thread([this] { serve(); });
    }
    // The flag has to be set before the join and the connection closed after it, since the thread
    // uses the connection to its end. An answer that is still sleeping out its delay holds the
    // join up that long.
    ~SelectionOwner() {
        quit_ = true;
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
        thread_.join();
        xcb_disconnect(c_);
    }

private:
    // One INCR transfer under way. data points into targets_, which does not change once the
    // thread runs, and sent counts the bytes already handed over.
    struct Out {
        xcb_window_t requestor;
        xcb_atom_t property, type;
        const std::string* data;
        std::size_t sent;
    };

    void serve() {
        const int fd = xcb_get_file_descriptor(c_);
        while (!quit_) {
            // Polls before it waits: events may already sit in xcb's queue with nothing left to
            // read on the descriptor.
            xcb_generic_event_t* ev = xcb_poll_for_event(c_);
            if (!ev) {
                // The limited wait is what lets the loop notice quit_ when no event comes.
                testing::waitFor(fd, 100);
                continue;
            }
            const int type = ev->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) answer(*reinterpret_cast<xcb_selection_request_event_t*>(ev));
            if (type == XCB_PROPERTY_NOTIFY) {
                auto& p = *reinterpret_cast<xcb_property_notify_event_t*>(ev);
                for (auto it = out_.begin(); it != out_.end(); ++it)
                    if (p.state == XCB_PROPERTY_DELETE && it->requestor == p.window && it->property == p.atom) {
                        // For 150000 bytes the pieces are 65536, 65536, 18928 and then 0, and the
                        // empty one tells the reader that it has everything.
                        const std::size_t n = std::min(piece, it->data->size() - it->sent);
                        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type, 8,
                                            std::uint32_t(n), it->data->data() + it->sent);
                        xcb_flush(c_);
                        if (n == 0) out_.erase(it);
                        else it->sent += n;
                        // Needed after the erase, which leaves the iterator invalid.
                        break;
                    }
            }
            std::free(ev);
        }
    }
    void answer(const xcb_selection_request_event_t& r) {
        xcb_selection_notify_event_t n = platform::xcb::selectionNotify(r);
        // Old requestors may name no property; the convention is then to use the target's atom as
        // the property.
        const xcb_atom_t property = r.property ? r.property : r.target;
        if (r.target == targetsAtom_) {
            std::vector<xcb_atom_t> list{targetsAtom_};
            for (const auto& [atom, t] : targets_) list.push_back(atom);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                                std::uint32_t(list.size()), list.data());
            n.property = property;
        } else if (auto it = targets_.find(r.target); it != targets_.end()) {
            const Target& t = it->second;
            // Sleeps on the serving thread, so other requests and running transfers wait as well.
            std::this_thread::sleep_for(t.delay);
            if (t.data.size() > piece) {
                const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                // Selected before the INCR property is written, or the deletion that asks for the
                // first piece could go unseen. Event masks are kept per client, so the requestor's
                // own choice is untouched.
                xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &events);
                const std::uint32_t size = std::uint32_t(t.data.size());
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
                out_.push_back({r.requestor, property, r.target, &t.data, 0});
            } else {
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                                    std::uint32_t(t.data.size()), t.data.data());
            }
            n.property = property;
        }
        // Sent after the property is written, so the requestor finds the contents when it is told
        // of them.
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(c_);
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targetsAtom_ = 0, incr_ = 0;
    std::map<xcb_atom_t, Target> targets_;
    std::vector<Out> out_;
    std::thread thread_;
    std::atomic<bool> quit_{false};
};

// What the clipboard's owner (or the selection's) gives for a target, none when it refuses or does
// not answer.
inline std::optional<std::string> readSelection(xcb_connection_t* c, const char* target, const char* selection = "CLIPBOARD") {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, w, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t property = internAtom(c, "_TEST_READ"), incr = internAtom(c, "INCR");
    const xcb_atom_t what = internAtom(c, target);
    xcb_convert_selection(c, w, internAtom(c, selection), what, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    // Reads and deletes in one request. In an INCR transfer the deletion is also the signal for
    // the next piece. The length is in 4-byte units, so up to 64 MiB are taken.
    auto take = [&](xcb_atom_t* type) {
        std::string data;
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 1, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1000000), nullptr);
        if (r) {
            *type = r->type;
            data.assign(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
            std::free(r);
        }
        return data;
    };
    // Frees and drops every event before the wanted one, and returns null when the wait runs out.
    // The caller frees what it gets.
    auto next = [&](int wanted) -> xcb_generic_event_t* {
        for (;;) {
            xcb_generic_event_t* ev = xcb_poll_for_event(c);
            if (!ev) {
                if (!testing::waitFor(xcb_get_file_descriptor(c))) return nullptr;
                continue;
            }
            const int type = ev->response_type & 0x7f;
            // Deleting the property in take raises a PropertyNotify too, so only new values count
            // as pieces.
            if (type == wanted && (type != XCB_PROPERTY_NOTIFY ||
                                   (reinterpret_cast<xcb_property_notify_event_t*>(ev)->window == w &&
                                    reinterpret_cast<xcb_property_notify_event_t*>(ev)->state == XCB_PROPERTY_NEW_VALUE)))
                return ev;
            std::free(ev);
        }
    };
    std::optional<std::string> out;
    if (xcb_generic_event_t* ev = next(XCB_SELECTION_NOTIFY)) {
        const bool given = reinterpret_cast<xcb_selection_notify_event_t*>(ev)->property != XCB_NONE;
        std::free(ev);
        xcb_atom_t type = 0;
        if (given) out = take(&type);
        if (given && type == incr) {
            // Drops the size announced in the INCR property. That property's own notice came
            // before the SelectionNotify and was dropped while waiting for it, so the next notice
            // is the first piece.
            out->clear();
            // If the owner falls silent midway, the loop ends and the pieces read so far are
            // returned.
            while (xcb_generic_event_t* p = next(XCB_PROPERTY_NOTIFY)) {
                std::free(p);
                const std::string part = take(&type);
                if (part.empty()) break;
                *out += part;
            }
        }
    }
    xcb_destroy_window(c, w);
    xcb_flush(c);
    return out;
}

} // namespace varnok::x11test
