/*
 * Lends an X selection to texts that are to be pasted and serves the user's own contents again
 * afterwards, on a thread and an X connection of its own. The main thread queues texts and raises
 * counters under lock_, then wakes the worker with an X message. At its fullest, a round goes from
 * idle through targets and fetching, where the owner's contents are copied format by format, to
 * pasting, where the text is served. Back in idle the copies are served instead. Messages to the
 * session's window say when a text is ready and when it is done.
 */
#include "platform/linux/X11Clipboard.h"

#include "platform/linux/XcbCalls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace varnok::platform {

// Sets everything up on the calling thread and starts the worker last, so run finds the window and
// the atoms in place. Returns null when the display cannot be reached. The main connection is kept
// for wake and must outlive the worker.
std::unique_ptr<X11ClipWorker> X11ClipWorker::start(const std::string& display, xcb_connection_t* main, xcb_window_t session,
                                                    const char* selection) {
    auto w = std::unique_ptr<X11ClipWorker>(new X11ClipWorker);
    w->main_ = main;
    w->c_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (!w->c_ || xcb_connection_has_error(w->c_)) {
        if (w->c_) xcb_disconnect(w->c_);
        return nullptr;
    }
    xcb::spareKeymapNotices(w->c_);
    w->session_ = session;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(w->c_)).data->root;
    w->window_ = xcb_generate_id(w->c_);
    // Property changes on its own window give the worker server times and the pieces of a read.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(w->c_, 0, w->window_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // The selection it pastes through (named clipboard_ for the one it mostly is).
    w->clipboard_ = w->atom(selection);
    w->targets_ = w->atom("TARGETS");
    w->utf8_ = w->atom("UTF8_STRING");
    w->text_ = w->atom("TEXT");
    w->plain_ = w->atom("text/plain;charset=utf-8");
    w->incr_ = w->atom("INCR");
    w->timestamp_ = w->atom("TIMESTAMP");
    w->transient_ = w->atom("org.nspasteboard.TransientType");
    // The one property that every conversion is written to, and that also serves to get server
    // times. Because it is shared, only one conversion may be under way at a time.
    w->property_ = w->atom("_VARNOK_CLIP");
    w->news_ = w->atom("_VARNOK_CLIP_NEWS");
    w->wake_ = w->atom("_VARNOK_CLIP_WAKE");
    xcb_flush(w->c_);
    w->thread_ = std::thread([raw = w.get()] { raw->run(); });
    return w;
}

X11ClipWorker::~X11ClipWorker() {
    {
        // quit_ is set before the wake, so the loop finds it when the message arrives. The thread
        // is joined before the disconnect because it uses the connection until its end.
        std::lock_guard g(lock_);
        quit_ = true;
    }
    wake();
    thread_.join();
    xcb_disconnect(c_);
}

std::uint64_t X11ClipWorker::offer(std::string text) {
    std::uint64_t n = 0;
    {
        std::lock_guard g(lock_);
        offered_.push_back(std::move(text));
        // The number returned is the count of offers including this one. pasted and finish take it
        // back to name the text they mean.
        n = ++offers_;
    }
    wake();
    return n;
}

void X11ClipWorker::pasted(std::uint64_t n) {
    {
        std::lock_guard g(lock_);
        // The maximum keeps a late call with a lower number from taking back a higher one.
        pastedUpTo_ = std::max(pastedUpTo_, n);
    }
    wake();
}

void X11ClipWorker::finish(std::uint64_t n) {
    {
        std::lock_guard g(lock_);
        // Ends the paste of this text even if no application has fetched it: the worker compares
        // the number with the text it is serving.
        finishedUpTo_ = std::max(finishedUpTo_, n);
    }
    wake();
}

xcb_atom_t X11ClipWorker::atom(const char* name) { return xcb::atom(c_, name); }

