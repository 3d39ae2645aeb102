/*
 * Moves and resizes windows while a modifier combination is held, by dragging or, with hover on,
 * by pointer movement alone. The event handler checks the window under the cursor, hands a Grab to
 * a background queue, and from then on only stores the newest point and enqueues a pump. The queue
 * writes other applications' windows itself and posts changes to own windows, panels and
 * lastResult back to the main thread. configure must succeed with a feature switched on before
 * events arrive; stop raises the epoch, which drops posts still on their way.
 */
#include "window/WindowDrag.h"

#include "platform/AppID.h"
#include "base/L10n.h"
#include "base/VirtualClock.h"
#include "window/AXWin.h"

#include <future>

namespace varnok {

using platform::AXElement;
using platform::Event;
using platform::EventType;
using platform::Point;
using platform::Rect;

// One drag as settled by beginGrab, which sets either win or own, not both. start and cursor0 stay
// fixed afterwards, so each step is computed from the whole offset and rounding cannot add up.
// Frames here count from the top left; primaryHeight turns them into the panels' bottom-left
// rectangles.
struct WindowDrag::Grab {
    std::optional<AXElement> win;
    std::optional<platform::OwnWindows::Id> own;
    Mode mode = Mode::move;
    Rect start;
    Point cursor0;
    WindowEdges edges;
    std::vector<SnapScreen> screens;   // empty: the drag does not snap
    bool wide = false;
    std::optional<SnapGeometry::Hit> zone;
    // Set for resizing another application's window with live resizing off: only the panel follows
    // the cursor until the end.
    bool outline = false;
    std::optional<Rect> outlineRect;
    double primaryHeight = 0;
    std::uint64_t epoch = 0;
};

// What the queue's work reaches. Its jobs keep it alive; what they hand back to the main thread
// runs only while the engine is there and has not been stopped since the grab began.
struct WindowDrag::Queue {
    Queue(platform::AXWindows& ax, std::shared_ptr<SnapMemory> snaps) : ax(ax), snaps(std::move(snaps)) {}

    platform::AXWindows& ax;
    std::shared_ptr<SnapMemory> snaps;
    std::function<void(std::uint64_t epoch, std::function<void(WindowDrag&)>)> toMain;

    std::mutex lock;                 // guards latest and dragging only
    std::optional<Point> latest;
    bool dragging = false;

    std::optional<Grab> grab;        // the queue's own
    // The point last applied, so that pumps which piled up behind it do not write the same frame
    // again.
    std::optional<Point> lastPoint;
    // Raised before a job is handed over and lowered after it ran, so zero means that no job is
    // waiting or running.
    std::atomic<int> pending{0};

    // Stamps the work with the grab's epoch, so it must be called before the grab is reset.
    void main(std::function<void(WindowDrag&)> fn) { toMain(grab ? grab->epoch : 0, std::move(fn)); }
    std::optional<Point> newest() {
        std::lock_guard g(lock);
        return latest;
    }

    void setResized(AXElement win, const Rect& r, WindowEdges e) {
        // Only a moving left or top edge shifts the origin; for the right and bottom edges the
        // size is enough.
        if (e.left || e.top) ax.setPosition(win, {r.x, r.y});
        ax.setSize(win, {r.width, r.height});
        if (!e.left && !e.top) return;
        // An application may take another size than asked, say 310 wide for 300. The origin is
        // then worked out again from the size it took and written a second time.
        auto now = ax.frame(win);
        if (!now || (now->width == r.width && now->height == r.height)) return;
        const Point o = WindowGeometry::anchored(r, {now->width, now->height}, e);
        ax.setPosition(win, o);
    }

