// The pointer on a real X server: the cursor highlight follows it over another application's
// window and rings its clicks, and a macro's click step clicks that window at the point it names.

#include "macro/Macro.h"
#include "macro/views/MacroFeature.h"
#include "app/AppModel.h"
#include "keyboard/Handoffs.h"
#include "present/views/PresentCursor.h"
#include "support/OffscreenApplication.h"
#include "x11/X11Fixture.h"

#include <xcb/xcb.h>

namespace varnok::x11test {
namespace {

class X11Pointer : public X11Keys {
protected:
    void SetUp() override {
        testing::ensureApplication();
        X11Keys::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(rig_->pointer);
        rig_->core->model().load();
        rig_->settle();
    }
    std::vector<FeatureMaker> features() override { return {macroFeature()}; }
    bool realPointer() override { return true; }

    // Where the probe's window (its client area) is on the root window.
    platform::Point probeOrigin() {
        auto* user = XServer::get().user;
        auto* tree = xcb_query_tree_reply(user, xcb_query_tree(user, XServer::get().root), nullptr);
        platform::Point at{-1, -1};
        if (!tree) return at;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = clientOf(children[i]);
            if (!w) continue;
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
        const bool probe = r && std::string(static_cast<const char*>(xcb_get_property_value(r)),
                                            std::size_t(xcb_get_property_value_length(r)))
                                        .find("VarnokProbe") != std::string::npos;
        std::free(r);
        if (probe) return w;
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
    EXPECT_EQ(cursor.rippleCount(), 0u);
    XServer::get().button(true);
    XServer::get().button(false);
    rig_->settle();
    EXPECT_EQ(cursor.rippleCount(), 1u);
    // The click went on to the application.
    EXPECT_TRUE(probe_->lineStarting("click", [this] { rig_->settle(); }, rig_->fd()));
    cursor.stop();
    XServer::get().pointer(int(origin.x + 10), int(origin.y + 10));
    rig_->settle();
    EXPECT_EQ(cursor.location(), (platform::Point{origin.x + 150, origin.y + 70}));
}

TEST_F(X11Pointer, AMacrosClickStepClicksTheApplicationAtItsPoint) {
    const platform::Point origin = probeOrigin();
    ASSERT_GE(origin.x, 0);
    XServer::get().pointer(0, 0);
    Macro macro = Macro::make("M");
    MacroStep click = MacroStep::make(MacroStep::Kind::click);
    click.mode = "screen";
    click.dx = int(origin.x) + 42;
    click.dy = int(origin.y) + 17;
    macro.steps = {click};
    rig_->core->model().macros.set({macro});
    rig_->settle();
    auto* macros = rig_->core->handoffs().macros;
    ASSERT_NE(macros, nullptr);
    macros->run(macro.id, "test");
    std::optional<std::string> line;
    for (int turn = 0; turn < 200 && !(line = probe_->line({}, -1, 0)); ++turn) {
        rig_->clock.advance(0.05);
        rig_->settle();
    }
    if (!line) line = probe_->lineStarting("click", [this] { rig_->settle(); }, rig_->fd());
    EXPECT_EQ(line, std::optional<std::string>("click 42 17"));
    EXPECT_EQ(rig_->platform.eventPost->pointerLocation(), (platform::Point{origin.x + 42, origin.y + 17}));
}

} // namespace
} // namespace varnok::x11test
