// The overlays on a real X server, over a probe window of another application, without a
// compositing manager and with one (xcompmgr): the picture of the screen has the drawing's stroke
// where it was drawn and the probe's own colour beside it, the snap preview shows the probe
// through its fill, the cursor highlight's ring is there with the probe inside it, and the overlays
// the window manager stacks stay on screen on another workspace.

#include "app/AppModel.h"
#include "keyboard/Handoffs.h"
#include "present/views/DrawPanel.h"
#include "present/views/DrawSession.h"
#include "present/views/DrawToolbarView.h"
#include "present/views/PresentCursor.h"
#include "present/views/PresentFeature.h"
#include "present/views/TimerView.h"
#include "window/views/SnapPanels.h"
#include "x11panels/X11Panels.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace varnok::x11test {
namespace {

constexpr std::uint32_t kProbeColour = 0x3a9d23;

struct Pixel {
    int r = 0, g = 0, b = 0;
    bool operator==(const Pixel&) const = default;
};
Pixel pixelOf(std::uint32_t rgb) { return {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)}; }
std::ostream& operator<<(std::ostream& o, const Pixel& p) { return o << "rgb(" << p.r << "," << p.g << "," << p.b << ")"; }

// One row: whether a compositing manager runs.
struct ScreenCase {
    const char* name;
    bool compositor;
};

class X11Overlay : public X11Keys, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(XServer::get().up) << XServer::get().failure;
        useTheServersQt();
        if (GetParam().compositor) {
            listen();
            compositor_ = testing::spawn({"xcompmgr"}, {"DISPLAY=" + XServer::get().display});
            ASSERT_TRUE(composited(true)) << "xcompmgr did not start (is it installed?)";
        }
        X11Keys::SetUp();
        if (HasFatalFailure()) return;
        rig_->core->model().load();
        RemapTarget draw = RemapTarget::make(RemapTargetKind::present);
        draw.present = PresentAction::draw;
        rig_->core->model().rules.set({RemapRule::make(true, std::uint32_t(K::f5), 0, RemapTrigger::press, draw)});
        rig_->settle();
        origin_ = probeOrigin();
    }
    void TearDown() override {
        X11Keys::TearDown();
        if (compositor_) {
            testing::end(compositor_);
            composited(false);
        }
        if (listener_) xcb_disconnect(listener_);
    }
    std::vector<FeatureMaker> features() override { return {PresentFeature::feature()}; }
    std::vector<std::string> probeOptions() override { return {"size=400x300", "color=3a9d23"}; }

    // Until the compositing manager's selection has an owner (or none), on the server's notices of
    // its owner's changes (XFixes), which the listener asked for before the manager was started.
    void listen() {
        listener_ = xcb_connect(XServer::get().display.c_str(), nullptr);
        auto* v = xcb_xfixes_query_version_reply(listener_, xcb_xfixes_query_version(listener_, 5, 0), nullptr);
        std::free(v);
        xcb_xfixes_select_selection_input(listener_, XServer::get().root, XServer::get().atom("_NET_WM_CM_S0"),
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY);
        roundTrip(listener_);
    }
    bool composited(bool on) {
        auto* user = XServer::get().user;
        const xcb_atom_t cm = XServer::get().atom("_NET_WM_CM_S0");
        for (;;) {
            auto* r = xcb_get_selection_owner_reply(user, xcb_get_selection_owner(user, cm), nullptr);
            const bool done = (r && r->owner != XCB_NONE) == on;
            std::free(r);
            if (done) return true;
            if (!XServer::waitFor(xcb_get_file_descriptor(listener_))) return false;
            while (auto* ev = xcb_poll_for_event(listener_)) std::free(ev);
        }
    }
    Pixel at(int x, int y) {
        auto* user = XServer::get().user;
        auto* img = xcb_get_image_reply(
            user, xcb_get_image(user, XCB_IMAGE_FORMAT_Z_PIXMAP, XServer::get().root, std::int16_t(x), std::int16_t(y), 1, 1, ~0u),
            nullptr);
        Pixel p;
        if (img && xcb_get_image_data_length(img) >= 4) {
            const std::uint8_t* d = xcb_get_image_data(img);
            p = {d[2], d[1], d[0]};
        }
        std::free(img);
        return p;
    }
    std::vector<Pixel> rowAt(int x, int y, int width) {
        auto* user = XServer::get().user;
        auto* img = xcb_get_image_reply(user,
                                        xcb_get_image(user, XCB_IMAGE_FORMAT_Z_PIXMAP, XServer::get().root, std::int16_t(x),
                                                      std::int16_t(y), std::uint16_t(width), 1, ~0u),
                                        nullptr);
        std::vector<Pixel> out(static_cast<std::size_t>(width));
        if (img && xcb_get_image_data_length(img) >= width * 4) {
            const std::uint8_t* d = xcb_get_image_data(img);
            for (int i = 0; i < width; ++i) out[std::size_t(i)] = {d[4 * i + 2], d[4 * i + 1], d[4 * i]};
        }
        std::free(img);
        return out;
    }
    // Qt's events, and the server's picture read again (a round trip), until the pixel is so.
    Pixel settledAt(int x, int y, const std::function<bool(const Pixel&)>& wanted) {
        Pixel p;
        for (int i = 0; i < 5000; ++i) {
            QCoreApplication::processEvents();
            rig_->settle();
            if (wanted(p = at(x, y))) break;
        }
        return p;
    }
    platform::Point probeOrigin() {
        auto* user = XServer::get().user;
        const auto active = XServer::get().property32(XServer::get().root, "_NET_ACTIVE_WINDOW");
        if (active.empty()) return {-1, -1};
        auto* t = xcb_translate_coordinates_reply(user, xcb_translate_coordinates(user, active[0], XServer::get().root, 0, 0),
                                                  nullptr);
        const platform::Point p = t ? platform::Point{double(t->dst_x), double(t->dst_y)} : platform::Point{-1, -1};
        std::free(t);
        return p;
    }

    pid_t compositor_ = 0;
    xcb_connection_t* listener_ = nullptr;
    platform::Point origin_;
};

