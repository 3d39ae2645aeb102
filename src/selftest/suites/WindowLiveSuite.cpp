/*
 * Checks window moving, resizing, snapping and placing on a real window that a child process
 * opens. windowRealTests gathers the platform seams and hands them to LiveRun::run, which starts
 * the child, finds its window through accessibility and takes the groups of checks in order. The
 * groups share that window, its starting frame f0_ and the settings base_: a check posts mouse and
 * key events, waits, reads the frame back and compares it with figures reckoned from f0_. A check
 * therefore leaves window and settings as it found them, unless the next one builds on its result.
 */
#include "selftest/suites/WindowLiveSuite.h"

#include "app/Core.h"
#include "platform/AXWindows.h"
#include "platform/Events.h"
#include "platform/OwnWindows.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/TestWindows.h"
#include "platform/Workspace.h"
#include "checks/SelfTest.h"
#include "selftest/PointerGestures.h"
#include "selftest/Runner.h"
#include "selftest/suites/SuiteHelpers.h"
#include "window/AXWin.h"
#include "window/MacroWindowOp.h"
#include "window/Snap.h"
#include "window/SnapPanel.h"
#include "window/WindowActions.h"
#include "window/WindowDrag.h"
#include "window/WindowGeometry.h"
#include "window/WindowSettings.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnok::SelfTest {

namespace {

using platform::EventType;
using platform::Point;
using platform::Rect;

// Sums of the Quartz modifier bits: shift 0x20000, control 0x40000, option 0x80000, command
// 0x100000. Control and shift give 0x60000, control and command 0x140000, all four 0x1E0000.
constexpr std::uint64_t lvMove = 0x60000;     // ⌃⇧
constexpr std::uint64_t lvResize = 0x140000;  // ⌃⌘
constexpr std::uint64_t lvHyper = 0x1E0000;   // ⌃⌥⇧⌘

constexpr const char* lvWindowTitle = "ウインドウ: テスト用のウインドウ";

bool lvWithin(double a, double b, double n) { return std::abs(a - b) <= n; }
double lvMaxX(const Rect& r) { return r.x + r.width; }
double lvMaxY(const Rect& r) { return r.y + r.height; }
double lvMidX(const Rect& r) { return r.x + r.width / 2; }
double lvMidY(const Rect& r) { return r.y + r.height / 2; }
bool lvSameSize(const Rect& a, const Rect& b) { return a.width == b.width && a.height == b.height; }
bool lvSameOrigin(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y; }
std::string lvSize(const Rect& r) { return "(" + number(r.width) + ", " + number(r.height) + ")"; }
std::string lvMaybe(const std::optional<Rect>& r) { return r ? "Optional(" + rect(*r) + ")" : "nil"; }
std::string lvOr(const std::optional<std::string>& text) { return text ? *text : std::string("なし"); }

// One run of the live checks; lives in the suite's frame, so its coroutines may use it.
class LiveRun {
public:
    LiveRun(Runner& runner, const WindowLiveSeams& seams)
        : runner_(runner), s_(seams), drag_(*seams.parts->drag), actions_(*seams.parts->actions),
          snaps_(*seams.parts->snaps), ops_(actions_.ops()) {}

    Task<void> run();

private:
    Gestures gestures() {
        return {runner_, *s_.post, [d = &drag_] { d->drain(); }};
    }
    void post(EventType type, Point at, std::uint64_t flags) { postMouse(*s_.post, type, at, flags); }
    // An unreadable frame turns into zeros, so the check that compares it with the starting frame
    // fails and shows the zeros in its detail.
    Rect frameNow() const { return ops_.frame(win_).value_or(Rect{}); }
    int clicksNow() const { return clicks(countFile_); }
    void failTimes(int n, const std::string& title, const std::string& detail) {
        for (int i = 0; i < n; ++i) runner_.record(title, false, detail);
    }
    // The usual end of a check: the window back where it started.
    Task<void> putBack() {
        // Keys go up before the frame is set: with hover on, held modifiers alone steer the window
        // and could move it again. The quarter second lets the frame settle before the next check
        // grabs it.
        co_await holdKeys(runner_, *s_.post, 0);
        ops_.setFrame(win_, f0_);
        co_await runner_.wait(0.25);
    }
    bool configure(const WindowSettings& settings) { return drag_.configure(settings); }
    // As a key (cycle) or a macro step places the window, then the time it takes.
    Task<void> place(WindowAction action, bool cycle) {
        actions_.perform(action, win_, cycle);
        co_await runner_.wait(0.3);
    }

