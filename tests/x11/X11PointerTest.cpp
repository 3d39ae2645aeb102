// The pointer and the screen on a real X server: the cursor highlight follows the pointer over
// another application's window and rings its clicks, a macro's click step clicks that window at the
// point it names, and an image step finds what the window drew on the real screen.

#include "macro/Macro.h"
#include "macro/views/MacroFeature.h"
#include "app/AppModel.h"
#include "keyboard/Handoffs.h"
#include "present/views/PresentCursor.h"
#include "support/OffscreenApplication.h"
#include "platform/linux/X11Screen.h"
#include "platform/linux/X11Windows.h"
#include "x11/X11Fixture.h"

#include <QImage>
#include <QPainter>

#include <xcb/xcb.h>

namespace varnok::x11test {
namespace {

// Puts a macro-capable rig on the real server's pointer, windows, monitors and pixels, and checks
// it against a probe application that reports the clicks reaching it. The platform services are
// opened in beforeCore and lent to the rig as raw pointers, after which SetUp loads the model. A
// test finds the probe's client area on the root window, moves the pointer or runs a macro, lets
// the rig settle, and reads what the probe reports. The fixture owns the services, so they have to
// outlive the rig that points at them.
class X11Pointer : public X11Keys {
protected:
    void SetUp() override {
        testing::ensureApplication();
        X11Keys::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp, so without this check the next
        // lines would run on a rig that may not be there.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(rig_->pointer);
        rig_->core->model().load();
        rig_->settle();
    }
    std::vector<FeatureMaker> features() override { return {macroFeature()}; }
    bool realPointer() override { return true; }
    // The patch's offset is what the image test counts on: a 24 × 24 patch at (150, 90) has its
    // middle at (162, 102).
    std::vector<std::string> probeOptions() override { return {"size=300x200", "patch=150,90"}; }
    // The real windows, monitors and screen, as the desktop has them.
    void beforeCore(Rig& rig) override {
        windows_ = platform::X11Windows::open(XServer::get().display, rig.clock, ::getpid());
        screens_ = std::make_unique<platform::X11Screens>(*windows_);
        // Both callbacks look through the members at the time of a capture, so screens_ and
        // windows_ have to be alive as long as capture_ can be asked for one.
        capture_ = platform::X11ScreenCapture::open(XServer::get().display, [this] { return screens_->displays(); },
                                                    [this] { return windows_->rootOrigin(); });
        // Lent, not given: the unique_ptrs of the fixture keep the ownership.
        rig.platform.axWindows = windows_.get();
        rig.platform.screens = screens_.get();
        rig.platform.screenCapture = capture_.get();
    }
    void TearDown() override {
        // The base goes first because the rig holds raw pointers to the three services. They then
        // go in the reverse of their making, as the capture asks the screens and both ask the
        // windows.
        X11Keys::TearDown();
        capture_.reset();
        screens_.reset();
        windows_.reset();
    }
    // Runs a macro of these steps in virtual time until the probe tells of a click.
    std::optional<std::string> clickOf(std::vector<MacroStep> steps) {
        Macro macro = Macro::make("M");
        macro.steps = std::move(steps);
        // Replaces the whole list, so this is the one macro the model holds when it is run by its
        // id.
        rig_->core->model().macros.set({macro});
        rig_->settle();
        rig_->core->handoffs().macros->run(macro.id, "test");
        std::optional<std::string> line;
        // At most 200 turns of 0.05 s, so 10 s of virtual time for the steps' own delays. The
        // first line the probe gives ends the loop.
        for (int turn = 0; turn < 200 && !(line = probe_->line({}, -1, 0)); ++turn) {
            rig_->clock.advance(0.05);
            rig_->settle();
        }
        // Virtual time can run out before the click has made its way through the server and the
        // other process, so a last wait looks for the click itself.
        if (!line) line = probe_->lineStarting("click", [this] { rig_->settle(); }, rig_->fd());
        return line;
    }

    std::unique_ptr<platform::X11Windows> windows_;
    std::unique_ptr<platform::X11Screens> screens_;
    std::unique_ptr<platform::X11ScreenCapture> capture_;

