/*
 * Draws the highlight in overlay panels and decides when they can be seen. Monitored events reach
 * handle(), which records the time, moves the panels to the pointer and lets refreshVisibility()
 * choose between shown and hidden; a repeating timer asks the same question while no events come.
 * apply() builds the panels for the current style: one per display for the spotlight, otherwise a
 * single small one at the pointer. Fade timers hold plain panel pointers, so they are cancelled
 * before the panels they refer to are destroyed.
 */
#include "present/views/PresentCursor.h"

#include "present/CursorGeometry.h"
#include "present/views/CursorOverlayPanel.h"
#include "present/views/DrawColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

#include <algorithm>

namespace varnok {

namespace G = CursorGeometry;

// One click's expanding circle. It owns its panel and the timer that drives it, while the painter
// and the timer callback refer back to it by plain pointer.
struct PresentCursor::Ripple {
    std::unique_ptr<CursorOverlayPanel> panel;
    double progress = 0;   // 0…1 of the growth and fade
    Timer steps;
};

PresentCursor::PresentCursor(CursorServices services) : services_(std::move(services)) {}

// The guard ends first so that wrapped callbacks no longer reach this object, then stop() releases
// the monitors, the observer and the panels.
PresentCursor::~PresentCursor() {
    guard_.end();
    stop();
}

// Does nothing when already running. The rest period counts from this moment and no earlier click
// is remembered, so a previous run cannot affect what is shown. The final apply() needs running_
// to be set and location_ to be filled in.
void PresentCursor::start() {
    if (running_) return;
    running_ = true;
    location_ = services_.pointer ? services_.pointer() : platform::Point{};
    lastMove_ = services_.scheduler->now();
    lastClick_.reset();
    shown_ = false;
    installMonitors();
    if (services_.screens)
        screenObserver_ = services_.screens->observeChanges(guard_.wrap([this] {
            if (running_) apply();
        }));
    // A resting pointer sends no events, so hiding after a rest has to be found by polling.
    idleTimer_ = services_.scheduler->every(0.2, guard_.wrap([this] { refreshVisibility(true); }));
    apply();
}

void PresentCursor::installMonitors() {
    if (!services_.taps) return;
    if (auto id = services_.taps->addGlobalMonitor(eventMask, guard_.wrap([this](const platform::Event& e) {
            handle(e.type);
        })))
        globalMonitors_.push_back(id);
    // This callback has to return a value, so it checks the guard's token itself and returns true
    // whether or not the event was handled.
    if (auto id = services_.taps->addLocalMonitor(eventMask, [token = guard_.token(), this](platform::Event& e) {
            if (token) handle(e.type);
            return true;
        }))
        localMonitors_.push_back(id);
}

void PresentCursor::stop() {
    if (!running_) return;
    running_ = false;
    if (services_.taps) {
        for (auto id : globalMonitors_) services_.taps->removeGlobalMonitor(id);
        for (auto id : localMonitors_) services_.taps->removeLocalMonitor(id);
    }
    globalMonitors_.clear();
    localMonitors_.clear();
    idleTimer_.cancel();
    idleTimer_ = {};
    if (services_.screens && screenObserver_) services_.screens->removeObserver(screenObserver_);
    screenObserver_ = 0;
    // Pending fade steps point into the panels, so they go before the panels are released.
    for (const Timer& t : fades_) t.cancel();
    fades_.clear();
    panel_.reset();
    spots_.clear();
    for (auto& r : ripples_) r->steps.cancel();
    ripples_.clear();
    shown_ = false;
}

void PresentCursor::toggle() {
    if (running_)
        stop();
    else
        start();
}

// Also runs when the displays change, which is how the spotlight gains or loses panels. The
// pointer panel is kept when switching between ring, disc and laser, and dropped for the
// spotlight.
void PresentCursor::apply() {
    if (!running_) return;
    const PresentSettings::Cursor c = settings();
    for (const Timer& t : fades_) t.cancel();
    fades_.clear();
    if (c.style == CursorStyle::spotlight) {
        panel_.reset();
        spots_.clear();
        const std::vector<platform::Display> displays =
            services_.screens ? services_.screens->displays() : std::vector<platform::Display>{};
        for (const platform::Display& d : displays) {
            Spot spot;
            spot.screen = d.frame;
            spot.panel = std::make_unique<CursorOverlayPanel>(d.frame, platform::WindowLevel::cursorSpotlight,
                                                              services_.windows, true);
            Spot* at = &spots_.emplace_back(std::move(spot));
            // The painter captures the index and not the address, because a later emplace_back can
            // move the Spot elements. The pointer taken above is used only before the next one is
            // added.
            const std::size_t index = spots_.size() - 1;
            at->panel->painter = [this, index](QPainter& p, double w, double h) {
                if (index >= spots_.size()) return;
                const platform::Rect& hole = spots_[index].hole;
                QPainterPath path;
                // With the odd-even rule the area inside both the rectangle and the ellipse counts
                // as outside, which leaves the hole unpainted.
                path.setFillRule(Qt::OddEvenFill);
                path.addRect(0, 0, w, h);
                path.addEllipse(QRectF(hole.x, hole.y, hole.width, hole.height));
                p.fillPath(path, QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(settings().opacity, 0.0, 1.0))));
            };
        }
    } else {
        spots_.clear();
        const double d = G::diameter(c.style, c.size);
        const platform::Rect frame = G::panelFrame(c.style, location_, c.size);
        if (!panel_) panel_ = std::make_unique<CursorOverlayPanel>(frame, platform::WindowLevel::cursorPointer, services_.windows);
        panel_->painter = [this, d](QPainter& p, double, double) {
            const PresentSettings::Cursor& s = settings();
            const double opacity = std::clamp(s.opacity, 0.0, 1.0);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::NoBrush);
            switch (s.style) {
            case CursorStyle::ring: {
                const double w = G::ringWidth(s.size);
                QPen pen(DrawColors::rgb(s.color, opacity));
                pen.setWidthF(w);
                p.setPen(pen);
                // The pen is centred on the outline, so the rectangle is inset by half its width.
                // With d = 40 and w = 4 it starts at 2 and is 36 wide, and the stroke runs from
                // diameter 32 to exactly 40.
                p.drawEllipse(QRectF(w / 2, w / 2, d - w, d - w));
                break;
            }
            case CursorStyle::disc:
                p.setBrush(DrawColors::rgb(s.color, opacity));
                p.drawEllipse(QRectF(0, 0, d, d));
                break;
            case CursorStyle::laser:
                // The laser dot is never fainter than 0.85: an opacity of 0.3 is drawn at 0.85,
                // and 0.9 stays 0.9.
                p.setBrush(DrawColors::rgb(s.color, std::max(opacity, 0.85)));
                p.drawEllipse(QRectF(0, 0, d, d));
                break;
            case CursorStyle::spotlight: break;
            }
        };
        panel_->setFrame(frame);
        const int side = static_cast<int>(std::ceil(d));
        QRegion shape(0, 0, side, side, QRegion::Ellipse);
        if (c.style == CursorStyle::ring) {
            const int w = static_cast<int>(std::floor(G::ringWidth(c.size)));
            shape = shape.subtracted(QRegion(w, w, side - 2 * w, side - 2 * w, QRegion::Ellipse));
        }
        if (panel_->shaped()) panel_->setShape(shape);
        panel_->redraw();
    }
    // Hidden first, then decided again without a fade.
    shown_ = false;
    // Clearing shown_ makes refreshVisibility() treat showing as a change, so it brings the new
    // panels to the front. If the highlight should stay hidden, nothing changes there and this
    // zero alpha is what remains.
    for (CursorOverlayPanel* p : shownPanels()) p->setAlpha(0);
    moveTo(location_);
    refreshVisibility(false);
}