    void apply(Point cursor) {
        Grab& g = *grab;
        // Measured from the press, not from the last step: with start at (100, 100), a cursor gone
        // from (500, 300) to (520, 290) puts the window at (120, 90), however many points were
        // skipped between.
        const double dx = cursor.x - g.cursor0.x;
        const double dy = cursor.y - g.cursor0.y;
        const Rect sized = WindowGeometry::resized(g.start, g.edges, dx, dy);
        if (g.own) {
            const Rect to = g.mode == Mode::move ? Rect{g.start.x + dx, g.start.y + dy, g.start.width, g.start.height} : sized;
            // The id and frame are copied because the grab may be gone by the time the main thread
            // runs this.
            main([id = *g.own, to](WindowDrag& d) { d.s_.own.setFrame(id, to); });
        } else if (g.mode == Mode::move) {
            ax.setPosition(*g.win, {g.start.x + dx, g.start.y + dy});
        } else if (!g.outline) {
            setResized(*g.win, sized, g.edges);
        } else {
            // Kept for finishOutline, which gives the window this size once.
            g.outlineRect = sized;
            main([r = WindowGeometry::fromAX(sized, g.primaryHeight)](WindowDrag& d) { d.s_.outline.show(r); });
        }
    }

    void trackZone(Point cursor) {
        Grab& g = *grab;
        std::vector<Rect> fulls;
        for (const auto& s : g.screens) fulls.push_back(s.full);
        // The cursor is tested against the full screens, while the preview uses the visible area.
        // fulls has the order of g.screens, so z->screen indexes both.
        const auto z = SnapGeometry::zone(cursor, fulls, g.wide);
        const bool changed = z != g.zone;
        g.zone = z;
        // The panel hears only of changes; leaving a zone is one too and posts an empty rectangle,
        // which hides the preview.
        if (!changed) return;
        std::optional<Rect> shown;
        if (z) shown = WindowGeometry::fromAX(SnapGeometry::frame(z->zone, g.screens[z->screen].visible), g.primaryHeight);
        main([shown](WindowDrag& d) { d.s_.preview.show(shown); });
    }

    void finishOutline() {
        Grab& g = *grab;
        if (!g.outline) return;
        main([](WindowDrag& d) { d.s_.outline.show(std::nullopt); });
        // A hover that ends before another mouse move has applied no point, so there is no
        // rectangle and the window keeps its size.
        if (g.outlineRect && g.win) setResized(*g.win, *g.outlineRect, g.edges);
    }

    void finishSnap() {
        Grab& g = *grab;
        if (g.screens.empty()) return;
        main([](WindowDrag& d) { d.s_.preview.show(std::nullopt); });
        // pump has just tracked the last point, so this is the zone under the cursor at the end of
        // the drag.
        if (!g.zone) return;
        const Rect target = SnapGeometry::frame(g.zone->zone, g.screens[g.zone->screen].visible);
        if (g.own) {
            main([id = *g.own, target](WindowDrag& d) { d.s_.own.setFrame(id, target); });
        } else {
            const auto current = ax.frame(*g.win);
            ax.setPosition(*g.win, {target.x, target.y});
            ax.setSize(*g.win, {target.width, target.height});
            // The position is written again because an application can shift or limit a window
            // while its size changes.
            ax.setPosition(*g.win, {target.x, target.y});
            const Rect snapped = ax.frame(*g.win).value_or(target);
            // What is remembered joins two moments: the place to which the drag had brought the
            // window and the size it had at the start. The snapped frame is read back, since it
            // may differ from the target.
            const Point from = current ? Point{current->x, current->y} : Point{g.start.x, g.start.y};
            snaps->remember(*g.win, {from.x, from.y, g.start.width, g.start.height}, snapped);
        }
        main([zone = g.zone->zone](WindowDrag& d) {
            d.lastResult = Result{L("寄せる: %@", label(zone)), true, d.s_.scheduler.now()};
        });
    }

