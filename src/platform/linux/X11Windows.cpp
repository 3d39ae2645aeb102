/*
 * Presents an X11 desktop's windows, applications and close buttons as numbered elements that can
 * be read, moved, raised and closed over one xcb connection. Changes go out as client messages
 * that the window manager carries out in its own time, so the next read of a window's frame first
 * waits for it to catch up. Coordinates handed out are relative to the main display's corner, an
 * origin that is recomputed whenever the displays are read. The classes at the end build on this:
 * one hands the focus back after a panel of the program's own took it, the other tells observers
 * when the screens change.
 */
#include "platform/linux/X11Windows.h"

#include "platform/linux/XcbCalls.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <unordered_map>

namespace varnok::platform {

namespace {

// Applications' elements: their process id with this mark; windows are their X ids.
constexpr std::uint64_t kAppMark = std::uint64_t{1} << 40;
// Bit 41, beside the application mark in bit 40, with the X id or pid in the low 32 bits. Window
// 0x1e00007 has the close button 0x20001e00007, and pid 1234 (0x4d2) is the application
// 0x100000004d2.
constexpr std::uint64_t kCloseMark = std::uint64_t{2} << 40;
// In seconds; it bounds how long a read waits for the window manager to catch up.
constexpr double kDefaultTimeout = 0.25;

// _NET_WM_STATE's actions.
constexpr std::uint32_t kRemove = 0, kAdd = 1;

// The fields stand in the order in which _NET_FRAME_EXTENTS lists them, and readExtents fills them
// by position, so reordering them would swap borders silently.
struct Extents {
    std::int32_t left = 0, right = 0, top = 0, bottom = 0;
};

} // namespace

// Holds the connection and what is remembered about windows. Its helpers take no lock themselves;
// the public methods that use them on an open connection take it first.
struct X11Windows::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    Scheduler* scheduler = nullptr;
    std::int32_t ownPid = 0;
    bool stub = false;
    std::uint8_t randrEvents = 0;
    bool randr = false;
    std::recursive_mutex lock;
    // The main display's top left in root coordinates: subtracted from what is read, added to what
    // is sent. displays() sets it.
    double originX = 0, originY = 0;

    struct Atoms {
        xcb_atom_t clientListStacking, activeWindow, wmPid, wmName, utf8, frameExtents, wmState, hidden, fullscreen,
            maxVert, maxHorz, windowType, typeNormal, typeDialog, typeDock, typeDesktop, moveResize, closeWindow,
            changeState, workArea, strutPartial, strut, requestExtents, clipboard;
    } a{};
    // A window of this connection's own that the window manager is asked to estimate frame
    // extents for: its answer comes after everything asked of it before.
    xcb_window_t echo = 0;
    bool echoes = false;        // the window manager answers that request
    bool answered = false;
    // Set by clientMessage and cleared by settle, so a run of reads with no request between them
    // waits once at most.
    bool written = false;       // a request since the last echo

    // What is remembered of a window, so that its pid is asked for once. The extents stay zero
    // until a valid property has been read.
    struct Known {
        Extents extents;
        bool extentsRead = false;
        std::int32_t pid = 0;
        bool watched = false;
        double timeout = kDefaultTimeout;
    };
    std::unordered_map<xcb_window_t, Known> known;
    double systemTimeout = kDefaultTimeout;

    // Closing the connection also makes the server destroy the echo window.
    ~Impl() {
        if (c) xcb_disconnect(c);
    }

    xcb_atom_t atom(const char* name) { return xcb::atom(c, name); }