// The spotlight's panels stay where they are and only their holes move, each computed for its own
// display; the other styles move the panel itself. The panels must already match the current
// style, which apply() sees to.
void PresentCursor::moveTo(platform::Point p) {
    location_ = p;
    const PresentSettings::Cursor& c = settings();
    if (c.style == CursorStyle::spotlight) {
        for (Spot& s : spots_) {
            s.hole = G::spotlightHole(p, c.size, s.screen);
            if (s.panel->shaped())
                s.panel->setShape(QRegion(0, 0, static_cast<int>(s.screen.width), static_cast<int>(s.screen.height))
                                  .subtracted(QRegion(static_cast<int>(s.hole.x), static_cast<int>(s.hole.y),
                                                      static_cast<int>(s.hole.width), static_cast<int>(s.hole.height),
                                                      QRegion::Ellipse)));
            s.panel->redraw();
        }
    } else if (panel_) {
        const platform::Rect f = G::panelFrame(c.style, p, c.size);
        panel_->moveOrigin({f.x, f.y});
    }
}

// The event supplies only its type; the position is read from the pointer service, or stays as it
// was when there is none. Times are stored before refreshVisibility() because its decision depends
// on them. A click also counts as movement.
void PresentCursor::handle(platform::EventType type) {
    if (!running_) return;
    const platform::Point p = services_.pointer ? services_.pointer() : location_;
    const TimePoint now = services_.scheduler->now();
    using T = platform::EventType;
    const bool click = type == T::leftMouseDown || type == T::rightMouseDown || type == T::otherMouseDown;
    if (click) lastClick_ = now;
    lastMove_ = now;
    moveTo(p);
    refreshVisibility(true);
    if (click && settings().ripple && !hiddenByDrawing_) showRipple(p);
}