    // Catches up with the newest point, and with final also ends the drag. If three drag events
    // queue up, the first pump applies the newest point and the other two find it equal to
    // lastPoint. The last point is applied before finishing, as both finish steps use its results;
    // without a grab nothing happens.
    void pump(bool final) {
        if (!grab) return;
        if (auto p = newest()) {
            if (!lastPoint || *lastPoint != *p) {
                apply(*p);
                lastPoint = p;
            }
            if (!grab->screens.empty()) trackZone(*p);
        }
        if (!final) return;
        finishOutline();
        finishSnap();
        grab.reset();
    }
};

WindowDrag::WindowDrag(Services services)
    : s_(std::move(services)), queue_(std::make_shared<Queue>(s_.ax, s_.snaps)) {
    // Both checks run on the main thread, just before the work: the token guards against an engine
    // already destroyed, the epoch against one stopped since the grab. The scheduler is held by
    // reference and must outlive the queue's jobs.
    queue_->toMain = [&scheduler = s_.scheduler, token = guard_.token(), this](std::uint64_t epoch,
                                                                               std::function<void(WindowDrag&)> fn) {
        scheduler.post([token, this, epoch, fn = std::move(fn)] {
            if (token && epoch == epoch_) fn(*this);
        });
    };
}

// Jobs still queued hold the Queue themselves and may run on; with the guard ended, what they post
// back does nothing.
WindowDrag::~WindowDrag() {
    guard_.end();
    tap_.reset();
}

double WindowDrag::primaryHeight(const platform::Screens& screens) {
    const auto list = screens.displays();
    return list.empty() ? 0 : list.front().frame.height;
}

// Jobs have to run one at a time and in this order: grab and lastPoint have no lock, and a grab
// must be in place before its pumps.
void WindowDrag::enqueue(std::function<void(Queue&)> job) {
    ++queue_->pending;
    s_.scheduler.background(s_.queueName, [q = queue_, job = std::move(job)] {
        job(*q);
        --q->pending;
    }, {});
}

// Waits for the jobs queued so far; what they posted to the main thread may still be outstanding.
void WindowDrag::drain() {
    if (queue_->pending == 0) return;
    // Blocking on the promise below would stop the very thread that has to run these jobs.
    if (auto* clock = dynamic_cast<VirtualClock*>(&s_.scheduler)) {
        // The clock runs the queue on the main thread, at its next turn.
        for (int turns = 0; turns < 8 && queue_->pending > 0; ++turns) clock->runPending();
        return;
    }
    // This job queues up behind the earlier ones, so its turn means they are through.
    std::promise<void> done;
    auto ran = done.get_future();
    s_.scheduler.background(s_.queueName, [&done] { done.set_value(); }, {});
    ran.wait();
}

namespace {
// The event flags of the combinations that select a drag.
std::vector<std::uint64_t> clickModifiers(const WindowSettings& s) {
    std::vector<std::uint64_t> out;
    if (s.move && s.moveMods) out.push_back(WindowGeometry::eventFlags(s.moveMods));
    if (s.resize && s.resizeMods) out.push_back(WindowGeometry::eventFlags(s.resizeMods));
    return out;
}
} // namespace

// True means the settings are in force, which includes everything being switched off. False means
// that the settings have a problem, accessibility permission is missing or the tap could not be
// created.
bool WindowDrag::configure(const WindowSettings& settings) {
    settings_ = settings;
    if (!settings.anyOn()) {
        stop();
        return true;
    }
    if (settings.problem() || !s_.permissions.accessibilityTrusted()) {
        stop();
        return false;
    }
    // An existing tap is kept: handle reads settings_ at each event, so only the click modifiers
    // need passing on.
    if (tap_) {
        tap_->setEnabled(true);
        tap_->takeClicks(clickModifiers(settings));
        return true;
    }
    using platform::eventMaskBit;
    const std::uint64_t mask = eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::leftMouseDragged) |
                               eventMaskBit(EventType::leftMouseUp) | eventMaskBit(EventType::mouseMoved) |
                               eventMaskBit(EventType::flagsChanged);
    tap_ = s_.taps.createSessionTap(mask, true, false, [this](Event& e) { return handle(e); });
    if (tap_) tap_->takeClicks(clickModifiers(settings));
    return bool(tap_);
}

// Drops a running drag without completing it. The tap goes first so that no event can start
// another. A grab begun at epoch 4 finds 5 afterwards, and its late posts are ignored.
void WindowDrag::stop() {
    tap_.reset();
    hoverMode_.reset();
    {
        std::lock_guard g(queue_->lock);
        queue_->dragging = false;
        queue_->latest.reset();
    }
    // Whatever the dropped drag still had on its way to the panels comes too late now.
    ++epoch_;
    if (s_.preview.shown()) s_.preview.show(std::nullopt);
    if (s_.outline.shown()) s_.outline.show(std::nullopt);
    // A plain reset instead of pump(true): no snap takes place and an outlined size is not
    // applied.
    enqueue([](Queue& q) {
        q.grab.reset();
        q.lastPoint.reset();
    });
}