// Main thread: a message to the worker's window on the session's connection.
void X11ClipWorker::wake() {
    // The worker sleeps in poll on its X descriptor, so a message through the server is what
    // rouses it. It carries no data: the news lies in the fields under lock_, which must be set
    // first. With an empty event mask the server delivers it to the client that made the window.
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window_;
    m.type = wake_;
    xcb_send_event(main_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(main_);
}

void X11ClipWorker::run() {
    const int fd = xcb_get_file_descriptor(c_);
    for (;;) {
        // The queue is emptied before poll, since xcb may already have read events off the
        // descriptor, and poll would not report those.
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
            handle(ev);
            std::free(ev);
        }
        {
            std::lock_guard g(lock_);
            if (quit_) break;
        }
        if (xcb_connection_has_error(c_)) break;
        // Idle waits without limit. In the other phases poll gets the milliseconds left until the
        // deadline, or 0 when it has passed, so a late round times out at once instead of waiting
        // for ever.
        int wait = -1;
        if (phase_ != Phase::idle) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            wait = int(std::max<long long>(0, left));
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, wait) == 0) {
            // An owner that stays silent holds up the paste no longer; what it gave is kept. An
            // application that never fetches the text leaves the user's clipboard to come back.
            if (phase_ == Phase::targets || phase_ == Phase::fetching) {
                incoming_ = false;
                take();
            } else if (phase_ == Phase::pasting) {
                restore();
            }
        }
    }
    // On the way out the selection is given up only if it is still held, so that of another owner
    // is not touched.
    if (holding_) xcb_set_selection_owner(c_, XCB_NONE, clipboard_, time_);
    xcb_flush(c_);
}

