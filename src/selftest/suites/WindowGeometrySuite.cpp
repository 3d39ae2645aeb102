/*
 * Judges window placement, dragging, edge snapping and window settings by calculation on fixed
 * rectangles and values. windowGeometryTests calls one function per topic in turn; each builds its
 * inputs, compares the results with constants or with each other, and records one finding.
 * Exceptions from reading or writing saved forms are caught and turned into empty results, which
 * count as failures. Two of the checks share the settings decoded from one short save.
 */
#include "selftest/suites/WindowGeometrySuite.h"

#include "backup/SettingsBackup.h"
#include "base/Json.h"
#include "platform/Events.h"
#include "checks/SelfTest.h"
#include "remap/RemapRule.h"
#include "remap/RemapTarget.h"
#include "selftest/Runner.h"
#include "selftest/suites/Detail.h"
#include "selftest/suites/SuiteHelpers.h"
#include "window/Snap.h"
#include "window/WindowAction.h"
#include "window/WindowGeometry.h"
#include "window/WindowSettings.h"
#include "window/WindowSpot.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnok::SelfTest {

namespace {

using platform::Point;
using platform::Rect;

// The expected numbers below follow from these two: the screen is 1470 × 923 at (0, 33) and the
// window 600 × 400 at (300, 200), with y growing downward. Changing either means recalculating the
// constants.
constexpr const Rect& visibleFrame = fixedScreen;
constexpr const Rect& sampleWindow = fixedWindow;

double gMaxX(const Rect& r) { return r.x + r.width; }
double gMaxY(const Rect& r) { return r.y + r.height; }
double gMidX(const Rect& r) { return r.x + r.width / 2; }
double gMidY(const Rect& r) { return r.y + r.height / 2; }
// As the platform's rectangle containment: edges may touch.
bool gInside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && gMaxX(inner) <= gMaxX(outer) && gMaxY(inner) <= gMaxY(outer);
}
Rect gUnion(const Rect& a, const Rect& b) {
    const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(gMaxX(a), gMaxX(b)) - x, std::max(gMaxY(a), gMaxY(b)) - y};
}
bool within(double a, double b, double n) { return std::abs(a - b) <= n; }

std::string rectOr(const std::optional<Rect>& r) { return r ? "Optional(" + rect(*r) + ")" : "nil"; }
std::string numberOr(const std::optional<double>& v) { return describe(v); }
std::string textOr(const std::optional<std::string>& t) { return describe(t); }


template <class E>
std::string caseText(const std::optional<E>& v) {
    return v ? "Optional(" + std::string(caseName(*v)) + ")" : "nil";
}

// Feeds trace text that is built even when the check passes, so a failing write must give a
// placeholder instead of an exception.
std::string settingsText(const WindowSettings& s) {
    try {
        return writeJson(s).dump();
    } catch (const std::exception&) {
        return "?";
    }
}