    // Reads a property of 32-bit items, whatever its type, so it serves numbers, atoms and window
    // ids alike. The limit counts items, not bytes. A missing property, a window that is gone or
    // another item size gives an empty list.
    std::vector<std::uint32_t> cardinals(xcb_window_t w, xcb_atom_t property, std::uint32_t most = 1024) {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, most), nullptr);
        std::vector<std::uint32_t> out;
        if (r && r->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            // The length is in bytes: four extents come as 16 bytes, and 16 / 4 gives 4 items.
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }

    // The limit of 4096 counts 32-bit units, so a text is cut after 16384 bytes. A missing
    // property or one of another type gives an empty string.
    std::string text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr);
        std::string s;
        if (r && r->format == 8) s.assign(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
        std::free(r);
        return s;
    }

    // Managed windows, front first.
    std::vector<xcb_window_t> stacking() {
        // The window manager lists the windows bottom to top, hence the reversal: A, B, C becomes
        // C, B, A.
        auto list = cardinals(root, a.clientListStacking, 4096);
        std::reverse(list.begin(), list.end());
        return {list.begin(), list.end()};
    }

    // Gives the window's record, creating it on first sight. The reference stays good while other
    // windows are added, because unordered_map does not move its elements when it grows.
    Known& know(xcb_window_t w) {
        Known& k = known[w];
        if (!k.watched && !stub) {
            // A panel's strut changes come as its property changes.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            // Event masks are kept per client, so this does not disturb what the window's own
            // application has selected.
            xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &events);
            k.watched = true;
            // A window without _NET_WM_PID gets pid 0, which callers take as unknown.
            k.pid = std::int32_t(first(cardinals(w, a.wmPid, 1)));
        }
        return k;
    }
    // Zero stands for a missing value; no window has that X id.
    static std::uint32_t first(const std::vector<std::uint32_t>& v) { return v.empty() ? 0 : v[0]; }

    bool hasState(xcb_window_t w, xcb_atom_t state) {
        const auto states = cardinals(w, a.wmState);
        return std::find(states.begin(), states.end(), state) != states.end();
    }

    bool isType(xcb_window_t w, xcb_atom_t type) {
        const auto types = cardinals(w, a.windowType);
        return std::find(types.begin(), types.end(), type) != types.end();
    }

    // Everything the server has sent.
    void drain(bool* screens) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) handle(ev, screens);
    }
    // Takes ownership of the event and frees it, whatever its type; types it does not know are
    // dropped here.
    void handle(xcb_generic_event_t* ev, bool* screens) {
        // The top bit marks events that another client sent with SendEvent; without the mask they
        // would not match their type.
        const std::uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            // The answer to settle's request shows as a change of this property on the echo
            // window.
            if (p->window == echo && p->atom == a.frameExtents) answered = true;
            if (p->window == root && (p->atom == a.workArea) && screens) *screens = true;
            if (p->atom == a.strutPartial && screens) *screens = true;
        } else if (randr && type == randrEvents + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
            if (screens) *screens = true;
        }
        std::free(ev);
    }

    // Waits until the window manager has done what was asked of it (a window it never answers
    // costs the window's time-out): it answers an estimate of frame extents in turn, after the
    // moves and resizes before it.
    void settle(xcb_window_t w) {
        // With no request sent since the last wait there is nothing to catch up with, and a stub
        // has no window manager to wait for.
        if (stub || !written) return;
        // Cleared before the wait, so a window manager that does not answer costs one time-out per
        // batch of requests and not one per read.
        written = false;
        const auto it = known.find(w);
        const double timeout = it == known.end() ? systemTimeout : it->second.timeout;
        answered = false;
        // Sent past clientMessage, which would set written again and make the next read wait for
        // nothing.
        if (echoes) clientMessageTo(echo, a.requestExtents, {0, 0, 0, 0, 0});
        xcb_flush(c);
        // The deadline is fixed up front, so unrelated events do not prolong the wait: woken after
        // 100 ms of 250, the loop polls again for the 150 ms left.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        for (;;) {
            // Comes before the poll because xcb may already hold the answer in its own queue,
            // where the socket no longer shows it.
            drain(nullptr);
            if (answered) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            // A time-out or an interrupted poll ends the wait, and the caller reads whatever state
            // there is by then.
            if (::poll(&p, 1, int(left)) <= 0) break;
        }
    }

    struct Geometry {
        std::int32_t x = 0, y = 0;
        std::uint32_t width = 0, height = 0;
    };
    // The client area in root coordinates, without the frame. Empty when the window is gone.
    std::optional<Geometry> client(xcb_window_t w) {
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        // A managed window usually sits inside the window manager's frame window, so the position
        // in the geometry reply would be relative to that parent; translating its corner (0, 0)
        // gives the place on the root.
        auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
        std::optional<Geometry> out;
        if (g && t) out = Geometry{t->dst_x, t->dst_y, g->width, g->height};
        std::free(g);
        std::free(t);
        return out;
    }

    // The outer rectangle, borders and title bar included, relative to the main display. A client
    // area of 800 by 600 at (105, 130) with extents left 5, right 5, top 30, bottom 5 gives 810 by
    // 635 at (100, 100) when the origin is zero.
    std::optional<Rect> frame(xcb_window_t w) {
        // Must come before the geometry is read, or a move just requested would still show the old
        // place.
        settle(w);
        const auto g = client(w);
        if (!g) return std::nullopt;
        Known& k = know(w);
        readExtents(w, k);
        const Extents& x = k.extents;
        return Rect{double(g->x - x.left) - originX, double(g->y - x.top) - originY, double(g->width + std::uint32_t(x.left + x.right)),
                    double(g->height + std::uint32_t(x.top + x.bottom))};
    }

    // A missing or malformed property leaves the earlier extents in place, yet counts as read, so
    // moveResize does not ask again for a window without a frame.
    void readExtents(xcb_window_t w, Known& k) {
        const auto e = cardinals(w, a.frameExtents, 4);
        if (e.size() == 4) k.extents = {std::int32_t(e[0]), std::int32_t(e[1]), std::int32_t(e[2]), std::int32_t(e[3])};
        k.extentsRead = true;
    }

    // For requests whose effect a later read must see: it marks them as pending for settle.
    // Nothing is flushed here, so the caller has to do it.
    void clientMessage(xcb_window_t w, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
        written = true;
        clientMessageTo(w, type, data);
    }
    void clientMessageTo(xcb_window_t w, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = type;
        std::copy(data.begin(), data.end(), m.data.data32);
        // The message names the window but goes to the root with the substructure masks, which is
        // where the window manager listens for requests.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
    }

    // x, y: the frame's top left in the seam's coordinates; width, height: the frame's size. The
    // north-west gravity makes the window manager place the frame there.
    void moveResize(xcb_window_t w, std::optional<Point> at, std::optional<Size> size) {
        Known& k = know(w);
        // The low byte is the gravity, bits 8 to 11 say which of x, y, width and height count, and
        // bits 12 up tell who asks. A move alone gives 0x2301, a resize alone 0x2c01, so the zeros
        // in the unused fields are ignored.
        std::uint32_t flags = 1 /* NorthWestGravity */ | (2u << 12) /* from the user's pager */;
        std::uint32_t x = 0, y = 0, width = 0, height = 0;
        if (at) {
            flags |= (1u << 8) | (1u << 9);
            // Goes through a signed integer so that a place left of or above the root survives as
            // two's complement: -10 is sent as 0xfffffff6.
            x = std::uint32_t(std::int32_t(std::lround(at->x + originX)));
            y = std::uint32_t(std::int32_t(std::lround(at->y + originY)));
        }
        if (size) {
            // The sizes sent are those of the client area, so the extents must be known before the
            // subtraction. A stub must not ask, since nobody would reply.
            if (!k.extentsRead && !stub) readExtents(w, k);
            flags |= (1u << 10) | (1u << 11);
            // A frame 810 wide with borders of 5 and 5 asks for a client width of 800. The floor
            // of 1 is there because X allows no window of zero size.
            width = std::uint32_t(std::max<long>(1, std::lround(size->width) - k.extents.left - k.extents.right));
            height = std::uint32_t(std::max<long>(1, std::lround(size->height) - k.extents.top - k.extents.bottom));
        }
        clientMessage(w, a.moveResize, {flags, x, y, width, height});
        xcb_flush(c);
    }

    // The message can change two states at once, with 0 for no second one. The 2 names a pager as
    // the source, as in moveResize.
    void setState(xcb_window_t w, std::uint32_t action, xcb_atom_t first, xcb_atom_t second = 0) {
        clientMessage(w, a.wmState, {action, first, second, 2, 0});
        xcb_flush(c);
    }

    // Serves both raising and restoring a minimized window. The request bears the pager's source
    // mark, which window managers tend to honour where they might refuse an application's own.
    void activate(xcb_window_t w) {
        clientMessage(w, a.activeWindow, {2, XCB_CURRENT_TIME, 0, 0, 0});
        xcb_flush(c);
    }

    // Front first, as stacking gives them, so the first entry is the process's frontmost window.
    // Panels and desktop backgrounds are left out.
    std::vector<xcb_window_t> windowsOf(std::int32_t pid) {
        std::vector<xcb_window_t> out;
        for (xcb_window_t w : stacking())
            if (know(w).pid == pid && !isType(w, a.typeDock) && !isType(w, a.typeDesktop)) out.push_back(w);
        return out;
    }

    static bool isApp(AXElement e) { return (e.id & kAppMark) && !(e.id & kCloseMark); }
    static bool isClose(AXElement e) { return (e.id & kCloseMark) != 0; }
    // Drops the marks, so it gives the window for a close button too. For an application the low
    // bits are a pid, so callers sort those out first.
    static xcb_window_t windowOf(AXElement e) { return xcb_window_t(e.id & 0xffffffffu); }
};