// Returning true lets the event through to the application under the cursor, false swallows it.
bool WindowDrag::handle(Event& e) {
    switch (e.type) {
    case EventType::tapDisabledByTimeout:
    case EventType::tapDisabledByUserInput:
        // The system switches off a tap that answers too slowly; unless enabled again, it would
        // deliver nothing more.
        if (tap_) tap_->setEnabled(true);
        return true;
    default: break;
    }
    // Events that carry the marker pass untouched; a marker of 0 turns this check off.
    if (s_.marker && e.sourceUserData == s_.marker) return true;
    switch (e.type) {
    case EventType::leftMouseDown: {
        // Queues the hover's final pump ahead of the new grab, so that its drag is completed
        // first.
        if (hoverMode_) endHover();
        if (s_.suppress && s_.suppress()) return true;
        const auto mode = WindowGeometry::mode(e.flags, settings_);
        if (!mode) return true;
        auto grab = beginGrab(*mode, e.location, L("押して"));
        // A refused grab leaves the click to the application, and dragging stays false, so its
        // drag and release pass as well.
        if (!grab) return true;
        ++swallowed;
        {
            std::lock_guard g(queue_->lock);
            queue_->dragging = true;
            // A point left from an earlier drag would otherwise move the new window at once.
            queue_->latest.reset();
        }
        enqueue([grab = std::move(*grab)](Queue& q) {
            q.grab = grab;
            q.lastPoint.reset();
        });
        return false;
    }
    case EventType::leftMouseDragged:
    case EventType::leftMouseUp: {
        const bool up = e.type == EventType::leftMouseUp;
        {
            std::lock_guard g(queue_->lock);
            // Without a swallowed press, the drag and release belong to the application.
            if (!queue_->dragging) return true;
            queue_->latest = e.location;
            if (up) queue_->dragging = false;
        }
        ++swallowed;
        enqueue([up](Queue& q) { q.pump(up); });
        return false;
    }
    case EventType::mouseMoved: handleHover(WindowGeometry::mode(e.flags, settings_), e.location); return true;
    case EventType::flagsChanged:
        // Releasing or changing the modifiers ends a hover even if the mouse stands still.
        if (hoverMode_ && WindowGeometry::mode(e.flags, settings_) != hoverMode_) endHover();
        return true;
    default: return true;
    }
}

// Starts, continues or ends a hover according to the modifiers at each mouse move. A button drag
// has precedence. The same mode as before only passes on the new point; another mode finishes the
// old grab and takes a window afresh.
void WindowDrag::handleHover(std::optional<Mode> mode, Point at) {
    {
        std::lock_guard g(queue_->lock);
        if (queue_->dragging) return;
    }
    if (!settings_.hover || !mode || (s_.suppress && s_.suppress())) {
        if (hoverMode_) endHover();
        return;
    }
    if (mode == hoverMode_) {
        {
            std::lock_guard g(queue_->lock);
            queue_->latest = at;
        }
        enqueue([](Queue& q) { q.pump(false); });
        return;
    }
    if (hoverMode_) endHover();
    auto grab = beginGrab(*mode, at, L("なぞって"));
    // Set even for a refusal, which is then reported once until the mode changes.
    hoverMode_ = mode;
    if (!grab) {
        enqueue([](Queue& q) { q.grab.reset(); });
        return;
    }
    ++swallowed;
    {
        std::lock_guard g(queue_->lock);
        queue_->latest.reset();
    }
    enqueue([grab = std::move(*grab)](Queue& q) {
        q.grab = grab;
        q.lastPoint.reset();
    });
}

// Completes the hover as a release would, snap included; after a refusal the queue has no grab and
// the pump does nothing.
void WindowDrag::endHover() {
    hoverMode_.reset();
    enqueue([](Queue& q) { q.pump(true); });
}

std::int32_t WindowDrag::ownPid() const {
    for (const auto& a : s_.workspace.runningApplications())
        if (a.bundleID == s_.workspace.ownBundleID) return a.pid;
    return 0;
}