    Task<bool> findWindow(std::int32_t pid);
    Task<void> moveAndResize();
    Task<void> snapping();
    Task<void> placements();
    Task<void> memory();
    Task<void> ownWindow();

    Runner& runner_;
    WindowLiveSeams s_;
    WindowDrag& drag_;
    WindowActions& actions_;
    SnapMemory& snaps_;
    // Taken from actions_, so it must stay declared after it: members are initialised in
    // declaration order.
    const MacroWindowOp& ops_;
    std::filesystem::path countFile_;
    platform::AXElement win_;
    // The frame when the window was found. The checks on the test window measure from it and
    // putBack() returns to it, so nothing may change it after findWindow().
    Rect f0_;
    Point mid0_;
    Point max0_;
    WindowSettings base_;
};

// Polls up to 30 times, 0.1 s apart, so it gives up after about three seconds. An unread or empty
// window list means the child is not ready and is tried again; a window whose frame cannot be read
// ends the search at once.
Task<bool> LiveRun::findWindow(std::int32_t pid) {
    const platform::AXElement app = s_.ax->application(pid);
    for (int attempt = 0; attempt < 30; ++attempt) {
        co_await runner_.wait(0.1);
        const auto list = s_.ax->get<std::vector<platform::AXElement>>(app, platform::AXName::windows);
        if (!list || list->empty()) continue;
        win_ = list->front();
        const auto frame = ops_.frame(win_);
        if (!frame) co_return false;
        f0_ = *frame;
        co_return true;
    }
    co_return false;
}

// Cleans up through three local guards, destroyed in reverse order on each co_return: the modifier
// keys go up first, then the watcher gets its former state back, and the child and its folder go
// last.
Task<void> LiveRun::run() {
    runner_.state.current.set(std::string("ウインドウ: テスト用のウインドウを開く"));
    const Point savedPointer = s_.post->pointerLocation();
    // A private folder: a count file of a name anyone can guess in the shared temporary folder
    // could be planted by another user.
    const std::optional<std::filesystem::path> folder = makePrivateFolder("varnok-testwindow-");
    if (!folder) {
        failTimes(8, lvWindowTitle, "子のプロセスを開けませんでした（数を書くフォルダを作れませんでした）");
        co_return;
    }
    countFile_ = *folder / "clicks.txt";
    const platform::TestWindowStart started = s_.testWindows->start(countFile_);
    if (!started.started()) {
        // CleanUp does not exist yet on this path, so the folder has to be removed by hand.
        removeFile(*folder);
        failTimes(8, lvWindowTitle, "子のプロセスを開けませんでした（" + started.error + "）");
        co_return;
    }
    CleanUp cleanUp([windows = s_.testWindows, pid = started.pid] { windows->stop(pid); }, *folder);
    // The watcher as the program had it, put back once the checks are done, however they end.
    struct DragBack {
        WindowDrag& drag;
        WindowSettings settings;
        bool hadTap;
        ~DragBack() {
            // Ends the watching done with the test's settings. If there was no tap before the
            // checks it stays stopped, since configuring would switch on a watcher that was not
            // running.
            drag.stop();
            if (hadTap) drag.configure(settings);
        }
    } dragBack{drag_, drag_.settings(), drag_.hasTap()};
    // No modifier key the gestures pressed stays down, however the checks end.
    struct KeysBack {
        platform::EventPost& post;
        ~KeysBack() { holdModifiers(post, 0); }
    } keysBack{*s_.post};

    const bool found = co_await findWindow(started.pid);
    if (!found) {
        failTimes(8, lvWindowTitle, "テスト用のウインドウが見つかりませんでした");
        co_return;
    }
    mid0_ = {lvMidX(f0_), lvMidY(f0_)};
    max0_ = {lvMaxX(f0_), lvMaxY(f0_)};
    base_.move = true;
    base_.resize = true;
    base_.corner = ResizeCorner::nearest;
    // Snapping is off, so a move that ends near a screen edge keeps the size; snapping() turns it
    // on for its own checks.
    base_.snap = false;
    if (!configure(base_)) {
        failTimes(8, "ウインドウ: 見張り", "ウインドウの見張りを作れませんでした");
        co_return;
    }

    co_await moveAndResize();
    co_await snapping();
    co_await placements();
    co_await memory();
    // Gone before the program's own window is grabbed: on a small screen the floating test window
    // covers that window's middle and would take the grab.
    s_.testWindows->stop(started.pid);
    co_await ownWindow();

    post(EventType::mouseMoved, savedPointer, 0);
    if (s_.workspace) s_.workspace->activateOwn();
    co_await runner_.wait(0.5);
}

// Each block posts its gesture, judges the frame by f0_ and ends in putBack(). A block that
// changes the settings configures base_ again before that, since the next block relies on both.
Task<void> LiveRun::moveAndResize() {
    {
        drag_.resetCount();
        ClickDelta c;
        c.before = clicksNow();
        co_await drag(gestures(), mid0_, {mid0_.x + 100, mid0_.y + 60}, lvMove, 12, 0);
        c.after = clicksNow();
        const Rect f1 = frameNow();
        // Four things must hold together: the window went along by (100, 60), it kept its size, no
        // press reached the application, and the watcher took events. A window starting at x 200
        // must end between 298 and 302.
        const bool ok = lvWithin(f1.x, f0_.x + 100, 2) && lvWithin(f1.y, f0_.y + 60, 2) && lvSameSize(f1, f0_) &&
                        c.is(0) && drag_.swallowed > 0;
        runner_.record("ウインドウ: ⌃⇧ のドラッグで動く・クリックはアプリに届かない", ok,
                       "前 " + rect(f0_) + " → 後 " + rect(f1) + "・届いたクリック " + c.text() + "・飲み込んだ数 " +
                           std::to_string(drag_.swallowed) + "・理由 " + lvOr(drag_.lastSkip));
        co_await putBack();
    }
    {
        drag_.resetCount();
        ClickDelta c;
        c.before = clicksNow();
        const Point from{mid0_.x, mid0_.y + 40};
        const Point to{mid0_.x + 80, mid0_.y + 40};
        // Two drags with one press each, first without modifiers and then with all four. Both must
        // go through, hence c.is(2) and nothing swallowed. This also shows that presses do reach
        // the count file, without which the zero in the check before would prove nothing.
        co_await drag(gestures(), from, to, 0, 12, 0);
        co_await drag(gestures(), from, to, lvHyper, 12, 0);
        c.after = clicksNow();
        const Rect f1 = frameNow();
        const bool ok = f1 == f0_ && c.is(2) && drag_.swallowed == 0;
        runner_.record("ウインドウ: 修飾キーなし・hyper では動かず、クリックが届く（陽性対照）", ok,
                       "後 " + rect(f1) + "・届いたクリック " + c.text() + "（期待 2）・飲み込んだ数 " +
                           std::to_string(drag_.swallowed));
        co_await putBack();
    }
    {
        if (s_.workspace) s_.workspace->activateOwn();
        // With the nearest corner chosen, a grab 20 points inside the lower right moves the right
        // and bottom edges. A window of 600 by 400 becomes 680 by 450, and its origin may not move
        // at all.
        const Point from{max0_.x - 20, max0_.y - 20};
        co_await drag(gestures(), from, {from.x + 80, from.y + 50}, lvResize, 12, 0);
        const Rect f1 = frameNow();
        const bool ok = lvWithin(f1.width, f0_.width + 80, 2) && lvWithin(f1.height, f0_.height + 50, 2) &&
                        lvSameOrigin(f1, f0_);
        runner_.record("ウインドウ: ⌃⌘ で右下をつかむと、右と下の辺が動く", ok, "前 " + rect(f0_) + " → 後 " + rect(f1));
        co_await putBack();
    }
    {
        // Near the left edge at half height. The drag has no vertical part, so it does not matter
        // whether the upper or lower corner counts as nearest: a 600 wide window becomes 540 wide
        // with its right edge in place.
        const Point from{f0_.x + 20, mid0_.y};
        co_await drag(gestures(), from, {from.x + 60, from.y}, lvResize, 12, 0);
        const Rect f1 = frameNow();
        const bool ok = lvWithin(f1.width, f0_.width - 60, 2) && lvWithin(lvMaxX(f1), lvMaxX(f0_), 2) && f1.y == f0_.y;
        runner_.record("ウインドウ: ⌃⌘ で左寄りをつかむと、右端は動かない", ok, "前 " + rect(f0_) + " → 後 " + rect(f1));
        co_await putBack();
    }
    {
        WindowSettings corner = base_;
        corner.corner = ResizeCorner::bottomRight;
        configure(corner);
        // Grabbed near the upper left and dragged up and left, the window shrinks by (60, 40) with
        // its origin unmoved. The nearest corner would have moved the origin and made it larger,
        // so the two settings cannot be confused.
        const Point from{f0_.x + 30, f0_.y + 30};
        co_await drag(gestures(), from, {from.x - 60, from.y - 40}, lvResize, 12, 0);
        const Rect f1 = frameNow();
        const bool ok = lvWithin(f1.width, f0_.width - 60, 2) && lvWithin(f1.height, f0_.height - 40, 2) &&
                        lvSameOrigin(f1, f0_);
        runner_.record("ウインドウ: 「いつも右下の角」では、左上でつかんでも左上は動かず縮む", ok,
                       "前 " + rect(f0_) + " → 後 " + rect(f1));
        configure(base_);
        co_await putBack();
    }
    {
        WindowSettings outline = base_;
        outline.corner = ResizeCorner::bottomRight;
        outline.resizeLive = false;
        configure(outline);
        // Posted step by step, without drag(), because the frame and the outline have to be read
        // while the button is still down.
        const Point p{max0_.x - 20, max0_.y - 20};
        post(EventType::mouseMoved, p, 0);
        co_await runner_.wait(0.08);
        co_await holdKeys(runner_, *s_.post, lvResize);
        post(EventType::leftMouseDown, p, lvResize);
        co_await runner_.wait(0.05);
        for (int k = 1; k <= 12; ++k) {
            // Even steps towards (70, 40): at k = 6 the pointer has gone (35, 20). The factors are
            // doubles, so the division keeps its fraction.
            post(EventType::leftMouseDragged, {p.x + 70.0 * k / 12, p.y + 40.0 * k / 12}, lvResize);
            co_await runner_.wait(0.012);
        }
        co_await runner_.wait(0.1);
        drag_.drain();
        co_await runner_.wait(0.1);
        const Rect fMid = frameNow();
        const std::optional<Rect> oMid = s_.parts->outline->shown();
        post(EventType::leftMouseUp, {p.x + 70, p.y + 40}, lvResize);
        co_await runner_.wait(0.1);
        drag_.drain();
        co_await runner_.wait(0.25);
        const Rect f1 = frameNow();
        // During the drag the window keeps its size and an outline is up; after the release the
        // window has the new size and the outline is gone.
        const bool ok = lvSameSize(fMid, f0_) && oMid && lvWithin(f1.width, f0_.width + 70, 2) &&
                        lvWithin(f1.height, f0_.height + 40, 2) && lvSameOrigin(f1, f0_) && !s_.parts->outline->shown();
        runner_.record("ウインドウ: 「枠だけ見せて」では、ドラッグ中は窓が変わらず枠が出て、離すとその大きさになる", ok,
                       "途中 " + lvSize(fMid) + "・枠 " + (oMid ? lvSize(*oMid) : std::string("なし")) + " → 後 " + rect(f1));
        configure(base_);
        co_await putBack();
    }
    {
        ClickDelta c;
        c.before = clicksNow();
        co_await hover(gestures(), mid0_, {mid0_.x + 90, mid0_.y + 40}, lvMove);
        c.after = clicksNow();
        const Rect f1 = frameNow();
        const bool ok = lvWithin(f1.x, f0_.x + 90, 2) && lvWithin(f1.y, f0_.y + 40, 2) && lvSameSize(f1, f0_) && c.is(0);
        runner_.record("ウインドウ: ⌃⇧ を押したままなぞると、クリックなしで動く", ok,
                       "前 " + rect(f0_) + " → 後 " + rect(f1) + "・届いたクリック " + c.text() + "・理由 " +
                           lvOr(drag_.lastSkip));
        co_await putBack();
    }
    {
        const Point from{max0_.x - 20, max0_.y - 20};
        co_await hover(gestures(), from, {from.x + 70, from.y + 30}, lvResize);
        const Rect f1 = frameNow();
        const bool ok = lvWithin(f1.width, f0_.width + 70, 2) && lvWithin(f1.height, f0_.height + 30, 2) &&
                        lvSameOrigin(f1, f0_);
        runner_.record("ウインドウ: ⌃⌘ を押したまま右下でなぞると、大きくなる", ok, "前 " + rect(f0_) + " → 後 " + rect(f1));
        co_await putBack();
    }
    {
        WindowSettings press = base_;
        press.hover = false;
        configure(press);
        const Point to{mid0_.x + 90, mid0_.y + 40};
        // Two negatives in one reading: with hover switched off the held keys must do nothing, and
        // the same path without keys must do nothing either. The frame is compared exactly, as
        // nothing was meant to touch it.
        co_await hover(gestures(), mid0_, to, lvMove);
        co_await hover(gestures(), mid0_, to, 0);
        const Rect f1 = frameNow();
        runner_.record("ウインドウ: 「押し込んでドラッグ」・修飾キーなしでは、なぞっても動かない（陽性対照）", f1 == f0_,
                       "後 " + rect(f1));
        configure(base_);
        co_await putBack();
    }
}

// The first three blocks run with snapping on, the last two with it off, to see that macOS itself
// does not resize the window. The remembered sizes are cleared at the start and when snapping
// ends, so no earlier snap decides what a move restores.
Task<void> LiveRun::snapping() {
    WindowSettings snap = base_;
    snap.snap = true;
    configure(snap);
    snaps_.clear();
    // Without a screens service the list is empty, no screen is found under the window, and the
    // group ends as failed.
    const std::vector<SnapScreen> screens = s_.screens ? SnapScreen::current(*s_.screens) : std::vector<SnapScreen>{};
    const std::optional<std::size_t> onScreen = screenUnder(screens, mid0_);
    if (!onScreen) {
        failTimes(3, "ウインドウ: 端へ寄せる", "テスト用のウインドウのある画面が見つかりませんでした");
        snaps_.clear();
        configure(base_);
        co_await putBack();
        co_return;
    }
    const SnapScreen& t = screens[*onScreen];
    std::vector<Rect> fulls;
    for (const SnapScreen& s : screens) fulls.push_back(s.full);
    // Asks the snap geometry itself, with the full frames of all screens, which zone a point falls
    // in. If the edge does not count as that zone, the check fails and its detail says so.
    const auto outerEdge = [&fulls](Point at, SnapZone zone) {
        const auto hit = SnapGeometry::zone(at, fulls, true);
        return hit && hit->zone == zone;
    };
    const bool leftOuter = outerEdge({t.full.x + 2, mid0_.y}, SnapZone::leftHalf);
    const double primaryHeight = s_.screens ? WindowDrag::primaryHeight(*s_.screens) : 0;

    // Outlives the first block because the second grabs the window where the first left it; there
    // is no putBack() between them.
    Rect f1;
    {
        const Point l{t.full.x + 2, mid0_.y};
        post(EventType::mouseMoved, mid0_, 0);
        co_await runner_.wait(0.08);
        co_await holdKeys(runner_, *s_.post, lvMove);
        post(EventType::leftMouseDown, mid0_, lvMove);
        co_await runner_.wait(0.05);
        for (int k = 1; k <= 20; ++k) {
            // Twenty even steps to 2 points inside the left edge, at constant height: going from x
            // 700 to 2, k = 10 is at 351.
            post(EventType::leftMouseDragged, {mid0_.x + (l.x - mid0_.x) * k / 20, mid0_.y}, lvMove);
            co_await runner_.wait(0.012);
        }
        co_await runner_.wait(0.3);
        drag_.drain();
        co_await runner_.wait(0.1);
        const std::optional<Rect> pMid = s_.parts->preview->shown();
        post(EventType::leftMouseUp, l, lvMove);
        co_await runner_.wait(0.1);
        drag_.drain();
        co_await runner_.wait(0.35);
        f1 = frameNow();
        const Rect e = SnapGeometry::frame(SnapZone::leftHalf, t.visible);
        const Rect shownAs = WindowGeometry::fromAX(e, primaryHeight);
        const std::optional<Rect> after = s_.parts->preview->shown();
        const bool ok = leftOuter && lvWithin(f1.x, e.x, 2) && lvWithin(f1.y, e.y, 2) && lvWithin(f1.width, e.width, 2) &&
                        lvWithin(f1.height, e.height, 4) && pMid && lvWithin(pMid->x, shownAs.x, 1) &&
                        lvWithin(pMid->width, shownAs.width, 1) && !after;
        runner_.record("ウインドウ: ⌃⇧ で左端まで動かして離すと左半分に寄り、その間は見本の枠が出る", ok,
                       "左の端が外側 " + boolText(leftOuter) + "・後 " + rect(f1) + "・期待 " + rect(e) + "・見本 " +
                           lvMaybe(pMid) + "・離したあとの見本 " + lvMaybe(after));
    }
    {
        // A point near the top of the snapped window. Only the size is compared, because the
        // position follows the pointer while width and height must return to those of f0_. That
        // rests on the snap above, so snaps_ is not cleared in between.
        const Point from{lvMidX(f1), f1.y + 40};
        co_await drag(gestures(), from, {from.x + 120, from.y + 60}, lvMove, 12, 0);
        const Rect f2 = frameNow();
        const bool ok = lvWithin(f2.width, f0_.width, 2) && lvWithin(f2.height, f0_.height, 2);
        runner_.record("ウインドウ: 寄せたウインドウを動かし始めると、元の大きさに戻る", ok,
                       "前 " + lvSize(f0_) + " → 後 " + lvSize(f2));
        co_await putBack();
    }
    {
        co_await hover(gestures(), mid0_, {lvMaxX(t.full) - 2, mid0_.y}, lvMove);
        const Rect f3 = frameNow();
        const Rect e = SnapGeometry::frame(SnapZone::rightHalf, t.visible);
        const bool rightOuter = outerEdge({lvMaxX(t.full) - 2, mid0_.y}, SnapZone::rightHalf);
        // As on the left: without an outer right edge the snap cannot be shown to work.
        const bool ok = rightOuter && lvWithin(f3.x, e.x, 2) && lvWithin(f3.width, e.width, 2) &&
                        lvWithin(f3.height, e.height, 4);
        runner_.record("ウインドウ: ⌃⇧ でなぞって右端でキーを離すと、右半分に寄る", ok,
                       "右の端が外側 " + boolText(rightOuter) + "・後 " + rect(f3) + "・期待 " + rect(e));
        // Snapping ends here. The two checks below need it off, so that a change of size would be
        // the system's own doing.
        snaps_.clear();
        configure(base_);
        co_await putBack();
    }
    {
        co_await drag(gestures(), mid0_, {0, mid0_.y}, lvMove, 20, 1);
        const Rect f1b = frameNow();
        runner_.record("ウインドウ: ⌃⇧ で左端まで動かしても、macOS のタイル表示が大きさを変えない", lvSameSize(f1b, f0_),
                       "前 " + lvSize(f0_) + " → 後 " + lvSize(f1b));
        co_await putBack();
    }
    {
        co_await drag(gestures(), mid0_, {mid0_.x, 2}, lvMove, 20, 1);
        const Rect f1b = frameNow();
        // Asked apart from the size, so the check does not rest on the frame alone to notice full
        // screen.
        const bool full = AXWin(*s_.ax).isFullScreen(win_);
        runner_.record("ウインドウ: ⌃⇧ でメニューバーまで動かしても、大きさが変わらない", lvSameSize(f1b, f0_) && !full,
                       "前 " + lvSize(f0_) + " → 後 " + lvSize(f1b));
        co_await putBack();
    }
}

// Compares placed frames with what WindowGeometry computes from f0_. Each block starts with an
// empty history, so an earlier press cannot advance the cycle, and ends with restore, which is
// itself checked and takes the place of putBack().
Task<void> LiveRun::placements() {
    const std::vector<Rect> screens = ops_.screens();
    const auto expected = [&screens, this](WindowAction action) {
        return WindowGeometry::frame(action, f0_, screens).value_or(Rect{});
    };
    {
        actions_.clearHistory();
        co_await place(WindowAction::leftHalf, true);
        const Rect fL = frameNow();
        const Rect eL = expected(WindowAction::leftHalf);
        co_await place(WindowAction::restore, true);
        const Rect fR = frameNow();
        const bool ok = lvWithin(fL.x, eL.x, 2) && lvWithin(fL.width, eL.width, 2) && fR == f0_;
        runner_.record("ウインドウ: キーで左半分に置き、「元に戻す」で戻る", ok,
                       "左半分 " + rect(fL) + "（期待 " + rect(eL) + "）・戻した " + rect(fR) + "（期待 " + rect(f0_) + "）");
    }
    {
        actions_.clearHistory();
        co_await place(WindowAction::leftHalf, true);
        co_await place(WindowAction::leftHalf, true);
        const Rect f2nd = frameNow();
        // The guard avoids indexing an empty list; otherwise v belongs to the screen the window
        // started on.
        const Rect v = screens.empty() ? Rect{} : screens[WindowGeometry::screenIndex(f0_, screens)];
        // A width of 1000 gives 333 after rounding down. The check allows 12 points either way, so
        // 321 to 345 passes.
        const double third = std::floor(v.width / 3);
        co_await place(WindowAction::restore, true);
        const Rect fR = frameNow();
        const bool ok = lvWithin(f2nd.width, third, 12) && lvWithin(f2nd.x, v.x, 2) && fR == f0_;
        runner_.record("ウインドウ: キーで左半分を2回押すと 1/3 になり、「元に戻す」で並べる前へ戻る", ok,
                       "2回目 " + rect(f2nd) + "（期待の幅 " + number(third) + "）・戻した " + rect(fR) + "（期待 " +
                           rect(f0_) + "）");
    }
    {
        actions_.clearHistory();
        co_await place(WindowAction::centerThird, false);
        const Rect fC = frameNow();
        const Rect eC = expected(WindowAction::centerThird);
        // With cycle false the second left half must give a half again. Restore then has to go
        // back past all three placements to f0_, not just to the one before.
        co_await place(WindowAction::leftHalf, false);
        co_await place(WindowAction::leftHalf, false);
        const Rect fH = frameNow();
        const Rect eH = expected(WindowAction::leftHalf);
        co_await place(WindowAction::restore, true);
        const Rect fR = frameNow();
        const bool ok = lvWithin(fC.x, eC.x, 2) && lvWithin(fC.width, eC.width, 12) && lvWithin(fH.width, eH.width, 12) &&
                        fR == f0_;
        runner_.record("ウインドウ: 中央の3分の1 に置ける。マクロから左半分を2回置いても 1/3 にならない（0.30.0）", ok,
                       "3分の1 " + rect(fC) + "（期待 " + rect(eC) + "）・2回目 " + rect(fH) + "（期待 " + rect(eH) +
                           "）・戻した " + rect(fR));
    }
}

// Compares the footprint before and after one long drag. The second reading waits for the release,
// a drain and a pause, so that work still under way is less likely to count as growth.
Task<void> LiveRun::memory() {
    const double before = runner_.footprint();
    post(EventType::mouseMoved, mid0_, 0);
    co_await runner_.wait(0.05);
    co_await holdKeys(runner_, *s_.post, lvMove);
    post(EventType::leftMouseDown, mid0_, lvMove);
    co_await runner_.wait(0.05);
    for (int i = 0; i < 200; ++i) {
        // i % 20 sweeps the pointer 0 to 76 points to the right and jumps back, ten times over, so
        // 200 moves stay close to the start.
        post(EventType::leftMouseDragged, {mid0_.x + 4.0 * (i % 20), mid0_.y}, lvMove);
        co_await runner_.wait(0.01);
    }
    post(EventType::leftMouseUp, mid0_, lvMove);
    co_await runner_.wait(0.1);
    co_await holdKeys(runner_, *s_.post, 0);
    drag_.drain();
    co_await runner_.wait(0.3);
    const double after = runner_.footprint();
    const MoveFootprint m = moveFootprint(before, after);
    runner_.record(m.title, m.ok, m.detail);
    co_await putBack();
}

// Without a visible window of the program's own there is nothing to grab, and the check ends with
// no record. The frame is read and put back through the own-window service, not through
// accessibility.
Task<void> LiveRun::ownWindow() {
    const auto& link = runner_.links.ownWindow;
    const std::optional<std::uint64_t> id = link ? link() : std::nullopt;
    const auto info = id && s_.own ? s_.own->info(*id) : std::nullopt;
    if (!info || !info->visible) co_return;
    const Rect b = info->frame;
    const Point from{lvMidX(b), lvMidY(b)};
    co_await drag(gestures(), from, {from.x + 50, from.y + 30}, lvMove, 12, 0);
    co_await runner_.wait(0.2);
    const auto now = s_.own->info(*id);
    const Rect a = now ? now->frame : Rect{};
    const bool ok = lvWithin(a.x, b.x + 50, 2) && lvWithin(a.y, b.y + 30, 2) && lvSameSize(a, b);
    runner_.record("ウインドウ: Varnok自身のウインドウも ⌃⇧ で動く", ok,
                   "前 " + rect(b) + " → 後 " + rect(a) + "・最後の操作 " +
                       (drag_.lastResult ? drag_.lastResult->text : std::string("なし")));
    s_.own->setFrame(*id, b);
}

} // namespace