// Gives null when the display cannot be reached. The atoms must be in place before any property is
// read, and the origin before any coordinate is handed out.
std::unique_ptr<X11Windows> X11Windows::open(const std::string& display, Scheduler& scheduler, std::int32_t ownPid) {
    auto d = std::make_unique<Impl>();
    xcb_screen_t* screen = nullptr;
    if (!(d->c = xcb::connect(display, &screen))) return nullptr;
    d->root = screen->root;
    d->scheduler = &scheduler;
    d->ownPid = ownPid;
    auto& a = d->a;
    a.clientListStacking = d->atom("_NET_CLIENT_LIST_STACKING");
    a.activeWindow = d->atom("_NET_ACTIVE_WINDOW");
    a.wmPid = d->atom("_NET_WM_PID");
    a.wmName = d->atom("_NET_WM_NAME");
    a.utf8 = d->atom("UTF8_STRING");
    a.frameExtents = d->atom("_NET_FRAME_EXTENTS");
    a.wmState = d->atom("_NET_WM_STATE");
    a.hidden = d->atom("_NET_WM_STATE_HIDDEN");
    a.fullscreen = d->atom("_NET_WM_STATE_FULLSCREEN");
    a.maxVert = d->atom("_NET_WM_STATE_MAXIMIZED_VERT");
    a.maxHorz = d->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    a.windowType = d->atom("_NET_WM_WINDOW_TYPE");
    a.typeNormal = d->atom("_NET_WM_WINDOW_TYPE_NORMAL");
    a.typeDialog = d->atom("_NET_WM_WINDOW_TYPE_DIALOG");
    a.typeDock = d->atom("_NET_WM_WINDOW_TYPE_DOCK");
    a.typeDesktop = d->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    a.moveResize = d->atom("_NET_MOVERESIZE_WINDOW");
    a.closeWindow = d->atom("_NET_CLOSE_WINDOW");
    a.changeState = d->atom("WM_CHANGE_STATE");
    a.workArea = d->atom("_NET_WORKAREA");
    a.strutPartial = d->atom("_NET_WM_STRUT_PARTIAL");
    a.strut = d->atom("_NET_WM_STRUT");
    a.requestExtents = d->atom("_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = d->cardinals(d->root, d->atom("_NET_SUPPORTED"), 4096);
    // Asked once, at the start. When the window manager does not list the request, settle has no
    // answer to wait for and runs to its time-out.
    d->echoes = std::find(supported.begin(), supported.end(), a.requestExtents) != supported.end();
    d->echo = xcb_generate_id(d->c);
    const std::uint32_t echoEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Never mapped, so it does not appear on the screen. It selects property changes because that
    // is how the answer reaches it.
    xcb_create_window(d->c, XCB_COPY_FROM_PARENT, d->echo, d->root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &echoEvents);
    if (const auto* rr = xcb_get_extension_data(d->c, &xcb_randr_id); rr && rr->present) {
        auto* v = xcb_randr_query_version_reply(d->c, xcb_randr_query_version(d->c, 1, 5), nullptr);
        // Listing monitors needs RandR 1.5; with less, displays() treats the whole root as one
        // monitor.
        d->randr = v && (v->major_version > 1 || v->minor_version >= 5);
        std::free(v);
        // The server assigns extension event numbers at run time, so handle compares against this
        // base.
        d->randrEvents = rr->first_event;
        if (d->randr)
            xcb_randr_select_input(d->c, d->root, XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                                      XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(d->c, d->root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(d->c);
    auto w = std::unique_ptr<X11Windows>(new X11Windows(std::move(d)));
    // Called for its side effect: it sets the origin that positions are converted with.
    w->displays();
    return w;
}

// Works over a descriptor whose other end answers the X connection setup but need not answer later
// requests. The stub flag therefore keeps moves and resizes from waiting on any reply.
std::unique_ptr<X11Windows> X11Windows::openStub(int fd, Scheduler& scheduler) {
    auto d = std::make_unique<Impl>();
    d->c = xcb_connect_to_fd(fd, nullptr);
    if (!d->c || xcb_connection_has_error(d->c)) return nullptr;
    d->stub = true;
    d->root = 1;
    d->scheduler = &scheduler;
    d->a.moveResize = 2;
    return std::unique_ptr<X11Windows>(new X11Windows(std::move(d)));
}

X11Windows::X11Windows(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
X11Windows::~X11Windows() = default;

// Fills in what know and moveResize would otherwise ask the server for. The extents stay zero, so
// a requested frame of 800 by 600 is sent as 800 by 600.
void X11Windows::assumeWindow(std::uint32_t window, std::int32_t pid) {
    std::lock_guard g(d_->lock);
    auto& k = d_->known[window];
    k.pid = pid;
    k.watched = true;
    k.extentsRead = true;
}

Point X11Windows::rootOrigin() const { return {d_->originX, d_->originY}; }

int X11Windows::fd() const { return xcb_get_file_descriptor(d_->c); }

void X11Windows::pump() {
    bool screens = false;
    {
        std::lock_guard g(d_->lock);
        d_->drain(&screens);
    }
    // Runs after the lock is released, since the callback goes on to displays() and the observers,
    // whose work should not hold up other threads.
    if (screens && onScreensChanged) onScreensChanged();
}

// Tries the owner window's own pid property first and then the X-Resource extension. Gives 0 when
// there is no owner or neither source knows the process.
std::int32_t X11Windows::clipboardOwnerPid() {
    std::lock_guard g(d_->lock);
    Impl& d = *d_;
    if (d.stub) return 0;
    if (!d.a.clipboard) d.a.clipboard = d.atom("CLIPBOARD");
    auto* owner = xcb_get_selection_owner_reply(d.c, xcb_get_selection_owner(d.c, d.a.clipboard), nullptr);
    const xcb_window_t w = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    if (w == XCB_NONE) return 0;
    if (const auto pid = Impl::first(d.cardinals(w, d.a.wmPid, 1))) return std::int32_t(pid);
    // A toolkit's selection window is seldom marked: the server knows whose connection made it.
    if (const auto* res = xcb_get_extension_data(d.c, &xcb_res_id); !res || !res->present) return 0;
    // Asks for the local pid of the client that created the window; the server has none to give
    // for a client on another machine.
    xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto* ids = xcb_res_query_client_ids_reply(d.c, xcb_res_query_client_ids(d.c, 1, &spec), nullptr);
    std::int32_t pid = 0;
    if (ids) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids); it.rem; xcb_res_client_id_value_next(&it))
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(it.data) >= 1)
                pid = std::int32_t(*xcb_res_client_id_value_value(it.data));
        std::free(ids);
    }
    return pid;
}

std::optional<AXElement> X11Windows::activeWindow() {
    std::lock_guard g(d_->lock);
    const xcb_window_t w = Impl::first(d_->cardinals(d_->root, d_->a.activeWindow, 1));
    if (!w) return std::nullopt;
    return AXElement{w};
}

// Built from the number alone, without checking that such a process exists. The unsigned cast
// keeps a negative pid from spilling sign bits into the marks.
AXElement X11Windows::application(std::int32_t pid) { return AXElement{kAppMark | std::uint32_t(pid)}; }

// Goes front to back, so the first frame that holds the point is the topmost. Panels count;
// minimized windows and the desktop background do not.
std::optional<AXElement> X11Windows::elementAt(Point p) {
    std::lock_guard g(d_->lock);
    Impl& d = *d_;
    for (xcb_window_t w : d.stacking()) {
        if (d.hasState(w, d.a.hidden) || d.isType(w, d.a.typeDesktop)) continue;
        if (const auto f = d.frame(w); f && f->contains(p)) return AXElement{w};
    }
    return std::nullopt;
}

// The null element stands for the default time-out. Applications are ignored, and a close button
// sets the time-out of its window.
void X11Windows::setMessagingTimeout(AXElement element, double seconds) {
    std::lock_guard g(d_->lock);
    if (!element) d_->systemTimeout = seconds;
    else if (!Impl::isApp(element)) d_->know(Impl::windowOf(element)).timeout = seconds;
}

// The marks in the id choose one of three sets of names: application, close button, or plain
// window. An unknown name or a vanished window's position gives nothing.
std::optional<AXValue> X11Windows::attribute(AXElement element, std::string_view name) {
    std::lock_guard g(d_->lock);
    Impl& d = *d_;
    if (!element) return std::nullopt;
    if (Impl::isApp(element)) {
        const auto pid = std::int32_t(element.id & 0xffffffffu);
        if (name == AXName::role) return std::string(AXName::applicationRole);
        if (name == AXName::windows) {
            std::vector<AXElement> list;
            for (xcb_window_t w : d.windowsOf(pid)) list.push_back({w});
            return list;
        }
        if (name == AXName::focusedWindow) {
            const auto windows = d.windowsOf(pid);
            if (windows.empty()) return std::nullopt;
            const xcb_window_t active = Impl::first(d.cardinals(d.root, d.a.activeWindow, 1));
            // The active window counts only if it belongs to this process; otherwise the frontmost
            // of its windows does. With windows B, A and A active the answer is A; with another
            // program's window active it is B.
            return AXElement{std::find(windows.begin(), windows.end(), active) != windows.end() ? active : windows.front()};
        }
        return std::nullopt;
    }
    if (Impl::isClose(element)) {
        if (name == AXName::role) return std::string(AXName::buttonRole);
        if (name == AXName::window || name == AXName::parent) return AXElement{Impl::windowOf(element)};
        return std::nullopt;
    }
    const xcb_window_t w = Impl::windowOf(element);
    if (name == AXName::position || name == AXName::size) {
        // Position and size both need the whole frame, and reading it waits for pending moves.
        const auto f = d.frame(w);
        if (!f) return std::nullopt;
        if (name == AXName::position) return Point{f->x, f->y};
        return Size{f->width, f->height};
    }
    if (name == AXName::role) return std::string(AXName::windowRole);
    if (name == AXName::subrole) {
        if (d.isType(w, d.a.typeDialog)) return std::string("AXDialog");
        return std::string(AXName::standardWindow);
    }
    if (name == AXName::title) {
        std::string t = d.text(w, d.a.wmName, d.a.utf8);
        // Older programs set only WM_NAME, which may come in several encodings, so its type is
        // left open.
        if (t.empty()) t = d.text(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
        return t;
    }
    if (name == AXName::minimized) return d.hasState(w, d.a.hidden);
    if (name == AXName::fullScreen) return d.hasState(w, d.a.fullscreen);
    if (name == AXName::closeButton) return AXElement{kCloseMark | w};
    if (name == AXName::window) return AXElement{w};
    // A window that names no process gets the application element for pid 0.
    if (name == AXName::parent) return AXElement{kAppMark | std::uint32_t(d.know(w).pid)};
    return std::nullopt;
}

// True means that the request was sent, not that the window manager granted it. A caller who needs
// the outcome reads the attribute back.
bool X11Windows::setAttribute(AXElement element, std::string_view name, const AXValue& value) {
    std::lock_guard g(d_->lock);
    Impl& d = *d_;
    if (!element || Impl::isApp(element) || Impl::isClose(element)) return false;
    const xcb_window_t w = Impl::windowOf(element);
    if (name == AXName::position) {
        const auto* p = std::get_if<Point>(&value);
        if (!p) return false;
        d.moveResize(w, *p, std::nullopt);
        return true;
    }
    if (name == AXName::size) {
        const auto* s = std::get_if<Size>(&value);
        if (!s) return false;
        d.moveResize(w, std::nullopt, *s);
        return true;
    }
    const auto* on = std::get_if<bool>(&value);
    if (!on) return false;
    if (name == AXName::minimized) {
        // Minimizing goes through ICCCM's change-state message. There is no matching request to
        // restore, so activation does that.
        if (*on) d.clientMessage(w, d.a.changeState, {XCB_ICCCM_WM_STATE_ICONIC, 0, 0, 0, 0});
        else d.activate(w);
        xcb_flush(d.c);
        return true;
    }
    if (name == AXName::fullScreen) {
        d.setState(w, *on ? kAdd : kRemove, d.a.fullscreen);
        return true;
    }
    return false;
}

// Nothing means that the window is gone, false that it exists but the attribute cannot be changed.
// A fullscreen window can be neither moved nor resized.
std::optional<bool> X11Windows::isSettable(AXElement element, std::string_view name) {
    std::lock_guard g(d_->lock);
    Impl& d = *d_;
    if (!element || Impl::isApp(element) || Impl::isClose(element)) return false;
    const xcb_window_t w = Impl::windowOf(element);
    if (!d.client(w)) return std::nullopt;
    if (name == AXName::position) return !d.hasState(w, d.a.fullscreen);
    if (name == AXName::size) {
        if (d.hasState(w, d.a.fullscreen)) return false;
        // A window whose size hints hold it to one size cannot be resized.
        xcb_size_hints_t hints{};
        // Both limits must be set and agree in width and height. With minimum and maximum at 400
        // by 300 the size is fixed; with a maximum of 800 by 300 the width can still change.
        if (xcb_icccm_get_wm_normal_hints_reply(d.c, xcb_icccm_get_wm_normal_hints(d.c, w), &hints, nullptr) &&
            (hints.flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE) && (hints.flags & XCB_ICCCM_SIZE_HINT_P_MAX_SIZE) &&
            hints.min_width == hints.max_width && hints.min_height == hints.max_height)
            return false;
        return true;
    }
    if (name == AXName::minimized || name == AXName::fullScreen) return true;
    return false;
}

bool X11Windows::perform(AXElement element, std::string_view action) {
    std::lock_guard g(d_->lock);
    Impl& d = *d_;
    if (!element || Impl::isApp(element)) return false;
    if (Impl::isClose(element)) {
        if (action != AXName::press) return false;
        // Here the time comes first and the source second, the reverse of activation. The window
        // manager passes the wish on, so a program may still ask about unsaved work and stay open.
        d.clientMessage(Impl::windowOf(element), d.a.closeWindow, {XCB_CURRENT_TIME, 2, 0, 0, 0});
        xcb_flush(d.c);
        return true;
    }
    if (action != AXName::raise) return false;
    d.activate(Impl::windowOf(element));
    return true;
}

// An application's pid is in its id; a window's or close button's comes from the remembered
// record.
std::int32_t X11Windows::pid(AXElement element) {
    std::lock_guard g(d_->lock);
    if (!element) return 0;
    if (Impl::isApp(element)) return std::int32_t(element.id & 0xffffffffu);
    return d_->know(Impl::windowOf(element)).pid;
}

// Covers processes with a managed window, ordered by their frontmost one. Pids 20, 10, 20, 0 from
// front to back give 20, 10.
std::vector<std::int32_t> X11Windows::runningProcesses() {
    std::lock_guard g(d_->lock);
    std::vector<std::int32_t> out;
    for (xcb_window_t w : d_->stacking())
        if (const auto p = d_->know(w).pid; p && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    return out;
}

// Front first. Minimized windows and the desktop background are left out, while panels stay in on
// a layer of their own.
std::vector<ListedWindow> X11Windows::onScreenWindows() {
    std::lock_guard g(d_->lock);
    Impl& d = *d_;
    std::vector<ListedWindow> out;
    for (xcb_window_t w : d.stacking()) {
        if (d.hasState(w, d.a.hidden) || d.isType(w, d.a.typeDesktop)) continue;
        ListedWindow l;
        l.layer = d.isType(w, d.a.typeDock) ? 20 : 0;
        l.ownerPid = d.know(w).pid;
        l.bounds = d.frame(w);
        out.push_back(l);
    }
    return out;
}

// The queue name is ignored. Job and completion travel in one posted task, so the completion
// follows the job directly; either may be empty.
void X11Windows::offMain(const std::string& /*queue*/, std::function<void()> job, std::function<void()> done) {
    d_->scheduler->post([job = std::move(job), done = std::move(done)] {
        if (job) job();
        if (done) done();
    });
}

// Besides returning the displays it updates the root origin, so callers that keep coordinates must
// read rootOrigin() again afterwards.
std::vector<Display> X11Windows::displays() {
    std::lock_guard g(d_->lock);
    Impl& d = *d_;
    std::vector<Display> out;
    if (d.stub) return out;
    std::vector<Monitor> monitors;
    if (d.randr) {
        if (auto* r = xcb_randr_get_monitors_reply(d.c, xcb_randr_get_monitors(d.c, d.root, 1), nullptr)) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it)) {
                Monitor m{{double(it.data->x), double(it.data->y), double(it.data->width), double(it.data->height)},
                          bool(it.data->primary), it.data->name, {}};
                // RandR gives a monitor's name as an atom, so the text takes another round trip.
                // If that fails the name stays empty.
                if (auto* n = xcb_get_atom_name_reply(d.c, xcb_get_atom_name(d.c, it.data->name), nullptr)) {
                    m.name.assign(xcb_get_atom_name_name(n), std::size_t(xcb_get_atom_name_name_length(n)));
                    std::free(n);
                }
                monitors.push_back(m);
            }
            std::free(r);
        }
    }
    if (monitors.empty()) {
        auto* g2 = xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, d.root), nullptr);
        if (g2) monitors.push_back({{0, 0, double(g2->width), double(g2->height)}, true, 1, "screen"});
        std::free(g2);
    }
    auto* rootGeometry = xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, d.root), nullptr);
    const Size root{rootGeometry ? double(rootGeometry->width) : 0, rootGeometry ? double(rootGeometry->height) : 0};
    std::free(rootGeometry);
    std::vector<Strut> struts;
    for (xcb_window_t w : d.stacking()) {
        // Four widths for left, right, top and bottom, then a start and an end for each side along
        // its edge.
        auto s = d.cardinals(w, d.a.strutPartial, 12);
        if (s.size() < 12) {
            // The older property has no spans, so the strut is taken to run along the whole edge
            // of the root.
            const auto plain = d.cardinals(w, d.a.strut, 4);
            if (plain.size() == 4)
                s = {plain[0], plain[1], plain[2], plain[3], 0, std::uint32_t(root.height), 0, std::uint32_t(root.height), 0,
                     std::uint32_t(root.width), 0, std::uint32_t(root.width)};
        }
        if (s.size() >= 12) {
            Strut strut{};
            std::copy(s.begin(), s.begin() + 12, strut.begin());
            struts.push_back(strut);
        }
    }
    out = layout(monitors, struts, root);
    const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    // Must pick the same monitor that layout puts first; otherwise the frames and the origin would
    // disagree. Without a primary, both take the first in the list.
    const Rect origin = primary != monitors.end() ? primary->frame : monitors.empty() ? Rect{} : monitors.front().frame;
    d.originX = origin.x;
    d.originY = origin.y;
    return out;
}

