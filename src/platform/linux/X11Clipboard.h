#pragma once
// The clipboard while a text is pasted through it, on a connection and a thread of its own: an
// owner in this process (the toolkit's clipboard) asks and waits on the main thread, so the main
// thread can never be the one that answers. For each text the worker reads the user's clipboard
// (every target its owner offers, large ones in pieces), takes the clipboard with the text, tells
// the session (ready), and once an application has fetched the text serves the user's contents
// again (done), in pieces to whoever cannot take them whole. Texts and the restored contents
// carry the transient mark, so that no history keeps them.
//
// A read waits on the owner: for its answer to each target and for each piece, and no longer
// than the owner stays silent for `silence`, nor once its window is gone.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnok::platform {

class X11ClipWorker {
public:
    enum News : std::uint32_t { ready = 1, done = 2 };
    static constexpr std::chrono::milliseconds silence{3000};
    // The largest piece sent at once; bigger contents go in pieces of this size.
    static constexpr std::size_t piece = 256 * 1024;

    // session: the session's connection (main thread only) and its window for the news, which
    // name the selection (second word). selection: the CLIPBOARD, or PRIMARY for a terminal's paste.
    static std::unique_ptr<X11ClipWorker> start(const std::string& display, xcb_connection_t* main, xcb_window_t session,
                                                const char* selection = "CLIPBOARD");
    ~X11ClipWorker();
    X11ClipWorker(const X11ClipWorker&) = delete;
    X11ClipWorker& operator=(const X11ClipWorker&) = delete;

    // Main thread: the next text to paste; its number, counted from 1.
    std::uint64_t offer(std::string text);
    // Main thread: the paste key of text n is out: its wait for the application starts now (until
    // then it waits as long as the other selection takes to be ready).
    void pasted(std::uint64_t n);
    // Main thread: the paste of text n is over (the other selection was read): what the user had
    // comes back now.
    void finish(std::uint64_t n);

private:
    X11ClipWorker() = default;
    enum class Phase { idle, targets, fetching, pasting };
    using Clock = std::chrono::steady_clock;

    // The user's clipboard as its owner gave it, one entry a target.
    struct Saved {
        xcb_atom_t target = 0, type = 0;
        std::uint8_t format = 8;
        std::string data;
    };
    // Contents given in pieces to a requestor, each piece once it deleted the one before.
    struct Outgoing {
        xcb_window_t requestor = 0;
        xcb_atom_t property = 0, type = 0;
        std::uint8_t format = 8;
        std::shared_ptr<const std::string> data;
        std::size_t sent = 0;
    };

    xcb_atom_t atom(const char* name);
    void wake();
    void run();
    void handle(xcb_generic_event_t* ev);
    void begin();
    void fetchNext();
    void take();
    void restore();
    void tell(News news);
    void serve(const xcb_selection_request_event_t& r);
    void sendPiece(Outgoing& o);
    void heard() { deadline_ = Clock::now() + silence; }
    std::string takeProperty(xcb_atom_t* type, std::uint8_t* format);

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0, session_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0, text_ = 0, plain_ = 0, incr_ = 0, timestamp_ = 0,
               transient_ = 0, property_ = 0, news_ = 0, wake_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::deque<std::string> offered_;
    std::uint64_t offers_ = 0, pastedUpTo_ = 0, finishedUpTo_ = 0;
    bool quit_ = false;
    xcb_connection_t* main_ = nullptr;
    // The worker's own.
    Phase phase_ = Phase::idle;
    bool holding_ = false;
    std::vector<Saved> saved_;
    std::string pasting_;
    std::uint64_t current_ = 0;   // the number of the text being pasted
    bool armed_ = false;          // its paste key is out
    std::vector<xcb_atom_t> wanted_;
    std::size_t next_ = 0;
    xcb_window_t owner_ = 0;
    // A target whose contents come in pieces, while they come.
    bool incoming_ = false;
    Saved partial_;
    std::vector<Outgoing> outgoing_;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    Clock::time_point deadline_{};
};

} // namespace varnok::platform