std::optional<WindowSettings> decodedSettings(std::string_view text) {
    try {
        return readJson<WindowSettings>(parseJson(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<RemapTarget> decodedTarget(std::string_view text) {
    try {
        return readJson<RemapTarget>(parseJson(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The feature depends on trigger and target together: a, a press with a window target, belongs to
// the window feature; b has the same target but a tap-and-hold trigger and stays with remapping,
// as does c with its text target.
void windowKeys(Runner& runner) {
    RemapTarget window = RemapTarget::make(RemapTargetKind::window);
    window.window = WindowAction::leftHalf;
    const RemapRule a = RemapRule::make(true, 123, SideMod::lctrl | SideMod::lopt, RemapTrigger::press, window);
    RemapRule b = RemapRule::make(true, 13, 0, RemapTrigger::tapHold, window);
    b.holdTarget = window;
    const RemapRule c = RemapRule::make(true, 40, 0, RemapTrigger::press, RemapTarget::make(RemapTargetKind::text));
    const bool ok = a.isWindowKey() && a.feature() == Feature::window && a.section() == RemapSection::shortcut &&
                    !b.isWindowKey() && b.feature() == Feature::remap && !c.isWindowKey() &&
                    c.feature() == Feature::remap;
    runner.record("並べるキーはウインドウの機能に入り、割り当ての一覧に出ない（2つに分けるものと、ふつうの割り当ては今までどおり）", ok,
                  std::string(caseName(a.feature())) + " " + std::string(caseName(b.feature())) + " " +
                      std::string(caseName(c.feature())));
}

void conversion(Runner& runner) {
    // A round trip alone would also pass for a conversion that changes nothing; the fixed case
    // below settles the direction, with a flipped y of 956 - 0 - 50 = 906.
    const bool there = roundTrips({{0, 0, 1470, 923}, {-1920, 100, 1920, 1050}, {1470, -400, 2560, 1415}});
    const bool upright = WindowGeometry::toAX({0, 0, 100, 50}, 956) == Rect{0, 906, 100, 50};
    runner.record("ウインドウ: 座標の変換の往復（3つの画面の置き方）", there && upright,
                  "往復 " + boolText(there) + "・上下の向き " + boolText(upright));
}

void halves(Runner& runner) {
    const auto l = actionFrame(WindowAction::leftHalf), r = actionFrame(WindowAction::rightHalf);
    const auto full = actionFrame(WindowAction::maximize), center = actionFrame(WindowAction::center);
    bool ok = allInsideScreen({l, r, full, center});
    // The screen is 1470 wide, so each half is 735. These comparisons dereference the frames and
    // therefore run only after allInsideScreen has held.
    if (ok) ok = *l == Rect{0, 33, 735, 923} && *r == Rect{735, 33, 735, 923} && *full == Rect{0, 33, 1470, 923};
    // Centering keeps the 600 × 400 size; the vertical middle is 33 + 923 / 2 = 494.5, and the
    // tolerance of one point leaves room for rounding.
    if (ok) ok = center->width == 600 && center->height == 400 && within(gMidX(*center), gMidX(visibleFrame), 1) &&
                 within(gMidY(*center), gMidY(visibleFrame), 1);
    runner.record("ウインドウ: 左半分・右半分・いっぱい・中央", ok,
                  "左 " + rectOr(l) + " 右 " + rectOr(r) + " 中央 " + rectOr(center));
}

void placements(Runner& runner) {
    using A = WindowAction;
    const bool fit = allActionsInside({A::topHalf, A::bottomHalf, A::topLeftQuarter, A::topRightQuarter,
                                       A::bottomLeftQuarter, A::bottomRightQuarter, A::leftThird, A::centerThird,
                                       A::rightThird, A::leftTwoThirds, A::rightTwoThirds});
    // The lookup's null rectangle never equals a real edge.
    const auto look = [](A a) { return actionFrame(a).value_or(Rect{INFINITY, INFINITY, 0, 0}); };
    const Rect top = look(A::topHalf), bottom = look(A::bottomHalf);
    const bool topBottom = top.y == visibleFrame.y && gMaxY(bottom) == gMaxY(visibleFrame) && top.width == visibleFrame.width;
    const Rect lt = look(A::leftThird), ct = look(A::centerThird), rt = look(A::rightThird);
    // Shared edges are compared exactly, so a gap or overlap of even a fraction fails. With a
    // width of 1470 the thirds meet at 490 and 980, and each two-thirds frame must equal the union
    // of its two thirds.
    const bool thirds = gMaxX(lt) == ct.x && gMaxX(ct) == rt.x && lt.x == visibleFrame.x && gMaxX(rt) == gMaxX(visibleFrame) &&
                        look(A::leftTwoThirds) == gUnion(lt, ct) && look(A::rightTwoThirds) == gUnion(ct, rt);
    // An action and the snap zone for the same corner must give one frame, so placing by action
    // and snapping at an edge can't drift apart.
    const bool corners = look(A::topLeftQuarter) == SnapGeometry::frame(SnapZone::topLeft, visibleFrame) &&
                         look(A::bottomRightQuarter) == SnapGeometry::frame(SnapZone::bottomRight, visibleFrame);
    const auto spotCases = allCases<WindowSpot>();
    const std::vector<WindowSpot> everySpot(spotCases.begin(), spotCases.end());
    const std::vector<A> mapped = actionsOf(everySpot);
    // Some spots have no action, browser and topLeft among them. The difference of 3 is fixed
    // here, so adding a spot without an action means updating this number.
    const bool macro = action(WindowSpot::full) == A::maximize && !action(WindowSpot::browser) &&
                       !action(WindowSpot::topLeft) && everySpot.size() - mapped.size() == 3 && actionsHaveSpots(mapped);
    const std::vector<A> listed = actionsOf(windowActionSections());
    const auto all = allCases<A>();
    // Equal sets alone would let an action be listed twice; the equal count rules that out.
    bool sections = listed.size() == all.size() && std::set<A>(listed.begin(), listed.end()) == std::set<A>(all.begin(), all.end());
    std::vector<WindowSpot> spots;
    for (const WindowSpotSection& s : windowSpotSections()) spots.insert(spots.end(), s.spots.begin(), s.spots.end());
    const auto allSpots = allCases<WindowSpot>();
    sections = sections && spots.size() == allSpots.size() &&
               std::set<WindowSpot>(spots.begin(), spots.end()) == std::set<WindowSpot>(allSpots.begin(), allSpots.end());
    // Guards against a lookup that gives one frame for everything: two missing frames would both
    // be the infinite rectangle and compare equal.
    const bool contrast = look(A::leftThird) != look(A::leftHalf);
    runner.record("ウインドウ: 上下・四隅・3分の1・3分の2 が画面に収まり隙間なく並ぶ。マクロの置き方と段（0.30.0）",
                  fit && topBottom && thirds && corners && macro && sections && contrast,
                  "収まる " + boolText(fit) + " 上下 " + boolText(topBottom) + " 3分の1 " + boolText(thirds) + " 四隅 " +
                      boolText(corners) + " マクロ " + boolText(macro) + " 段 " + boolText(sections) + " 対照 " +
                      boolText(contrast));
}

void cycling(Runner& runner) {
    using A = WindowAction;
    const std::vector<Rect> one{visibleFrame};
    // Each result is fed in as the window of the next press, so the step is recognised from the
    // frame. The sample window matches no half and starts at 735 with advanced false; then come
    // 490, 980 and 735 again. A missing result empties the rest of the chain.
    const auto L1 = WindowGeometry::cycled(A::leftHalf, sampleWindow, one);
    const auto L2 = L1 ? WindowGeometry::cycled(A::leftHalf, L1->frame, one) : std::nullopt;
    const auto L3 = L2 ? WindowGeometry::cycled(A::leftHalf, L2->frame, one) : std::nullopt;
    const auto L4 = L3 ? WindowGeometry::cycled(A::leftHalf, L3->frame, one) : std::nullopt;
    const auto R1 = WindowGeometry::cycled(A::rightHalf, sampleWindow, one);
    const auto R2 = R1 ? WindowGeometry::cycled(A::rightHalf, R1->frame, one) : std::nullopt;
    // A left half asked to go right starts over at 735 instead of moving on to a third.
    const auto O = L1 ? WindowGeometry::cycled(A::rightHalf, L1->frame, one) : std::nullopt;
    // 7 points narrower and 13 shorter than the exact 735 × 923 half, this frame must still count
    // as one, so the press moves on to 490.
    const auto S = WindowGeometry::cycled(A::leftHalf, {0, 33, 728, 910}, one);
    const bool ok = L1 && L1->frame.width == 735 && !L1->advanced && L2 && L2->frame.width == 490 && L2->advanced &&
                    L3 && L3->frame.width == 980 && L3->frame.x == 0 && L4 && L4->frame.width == 735 && R1 &&
                    R1->frame.width == 735 && R2 && R2->frame.width == 490 && gMaxX(R2->frame) == 1470 && O &&
                    O->frame.width == 735 && gMaxX(O->frame) == 1470 && !O->advanced && S && S->frame.width == 490;
    const auto width = [](const std::optional<WindowGeometry::Cycled>& c) {
        return numberOr(c ? std::optional(c->frame.width) : std::nullopt);
    };
    const auto frameOf = [](const std::optional<WindowGeometry::Cycled>& c) {
        return rectOr(c ? std::optional(c->frame) : std::nullopt);
    };
    runner.record("ウインドウ: 左半分・右半分を押すたびに 1/2 → 1/3 → 2/3 → 1/2（ほかの形・反対側からは 1/2）", ok,
                  "左 " + width(L1) + " → " + width(L2) + " → " + width(L3) + " → " + width(L4) + "・右 " + frameOf(R2) +
                      "・反対側 " + frameOf(O) + "・刻む " + width(S));
}

void nextScreen(Runner& runner) {
    const Rect second{1470, -200, 2560, 1415};
    // The second screen starts above the first and is larger, so the moved frame must be placed by
    // that screen's own bounds. With a single screen the result must be empty.
    const auto t = WindowGeometry::frame(WindowAction::nextScreen, sampleWindow, {visibleFrame, second});
    const auto u = actionFrame(WindowAction::nextScreen);
    runner.record("ウインドウ: 次の画面へ（2つなら隣へ、1つなら何もしない）", t && gInside(*t, second) && !u,
                  "2つ " + rectOr(t) + "・1つ " + rectOr(u));
}

void corners(Runner& runner) {
    const Rect w{0, 0, 300, 300};
    struct Row {
        Point grab;
        ResizeCorner corner;
        WindowEdges expected;
    };
    // Edges are listed as left, right, top, bottom. In a 300-point window the middle is 150: 140
    // goes to the top, 160 to the bottom, and a grab at exactly (150, 150) counts as right and
    // bottom. The last row shows a fixed corner winning over a grab near the opposite one.
    const Row rows[] = {
        {{10, 10}, ResizeCorner::nearest, {true, false, true, false}},
        {{160, 10}, ResizeCorner::nearest, {false, true, true, false}},
        {{10, 160}, ResizeCorner::nearest, {true, false, false, true}},
        {{290, 290}, ResizeCorner::nearest, {false, true, false, true}},
        {{150, 150}, ResizeCorner::nearest, {false, true, false, true}},
        {{10, 140}, ResizeCorner::nearest, {true, false, true, false}},
        {{290, 160}, ResizeCorner::nearest, {false, true, false, true}},
        {{10, 10}, ResizeCorner::bottomRight, {false, true, false, true}},
    };
    bool ok = true;
    for (const Row& r : rows)
        if (ok && WindowGeometry::edges(r.grab, w, r.corner) != r.expected) ok = false;
    runner.record("ウインドウ: いちばん近い角／いつも右下の角", ok, "位置と角の対応が違います");
}

void minimum(Runner& runner) {
    // The left edge is pulled 2000 points right, far past the width of 600: the width must stop at
    // the minimum and the right edge stay at 900. The next line does the same from the top, with
    // the bottom held at 600.
    const Rect a = WindowGeometry::resized(sampleWindow, {true, false, false, false}, 2000, 0);
    const Rect b = WindowGeometry::resized(sampleWindow, {false, false, true, false}, 0, 2000);
    const Rect c = WindowGeometry::resized(sampleWindow, {false, true, false, true}, 50, 30);
    // The second argument is a new size. With the left and top edges being dragged, the opposite
    // corner at (300, 300) must stay, giving 300 - 190 = 110 and 300 - 180 = 120.
    const Point p = WindowGeometry::anchored({100, 100, 200, 200}, {190, 180}, {true, false, true, false});
    const bool ok = a.width == WindowGeometry::minWidth && gMaxX(a) == gMaxX(sampleWindow) &&
                    b.height == WindowGeometry::minHeight && gMaxY(b) == gMaxY(sampleWindow) &&
                    c == Rect{300, 200, 650, 430} && p == Point{110, 120};
    runner.record("ウインドウ: 最小の大きさで止める・左上の辺で反対の辺がずれない", ok,
                  "左 " + rect(a) + " 上 " + rect(b) + " 右下 " + rect(c) + " 合わせ直し " + point(p));
}

// Moving and resizing are off by default, so checks that need them start from here; the modifier
// sets keep their default values.
WindowSettings switchedOn() {
    WindowSettings s;
    s.move = true;
    s.resize = true;
    return s;
}

void modifiers(Runner& runner) {
    namespace F = platform::EventFlags;
    WindowSettings moveOff = switchedOn();
    moveOff.move = false;
    struct Row {
        std::uint64_t flags;
        WindowSettings settings;
        std::optional<WindowDragMode> expected;
    };
    // The match is exact: all four modifiers together contain both default combinations and still
    // give nothing, as does control alone. The last row has the right keys for moving but the
    // switch off.
    const Row rows[] = {
        {F::control | F::shift, switchedOn(), WindowDragMode::move},
        {F::command | F::control, switchedOn(), WindowDragMode::resize},
        {F::command | F::option | F::control | F::shift, switchedOn(), std::nullopt},
        {F::control, switchedOn(), std::nullopt},
        {0, switchedOn(), std::nullopt},
        {F::control | F::shift, moveOff, std::nullopt},
    };
    bool ok = true;
    for (const Row& r : rows)
        if (ok && WindowGeometry::mode(r.flags, r.settings) != r.expected) ok = false;
    runner.record("ウインドウ: 修飾キーの一致（⌃⇧ は移動・⌃⌘ は大きさ・hyper と ⌃ だけは無視・オフは無視）", ok,
                  "一致の判定が違います");
}

void settingsChecks(Runner& runner, const std::optional<WindowSettings>& old) {
    WindowSettings same = switchedOn();
    same.resizeMods = same.moveMods;
    WindowSettings none = switchedOn();
    none.moveMods = 0;
    // problem() must report equal combinations and an empty one, and nothing for the defaults. old
    // came from a save holding just move, so its other fields must have taken their defaults.
    const bool ok = same.problem() && none.problem() && !switchedOn().problem() && old && old->move &&
                    old->resizeMods == WindowSettings().resizeMods && !old->raise && !WindowSettings().anyOn();
    runner.record("ウインドウ: 設定（同じ組み合わせ・修飾キーなしを止める、古い保存を読む、デフォルトはオフ）", ok,
                  "同じ " + textOr(same.problem()) + "・なし " + textOr(none.problem()) + "・古い " +
                      (old ? "Optional(" + settingsText(*old) + ")" : std::string("nil")));
}

void raising(Runner& runner, const std::optional<WindowSettings>& old) {
    using RM = WindowSettings::RaiseMode;
    WindowSettings d;
    // The numbers identify apps: equal ones mean the window belongs to the app in use, and nullopt
    // means that app is unknown, so the window stays back. d still has its default mode here; the
    // later calls depend on the setRaiseMode before them.
    const bool same = WindowSettings::shouldRaise(d, 10, 10);
    const bool other = WindowSettings::shouldRaise(d, 10, 20);
    const bool unknown = WindowSettings::shouldRaise(d, 10, std::nullopt);
    d.setRaiseMode(RM::always);
    const bool always = WindowSettings::shouldRaise(d, 10, 20);
    // The mode is kept in two flags: always sets both, never clears both.
    const bool alwaysPair = d.raise && d.raiseSameApp;
    d.setRaiseMode(RM::never);
    const bool never = WindowSettings::shouldRaise(d, 10, 10);
    const bool neverPair = !d.raise && !d.raiseSameApp;
    // A save with only raise set must read as always; one with neither flag, like old, as sameApp.
    const auto oldRaise = decodedSettings(R"({"raise":true})");
    const auto modeOf = [](const std::optional<WindowSettings>& s) {
        return s ? std::optional(s->raiseMode()) : std::nullopt;
    };
    const bool ok = same && !other && !unknown && !never && always && alwaysPair && neverPair && old &&
                    old->raiseMode() == RM::sameApp && oldRaise && oldRaise->raiseMode() == RM::always;
    runner.record("ウインドウ: 前に出すのは今使っているアプリのウインドウだけ（ほかのアプリは後ろのまま・「いつも」「出さない」・古い保存）", ok,
                  "同じ " + boolText(same) + " 別 " + boolText(other) + " 不明 " + boolText(unknown) + " いつも " +
                      boolText(always) + " 出さない " + boolText(never) + " 古い " + caseText(modeOf(old)) + " " +
                      caseText(modeOf(oldRaise)));
}

void snapZones(Runner& runner) {
    // The screens touch at x = 0, so that edge is an inner one and must not snap, while x = 1470
    // and x = -1920 are outer ones.
    const std::vector<Rect> screens{{0, 0, 1470, 956}, {-1920, 0, 1920, 1080}};
    struct Row {
        Point cursor;
        bool wide;
        std::optional<SnapZone> expected;
    };
    using Z = SnapZone;
    // x = 1460 lies 10 points inside the right edge and snaps only with wide on. Near a corner the
    // corner wins: 30 points from the right at the top gives topRight, while the middle of the top
    // gives maximize. The bottom edge away from the corners gives nothing.
    const Row rows[] = {
        {{1469, 500}, true, Z::rightHalf},   {{1460, 500}, true, Z::rightHalf}, {{1460, 500}, false, std::nullopt},
        {{0, 500}, true, std::nullopt},      {{-1920, 500}, true, Z::leftHalf}, {{-1920, 10}, true, Z::topLeft},
        {{-1920, 1070}, true, Z::bottomLeft}, {{700, 0}, true, Z::maximize},   {{1469, 0}, true, Z::topRight},
        {{1440, 0}, true, Z::topRight},      {{1469, 955}, true, Z::bottomRight}, {{700, 955}, true, std::nullopt},
        {{700, 500}, true, std::nullopt},
    };
    bool ok = true;
    for (const Row& r : rows) {
        const auto hit = SnapGeometry::zone(r.cursor, screens, r.wide);
        if (ok && (hit ? std::optional(hit->zone) : std::nullopt) != r.expected) ok = false;
    }
    runner.record("ウインドウ: 端へ寄せる場所の判定（外側の端・四隅・上でいっぱい・境目と下の端は寄せない・範囲）", ok,
                  "判定が違います");
}

void snappedShapes(Runner& runner) {
    const Rect v{0, 33, 1470, 900};
    const bool snapped = SnapGeometry::frame(SnapZone::leftHalf, v) == Rect{0, 33, 735, 900} &&
                         SnapGeometry::frame(SnapZone::bottomRight, v) == Rect{735, 483, 735, 450} &&
                         SnapGeometry::frame(SnapZone::maximize, v) == v;
    // Tearing off restores the 400 × 300 size and keeps the grab at the same share of the width:
    // 367 / 735 × 400 is about 199.7, so x is about 167.3, and y stays 33.
    const Rect u = SnapGeometry::unsnapped({0, 33, 735, 900}, {300, 200, 400, 300}, {367, 43});
    const bool torn = u.width == 400 && u.height == 300 && within(u.x, 367 - 367.0 / 735 * 400, 1) && u.y == 33;
    runner.record("ウインドウ: 寄せた形と、引きはがしたときの形（元の大きさ・つかんだ割合）", snapped && torn,
                  "引きはがし " + rect(u));
}

void placementKey(Runner& runner) {
    RemapTarget t = RemapTarget::make(RemapTargetKind::window);
    // nextScreen differs from the leftHalf that a target without a window field reads as, so
    // losing the field in the save would show up here.
    t.window = WindowAction::nextScreen;
    std::optional<RemapTarget> back;
    try {
        back = readJson<RemapTarget>(parseJson(writeJson(t).dump()));
    } catch (const std::exception&) {
        back.reset();
    }
    const auto old = decodedTarget(R"({"kind":"key"})");
    const bool ok = back && *back == t && back->summary() == "ウインドウを次の画面へ" && old &&
                    old->window == WindowAction::leftHalf;
    runner.record("ウインドウ: 「ウインドウを並べる」の保存の往復", ok,
                  "戻した値 " + textOr(back ? std::optional(back->summary()) : std::nullopt));
}

void settingsExport(Runner& runner) {
    WindowSettings w;
    w.move = true;
    w.excluded = {{"com.adobe.Photoshop", "Photoshop"}};
    SettingsBackup::Content content;
    content.window = w;
    std::optional<SettingsBackup::Content> back;
    try {
        back = SettingsBackup::decode(SettingsBackup::encode(content));
    } catch (const std::exception&) {
        back.reset();
    }
    // Stays empty when the export failed or came back without window settings; either way the
    // finding fails.
    const std::optional<WindowSettings> window = back ? back->window : std::nullopt;
    runner.record("ウインドウ: 「設定を書き出す…」にウインドウの設定が入る", window && *window == w,
                  "読み戻した値 " + (window ? "Optional(" + settingsText(*window) + ")" : std::string("nil")));
}

} // namespace

void windowGeometryTests(Runner& runner) {
    windowKeys(runner);
    conversion(runner);
    halves(runner);
    placements(runner);
    cycling(runner);
    nextScreen(runner);
    corners(runner);
    minimum(runner);
    modifiers(runner);
    // Null after a failed read, which both checks below test before looking inside.
    const auto old = decodedSettings(R"({"move":true})");
    settingsChecks(runner, old);
    raising(runner, old);
    snapZones(runner);
    snappedShapes(runner);
    placementKey(runner);
    settingsExport(runner);
}

} // namespace varnok::SelfTest