void X11ClipWorker::handle(xcb_generic_event_t* ev) {
    // The high bit marks events sent by a client rather than made by the server. Masking it off
    // lets both kinds reach the same case.
    switch (ev->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        std::uint64_t pastedUpTo = 0, finishedUpTo = 0;
        {
            // The counters are copied so that the lock is free again before restore or begin,
            // which take it themselves.
            std::lock_guard g(lock_);
            pastedUpTo = pastedUpTo_;
            finishedUpTo = finishedUpTo_;
        }
        if (phase_ == Phase::pasting && current_ <= finishedUpTo) {
            restore();
            break;
        }
        // The paste key has been sent, so the application now has two seconds to fetch the text.
        // armed_ keeps later wakes from pushing that deadline back.
        if (phase_ == Phase::pasting && !armed_ && current_ <= pastedUpTo) {
            armed_ = true;
            deadline_ = Clock::now() + std::chrono::seconds(2);
        }
        // While a text is still in work, a new offer just stays queued; restore starts it when the
        // current one ends.
        if (phase_ == Phase::idle) begin();
        break;
    }
    case XCB_SELECTION_NOTIFY: {
        auto& n = *reinterpret_cast<xcb_selection_notify_event_t*>(ev);
        if (n.requestor != window_ || n.selection != clipboard_) break;
        if (phase_ == Phase::targets) {
            heard();
            wanted_.clear();
            // No property means that the owner refused to list its formats. UTF-8 text is then the
            // one format tried.
            if (n.property != XCB_NONE) {
                xcb_atom_t type = 0;
                std::uint8_t format = 0;
                const std::string list = takeProperty(&type, &format);
                std::vector<xcb_atom_t> offered;
                // Each atom takes four bytes, and a tail too short for one is left out: a list of
                // 10 bytes gives two atoms. At most 64 are looked at.
                for (std::size_t at = 0; format == 32 && at + 4 <= list.size() && offered.size() < 64; at += 4) {
                    xcb_atom_t a = 0;
                    std::memcpy(&a, list.data() + at, 4);
                    offered.push_back(a);
                }
                // Contents only: MIME types and the X text types. The others (TARGETS, MULTIPLE,
                // SAVE_TARGETS, DELETE …) describe or act on the selection, and some owners never
                // answer them.
                std::vector<xcb_get_atom_name_cookie_t> names;
                // All names are asked for before the first answer is read, which costs about one
                // round trip instead of one for each atom.
                for (xcb_atom_t a : offered) names.push_back(xcb_get_atom_name(c_, a));
                for (std::size_t i = 0; i < offered.size(); ++i) {
                    auto* r = xcb_get_atom_name_reply(c_, names[i], nullptr);
                    const std::string name = r ? std::string(xcb_get_atom_name_name(r), std::size_t(xcb_get_atom_name_name_length(r))) : "";
                    std::free(r);
                    const bool contents = name.find('/') != std::string::npos || name == "UTF8_STRING" || name == "STRING" ||
                                          name == "TEXT" || name == "COMPOUND_TEXT";
                    if (contents && offered[i] != transient_ && wanted_.size() < 32) wanted_.push_back(offered[i]);
                }
            } else {
                wanted_.push_back(utf8_);
            }
            // If no format was worth fetching, fetchNext finds the list at its end and goes
            // straight on to take.
            phase_ = Phase::fetching;
            next_ = 0;
        } else if (phase_ == Phase::fetching && !incoming_ && next_ < wanted_.size() && n.target == wanted_[next_]) {
            // Only an answer for the format now asked for gets here. A late one for another target
            // falls to the last branch and moves nothing on.
            heard();
            if (n.property != XCB_NONE) {
                Saved saved;
                saved.target = wanted_[next_];
                saved.data = takeProperty(&saved.type, &saved.format);
                // INCR announces contents that come in pieces. next_ stays where it is until the
                // property events below have gathered them all.
                if (saved.type == incr_) {
                    // Deleting the property (done by the read) asks the owner for the first piece.
                    incoming_ = true;
                    partial_ = Saved{};
                    partial_.target = saved.target;
                    break;
                }
                if (saved.type != XCB_NONE) saved_.push_back(std::move(saved));
            }
            // A format the owner refused is passed over, and the read goes on with the next.
            ++next_;
        } else {
            break;
        }
        fetchNext();
        break;
    }
    case XCB_SELECTION_REQUEST: serve(*reinterpret_cast<xcb_selection_request_event_t*>(ev)); break;
    case XCB_SELECTION_CLEAR: {
        auto& e = *reinterpret_cast<xcb_selection_clear_event_t*>(ev);
        if (e.owner != window_ || e.selection != clipboard_) break;
        // Someone copied: the clipboard is theirs, and what was saved is history.
        holding_ = false;
        // holding_ is already false here, so the restore below does not take the selection away
        // from its new owner.
        saved_.clear();
        if (phase_ == Phase::pasting) restore();
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto& p = *reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (p.window == window_) {
            // Each change to the worker's own window brings a fresh server time, which later
            // requests and claims of the selection use.
            time_ = p.time;
            // Only new values during a transfer in pieces matter. The worker's own deletions of
            // the property raise this event as well.
            if (!incoming_ || p.atom != property_ || p.state != XCB_PROPERTY_NEW_VALUE) break;
            heard();
            xcb_atom_t type = 0;
            std::uint8_t format = 8;
            const std::string part = takeProperty(&type, &format);
            // takeProperty has deleted the piece, which asks the owner for the next one.
            if (!part.empty()) {
                partial_.type = type;
                partial_.format = format;
                partial_.data += part;
                break;
            }
            // The empty piece ends the contents.
            incoming_ = false;
            if (partial_.type != XCB_NONE) saved_.push_back(std::move(partial_));
            partial_ = Saved{};
            ++next_;
            fetchNext();
            break;
        }
        // Another window's property: the requestor has deleted it, so it has taken the last piece
        // and is ready for more.
        if (p.state != XCB_PROPERTY_DELETE) break;
        for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it)
            if (it->requestor == p.window && it->property == p.atom) {
                // sent passes the size only after the empty closing piece. When the two are equal,
                // that piece has still to go out.
                if (it->sent > it->data->size()) {
                    outgoing_.erase(it);
                } else {
                    sendPiece(*it);
                }
                break;
            }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& d = *reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
        // The owner went away while it was read: what it gave is all there is.
        if (d.window == owner_ && (phase_ == Phase::targets || phase_ == Phase::fetching)) {
            owner_ = 0;
            incoming_ = false;
            take();
        }
        // A requestor gone takes no more pieces.
        std::erase_if(outgoing_, [&](const Outgoing& o) { return o.requestor == d.window; });
        break;
    }
    default: break;
    }
}