bool reddish(const Pixel& p) { return p.r > 160 && p.g < 110 && p.b < 110; }

TEST_P(X11Overlay, TheStrokeIsOnScreenOverTheApplicationAndTheApplicationBesideIt) {
    ASSERT_GE(origin_.x, 0);
    const int y = int(origin_.y) + 150, x0 = int(origin_.x) + 60, x1 = int(origin_.x) + 300;
    EXPECT_EQ(settledAt(x0 + 100, y, [](const Pixel& p) { return p == pixelOf(kProbeColour); }), pixelOf(kProbeColour));
    play("p:f5");
    ASSERT_TRUE(rig_->core->handoffs().present->drawActive());
    // The drawing takes the pointer once its window is on screen.
    for (int i = 0; i < 2000 && !pointerHeld(); ++i) QCoreApplication::processEvents();
    XServer::get().pointer(x0, y);
    XServer::get().button(true);
    for (int x = x0; x <= x1; x += 20) XServer::get().pointer(x, y);
    XServer::get().button(false);
    rig_->settle();
    const Pixel stroke = settledAt(x0 + 120, y, reddish);
    EXPECT_TRUE(reddish(stroke)) << stroke;
    // Beside the stroke the application shows as it is.
    EXPECT_EQ(at(x0 + 120, y + 40), pixelOf(kProbeColour));
    // The press went to the drawing, not to the application.
    EXPECT_FALSE(probe_->line({}, -1, 0));
    play("p:f5");
    EXPECT_FALSE(rig_->core->handoffs().present->drawActive());
}

TEST_P(X11Overlay, TheSnapPreviewShowsTheApplicationThroughItsFill) {
    ASSERT_GE(origin_.x, 0);
    const int x = int(origin_.x) + 100;
    ASSERT_EQ(settledAt(x, int(origin_.y) + 25, [](const Pixel& p) { return p == pixelOf(kProbeColour); }), pixelOf(kProbeColour));
    QtSnapPanel preview(QtSnapPanel::Style::preview, [] { return 600.0; }, [] { return true; });
    // Over the probe's top left quarter (bottom-left coordinates of the 800 × 600 display).
    const platform::Rect r{origin_.x, 600 - origin_.y - 200, 200, 200};
    preview.show(r);
    // Its edge is drawn over the probe…
    const Pixel edge = settledAt(int(origin_.x) + 1, int(origin_.y) + 100, [](const Pixel& p) { return !(p == pixelOf(kProbeColour)); });
    EXPECT_NE(edge, pixelOf(kProbeColour));
    // …and through its fill the probe shows: as it is between the lines, or tinted by a translucent fill.
    bool through = false;
    for (int y = int(origin_.y) + 20; y < int(origin_.y) + 40 && !through; ++y) {
        const Pixel p = at(x, y);
        through = std::abs(p.g - 0x9d) < 40 && p.g > p.r && p.g > p.b;
    }
    EXPECT_TRUE(through) << at(x, int(origin_.y) + 25) << " edge " << edge;
    preview.show(std::nullopt);
}

// The workspaces of the window manager: the one shown, asked for as a pager does and read back.
bool showWorkspace(std::uint32_t n) {
    auto& x = XServer::get();
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = x.root;
    m.type = x.atom("_NET_CURRENT_DESKTOP");
    m.data.data32[0] = n;
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x.user, 0, x.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    for (int i = 0; i < 2000; ++i) {
        const auto now = x.property32(x.root, "_NET_CURRENT_DESKTOP");
        if (!now.empty() && now[0] == n) return true;
    }
    return false;
}