void WindowDrag::refuse(Mode mode, const std::string& how, const std::string& reason) {
    const std::string action = mode == Mode::move ? L("動かす") : L("大きさを変える");
    lastSkip = reason;
    lastResult = Result{L("%@つもりで%@が、つかめなかった（%@）", action, how, reason), false, s_.scheduler.now()};
}

// Picks the window under the cursor and prepares it, or records why not and returns nothing. It
// runs inside the event handler, before the queue has the grab, so its changes to the window come
// ahead of the first pump.
std::optional<WindowDrag::Grab> WindowDrag::beginGrab(Mode mode, Point at, const std::string& how) {
    const std::string action = mode == Mode::move ? L("動かす") : L("大きさを変える");
    Grab g;
    g.mode = mode;
    g.cursor0 = at;
    g.primaryHeight = primaryHeight(s_.screens);
    g.epoch = epoch_;
    const auto front = s_.workspace.frontmostApplication();

    std::optional<platform::OwnWindow> own;
    const auto ownId = s_.own.topWindowAt(at);
    if (ownId) own = s_.own.info(*ownId);
    // An own window that is hidden, untitled or full screen falls through to the other branch,
    // where the ownPid check refuses it if it is found there.
    if (own && own->visible && own->titled && !own->fullScreen) {
        g.own = ownId;
        g.start = own->frame;
        if (settings_.raise || (settings_.raiseSameApp && front && front->pid == ownPid())) s_.own.bringFront(*ownId);
        lastResult = Result{L("%@（%@）: Varnokのウインドウ", action, how), true, s_.scheduler.now()};
    } else {
        AXWin ax(s_.ax);
        const auto win = ax.window(at);
        // refuse returns nothing, so the comma supplies the empty result.
        if (!win) return refuse(mode, how, L("ウインドウが見つからない")), std::nullopt;
        // Limits how long an unresponsive application can hold up the calls that follow.
        s_.ax.setMessagingTimeout(*win, AXWin::pointTimeout);
        const std::int32_t pid = ax.pid(*win);
        if (pid == ownPid()) return refuse(mode, how, L("自分のウインドウ")), std::nullopt;
        if (ax.isFullScreen(*win)) return refuse(mode, how, L("フルスクリーン")), std::nullopt;
        if (!ax.settable(*win, platform::AXName::position)) return refuse(mode, how, L("位置を変えられない")), std::nullopt;
        std::optional<platform::RunningApp> app;
        for (const auto& a : s_.workspace.runningApplications())
            if (a.pid == pid) {
                app = a;
                break;
            }
        if (app && !app->bundleID.empty() && platform::findApp(settings_.excluded, app->bundleID) != settings_.excluded.end()) return refuse(mode, how, L("効かせないアプリ")), std::nullopt;
        const auto start = ax.frame(*win);
        if (!start) return refuse(mode, how, L("位置を読めない")), std::nullopt;
        g.win = win;
        g.start = *start;
        if (WindowSettings::shouldRaise(settings_, pid, front ? std::optional(front->pid) : std::nullopt)) {
            s_.ax.perform(*win, platform::AXName::raise);
            s_.workspace.activate(pid, platform::ActivateOption::none);
        }
        const std::string appName = app ? app->name : L("アプリ");
        g.outline = mode == Mode::resize && !settings_.resizeLive;
        lastResult = Result{action + "（" + how + "）: " + appName, true, s_.scheduler.now()};
    }
    g.edges = WindowGeometry::edges(at, g.start, settings_.corner);

    if (s_.noteClick) s_.noteClick();
    if (mode == Mode::move) {
        if (g.win)
            if (auto original = s_.snaps->takeIfSnapped(*g.win, g.start)) {
                const Rect to = SnapGeometry::unsnapped(g.start, *original, at);
                s_.ax.setSize(*g.win, {to.width, to.height});
                s_.ax.setPosition(*g.win, {to.x, to.y});
                g.start = s_.ax.frame(*g.win).value_or(to);
            }
        if (settings_.snap) {
            // Filled only for a move with snapping on; a resize leaves it empty, which keeps
            // trackZone and finishSnap out of it.
            g.screens = SnapScreen::current(s_.screens);
            g.wide = settings_.snapWide;
        }
    }
    return g;
}

} // namespace varnok
