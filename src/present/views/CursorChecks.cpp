/*
 * Checks the cursor highlight in two ways and reports each check as a name, a verdict and the
 * values seen. selfTests feeds fixed numbers to the geometry and timing functions and needs no
 * screen. liveTests is a coroutine that runs the highlight on the displays, moves the pointer and
 * looks at the panels after each wait. It works on the real settings and running state, so it
 * saves them first and puts them back at the end. Both include a control that shows a check can
 * fail or that nothing appears once the highlight is stopped.
 */
#include "present/views/PresentCursor.h"

#include "present/CursorGeometry.h"
#include "present/views/CursorOverlayPanel.h"

#include <cmath>
#include <limits>

namespace varnok {

namespace G = CursorGeometry;
using SelfTest::number;
using SelfTest::point;
using SelfTest::rect;

SelfTest::Results PresentCursor::selfTests() {
    SelfTest::Results out;
    // The fractions matter: a frame rounded to whole points would miss the centre by more than the
    // 0.01 allowed.
    const platform::Point c{500.5, 300.25};
    const double size = 48;
    platform::Rect ring;
    for (CursorStyle style : allCases<CursorStyle>()) {
        const platform::Rect f = G::panelFrame(style, c, size);
        // Kept for the control at the end, which shifts it.
        if (style == CursorStyle::ring) ring = f;
        out.push_back({"カーソルの強調: " + label(style) + "の枠がカーソルの中心にそろう",
                       G::isCentered(f, c, 0.01) && std::abs(f.width - f.height) < 0.01, "枠 " + rect(f)});
    }
    const double dRing = G::diameter(CursorStyle::ring, size), dLaser = G::diameter(CursorStyle::laser, size),
                 dSpot = G::diameter(CursorStyle::spotlight, size);
    out.push_back({"カーソルの強調: 形ごとの大きさ（輪 48・点 14・スポットライト 144）",
                   dRing == 48 && dLaser == 14 && dSpot == 144,
                   "輪 " + number(dRing) + "・点 " + number(dLaser) + "・スポットライト " + number(dSpot)});
    // Size 4 is passed straight to diameter, without clampSize, to reach the laser's own lower
    // limit of 8.
    const double small = G::diameter(CursorStyle::laser, 4);
    out.push_back({"カーソルの強調: レーザーの点は小さくても 8 より小さくならない", small == 8, number(small)});
    // NaN compares false with every number, so an ordinary limit check may let it through; it has
    // to end at 12.
    const double lo = G::clampSize(1), hi = G::clampSize(10000), nan = G::clampSize(std::numeric_limits<double>::quiet_NaN());
    out.push_back({"カーソルの強調: 大きさの下限・上限（12〜400、数でない値は 12）", lo == 12 && hi == 400 && nan == 12,
                   "1→" + number(lo) + "・10000→" + number(hi) + "・nan→" + number(nan)});
    // The screen starts at (1440, -200), so the pointer at (2000, 100) is at 2000 - 1440 = 560 and
    // 100 + 200 = 300 within it.
    const platform::Rect hole = G::spotlightHole({2000, 100}, 48, {1440, -200, 1920, 1080});
    out.push_back({"カーソルの強調: スポットライトの抜く円が、その画面の中の座標でカーソルの位置にそろう",
                   G::isCentered(hole, {560, 300}, 0.01), "円 " + rect(hole)});
    // 50 × 1.6 = 80.
    const platform::Rect ripple = G::rippleFrame(c, 50);
    out.push_back({"カーソルの強調: 波紋の枠が中心にそろい、大きさの 1.6 倍", G::isCentered(ripple, c, 0.01) && ripple.width == 80,
                   "枠 " + rect(ripple)});
    const TimePoint base = 1000;
    auto word = [](bool hide) { return std::string(hide ? "消す" : "出す"); };
    // The two times sit on either side of the limit: still shown at 1.99 seconds, hidden at
    // exactly 2.
    const bool h199 = G::shouldHide(CursorShowMode::hideIdle, base + 1.99, base, std::nullopt);
    const bool h2 = G::shouldHide(CursorShowMode::hideIdle, base + 2, base, std::nullopt);
    out.push_back({"カーソルの強調: 止まって 1.99 秒は出し、2 秒で消す", !h199 && h2, "1.99 秒→" + word(h199) + "・2 秒→" + word(h2)});
    const bool always = G::shouldHide(CursorShowMode::always, base + 999, base, std::nullopt);
    out.push_back({"カーソルの強調: 「いつも」は止まっていても消さない", !always, word(always)});
    // With no click yet the highlight is hidden. After one it shows at 0.99 seconds and is gone at
    // exactly 1.
    const bool before = G::shouldHide(CursorShowMode::clickOnly, base, base, std::nullopt);
    const bool c099 = G::shouldHide(CursorShowMode::clickOnly, base + 0.99, base, base);
    const bool c1 = G::shouldHide(CursorShowMode::clickOnly, base + 1, base, base);
    out.push_back({"カーソルの強調: クリックのときだけは、クリックから 1 秒出す", before && !c099 && c1,
                   "クリック前→" + word(before) + "・0.99 秒→" + word(c099) + "・1 秒→" + word(c1)});
    const platform::Point back = G::fromCG(G::toCG({100, 200}, 900), 900);
    out.push_back({"カーソルの強調: CGEvent の座標と画面の座標の行き来", back == platform::Point{100, 200}, point(back)});
    // Off by 2, the frame must be refused at the default tolerance; otherwise the centring checks
    // above would prove nothing.
    platform::Rect moved = ring;
    moved.x += 2;
    out.push_back({"カーソルの強調（陽性対照）: 2 px ずれた枠を、そろっていないと判定する", !G::isCentered(moved, c),
                   "枠 " + rect(moved)});
    return out;
}

// live and post are used across the waits, so both must stay valid until the coroutine has
// finished. post may be null, and then no pointer events are sent.
Task<SelfTest::Results> PresentCursor::liveTests(PresentSettings* live, platform::EventPost* post) {
    SelfTest::Results out;
    const std::vector<platform::Display> displays =
        services_.screens ? services_.screens->displays() : std::vector<platform::Display>{};
    // Returns before anything has been changed, so there is nothing to restore.
    if (displays.empty() || !live) {
        out.push_back({"カーソルの強調（実地）: 画面がない", false, "NSScreen.screens が空"});
        co_return out;
    }
    Scheduler& s = *services_.scheduler;
    const PresentSettings saved = *live;
    const bool savedHidden = hiddenByDrawing_, wasRunning = running_;
    const platform::Point savedPointer = services_.pointer ? services_.pointer() : platform::Point{};
    // Stopped before the settings change, so that the start below begins afresh with the test's
    // own.
    if (running_) stop();
    setHiddenByDrawing(false);
    PresentSettings::Cursor test;
    test.enabled = true;
    test.style = CursorStyle::ring;
    test.size = 48;
    test.ripple = false;
    // The other modes could hide the ring during the waits and fail the position checks.
    test.show = CursorShowMode::always;
    live->cursor = test;
    // The seam's coordinates are the Quartz ones already: top left of the primary screen.
    const platform::Rect v = displays.front().visibleFrame;
    // Two points well apart, so a ring left behind at the first can't pass at the second. In a
    // visible frame of 1000 × 500 at the origin they are (300, 200) and (600, 300).
    const platform::Point p1{std::round(v.x + 0.3 * v.width), std::round(v.y + 0.4 * v.height)};
    const platform::Point p2{std::round(v.x + 0.6 * v.width), std::round(v.y + 0.6 * v.height)};
    start();

    auto moveTo = [post](platform::Point p) {
        if (!post) return;
        platform::Event e;
        e.type = platform::EventType::mouseMoved;
        e.location = p;
        post->post(e, platform::PostLocation::hid);
    };
    // isShown alone isn't enough: a hidden highlight stays ordered in at alpha 0.
    auto visible = [](const CursorOverlayPanel* panel) { return panel && panel->isShown() && panel->alpha() > 0.5; };
    auto centerOf = [](const platform::Rect& f) { return platform::Point{f.x + f.width / 2, f.y + f.height / 2}; };
    auto centeredOn = [&](const CursorOverlayPanel* panel, platform::Point p) {
        if (!panel) return false;
        const platform::Point m = centerOf(panel->frame());
        return std::abs(m.x - p.x) <= 1.5 && std::abs(m.y - p.y) <= 1.5;
    };
    auto centerText = [&](const CursorOverlayPanel* panel) {
        return panel ? point(centerOf(panel->frame())) : std::string("なし");
    };

    moveTo(p1);
    // The wait suspends the coroutine, which gives the highlight time to react to the posted move.
    co_await SelfTest::wait(s, 0.35);
    out.push_back({"カーソルの強調（実地）: 始めると輪が出て、カーソルの位置にいる",
                   visible(panel_.get()) && running_ && centeredOn(panel_.get(), p1),
                   "出ている " + SelfTest::boolText(visible(panel_.get())) + "・中心 " + centerText(panel_.get()) + "・期待 " +
                       point(p1)});
    moveTo(p2);
    co_await SelfTest::wait(s, 0.35);
    out.push_back({"カーソルの強調（実地）: カーソルを動かすと、輪がついてくる", centeredOn(panel_.get(), p2),
                   "中心 " + centerText(panel_.get()) + "・期待 " + point(p2)});
    setHiddenByDrawing(true);
    co_await SelfTest::wait(s, 0.1);
    // Read before the flag is turned back, since the result is only put together after the second
    // wait.
    const bool during = visible(panel_.get());
    setHiddenByDrawing(false);
    co_await SelfTest::wait(s, 0.35);
    const bool after = visible(panel_.get());
    out.push_back({"カーソルの強調（実地）: 描いているあいだは消え、終えると戻る", after && !during,
                   std::string("描いているあいだ ") + (during ? "出ていた" : "消えた") + "・終えたあと " + (after ? "出た" : "出ない")});
    live->cursor.style = CursorStyle::spotlight;
    // The style was written straight into the settings, so the running highlight has to be told to
    // take it up.
    apply();
    moveTo(p1);
    co_await SelfTest::wait(s, 0.35);
    // Asks for one spotlight panel per display, with all of them visible.
    bool allVisible = spots_.size() == displays.size();
    for (const Spot& spot : spots_) allVisible = allVisible && visible(spot.panel.get());
    bool holeOpen = false;
    for (const Spot& spot : spots_) {
        if (!spot.screen.contains(p1)) continue;
        const double d = G::diameter(CursorStyle::spotlight, 48);
        // The hole is kept in its screen's own coordinates, so p1 is moved by the screen's origin
        // before the two are compared.
        const platform::Point inside{p1.x - spot.screen.x, p1.y - spot.screen.y};
        // The spotlight for size 48 is 144 across, so this point lies 72 + 20 = 92 right of the
        // centre, just outside the hole.
        const platform::Point dark{inside.x + d / 2 + 20, inside.y};
        auto inHole = [&](platform::Point q) {
            const platform::Point m = centerOf(spot.hole);
            const double rx = spot.hole.width / 2, ry = spot.hole.height / 2;
            // The ellipse equation: the dark point gives 92 / 72 ≈ 1.28, squared about 1.63, which
            // is over 1 and so outside.
            const double dx = (q.x - m.x) / rx, dy = (q.y - m.y) / ry;
            return dx * dx + dy * dy <= 1;
        };
        const bool darkInScreen = dark.x >= 0 && dark.x < spot.screen.width;
        holeOpen = inHole(inside) && !inHole(dark) && darkInScreen;
        break;
    }
    out.push_back({"カーソルの強調（実地）: スポットライトが画面ごとに出て、カーソルの周りだけ抜ける", allVisible && holeOpen,
                   "パネル " + std::to_string(spots_.size()) + "／画面 " + std::to_string(displays.size()) + "・抜け " +
                       (holeOpen ? "合う" : "合わない")});
    stop();
    co_await SelfTest::wait(s, 0.1);
    out.push_back({"カーソルの強調（実地）: 止めるとパネルと見張りが消える",
                   !running_ && !panel_ && spots_.empty() && monitorCount() == 0 && !idleTimer_.active(),
                   "動いている " + SelfTest::boolText(running_) + "・パネル " + (panel_ ? "残り" : "なし") + "・見張り " +
                       std::to_string(monitorCount())});
    // The pointer moves once more with the highlight stopped: a monitor still at work would bring
    // a panel back.
    moveTo(p2);
    co_await SelfTest::wait(s, 0.25);
    out.push_back({"カーソルの強調（実地・陽性対照）: 止めたあとは、動かしてもパネルが出ない", !panel_ && spots_.empty(),
                   panel_ ? "出た" : "出ない"});

    *live = saved;
    // The settings are already back at this point, so the start below resumes with the user's own
    // and not the test's.
    setHiddenByDrawing(savedHidden);
    if (post) post->warpPointer(savedPointer);
    if (wasRunning) start();
    co_return out;
}

} // namespace varnok