bool viewable(xcb_window_t w) {
    auto* user = XServer::get().user;
    auto* a = xcb_get_window_attributes_reply(user, xcb_get_window_attributes(user, w), nullptr);
    const bool on = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return on;
}

// One of the program's own windows, counting the presses that reach it.
class OwnWindow : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The drawing on screen, through its first panel.
std::shared_ptr<DrawSession> drawingShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* panel = dynamic_cast<DrawPanel*>(w); panel && panel->isShown() && panel->canvas())
            if (auto s = panel->canvas()->session.lock()) return s;
    return nullptr;
}

TEST_P(X11Overlay, ADragOverTheProgramsOwnWindowDrawsAndTheKeysAndTheToolbarStayTheDrawings) {
    OwnWindow own;
    own.setWindowTitle("Own");
    own.setGeometry(380, 300, 300, 200);
    own.show();
    const auto id = xcb_window_t(own.winId());
    for (int i = 0; i < 2000 && !viewable(id); ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(viewable(id));
    auto* user = XServer::get().user;
    auto* t = xcb_translate_coordinates_reply(user, xcb_translate_coordinates(user, id, XServer::get().root, 0, 0), nullptr);
    ASSERT_NE(t, nullptr);
    const int x0 = t->dst_x + 40, x1 = t->dst_x + 260, y = t->dst_y + 100;
    std::free(t);

    play("p:f5");
    const auto session = drawingShown();
    ASSERT_TRUE(session);
    // Without a compositor the drawing is shaped to its strokes and takes the pointer by a grab.
    if (!GetParam().compositor)
        for (int i = 0; i < 2000 && !pointerHeld(); ++i) QCoreApplication::processEvents();
    XServer::get().pointer(x0, y);
    XServer::get().button(true);
    for (int x = x0; x <= x1; x += 20) XServer::get().pointer(x, y);
    XServer::get().button(false);
    untilQt([&] { return !session->doc().strokes.empty(); });
    EXPECT_EQ(session->doc().strokes.size(), 1u);
    EXPECT_EQ(own.presses, 0);

    // The press left the drawing the keys' window.
    play("p:l");
    untilQt([&] { return session->tool() == DrawTool::line; }, [this] { rig_->settle(); });
    EXPECT_EQ(session->tool(), DrawTool::line);

    // A click on the toolbar, above the drawing, is the toolbar's.
    ASSERT_TRUE(session->toolbar() && session->toolbar()->isShown());
    const auto buttons = session->toolbar()->findChildren<DrawToolbarView::BarButton*>();
    ASSERT_GT(buttons.size(), qsizetype(DrawTool::rect));
    const QPoint rect = buttons[qsizetype(DrawTool::rect)]->mapToGlobal(QPoint(15, 15));
    XServer::get().pointer(rect.x(), rect.y());
    XServer::get().button(true);
    XServer::get().button(false);
    untilQt([&] { return session->tool() == DrawTool::rect; });
    EXPECT_EQ(session->tool(), DrawTool::rect);
    EXPECT_EQ(session->doc().strokes.size(), 1u);
    EXPECT_EQ(own.presses, 0);
    play("p:f5");
    EXPECT_FALSE(rig_->core->handoffs().present->drawActive());
}

TEST_P(X11Overlay, TheCursorHighlightsRingIsOnScreenOverTheApplication) {
    ASSERT_GE(origin_.x, 0);
    const platform::Point spot{origin_.x + 200, origin_.y + 150};
    const int cx = int(spot.x), cy = int(spot.y), reach = 40;
    ASSERT_EQ(settledAt(cx, cy, [](const Pixel& p) { return p == pixelOf(kProbeColour); }), pixelOf(kProbeColour));
    PresentSettings settings;
    settings.cursor.enabled = true;
    settings.cursor.style = CursorStyle::ring;
    ASSERT_LT(settings.cursor.size / 2, reach - 4);
    CursorServices services;
    services.scheduler = &rig_->clock;
    services.settings = &settings;
    services.screens = rig_->platform.screens;
    services.pointer = [spot] { return spot; };
    services.windows = &rig_->virt.desktop.ownWindows;
    PresentCursor cursor(services);
    cursor.start();
    // Its fade in, on the virtual clock.
    rig_->clock.advance(1);
    // The row through the pointer: the ring left and right of it, the probe inside the ring and
    // beyond it.
    const auto ringed = [&](const std::vector<Pixel>& row) {
        const auto other = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                if (!(row[std::size_t(x)] == pixelOf(kProbeColour))) return true;
            return false;
        };
        return other(0, reach - 4) && other(reach + 5, 2 * reach + 1);
    };
    std::vector<Pixel> row;
    for (int i = 0; i < 5000; ++i) {
        QCoreApplication::processEvents();
        rig_->settle();
        if (ringed(row = rowAt(cx - reach, cy, 2 * reach + 1))) break;
    }
    EXPECT_TRUE(ringed(row)) << "at the pointer " << row[std::size_t(reach)];
    EXPECT_EQ(row[std::size_t(reach)], pixelOf(kProbeColour)) << "the probe shows inside the ring";
    EXPECT_EQ(row.front(), pixelOf(kProbeColour));
    EXPECT_EQ(row.back(), pixelOf(kProbeColour));
    cursor.stop();
}