    // Where the probe's window (its client area) is on the root window.
    platform::Point probeOrigin() {
        auto* user = XServer::get().user;
        auto* tree = xcb_query_tree_reply(user, xcb_query_tree(user, XServer::get().root), nullptr);
        // Stays as the answer when no probe window is found; the tests assert x >= 0 before they
        // build points on it.
        platform::Point at{-1, -1};
        if (!tree) return at;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // The server lists children bottom to top and the loop does not stop at a match, so the
        // topmost probe window gives the answer.
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = clientOf(children[i]);
            if (!w) continue;
            // Translates the client's own (0, 0), so a window manager's title bar and border are
            // not part of the origin.
            auto* t = xcb_translate_coordinates_reply(user, xcb_translate_coordinates(user, w, XServer::get().root, 0, 0), nullptr);
            if (t) at = {double(t->dst_x), double(t->dst_y)};
            std::free(t);
        }
        std::free(tree);
        return at;
    }
    // The probe's client window under a frame, found by its WM_CLASS.
    xcb_window_t clientOf(xcb_window_t w, int depth = 0) {
        auto* user = XServer::get().user;
        auto* r = xcb_get_property_reply(user, xcb_get_property(user, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        // WM_CLASS is two strings with a null after each. Taking the bytes by their length keeps
        // both, so the name is found in either; a window without the property gives an empty
        // string and no match.
        const bool probe = r && std::string(static_cast<const char*>(xcb_get_property_value(r)),
                                            std::size_t(xcb_get_property_value_length(r)))
                                        .find("VarnokProbe") != std::string::npos;
        std::free(r);
        if (probe) return w;
        // Bounds the search: a window at depth 3 is still tested itself, but its children are not.
        if (depth > 2) return 0;
        auto* tree = xcb_query_tree_reply(user, xcb_query_tree(user, w), nullptr);
        xcb_window_t found = 0;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) found = clientOf(children[i], depth + 1);
            std::free(tree);
        }
        return found;
    }
};

TEST_F(X11Pointer, TheHighlightFollowsThePointerOverAnotherApplicationAndRingsItsClicks) {
    const platform::Point origin = probeOrigin();
    ASSERT_GE(origin.x, 0);
    PresentSettings settings;
    settings.cursor.enabled = true;
    CursorServices services;
    services.scheduler = &rig_->clock;
    // The cursor gets the address of this local, which is declared before it and so outlives it.
    services.settings = &settings;
    services.screens = rig_->platform.screens;
    services.pointer = [this] { return rig_->platform.eventPost->pointerLocation(); };
    services.taps = rig_->platform.eventTaps;
    services.windows = &rig_->virt.desktop.ownWindows;
    PresentCursor cursor(services);
    cursor.start();
    for (const platform::Point p : {platform::Point{origin.x + 30, origin.y + 20}, platform::Point{origin.x + 150, origin.y + 70}}) {
        XServer::get().pointer(int(p.x), int(p.y));
        rig_->settle();
        EXPECT_EQ(cursor.location(), p);
    }
    // Moving alone must ring nothing; the press and release that follow make one ring together,
    // not two.
    EXPECT_EQ(cursor.rippleCount(), 0u);
    XServer::get().button(true);
    XServer::get().button(false);
    rig_->settle();
    EXPECT_EQ(cursor.rippleCount(), 1u);
    // The click went on to the application.
    EXPECT_TRUE(probe_->lineStarting("click", [this] { rig_->settle(); }, rig_->fd()));
    cursor.stop();
    // After the stop the location stays at the last point followed, (150, 70) in the probe, though
    // the pointer is now at (10, 10).
    XServer::get().pointer(int(origin.x + 10), int(origin.y + 10));
    rig_->settle();
    EXPECT_EQ(cursor.location(), (platform::Point{origin.x + 150, origin.y + 70}));
}

TEST_F(X11Pointer, AMacrosClickStepClicksTheApplicationAtItsPoint) {
    const platform::Point origin = probeOrigin();
    ASSERT_GE(origin.x, 0);
    // Parks the pointer away from the target, so that only the step itself can have brought it
    // there.
    XServer::get().pointer(0, 0);
    MacroStep click = MacroStep::make(MacroStep::Kind::click);
    click.mode = "screen";
    // The step takes root coordinates, while the probe reports its own: origin + 42 comes back as
    // 42.
    click.dx = int(origin.x) + 42;
    click.dy = int(origin.y) + 17;
    EXPECT_EQ(clickOf({click}), std::optional<std::string>("click 42 17"));
    EXPECT_EQ(rig_->platform.eventPost->pointerLocation(), (platform::Point{origin.x + 42, origin.y + 17}));
}

TEST_F(X11Pointer, AnImageStepFindsThePatchTheApplicationDrewAndClicksItsMiddle) {
    // The patch as a picture of its own, as "マクロの画像" would have cut it.
    QImage patch(24, 24, QImage::Format_RGB32);
    QPainter p(&patch);
    // Four 12 × 12 quarters in different colours; they have to match what the probe draws for the
    // picture to be found on the screen.
    p.fillRect(0, 0, 12, 12, QColor(0xd0, 0x10, 0x90));
    p.fillRect(12, 0, 12, 12, QColor(0x10, 0x20, 0xe0));
    p.fillRect(0, 12, 12, 12, QColor(0xf0, 0xf0, 0x20));
    p.fillRect(12, 12, 12, 12, QColor(0x00, 0x00, 0x00));
    p.end();
    const auto file = rig_->root.path() / "patch.png";
    ASSERT_TRUE(patch.save(QString::fromStdString(file.string()), "PNG"));
    MacroStep click = MacroStep::make(MacroStep::Kind::click);
    click.mode = "image";
    click.path = file.string();
    // The middle in the probe's coordinates: 150 + 24 / 2 = 162 and 90 + 24 / 2 = 102.
    EXPECT_EQ(clickOf({click}), std::optional<std::string>("click 162 102"));
}

} // namespace
} // namespace varnok::x11test