// The next offered text: the user's clipboard is read, unless the worker holds it already (then
// what it serves is the user's).
void X11ClipWorker::begin() {
    {
        std::lock_guard g(lock_);
        if (offered_.empty()) return;
        pasting_ = std::move(offered_.front());
        offered_.pop_front();
        // The number of the text just taken: with 5 offered and 2 still waiting after the removal,
        // this is the third.
        current_ = offers_ - offered_.size();
    }
    // Must come before the wait below. That loop handles other events too, and a wake met while
    // still idle would start a second round inside this one.
    phase_ = Phase::targets;
    heard();
    // A server time for the requests: a property change on the worker's own window.
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, property_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c_);
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c_);
        // Null means that the connection has failed; run sees the error and leaves its loop.
        if (!ev) return;
        const bool stamp = (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                           reinterpret_cast<xcb_property_notify_event_t*>(ev)->window == window_;
        handle(ev);
        std::free(ev);
        if (stamp) break;
    }
    // Judged only after the wait, since a selection lost during it has cleared holding_. If it is
    // still held, saved_ has the user's contents and there is nothing to read again.
    if (holding_) return take();
    saved_.clear();
    owner_ = 0;
    if (auto* r = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clipboard_), nullptr)) {
        owner_ = r->owner;
        std::free(r);
    }
    // An empty clipboard: saved_ stays empty, and restore later gives the selection up instead of
    // serving nothing.
    if (!owner_) return take();
    // The owner's window going away ends the read at once.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, owner_, XCB_CW_EVENT_MASK, &structure);
    // Asks first which formats there are. The answer arrives as a selection event, and handle
    // carries the read on from there.
    xcb_convert_selection(c_, window_, clipboard_, targets_, property_, time_);
    xcb_flush(c_);
}

void X11ClipWorker::fetchNext() {
    // One format is asked for at a time, because each answer lands in the same property and would
    // overwrite the one before.
    if (next_ < wanted_.size()) {
        xcb_convert_selection(c_, window_, clipboard_, wanted_[next_], property_, time_);
        xcb_flush(c_);
        return;
    }
    take();
}

void X11ClipWorker::take() {
    // The owner's window is of no more interest, so its events are turned off again.
    if (owner_) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c_, owner_, XCB_CW_EVENT_MASK, &none);
        owner_ = 0;
    }
    // From here the worker answers for the selection. Whatever of the user's contents was read by
    // now is all that can be served later.
    xcb_set_selection_owner(c_, window_, clipboard_, time_);
    holding_ = true;
    phase_ = Phase::pasting;
    // The wait for the application starts with the paste key; a session that never sends it
    // leaves the clipboard no longer than this.
    armed_ = false;
    deadline_ = Clock::now() + std::chrono::seconds(30);
    {
        std::lock_guard g(lock_);
        // The paste key may have been reported while the contents were still being read. handle
        // passed over that wake because the phase was not yet pasting, so the counter is looked at
        // again here.
        if (current_ <= pastedUpTo_) {
            armed_ = true;
            deadline_ = Clock::now() + std::chrono::seconds(2);
        }
    }
    tell(ready);
}

void X11ClipWorker::restore() {
    // The selection is not handed back to its former owner: the worker keeps it, and the change of
    // phase alone makes serve answer from saved_.
    phase_ = Phase::idle;
    pasting_.clear();
    // With nothing to serve, the clipboard is left without an owner. If someone else has copied
    // meanwhile, holding_ is false and their selection stays.
    if (holding_ && saved_.empty()) {
        xcb_set_selection_owner(c_, XCB_NONE, clipboard_, time_);
        holding_ = false;
    }
    // Sent before the next round begins, so the session hears that this text is done before
    // another is ready. The message does not carry the text's number.
    tell(done);
    // A text offered meanwhile.
    begin();
}

void X11ClipWorker::tell(News news) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = session_;
    m.type = news_;
    m.data.data32[0] = news;
    // Names the selection, so that news about different selections can be told apart.
    m.data.data32[1] = clipboard_;
    xcb_send_event(c_, 0, session_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c_);
}

std::string X11ClipWorker::takeProperty(xcb_atom_t* type, std::uint8_t* format) {
    std::string data;
    // Read in parts, so that no reply outgrows what the server sends at once.
    constexpr std::uint32_t words = 1u << 20;
    // The offset counts four-byte units: the second read starts at 1048576, which is byte 4194304.
    // If an answer fails, what came before it is returned.
    for (std::uint32_t offset = 0;;) {
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset, words), nullptr);
        if (!r) break;
        *type = r->type;
        *format = r->format;
        // The length is already in bytes, whatever the format.
        data.append(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
        const bool more = r->bytes_after > 0;
        std::free(r);
        if (!more) break;
        offset += words;
    }
    // Deleted only after the last part is read. In a transfer by pieces this is also the signal
    // the owner waits for.
    xcb_delete_property(c_, window_, property_);
    xcb_flush(c_);
    return data;
}