// Turns monitors and struts into displays relative to the main one, with no call to the server.
// Strut widths count from the root's edges, not from the monitor's.
std::vector<Display> X11Windows::layout(std::vector<Monitor> monitors, const std::vector<Strut>& struts, Size root) {
    // Brings the primary to the front, where mainDisplay looks for it, and keeps the order of the
    // rest.
    std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    std::vector<Display> out;
    if (monitors.empty()) return out;
    const Rect primary = monitors.front().frame;
    // Half-open spans: a strut's end is its last row or column.
    auto overlaps = [](double a0, double a1, double b0, double b1) { return a0 < b1 && b0 < a1; };
    for (const Monitor& m : monitors) {
        const Rect& r = m.frame;
        double left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
        for (const Strut& s : struts) {
            // With monitors at x 0 and 1920, a left strut of 60 cuts the first to start at 60; it
            // does not reach the second, as 60 is less than 1920. Adding 1.0 makes the sum a
            // double, so a huge end value cannot wrap to 0.
            if (s[0] > r.x && overlaps(s[4], s[5] + 1.0, r.y, r.y + r.height)) left = std::max(left, double(s[0]));
            // On a root 3840 wide, a right strut of 60 begins at 3780. That lies inside a monitor
            // spanning 1920 to 3840 and beyond one ending at 1920.
            if (s[1] && root.width - s[1] < r.x + r.width && overlaps(s[6], s[7] + 1.0, r.y, r.y + r.height))
                right = std::min(right, root.width - s[1]);
            // A top strut of 30 spanning columns 1920 to 3839 lowers the top of the monitor at
            // 1920 to 30. The one at 0 keeps its full height, because its columns end before 1920.
            if (s[2] > r.y && overlaps(s[8], s[9] + 1.0, r.x, r.x + r.width)) top = std::max(top, double(s[2]));
            if (s[3] && root.height - s[3] < r.y + r.height && overlaps(s[10], s[11] + 1.0, r.x, r.x + r.width))
                bottom = std::min(bottom, root.height - s[3]);
        }
        Display display;
        display.id = m.id;
        display.name = m.name;
        display.frame = {r.x - primary.x, r.y - primary.y, r.width, r.height};
        // Struts that cover a whole monitor would give a negative size, so it stops at 0.
        display.visibleFrame = {left - primary.x, top - primary.y, std::max(0.0, right - left), std::max(0.0, bottom - top)};
        display.scale = 1.0;
        out.push_back(display);
    }
    return out;
}

