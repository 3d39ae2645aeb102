// Other applications' windows on a real X server: reading them as the server's own tools do, the
// window actions, the modifier drags with their snap, the size hints, the arranger and the macro
// window steps, and the grabs of the drag.

#include "macro/Macro.h"
#include "macro/MacroKinds.h"
#include "macro/MacroWindowRun.h"
#include "platform/linux/X11Windows.h"
#include "window/Snap.h"
#include "window/SnapPanel.h"
#include "window/WindowActions.h"
#include "window/WindowArranger.h"
#include "window/WindowDrag.h"
#include "window/WindowGeometry.h"
#include "x11/X11Fixture.h"

#include <xcb/xcb.h>

namespace varnok::x11test {
namespace {

using platform::AXElement;
using platform::Rect;
namespace AXName = platform::AXName;

// What a program prints, run against the test's X server.
std::string runTool(const std::vector<std::string>& args) {
    int out[2];
    // A caller sees an empty text when there is no pipe, the same as for a tool that printed
    // nothing.
    if (::pipe(out) != 0) return {};
    // The child writes into the pipe's far end. The parent closes its own copy right after, since
    // the read below meets its end only when no process holds that side open.
    const pid_t pid = spawn(args, {"DISPLAY=" + XServer::get().display}, -1, out[1]);
    ::close(out[1]);
    std::string text;
    char chunk[512];
    // Reads to the end before waiting for the child: a tool that prints more than the pipe holds
    // would block, and a wait placed first would never return.
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(n));
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

// The number after a label, -1 when the label is missing: "Width: 300" gives 300. The search minds
// the case, so "Width:" is not found inside "Border width:".
double field(const std::string& text, const std::string& name) {
    const auto at = text.find(name);
    return at == std::string::npos ? -1 : std::stod(text.substr(at + name.size()));
}

// Builds the window services over the rig's clock, taps and workspace, and drives them with real
// pointer and key events. A test places a window, sets up the drag or runs an action, and then
// compares the frame the program reads with the one xwininfo gives. The drag and the window
// actions share one SnapMemory, and the drag shows its preview in a panel the test can look at.
class X11Window : public X11Keys {
protected:
    void SetUp() override {
        X11Keys::SetUp();
        // The base's fatal failure does not end this function by itself, and everything below
        // needs the rig.
        if (HasFatalFailure()) return;
        windows_ = platform::X11Windows::open(XServer::get().display, rig_->clock, ::getpid());
        ASSERT_TRUE(windows_);
        // Tells the rig's session where the primary display begins, so that both count points from
        // the same origin.
        screens_ = std::make_unique<platform::X11Screens>(*windows_, [this](platform::Point o) { rig_->session->setPrimaryOrigin(o); });
        snaps_ = std::make_shared<SnapMemory>(*windows_);
        own_ = std::make_unique<platform::X11OwnWindows>(rig_->virt.desktop.ownWindows, *windows_, ::getpid());
        // Made last, as it works on nearly everything created above it.
        drag_ = std::make_unique<WindowDrag>(WindowDrag::Services{rig_->clock, *rig_->taps, rig_->virt.desktop.permissions,
                                                                  *windows_, *rig_->workspace, *screens_,
                                                                  *own_, snaps_, preview_, outline_,
                                                                  {}, {}, "x11.window", 0});
        probeWindow_ = windowOf(*probe_);
        ASSERT_TRUE(probeWindow_);
    }
    void TearDown() override {
        // The reverse of the order in SetUp, and all of it before the base: these objects work on
        // the rig's clock, taps and session, which the base takes down.
        drag_.reset();
        own_.reset();
        snaps_.reset();
        screens_.reset();
        windows_.reset();
        X11Keys::TearDown();
    }