void X11ClipWorker::sendPiece(Outgoing& o) {
    // Pieces are cut to whole elements: with format 32 the unit is 4 bytes, and the limit is
    // rounded down to a multiple of it so that no element is split.
    const std::size_t unit = std::max<std::size_t>(1, o.format / 8);
    const std::size_t n = std::min(piece / unit * unit, o.data->size() - std::min(o.sent, o.data->size()));
    // The length goes out in elements, not bytes. At the end of the data it is 0, which tells the
    // requestor that the transfer is complete.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, o.requestor, o.property, o.type, o.format, std::uint32_t(n / unit),
                        o.data->data() + o.sent);
    // The empty piece is the last; sent then moves past the end.
    o.sent += n ? n : 1;
    xcb_flush(c_);
}

void X11ClipWorker::serve(const xcb_selection_request_event_t& r) {
    xcb_selection_notify_event_t n = xcb::selectionNotify(r);
    // Old clients name no property; by X convention the target's name is then used for it.
    const xcb_atom_t property = r.property == XCB_NONE ? r.target : r.property;
    const bool pasting = phase_ == Phase::pasting;
    // The server states its limit in units of four bytes. A limit of 65535 units gives 262140
    // bytes, less 64, and the smaller of that and piece applies.
    const std::size_t room = std::min(piece, std::size_t(xcb_get_maximum_request_length(c_)) * 4 - 64);
    auto give = [&](xcb_atom_t type, std::uint8_t format, const std::string& data) {
        if (data.size() > room) {
            // In pieces: the requestor deletes the property to ask for each (and for the first).
            std::erase_if(outgoing_, [&](const Outgoing& o) { return o.requestor == r.requestor && o.property == property; });
            // Property changes show when to send the next piece. Structure events show when the
            // requestor's window goes, so that its transfer can be dropped.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &events);
            const std::uint32_t size = std::uint32_t(std::min<std::size_t>(data.size(), 0xffffffffu));
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
            // The transfer keeps its own copy of the data, because restore may clear pasting_ long
            // before the last piece is fetched.
            outgoing_.push_back({r.requestor, property, type, format, std::make_shared<const std::string>(data), 0});
        } else {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, type, format,
                                std::uint32_t(data.size() / std::max(1, format / 8)), data.data());
        }
        n.property = property;
    };
    bool servedText = false;
    if (r.selection == clipboard_ && r.owner == window_ && holding_) {
        if (r.target == targets_) {
            // The transient mark is listed in both phases; only the content formats after it
            // change.
            std::vector<xcb_atom_t> list{targets_, timestamp_, transient_};
            if (pasting) list.insert(list.end(), {utf8_, text_, plain_});
            else
                for (const auto& saved : saved_) list.push_back(saved.target);
            give(XCB_ATOM_ATOM, 32, std::string(reinterpret_cast<const char*>(list.data()), list.size() * 4));
        } else if (r.target == timestamp_) {
            const std::uint32_t t = time_;
            give(XCB_ATOM_INTEGER, 32, std::string(reinterpret_cast<const char*>(&t), 4));
        } else if (r.target == transient_) {
            // An empty value is enough, as this target serves as a mark.
            give(XCB_ATOM_STRING, 8, {});
        } else if (pasting && (r.target == utf8_ || r.target == text_ || r.target == plain_)) {
            // TEXT leaves the encoding to the owner, so the answer names the type actually sent,
            // UTF8_STRING.
            give(r.target == text_ ? utf8_ : r.target, 8, pasting_);
            servedText = n.property != XCB_NONE;
        } else if (!pasting) {
            // While a text is being pasted the saved formats are held back, so the application
            // cannot pick up the old contents instead.
            for (const auto& saved : saved_)
                if (saved.target == r.target) give(saved.type, saved.format, saved.data);
        }
    }
    // Sent even when nothing was given, so that the requestor is not left waiting for an answer.
    xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(c_);
    // The first fetch of the text ends the paste. This comes after the notice is sent, because
    // restore may start the next round at once; a transfer in pieces goes on from outgoing_.
    if (servedText) restore();
}

} // namespace varnok::platform