// Chosen by the style in the live settings, so the result is empty until apply() has built panels
// for that style.
std::vector<CursorOverlayPanel*> PresentCursor::shownPanels() const {
    std::vector<CursorOverlayPanel*> out;
    if (settings().style == CursorStyle::spotlight) {
        for (const Spot& s : spots_) out.push_back(s.panel.get());
    } else if (panel_) {
        out.push_back(panel_.get());
    }
    return out;
}

void PresentCursor::setHiddenByDrawing(bool hidden) {
    if (hidden == hiddenByDrawing_) return;
    hiddenByDrawing_ = hidden;
    refreshVisibility(true);
}

// Acts only when the answer changes, so a stream of move events does not restart the fade. Hiding
// is immediate; only showing can fade. While the drawing hides the highlight, the show setting is
// not consulted.
void PresentCursor::refreshVisibility(bool animated) {
    if (!running_) return;
    bool target;
    if (hiddenByDrawing_) {
        if (!shown_) return;
        target = false;
    } else {
        target = !G::shouldHide(settings().show, services_.scheduler->now(), lastMove_, lastClick_);
    }
    if (target == shown_) return;
    shown_ = target;
    // A fade step left over from an earlier showing would raise the alpha of a panel that has just
    // been hidden.
    for (const Timer& t : fades_) t.cancel();
    fades_.clear();
    for (CursorOverlayPanel* panel : shownPanels()) {
        if (!target) {
            panel->setAlpha(0);
            continue;
        }
        panel->orderFront();
        if (animated && !reduceMotion())
            fadeIn(*panel);
        else
            panel->setAlpha(1);
    }
}

void PresentCursor::fadeIn(CursorOverlayPanel& panel) {
    // Three steps on the scheduler, so that a test can see the fade.
    panel.setAlpha(0);
    // With fadeSeconds at 0.15 the steps fall at 0.05, 0.10 and 0.15 s and set alpha to 1/3, 2/3
    // and 1.
    for (int step = 1; step <= 3; ++step)
        fades_.push_back(services_.scheduler->after(fadeSeconds * step / 3, guard_.wrap([p = &panel, step] {
            p->setAlpha(step / 3.0);
        })));
}

void PresentCursor::showRipple(platform::Point at) {
    if (reduceMotion()) return;
    const PresentSettings::Cursor c = settings();
    const platform::Rect frame = G::rippleFrame(at, c.size);
    auto ripple = std::make_unique<Ripple>();
    ripple->panel = std::make_unique<CursorOverlayPanel>(frame, platform::WindowLevel::cursorPointer, services_.windows);
    Ripple* r = ripple.get();
    // The colour is fixed at the click, with an opacity of at least 0.6, so a highlight set to 0.2
    // still gives a ripple at 0.6.
    const QColor color = DrawColors::rgb(c.color, std::max(std::clamp(c.opacity, 0.0, 1.0), 0.6));
    r->panel->painter = [r, color](QPainter& p, double w, double h) {
        if (r->progress >= 1) return;
        const double scale = 0.3 + 0.7 * r->progress;
        p.setOpacity(p.opacity() * (1 - r->progress));
        p.translate(w / 2, h / 2);
        p.scale(scale, scale);
        QPen pen(color);
        pen.setWidthF(2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The inset of 2 leaves room for the pen, which reaches 1 beyond the outline.
        p.drawEllipse(QRectF(-w / 2 + 2, -h / 2 + 2, w - 4, h - 4));
    };
    r->panel->setAlpha(1);
    r->panel->orderFront();
    const TimePoint began = services_.scheduler->now();
    // Ease-out growth and fade, stepped on the scheduler.
    r->steps = services_.scheduler->every(1.0 / 30, guard_.wrap([this, r, began] {
        const double t = std::min((services_.scheduler->now() - began) / rippleSeconds, 1.0);
        // Halfway through, t = 0.5 gives a progress of 0.75, so the circle is at 0.825 of its full
        // size and a quarter of its opacity.
        r->progress = 1 - (1 - t) * (1 - t);
        r->panel->redraw();
        if (t >= 1) r->steps.cancel();
    }));
    ripples_.push_back(std::move(ripple));
    // Removal comes slightly after the 0.3 s animation, leaving time for the last step. The ripple
    // is looked up in the list because stop() may have cleared it in the meantime.
    services_.scheduler->after(rippleLifetime, guard_.wrap([this, r] {
        auto it = std::find_if(ripples_.begin(), ripples_.end(), [r](const auto& x) { return x.get() == r; });
        if (it == ripples_.end()) return;
        (*it)->steps.cancel();
        ripples_.erase(it);
    }));
}

} // namespace varnok