    // The first window the application lists, or an empty element, which tests as false, when it
    // has none yet.
    AXElement windowOf(Probe& p) {
        const auto list = windows_->get<std::vector<AXElement>>(windows_->application(p.pid()), AXName::windows);
        return list && !list->empty() ? list->front() : AXElement{};
    }
    MacroWindowOp ops() { return MacroWindowOp(*windows_, *rig_->workspace, *screens_); }
    // The -1 rectangle stands for a window that gives no frame, and equals no frame the tests
    // expect.
    Rect frame(AXElement w) { return windows_->frame(w).value_or(Rect{-1, -1, -1, -1}); }
    // Returns the frame read back, not the one asked for, because the window manager or the size
    // hints may grant something else.
    Rect place(AXElement w, const Rect& r) {
        ops().setFrame(w, r);
        return frame(w);
    }
    // The frame window the window manager put the probe in, as xwininfo sees it.
    Rect serversFrame(AXElement w) {
        auto* user = XServer::get().user;
        xcb_window_t at = xcb_window_t(w.id);
        // Climbs from the client until the parent is the root; the window reached is the window
        // manager's frame, or the client itself when it has none around it.
        for (;;) {
            auto* tree = xcb_query_tree_reply(user, xcb_query_tree(user, at), nullptr);
            if (!tree) break;
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            if (parent == XServer::get().root) break;
            at = parent;
        }
        const std::string info = runTool({"xwininfo", "-id", std::to_string(at)});
        // xwininfo gives the corner inside the border and the size without it. With a border of 2,
        // a corner at 102 and a width of 296 make an outer edge at 100 and a width of 300.
        const double border = field(info, "Border width:");
        return {field(info, "Absolute upper-left X:") - border, field(info, "Absolute upper-left Y:") - border,
                field(info, "Width:") + 2 * border, field(info, "Height:") + 2 * border};
    }

    // The user's modifier keys down (true) or up, with the program following.
    void hold(const std::vector<std::int64_t>& keys, bool down) {
        // Goes through the server's key codes, so the modifiers are down for every client and not
        // just for the program.
        for (auto k : keys) XServer::get().key(X11Session::placeOf(k), down);
        rig_->settle();
    }
    void pointer(platform::Point p) {
        XServer::get().pointer(int(p.x), int(p.y));
        rig_->settle();
    }
    // The press has to reach the drag before its pending work is drained, and the second settle
    // takes up what that work set off.
    void button(bool down) {
        XServer::get().button(down);
        rig_->settle();
        drag_->drain();
        rig_->settle();
    }
    // A press drag from a point by (dx, dy), with the keys held.
    void dragWith(const std::vector<std::int64_t>& keys, platform::Point from, double dx, double dy) {
        // The pointer is in place before the keys go down, so getting there is not part of the
        // drag.
        pointer(from);
        hold(keys, true);
        button(true);
        // Two moves, half way and then all the way. With the press and the release they are the
        // four events the move test counts.
        pointer({from.x + dx / 2, from.y + dy / 2});
        pointer({from.x + dx, from.y + dy});
        // The button comes up while the keys are still held, so the release belongs to the drag.
        button(false);
        hold(keys, false);
    }
    // Move and resize by pressing only, with hovering off; snapping is left at its default.
    WindowSettings settings(ResizeCorner corner = ResizeCorner::bottomRight) {
        WindowSettings s;
        s.move = true;
        s.resize = true;
        s.hover = false;
        s.corner = corner;
        return s;
    }