// ---- the program's own windows ------------------------------------------------------------------

std::optional<OwnWindows::Id> X11OwnWindows::topWindowAt(Point p) const {
    const auto id = own_.topWindowAt(p);
    if (!id) return id;
    const auto window = own_.info(*id);
    // For a titled window the program's own order is not enough, as another application's window
    // may lie over it. The desktop's stacking then decides, and a foreign window on top hides
    // ours.
    if (!window || !window->titled) return id;
    const auto top = windows_.elementAt(p);
    if (top && windows_.pid(*top) != ownPid_) return std::nullopt;
    return id;
}

// For an untitled window, remembers which other application's window was active, so that giveBack
// can return the focus there.
void X11OwnWindows::makeKey(Id id) {
    own_.makeKey(id);
    const auto window = own_.info(id);
    if (!window || window->titled) return;
    // A record made for another panel is dropped. One for the same panel stays even if the program
    // is active by now, so a repeated call does not lose the window to return to.
    if (tookFocus_ && tookFocus_->first != id) tookFocus_.reset();
    if (const auto active = windows_.activeWindow(); active && windows_.pid(*active) != ownPid_) tookFocus_ = {id, *active};
}

void X11OwnWindows::update(Id id, const OwnWindow& window) {
    own_.update(id, window);
    if (!window.visible) giveBack(id);
}