// Guarded because the default -1 would give a believable number: before -1 and after 2 would read
// as 3.
std::string ClickDelta::text() const { return readable() ? std::to_string(after - before) : std::string("読めない"); }

// Growth of exactly 1.0 MB still passes, and so does a smaller footprint afterwards. The signs are
// tested apart from the growth: readings of -1 and 0 differ by just 1.0 and would otherwise pass.
MoveFootprint moveFootprint(double before, double after) {
    const double growth = after - before;
    return {before >= 0 && after >= 0 && growth <= 1.0,
            "メモリ: ウインドウを200回動かして +" + format("%.2f", growth) + " MB（上限 1.00 MB）",
            format("%.1f MB", before) + " → " + format("%.1f MB", after)};
}

// LiveRun dereferences the seams tested here without asking again, so a null one must end the run
// first. workspace, screens and own may be null, as they are tested where they are used. An
// aborted run ends without a record.
Task<void> windowRealTests(Runner& runner, WindowLiveSeams seams) {
    if (runner.aborted) co_return;
    if (!seams.testWindows || !seams.ax || !seams.post || !seams.parts || !seams.parts->drag || !seams.parts->actions ||
        !seams.parts->snaps || !seams.parts->preview || !seams.parts->outline) {
        runner.notApplicable("ウインドウ: テスト用のウインドウを動かす確かめ（このデスクトップでは、ほかのアプリのウインドウとして開けない）");
        co_return;
    }
    LiveRun live(runner, seams);
    co_await live.run();
}

// Without a core the seams stay null, and the overload above records the checks as not applicable.
// The same happens when the window feature offers no parts.
Task<void> windowRealTests(Runner& runner) {
    WindowLiveSeams seams;
    if (runner.core) {
        const platform::Platform& p = runner.core->platform();
        seams.testWindows = p.testWindows;
        seams.ax = p.axWindows;
        seams.post = p.eventPost;
        seams.workspace = p.workspace;
        seams.screens = p.screens;
        seams.own = p.ownWindows;
        if (const auto& offer = runner.core->featureLinks().windowParts) seams.parts = offer();
    }
    co_await windowRealTests(runner, std::move(seams));
}

} // namespace varnok::SelfTest