// Last of the cases over one server: its workspace switches leave the next probe elsewhere.
TEST_P(X11Overlay, TheOverlaysTheWindowManagerStacksShowOnEveryWorkspace) {
    auto& x = XServer::get();
    const auto count = x.property32(x.root, "_NET_NUMBER_OF_DESKTOPS");
    ASSERT_FALSE(count.empty());
    ASSERT_GE(count[0], 2u);
    const auto active = x.property32(x.root, "_NET_ACTIVE_WINDOW");
    ASSERT_FALSE(active.empty());
    const xcb_window_t probe = active[0];
    const auto present = [](PresentAction a) {
        RemapTarget t = RemapTarget::make(RemapTargetKind::present);
        t.present = a;
        return t;
    };
    rig_->core->model().rules.set({RemapRule::make(true, std::uint32_t(K::f5), 0, RemapTrigger::press, present(PresentAction::draw)),
                                   RemapRule::make(true, std::uint32_t(K::f6), 0, RemapTrigger::press, present(PresentAction::whiteboard)),
                                   RemapRule::make(true, std::uint32_t(K::f7), 0, RemapTrigger::press, present(PresentAction::timer))});
    rig_->settle();
    // The overlay's window while it is up: marked for every workspace as the manager keeps it, and
    // still shown once the manager has hidden the probe for the next workspace.
    const auto onEveryWorkspace = [&](const char* what, const std::function<bool(QWidget&)>& is) {
        QWidget* window = nullptr;
        for (int i = 0; i < 2000 && !window; ++i) {
            QCoreApplication::processEvents();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && is(*w) && viewable(xcb_window_t(w->winId()))) window = w;
        }
        ASSERT_NE(window, nullptr) << what;
        const auto id = xcb_window_t(window->winId());
        EXPECT_EQ(x.property32(id, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFFu}) << what;
        ASSERT_TRUE(showWorkspace(1)) << what;
        bool hidden = false;
        for (int i = 0; i < 2000 && !(hidden = !viewable(probe)); ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(hidden) << what << ": the probe stays on its own workspace";
        EXPECT_TRUE(viewable(id)) << what;
        ASSERT_TRUE(showWorkspace(0)) << what;
    };
    play("p:f5");
    onEveryWorkspace("drawing", [](QWidget& w) { return dynamic_cast<DrawPanel*>(&w) != nullptr; });
    play("p:f5");
    play("p:f6");
    onEveryWorkspace("whiteboard", [](QWidget& w) { return dynamic_cast<DrawPanel*>(&w) != nullptr; });
    play("p:f6");
    {
        QtSnapPanel preview(QtSnapPanel::Style::preview, [] { return 600.0; }, [] { return true; });
        preview.show(platform::Rect{0, 0, 400, 600});
        onEveryWorkspace("snap preview", [](QWidget& w) { return w.windowTitle() == "SnapPreview"; });
        preview.show(std::nullopt);
    }
    play("p:f7");
    onEveryWorkspace("break timer", [](QWidget& w) { return dynamic_cast<TimerPanel*>(&w) != nullptr; });
    play("p:f7");
    // The stopped timer's panel goes while the own-window list it is in still stands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next case reads the probe's pixels: no tool's window of this one is left over it.
    const auto toolShown = [] {
        const auto tops = QApplication::topLevelWidgets();
        return std::any_of(tops.begin(), tops.end(), [](QWidget* w) {
            return w->isVisible() && (dynamic_cast<DrawPanel*>(w) || dynamic_cast<TimerPanel*>(w));
        });
    };
    for (int i = 0; i < 2000 && (toolShown() || !viewable(probe)); ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(toolShown());
    EXPECT_TRUE(viewable(probe));
}

INSTANTIATE_TEST_SUITE_P(X11, X11Overlay,
                         ::testing::Values(ScreenCase{"withoutCompositor", false}, ScreenCase{"withXcompmgr", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace varnok::x11test