    std::unique_ptr<platform::X11Windows> windows_;
    std::unique_ptr<platform::X11Screens> screens_;
    // Shared, because an action's restore and a drag's snap have to remember the same earlier
    // frames.
    std::shared_ptr<SnapMemory> snaps_;
    std::unique_ptr<platform::X11OwnWindows> own_;
    // Declared before drag_, which shows into them.
    KeptPanel preview_, outline_;
    std::unique_ptr<WindowDrag> drag_;
    AXElement probeWindow_;
};

const std::vector<std::int64_t> kMoveKeys{K::leftControl, K::leftShift};     // ⌃⇧
const std::vector<std::int64_t> kResizeKeys{K::leftControl, K::leftCommand}; // ⌃⌘

// ---- reading --------------------------------------------------------------------------------------

using X11WindowList = X11Window;

TEST_F(X11WindowList, TitlesFramesStateAndOrderMatchTheServersTools) {
    Probe other("OtherProbe", {"size=300x150"});
    ASSERT_TRUE(ready(other));
    const AXElement second = windowOf(other);
    ASSERT_TRUE(second);
    // The two windows do not overlap: the first covers x 40 to 300 and y 30 to 190, the second x
    // 380 to 700 and y 200 to 380. Each point looked up below therefore lies in one of them or in
    // neither.
    place(probeWindow_, {40, 30, 260, 160});
    place(second, {380, 200, 320, 180});
    const std::string listed = runTool({"wmctrl", "-l"});
    for (auto [window, title] : {std::pair{probeWindow_, "VarnokProbe"}, {second, "OtherProbe"}}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(windows_->get<std::string>(window, AXName::title), std::optional<std::string>(title));
        EXPECT_NE(listed.find(title), std::string::npos) << listed;
        // Compares the program's reading with the frame found by walking the server's window tree.
        EXPECT_EQ(frame(window), serversFrame(window));
        EXPECT_EQ(windows_->get<bool>(window, AXName::minimized), std::optional<bool>(false));
    }
    // Front to back: the probe started last is in front, and the one under a point is the top one.
    const auto listedWindows = windows_->onScreenWindows();
    // An assertion, since the next lines index the first two entries.
    ASSERT_GE(listedWindows.size(), 2u);
    EXPECT_EQ(listedWindows[0].ownerPid, other.pid());
    EXPECT_EQ(listedWindows[1].ownerPid, probe_->pid());
    EXPECT_EQ(windows_->elementAt({390, 210}), std::optional<AXElement>(second));
    EXPECT_EQ(windows_->elementAt({50, 40}), std::optional<AXElement>(probeWindow_));
    EXPECT_EQ(windows_->elementAt({790, 590}), std::nullopt);

    // Minimised: the window manager's state says so, as xprop reads it.
    ASSERT_TRUE(windows_->setAttribute(second, AXName::minimized, true));
    // Minimising is a request to the window manager, so the new state arrives later as an event;
    // up to 100 waits, each followed by a pump, let it come in.
    for (int i = 0; i < 100 && !windows_->get<bool>(second, AXName::minimized).value_or(false); ++i)
        XServer::waitFor(windows_->fd()), windows_->pump();
    EXPECT_EQ(windows_->get<bool>(second, AXName::minimized), std::optional<bool>(true));
    EXPECT_NE(runTool({"xprop", "-id", std::to_string(second.id), "_NET_WM_STATE"}).find("_NET_WM_STATE_HIDDEN"),
              std::string::npos);
}

TEST_F(X11WindowList, TheDisplayIsTheServersMonitor) {
    const auto displays = screens_->displays();
    ASSERT_EQ(displays.size(), 1u);
    // The test server has a single 800 × 600 monitor and no panel, so the visible frame is the
    // whole one. The other tests' edges and halves rest on this size.
    EXPECT_EQ(displays[0].frame, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(displays[0].visibleFrame, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(screens_->mainDisplay(), displays[0]);
}

// ---- the displays' arithmetic ----------------------------------------------------------------------

struct LayoutCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // In root coordinates, while the expected displays are counted from the primary's corner.
    std::vector<platform::X11Windows::Monitor> monitors;
    // The twelve numbers of _NET_WM_STRUT_PARTIAL: the widths at the left, right, top and bottom,
    // then the start and end of each along its edge. Widths count from the root's edge, not the
    // monitor's.
    std::vector<platform::X11Windows::Strut> struts;
    std::vector<std::pair<Rect, Rect>> displays;   // frame, visible frame
};

// Two monitors side by side on a 1800 × 900 root, the right one primary and taller.
const std::vector<platform::X11Windows::Monitor> kTwo{{{0, 100, 800, 600}, false, 1, "L"}, {{800, 0, 1000, 900}, true, 2, "R"}};

// The primary's corner becomes (0, 0), so the left monitor at root (0, 100) turns into (-800,
// 100). A bottom strut of 240 on the 900-high root begins at 660; the left monitor ends at 700 and
// so loses 40 of its 600 rows.
const LayoutCase kLayouts[] = {
    {"thePrimaryComesFirstAndIsTheOrigin", kTwo, {}, {{{0, 0, 1000, 900}, {0, 0, 1000, 900}}, {{-800, 100, 800, 600}, {-800, 100, 800, 600}}}},
    // A top panel along the right monitor only: 30 rows of it.
    {"aTopPanelOfOneMonitor", kTwo, {{0, 0, 30, 0, 0, 0, 0, 0, 800, 1799, 0, 0}},
     {{{0, 0, 1000, 900}, {0, 30, 1000, 870}}, {{-800, 100, 800, 600}, {-800, 100, 800, 600}}}},
    // A bottom panel 40 high along the left monitor: the root's bottom is 200 below it.
    {"aBottomPanelOfTheShorterMonitor", kTwo, {{0, 0, 0, 240, 0, 0, 0, 0, 0, 0, 0, 799}},
     {{{0, 0, 1000, 900}, {0, 0, 1000, 900}}, {{-800, 100, 800, 600}, {-800, 100, 800, 560}}}},
    // A left dock 50 wide over the whole height, a right one 60 wide.
    {"docksAtBothEnds", kTwo, {{50, 0, 0, 0, 0, 899, 0, 0, 0, 0, 0, 0}, {0, 60, 0, 0, 0, 0, 0, 899, 0, 0, 0, 0}},
     {{{0, 0, 1000, 900}, {0, 0, 940, 900}}, {{-800, 100, 800, 600}, {-750, 100, 750, 600}}}},
};

// A plain parameterized test without the fixture's server or probe, as the layout is worked out
// from its arguments alone.
class X11WindowScreens : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(X11WindowScreens, LayOutTheMonitorsAndTheirPanels) {
    const LayoutCase& c = GetParam();
    // The root's size goes in as well, because the struts at the right and the bottom are measured
    // from its far edges.
    const auto displays = platform::X11Windows::layout(c.monitors, c.struts, {1800, 900});
    // Has to stop the test on a mismatch, as the loop indexes both lists by the same number.
    ASSERT_EQ(displays.size(), c.displays.size());
    for (std::size_t i = 0; i < displays.size(); ++i) {
        EXPECT_EQ(displays[i].frame, c.displays[i].first) << i;
        EXPECT_EQ(displays[i].visibleFrame, c.displays[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(X11, X11WindowScreens, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- window actions ----------------------------------------------------------------------------------

using X11WindowActions = X11Window;

// Each action begins from the same frame, so no result depends on the one before. The expected
// frame comes from WindowGeometry; what is tested is that the window manager really puts the
// window there.
TEST_F(X11WindowActions, EachActionPlacesTheProbeAsTheGeometrySays) {
    const Rect start{100, 80, 300, 200};
    WindowActions actions(ops(), *snaps_);
    for (WindowAction action : {WindowAction::leftHalf, WindowAction::rightHalf, WindowAction::topHalf,
                                WindowAction::bottomHalf, WindowAction::topLeftQuarter, WindowAction::topRightQuarter,
                                WindowAction::bottomLeftQuarter, WindowAction::bottomRightQuarter, WindowAction::leftThird,
                                WindowAction::centerThird, WindowAction::rightThird, WindowAction::leftTwoThirds,
                                WindowAction::rightTwoThirds, WindowAction::center, WindowAction::maximize}) {
        SCOPED_TRACE(std::string(caseName(action)));
        // An assertion, because the expected frame is worked out from start: a window that did not
        // get there would make the comparison meaningless.
        ASSERT_EQ(place(probeWindow_, start), start);
        actions.perform(action, probeWindow_, false);
        const auto expected = WindowGeometry::frame(action, start, ops().screens());
        ASSERT_TRUE(expected);
        EXPECT_EQ(frame(probeWindow_), *expected);
        // Checked with the server's tool too, so a stale frame kept by the program could not pass.
        EXPECT_EQ(serversFrame(probeWindow_), *expected);
    }
    // One monitor: the next screen is none, and nothing moves.
    place(probeWindow_, start);
    actions.perform(WindowAction::nextScreen, probeWindow_, false);
    EXPECT_EQ(frame(probeWindow_), start);
    // Back to where the first action found it.
    actions.perform(WindowAction::leftHalf, probeWindow_, false);
    // Restores the frame remembered when leftHalf was performed, which is start.
    actions.perform(WindowAction::restore, probeWindow_, false);
    EXPECT_EQ(frame(probeWindow_), start);
}

// ---- the drag ------------------------------------------------------------------------------------------

using X11WindowDrag = X11Window;

TEST_F(X11WindowDrag, TheMoveModifiersMoveTheProbeByThePointersDelta) {
    const Rect start = place(probeWindow_, {100, 100, 240, 160});
    ASSERT_TRUE(drag_->configure(settings()));
    // Ends at (280, 230), far from every edge of the display, so no snap changes the result.
    dragWith(kMoveKeys, {start.x + 60, start.y + 60}, 120, 70);
    EXPECT_EQ(frame(probeWindow_), (Rect{start.x + 120, start.y + 70, start.width, start.height}));
    EXPECT_EQ(drag_->swallowed, 4);   // the down, two moves, the up
    EXPECT_TRUE(drag_->lastResult && drag_->lastResult->ok);
}

TEST_F(X11WindowDrag, TheResizeModifiersResizeFromTheNearestCorner) {
    const Rect start = place(probeWindow_, {200, 150, 300, 200});
    ASSERT_TRUE(drag_->configure(settings(ResizeCorner::nearest)));
    // Near the top left: the left and top edges follow, the others stay.
    dragWith(kResizeKeys, {start.x + 20, start.y + 30}, -50, -40);
    // In numbers, if the placing was granted as asked: (200, 150, 300, 200) becomes (150, 110,
    // 350, 240), and the right edge stays at 500 and the bottom at 350.
    EXPECT_EQ(frame(probeWindow_), (Rect{start.x - 50, start.y - 40, start.width + 50, start.height + 40}));
}

TEST_F(X11WindowDrag, AReleaseAtTheLeftEdgeSnapsToTheLeftHalfWithThePreview) {
    const Rect start = place(probeWindow_, {300, 200, 240, 160});
    ASSERT_TRUE(drag_->configure(settings()));
    const platform::Point from{start.x + 40, start.y + 40};
    pointer(from);
    hold(kMoveKeys, true);
    // Pressed step by step instead of through dragWith, because the preview has to be looked at
    // while the button is still down.
    button(true);
    pointer({1, 300});
    EXPECT_EQ(preview_.shown(), (Rect{0, 0, 400, 600}));   // bottom-left origin: one display of 600
    button(false);
    hold(kMoveKeys, false);
    // The release takes the preview away as the window takes its place.
    EXPECT_EQ(preview_.shown(), std::nullopt);
    EXPECT_GE(preview_.shows, 2);
    EXPECT_EQ(frame(probeWindow_), (Rect{0, 0, 400, 600}));
}

// Where the release ends on the 800 × 600 display, and the frame the probe snaps to there.
struct EdgeCase {
    const char* name;
    platform::Point release;
    Rect snapped;
};

// Takes the parameter through the interface class, since X11Window is already a test fixture.
class X11WindowSnapAtEdges : public X11Window, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(X11WindowSnapAtEdges, AReleaseAtAnEdgeSnapsToItsFrame) {
    const Rect start = place(probeWindow_, {300, 200, 240, 160});
    ASSERT_TRUE(drag_->configure(settings()));
    pointer({start.x + 40, start.y + 40});
    hold(kMoveKeys, true);
    button(true);
    pointer(GetParam().release);
    // The preview has to be up before the release, while the pointer rests at the edge.
    EXPECT_TRUE(preview_.shown());
    button(false);
    hold(kMoveKeys, false);
    EXPECT_EQ(frame(probeWindow_), GetParam().snapped);
    EXPECT_EQ(serversFrame(probeWindow_), GetParam().snapped);
}

// Two pixels from the right edge give the right half, and one pixel from the top, in its middle,
// gives the whole display.
INSTANTIATE_TEST_SUITE_P(X11, X11WindowSnapAtEdges,
                         ::testing::Values(EdgeCase{"right", {798, 300}, {400, 0, 400, 600}},
                                           EdgeCase{"top", {400, 1}, {0, 0, 800, 600}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own titled window beneath the probe at the pointer: the probe in front is the one
// the user sees there, so it is the one that moves, pressed or hovered.
struct OwnBeneathCase {
    const char* name;
    bool hover;
};

class X11WindowOwnBeneath : public X11Window, public ::testing::WithParamInterface<OwnBeneathCase> {};

TEST_P(X11WindowOwnBeneath, TheWindowInFrontMovesAndTheProgramsStays) {
    const Rect start = place(probeWindow_, {100, 100, 240, 160});
    platform::OwnWindow main;
    main.kind = "MainWindow";
    // Covers x 60 to 560 and y 60 to 460, so the probe at (100, 100, 240, 160) lies wholly inside
    // it and each point on the probe is over both windows.
    main.frame = {60, 60, 500, 400};
    main.visible = main.titled = main.takesKeys = true;
    auto& own = rig_->virt.desktop.ownWindows;
    const auto id = own.add(main, {}, {});
    WindowSettings s = settings();
    s.hover = GetParam().hover;
    // Leaves the plain movement as the only thing that can change a frame.
    s.snap = false;
    ASSERT_TRUE(drag_->configure(s));
    const platform::Point from{start.x + 50, start.y + 50};
    if (GetParam().hover) {
        pointer(from);
        hold(kMoveKeys, true);
        pointer({from.x + 5, from.y + 5});   // the hover grab starts here
        // Movement counts from where the grab began, at +5 and +5. From there to +45 and +35 is 40
        // and 30, the same as the pressed case drags.
        pointer({from.x + 45, from.y + 35});
        drag_->drain();
        hold(kMoveKeys, false);
        drag_->drain();
        rig_->settle();
    } else {
        dragWith(kMoveKeys, from, 40, 30);
    }
    EXPECT_EQ(frame(probeWindow_), (Rect{start.x + 40, start.y + 30, start.width, start.height}));
    // The window beneath must not have moved along with the probe.
    EXPECT_EQ(own.info(id)->frame, main.frame);
    // Where no other window stands in front of it, the program's own window is the one grabbed.
    dragWith(kMoveKeys, {500, 400}, -20, 10);
    EXPECT_EQ(own.info(id)->frame, (Rect{40, 70, 500, 400})) << (drag_->lastResult ? drag_->lastResult->text : "");
    own.remove(id);
}

INSTANTIATE_TEST_SUITE_P(X11, X11WindowOwnBeneath, ::testing::Values(OwnBeneathCase{"pressed", false}, OwnBeneathCase{"hover", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11WindowDrag, AClickWithoutTheModifiersReachesTheProbeAndMovesNothing) {
    const Rect start = place(probeWindow_, {120, 90, 240, 160});
    ASSERT_TRUE(drag_->configure(settings()));
    pointer({start.x + 80, start.y + 80});
    button(true);
    button(false);
    // Waits for the probe's own report, which shows that the press was passed on and not merely
    // left without effect.
    EXPECT_TRUE(probe_->lineStarting("click", [this] { rig_->settle(); }, rig_->fd()));
    // With other modifiers than a drag's, too (the grab lets it pass).
    hold({K::leftShift}, true);
    button(true);
    button(false);
    hold({K::leftShift}, false);
    EXPECT_TRUE(probe_->lineStarting("click", [this] { rig_->settle(); }, rig_->fd()));
    EXPECT_EQ(frame(probeWindow_), start);
    // Neither click was kept from the probe, not even the one with a single modifier of the pair
    // held.
    EXPECT_EQ(drag_->swallowed, 0);
}

TEST_F(X11WindowDrag, HoveringWithTheModifiersMovesWithoutAButton) {
    const Rect start = place(probeWindow_, {100, 100, 240, 160});
    WindowSettings s = settings();
    s.hover = true;
    // With snapping off, the frame depends on the pointer's way alone.
    s.snap = false;
    ASSERT_TRUE(drag_->configure(s));
    pointer({start.x + 50, start.y + 50});
    hold(kMoveKeys, true);
    pointer({start.x + 60, start.y + 55});   // the hover grab starts here
    // From the grab at (60, 55) to (90, 75) makes 30 and 20; the first 10 and 5 only started the
    // grab and are not added.
    pointer({start.x + 90, start.y + 75});
    // Drained while the keys are still down, so the last movement is applied before letting go
    // ends the hover.
    drag_->drain();
    hold(kMoveKeys, false);
    drag_->drain();
    rig_->settle();
    EXPECT_EQ(frame(probeWindow_), (Rect{start.x + 30, start.y + 20, start.width, start.height}));
    // Without the modifiers the pointer moves nothing.
    pointer({start.x + 10, start.y + 10});
    drag_->drain();
    EXPECT_EQ(frame(probeWindow_), (Rect{start.x + 30, start.y + 20, start.width, start.height}));
}

TEST_F(X11WindowDrag, SwitchingWindowMovingOffReleasesEveryGrab) {
    auto* user = XServer::get().user;
    const xcb_window_t root = XServer::get().root;
    // Tries to grab button 1 with these modifiers from the user's connection. The server refuses a
    // combination that another client has grabbed, so a refusal shows that the drag holds it.
    auto grabbable = [&](std::uint16_t mods) {
        auto* e = xcb_request_check(user, xcb_grab_button_checked(user, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 1, mods));
        const bool ok = e == nullptr;
        std::free(e);
        // Gives a successful grab back at once, or the probing itself would hold the button; the
        // round trip makes sure the server has done it before the next attempt.
        if (ok) xcb_ungrab_button(user, 1, root, mods);
        roundTrip(user);
        return ok;
    };
    // The server's names for the two pairs: the ⌃ of kMoveKeys and kResizeKeys is Mod4 here, and ⌘
    // is the server's Control.
    const std::uint16_t move = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT, resize = XCB_MOD_MASK_4 | XCB_MOD_MASK_CONTROL;
    ASSERT_TRUE(drag_->configure(settings()));
    rig_->settle();
    EXPECT_FALSE(grabbable(move));
    EXPECT_FALSE(grabbable(resize));
    EXPECT_TRUE(grabbable(XCB_MOD_MASK_SHIFT));   // no other combination is held
    // Default settings have both moving and resizing off, which has to release what was grabbed.
    ASSERT_TRUE(drag_->configure(WindowSettings{}));
    rig_->settle();
    EXPECT_TRUE(grabbable(move));
    EXPECT_TRUE(grabbable(resize));
    // A grab for any modifiers clashes with every single combination still held on this button, so
    // this one attempt covers those not tried by name.
    EXPECT_TRUE(grabbable(XCB_MOD_MASK_ANY));
}

// ---- limits ------------------------------------------------------------------------------------------

using X11WindowLimits = X11Window;

TEST_F(X11WindowLimits, AMinimumSizeKeepsTheEdgesThatWereNotDragged) {
    Probe small("SmallProbe", {"min=220x150", "size=260x180"});
    ASSERT_TRUE(ready(small));
    const AXElement w = windowOf(small);
    // Larger than the minimum of 220 × 150, so there is room to shrink before the limit holds.
    const Rect start = place(w, {300, 200, 300, 220});
    ASSERT_TRUE(drag_->configure(settings(ResizeCorner::nearest)));
    // From the top left inwards, past the probe's minimum: the right and bottom edges stay.
    dragWith(kResizeKeys, {start.x + 15, start.y + 40}, 150, 120);
    const Rect now = frame(w);
    EXPECT_LT(now.width, start.width);
    // Without the limit the width would come to 300 - 150 = 150, so anything above that was held
    // back.
    EXPECT_GT(now.width, start.width - 150);   // held at the minimum
    // When the size stops at the minimum the corner has to stop too. A corner that went on after
    // the pointer would push the right and bottom edges along.
    EXPECT_EQ(now.x + now.width, start.x + start.width);
    EXPECT_EQ(now.y + now.height, start.y + start.height);
}

TEST_F(X11WindowLimits, AFixedSizeProbeIsMovedButNotResized) {
    Probe fixed("FixedProbe", {"fixed=220x140"});
    ASSERT_TRUE(ready(fixed));
    const AXElement w = windowOf(fixed);
    ASSERT_TRUE(w);
    // The size hints of a fixed window leave no room for another size, and the program has to
    // report that before a resize is tried.
    EXPECT_EQ(windows_->isSettable(w, AXName::size), std::optional<bool>(false));
    // Asks for another size along with the position: the position is taken, and the size the
    // window keeps is read back as the start of what follows.
    ops().setFrame(w, {200, 150, 300, 300});
    const Rect start = frame(w);
    EXPECT_EQ(start.x, 200);
    EXPECT_EQ(start.y, 150);
    ASSERT_TRUE(drag_->configure(settings()));
    // Grabbed near the bottom right, the corner these settings resize from, so only the fixed size
    // can keep the frame as it is.
    dragWith(kResizeKeys, {start.x + start.width - 10, start.y + start.height - 10}, 80, 60);
    EXPECT_EQ(frame(w), start);
    EXPECT_EQ(serversFrame(w), start);
    dragWith(kMoveKeys, {start.x + 30, start.y + 30}, 50, 40);
    EXPECT_EQ(frame(w), (Rect{start.x + 50, start.y + 40, start.width, start.height}));
}

TEST_F(X11WindowLimits, AFullScreenProbeIsRefusedWithTheReason) {
    ASSERT_TRUE(windows_->setAttribute(probeWindow_, AXName::fullScreen, true));
    // Full screen is granted by the window manager and comes back as an event, so the state is
    // awaited; the assertion below ends the test if it never arrives.
    for (int i = 0; i < 100 && !windows_->get<bool>(probeWindow_, AXName::fullScreen).value_or(false); ++i)
        XServer::waitFor(windows_->fd()), windows_->pump();
    ASSERT_EQ(windows_->get<bool>(probeWindow_, AXName::fullScreen), std::optional<bool>(true));
    ASSERT_TRUE(drag_->configure(settings()));
    pointer({200, 200});
    hold(kMoveKeys, true);
    button(true);
    button(false);
    hold(kMoveKeys, false);
    // Checked first, as the next lines read through it.
    ASSERT_TRUE(drag_->lastResult);
    EXPECT_EQ(drag_->lastResult->text, "動かすつもりで押してが、つかめなかった（フルスクリーン）");
    EXPECT_FALSE(drag_->lastResult->ok);
    // The click went on to the probe.
    EXPECT_TRUE(probe_->lineStarting("click", [this] { rig_->settle(); }, rig_->fd()));
}

// ---- the arranger and the macro steps ------------------------------------------------------------------

using X11WindowArranging = X11Window;

TEST_F(X11WindowArranging, ThePalettesArrangerPlacesTheFrontWindow) {
    place(probeWindow_, {10, 10, 300, 200});
    WindowActions actions(ops(), *snaps_);
    // The arranger decides which action to take and hands it to this callback. The callback holds
    // actions by reference, so actions has to be declared first and live longer.
    WindowArranger arranger(*windows_, *rig_->workspace, *screens_, rig_->clock,
                            [&](WindowAction a, std::optional<AXElement> w, bool cycle) { actions.perform(a, w, cycle); });
    ASSERT_EQ(arranger.focusedWindow("varnok-probe"), std::optional<AXElement>(probeWindow_));
    arranger.place("varnok-probe", WindowSpot::center, 0, 0);
    // Centred with its size kept: (800 - 300) / 2 = 250 and (600 - 200) / 2 = 200.
    EXPECT_EQ(frame(probeWindow_), (Rect{250, 200, 300, 200}));
    arranger.place("varnok-probe", WindowSpot::rightHalf, 0, 0);
    EXPECT_EQ(frame(probeWindow_), (Rect{400, 0, 400, 600}));
}

TEST_F(X11WindowArranging, AMacrosWindowStepsMoveTheProbes) {
    Probe other("OtherProbe");
    ASSERT_TRUE(ready(other));
    const AXElement second = windowOf(other);
    place(second, {500, 300, 250, 150});
    // Builds a step whose mode is the operation's case name. For the size operation dx and dy are
    // the new width and height, not a distance.
    auto step = [](WindowOpMode mode, int dx = 0, int dy = 0) {
        MacroStep s = MacroStep::make(MacroStep::Kind::windowOp);
        s.mode = std::string(caseName(mode));
        s.dx = dx;
        s.dy = dy;
        return s;
    };
    // The front window is the probe started last.
    MacroWindowRun::run(ops(), step(WindowOpMode::size, 420, 260), "app.varnok.Varnok");
    // Only the size changes; the corner stays at (500, 300).
    EXPECT_EQ(frame(second), (Rect{500, 300, 420, 260}));
    MacroWindowRun::run(ops(), step(WindowOpMode::minimize), "app.varnok.Varnok");
    // The arranging below leaves out minimised windows, so the state has to have arrived before it
    // runs.
    for (int i = 0; i < 100 && !windows_->get<bool>(second, AXName::minimized).value_or(false); ++i)
        XServer::waitFor(windows_->fd()), windows_->pump();
    EXPECT_EQ(windows_->get<bool>(second, AXName::minimized), std::optional<bool>(true));
    // Arranging all: the front application's windows that are not minimised fill the grid.
    while (rig_->workspace->frontmostBundleID() != std::optional<std::string>("varnok-probe.desktop"))
        if (!XServer::waitFor(rig_->fd())) break;
        else rig_->settle();
    MacroWindowRun::run(ops(), step(WindowOpMode::arrangeAll), "app.varnok.Varnok");
    // One window is left to arrange, so the grid has one cell and the probe takes it.
    EXPECT_EQ(frame(probeWindow_), MacroWindowOp::grid(1, ops().screens().front()).front());
    // Arranging must not bring the minimised window back.
    EXPECT_EQ(windows_->get<bool>(second, AXName::minimized), std::optional<bool>(true));
}

} // namespace
} // namespace varnok::x11test