void X11OwnWindows::remove(Id id) {
    giveBack(id);
    own_.remove(id);
}

void X11OwnWindows::resignKey(Id id) {
    own_.resignKey(id);
    giveBack(id);
}

// Does nothing unless this window holds the record, so hiding, resigning and removing the same
// panel return the focus once.
void X11OwnWindows::giveBack(Id id) {
    if (!tookFocus_ || tookFocus_->first != id) return;
    // Copied out before the reset, which destroys the record.
    const AXElement back = tookFocus_->second;
    tookFocus_.reset();
    // Unless a click chose a third window for the user; the desktop may not yet name the panel active.
    if (const auto active = windows_.activeWindow(); active && *active != back && windows_.pid(*active) != ownPid_)
        return;
    windows_.perform(back, AXName::raise);
}

// ---- screens ------------------------------------------------------------------------------------

X11Screens::X11Screens(X11Windows& windows, std::function<void(Point)> originChanged)
    : windows_(windows), originChanged_(std::move(originChanged)) {
    // The hook captures this object, so the windows object must outlive it; the destructor unhooks
    // it.
    windows_.onScreensChanged = [this] { refresh(); };
    list_ = windows_.displays();
    // Reported even though nothing has changed yet, so the receiver starts with the right origin.
    if (originChanged_) originChanged_(windows_.rootOrigin());
}

X11Screens::~X11Screens() { windows_.onScreensChanged = nullptr; }

std::optional<Display> X11Screens::mainDisplay() const {
    if (list_.empty()) return std::nullopt;
    return list_.front();
}

// The number returned is what removeObserver needs to end the observation.
std::uint64_t X11Screens::observeChanges(std::function<void()> observer) {
    const auto id = next_++;
    observers_[id] = std::move(observer);
    return id;
}

void X11Screens::removeObserver(std::uint64_t id) { observers_.erase(id); }

void X11Screens::refresh() {
    auto now = windows_.displays();
    if (now == list_) return;
    list_ = std::move(now);
    // Comes before the observers, so that they find the new origin in place when they convert
    // coordinates.
    if (originChanged_) originChanged_(windows_.rootOrigin());
    // Loops over a copy, so an observer may add or remove observers while it runs. One removed
    // during the round is still called in it.
    for (const auto& [id, observer] : std::map(observers_)) observer();
}

} // namespace varnok::platform
