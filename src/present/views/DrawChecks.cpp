// The drawing's built-in checks: pure ones over the geometry, the document, the board file and the
// settings, and live ones over the real overlay and board.
#include "present/views/PresentDraw.h"

#include "base/Files.h"
#include "base/Uuid.h"
#include "present/DrawClearPlan.h"
#include "present/DrawDocument.h"
#include "present/DrawGeometry.h"
#include "present/WhiteboardStore.h"
#include "present/views/DrawPanel.h"

#include <cmath>
#include <set>
#include <system_error>

namespace varnok {

namespace {

using SelfTest::format;
using SelfTest::number;

std::string pair2(DrawPoint p) { return format("(%.2f, %.2f)", p.x, p.y); }
std::string pt(DrawPoint p) { return "(" + number(p.x) + ", " + number(p.y) + ")"; }
bool near(DrawPoint a, DrawPoint b) { return std::abs(a.x - b.x) < 0.01 && std::abs(a.y - b.y) < 0.01; }
// A missing count prints as -1, so a failed load reads differently from a loaded but empty list.
std::string countText(std::optional<std::size_t> n) { return n ? std::to_string(*n) : std::string("-1"); }

DrawStroke stroke(DrawTool tool, std::vector<DrawPoint> points, TimePoint created, std::uint32_t color = 0, double width = 4) {
    DrawStroke s;
    s.tool = tool;
    s.color = color;
    s.width = width;
    s.points = std::move(points);
    s.created = created;
    return s;
}

// Sets the creation times to zero on a copy of the list, so that two lists compare equal when only
// those times differ.
std::vector<DrawStroke> strip(std::vector<DrawStroke> list) {
    for (auto& s : list) s.created = 0;
    return list;
}

// Counts the separate lines of a ruling in a 200 by 120 area: each line starts with one move, so
// the moves are the lines. No path at all counts as 0, which is how the plain pattern can pass its
// check.
std::size_t segs(BoardPattern pattern) {
    const auto path = DrawGeometry::patternPath(pattern, {200, 120});
    return path ? path->count(DrawPath::Op::move) : 0;
}

std::string planText(const DrawClearPlan& p) {
    switch (p.kind) {
    case DrawClearPlan::Kind::whenEnded: return "whenEnded";
    case DrawClearPlan::Kind::keep: return "keep";
    case DrawClearPlan::Kind::after: return "after(" + number(p.seconds) + ")";
    }
    return "";
}

// An empty map prints as [:] and a filled one as ["pen": "Q"], so the reported text shows at a
// glance that no key was stored.
std::string keysText(const std::map<std::string, std::string>& keys) {
    std::string out = "[";
    bool first = true;
    for (const auto& [k, v] : keys) {
        out += (first ? "" : ", ") + ("\"" + k + "\": \"" + v + "\"");
        first = false;
    }
    return out + (keys.empty() ? ":]" : "]");
}

std::string listText(const std::vector<double>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + number(list[i]);
    return out + "]";
}

} // namespace

// Runs the checks one after another on local strokes and documents and on files in the temporary
// directory. Each entry of the result holds a name, whether it passed and the values measured, so
// a failure can be read from the text alone. Many checks come with a control: an input for which
// the opposite must happen, to show that the check can tell the two apart.
SelfTest::Results PresentDraw::selfTests() const {
    SelfTest::Results out;
    // Without a scheduler the strokes are simply dated 0. The expiry checks further down use their
    // own start time and do not depend on this one.
    const TimePoint now = services_.scheduler ? services_.scheduler->now() : 0;
    const WhiteboardStore* store = services_.boards;
    namespace G = DrawGeometry;
    const DrawStroke pen = stroke(DrawTool::pen, {{0, 0}, {100, 0}}, now);
    const DrawStroke rect = stroke(DrawTool::rect, {{0, 0}, {100, 100}}, now);
    DrawStroke text = stroke(DrawTool::text, {{0, 50}, {80, 20}}, now);
    text.text = "あ";
    text.fontSize = 24;
    const DrawStroke highlighter = stroke(DrawTool::highlighter, {{0, 0}, {50, 0}, {100, 10}}, now, 0xFDD835, 16);
    // A constant start for the expiry checks, so that ages such as 2.9 and 3.0 seconds come from
    // plain additions and not from the clock.
    const TimePoint fixed = 1'000'000;

    // 1–4: the shift constraints.
    const DrawPoint s1 = G::snap45({0, 0}, {10, 1}), s2 = G::snap45({0, 0}, {10, 9});
    const double l1 = std::hypot(10, 1), l2 = std::hypot(10, 9);
    out.push_back({"描く: ⇧ の直線が 45 度ずつにそろう", near(s1, {l1, 0}) && near(s2, {l2 / std::sqrt(2), l2 / std::sqrt(2)}),
                   "(10,1) → " + pair2(s1) + "、(10,9) → " + pair2(s2)});
    // The raw point is 1 away from the snapped one on the y axis, far beyond the tolerance of
    // near.
    out.push_back({"描く: ⇧ なしの直線はそろえない（陽性対照）", !near({10, 1}, s1),
                   "⇧ なし " + pair2({10, 1}) + "、⇧ あり " + pair2(s1)});
    // The longer side sets the size and each axis keeps its own sign: (10,4) grows to (10,10), and
    // (-3,8) to (-8,8), still to the left of the start.
    const DrawPoint q1 = G::square({0, 0}, {10, 4}), q2 = G::square({0, 0}, {-3, 8});
    out.push_back({"描く: ⇧ の四角・楕円が正方形・正円になる", q1 == DrawPoint{10, 10} && q2 == DrawPoint{-8, 8},
                   "(10,4) → " + pair2(q1) + "、(-3,8) → " + pair2(q2)});
    out.push_back({"描く: ⇧ なしの四角は縦横がそろわない（陽性対照）", !(DrawPoint{10, 4} == q1), "⇧ なし " + pair2({10, 4})});

    // 5–8: the arrow head and the eraser.
    const auto head = G::arrowHead({0, 0}, {100, 0}, 20);
    // Each side of the head is 20 long and turned 30 degrees from the shaft, so its ends lie
    // 20·cos 30° ≈ 17.32 behind the tip and 20·sin 30° = 10 to either side: (82.68, ±10).
    const double hx = 100 - 20 * std::cos(M_PI / 6);
    out.push_back({"描く: 矢印の頭が先の後ろに 30 度で開く",
                   head && near(head->first, {hx, 10}) && near(head->second, {hx, -10}),
                   head ? pair2(head->first) + "・" + pair2(head->second) : std::string("頭の点が出ない")});
    // With both ends at the same point there is no direction to open the head along, so no head
    // may come back.
    out.push_back({"描く: 長さ 0 の矢印は頭を出さない（陽性対照）", !G::arrowHead({0, 0}, {0, 0}, 20), "始点と終点が同じ"});
    // The pen line runs along y = 0, so (50,3) is 3 away and within the reach of 5. (100,50) lies
    // on the rectangle's right edge. The text must be hit between its two points even with a reach
    // of 0.
    out.push_back({"描く: 消しゴムが線の近くに当たる",
                   G::hits(pen, {50, 3}, 5) && G::hits(rect, {100, 50}, 5) && G::hits(text, {40, 35}, 0),
                   "ペンの線の 3 pt 上・四角の右の辺・文字の中"});
    // (50,50) is 50 away from all four edges, so this holds only while a rectangle is hit by its
    // outline and not by its inside.
    out.push_back({"描く: 離れた所と四角の中には当たらない（陽性対照）", !G::hits(pen, {50, 20}, 5) && !G::hits(rect, {50, 50}, 5),
                   "ペンの線の 20 pt 上・四角の真ん中"});

    // 9–10: the history.
    {
        // Follows the stroke count through one history: two adds give 2, two undos give 1 and then
        // 0, a redo gives 1. Adding the text makes 2 again and must empty the redo list. Clearing
        // gives 0 and its undo 2, the eraser leaves 1 and its undo 2. Each count is taken at once,
        // because the next step changes it.
        DrawDocument d;
        const bool emptyUndo = d.undo();
        d.add(pen);
        d.add(rect);
        const std::size_t b = d.strokes.size();
        d.undo();
        const std::size_t c = d.strokes.size();
        d.undo();
        const std::size_t dd = d.strokes.size();
        d.redo();
        const std::size_t e = d.strokes.size();
        d.add(text);
        const bool noRedo = d.future.empty();
        d.clear();
        const std::size_t g = d.strokes.size();
        d.undo();
        const std::size_t h = d.strokes.size();
        // The pen line is 2 away from (50,2) and goes, while the text lies farther off than the
        // reach of 5 and stays, so exactly one stroke is erased.
        const std::int64_t erased = d.erase({50, 2}, 5, false);
        const std::size_t i = d.strokes.size();
        d.undo();
        const std::size_t j = d.strokes.size();
        out.push_back({"描く: 元に戻す・やり直すが往復する（全部消す・消しゴムも戻せる）",
                       b == 2 && c == 1 && dd == 0 && e == 1 && noRedo && g == 0 && h == 2 && erased == 1 && i == 1 && j == 2,
                       "2→" + std::to_string(c) + "→" + std::to_string(dd) + "→やり直す " + std::to_string(e) +
                           "、足すとやり直せない " + SelfTest::boolText(noRedo) + "、全部消す " + std::to_string(g) +
                           "→戻す " + std::to_string(h) + "、消しゴム " + std::to_string(i) + "→戻す " + std::to_string(j)});
        out.push_back({"描く: 何もないときの元に戻すは何もしない（陽性対照）", !emptyUndo,
                       "空の一覧で undo → " + SelfTest::boolText(emptyUndo)});
    }

    // 11–12: the single-page file and a damaged one.
    {
        std::error_code ec;
        // The random name gives each run a folder of its own, so two runs at once do not meet, and
        // remove_all at the end deletes only what this check made.
        const auto folder = std::filesystem::temp_directory_path(ec) / ("varnok-draw-test-" + Uuid::random().string());
        const auto file = folder / "whiteboard.json";
        const std::vector<DrawStroke> saved{pen, rect, text};
        std::string detail;
        bool ok = false;
        try {
            std::filesystem::create_directories(folder);
            WhiteboardStore::save(saved, file);
            // Without a store nothing is read back, and the round trip is reported as failed with
            // a count of -1.
            const auto back = store ? store->load(file) : std::nullopt;
            // The creation times are left out on both sides; the tool, points, colour, width and
            // text still have to match.
            ok = back && strip(*back) == strip(saved);
            detail = "保存 3 本 → 読み戻し " + countText(back ? std::optional(back->size()) : std::nullopt) + " 本";
        } catch (const std::exception& e) {
            detail = std::string("保存できない: ") + e.what();
        }
        out.push_back({"描く: ホワイトボードの保存の往復", ok, detail});
        try {
            // The damaged text goes over the file of the round trip, so load finds a file at the
            // path and has to turn it down for its content.
            writeFileAtomically(file, "{ 壊れた");
        } catch (const std::exception&) {
        }
        const auto broken = store ? store->load(file) : std::nullopt;
        out.push_back({"描く: 壊れたホワイトボードは読まない（陽性対照）", !broken,
                       "壊れた JSON → " + (broken ? std::to_string(broken->size()) + " 本" : std::string("nil"))});
        std::filesystem::remove_all(folder, ec);
    }

    // 13–15: the automatic clearing.
    {
        std::vector<DrawClearPlan> plans;
        for (DrawAutoClear c : allCases<DrawAutoClear>()) plans.push_back(G::clearPlan(c));
        // The plans stand in the order in which allCases lists the options, so adding or moving an
        // option means changing this list too.
        const std::vector<DrawClearPlan> want{DrawClearPlan::whenEnded(), DrawClearPlan::after(3), DrawClearPlan::after(5),
                                              DrawClearPlan::after(10), DrawClearPlan::keep()};
        const DrawClearPlan p3 = G::clearPlan(DrawAutoClear::after3);
        std::string list = "[";
        for (std::size_t i = 0; i < plans.size(); ++i) list += (i ? ", " : "") + planText(plans[i]);
        list += "]";
        // The limit itself counts as expired: with a plan of 3 seconds a stroke aged 2.9 stays and
        // one aged 3.0 goes.
        out.push_back({"描く: 自動で消す時間が設定どおり",
                       plans == want && p3.kind == DrawClearPlan::Kind::after && !G::expired(fixed, fixed + 2.9, p3) &&
                           G::expired(fixed, fixed + 3.0, p3),
                       "決まり " + list + "、3秒: 2.9秒は残す・3.0秒で消す"});
        DrawDocument d;
        DrawStroke a = pen, b = rect;
        a.created = fixed;
        b.created = fixed + 2;
        d.add(a);
        d.add(b);
        // At this moment a is 4 seconds old and b is 2, so a plan of 3 seconds takes only a. The
        // undo list must be empty afterwards, or undo could bring back a stroke whose time has run
        // out.
        const std::int64_t gone = d.expire(fixed + 4, p3);
        out.push_back({"描く: 時間がたった線だけ消える", gone == 1 && d.strokes == std::vector<DrawStroke>{b} && d.past.empty(),
                       "4秒後に消えた " + std::to_string(gone) + " 本、残り " + std::to_string(d.strokes.size()) + " 本"});
        // The copy gets a back, so it holds two strokes about 1000 seconds old, and the keep plan
        // may still remove neither.
        DrawDocument kept = d;
        kept.add(a);
        const std::int64_t none = kept.expire(fixed + 1000, DrawClearPlan::keep());
        out.push_back({"描く: 「残す」は時間がたっても消さない（陽性対照）", none == 0, "1000秒後に消えた " + std::to_string(none) + " 本"});
    }

    // 16: the highlighter.
    {
        const auto lines = G::polylines(highlighter);
        const bool has = lines && !lines->empty();
        // The three points given must come back as three, neither smoothed into more nor thinned
        // out. The test of has comes first because the first line is read only when there is one.
        out.push_back({"描く: 蛍光ペンは通った点のまま・太く描く", has && (*lines)[0].size() == 3 && freehand(DrawTool::highlighter),
                       "点 " + (has ? std::to_string((*lines)[0].size()) : std::string("-1")) + "・太さ " + number(highlighter.width)});
    }

    // 17–20: the settings.
    {
        using D = PresentSettings::Draw;
        // Starts from the default keys. Q belongs to no tool, so only the pen's entry is stored. H
        // is the highlighter's, so the two swap: the pen gets H and the highlighter P. Giving P
        // back to the pen from there undoes the swap and leaves the map empty, since a key equal
        // to its default is not stored.
        const auto k1 = D::assigning("Q", DrawTool::pen, {});
        const auto k2 = D::assigning("H", DrawTool::pen, {});
        const auto k3 = D::assigning("P", DrawTool::pen, k2.keys);
        D d;
        d.toolKeys = k2.keys;
        // Collects the keys in use after the swap; as many different keys as tools means that no
        // two tools share one.
        std::set<std::string> distinct;
        for (const auto& [tool, key] : d.keyMap()) distinct.insert(key);
        out.push_back({"描く: 道具のキーを変えられる（ほかの道具と重なれば入れ替え、元に戻すと何も残さない）",
                       k1.keys == std::map<std::string, std::string>{{"pen", "Q"}} && !k1.swapped && d.key(DrawTool::pen) == "H" &&
                           d.key(DrawTool::highlighter) == "P" && k2.swapped == DrawTool::highlighter && k3.keys.empty() &&
                           distinct.size() == allCases<DrawTool>().size(),
                       keysText(k1.keys) + "・" + keysText(k2.keys) + "・" + keysText(k3.keys)});
        // The arguments are the list, the index, the new value and the selected value. Index 1
        // turns 4 into 5, and as 4 was selected the selection becomes 5. Index 3 turns 10 into 12
        // and the selection stays at 4. Index 9 lies outside a list of two, so nothing changes.
        const auto a = D::changing({2, 4, 6, 10}, 1, 5, 4);
        const auto b = D::changing({2, 4, 6, 10}, 3, 12, 4);
        const auto c = D::changing({2, 4}, 9, 1, 2);
        out.push_back({"描く: 太さ・文字の大きさの候補を変えると、選んでいた値もついていく（範囲の外は変えない）",
                       a.list == std::vector<double>{2, 5, 6, 10} && a.selected == 5 && b.list == std::vector<double>{2, 4, 6, 12} &&
                           b.selected == 4 && c.list == std::vector<double>{2, 4},
                       "(" + listText(a.list) + ", " + number(a.selected) + ")・(" + listText(b.list) + ", " + number(b.selected) + ")"});
        std::optional<D> old;
        try {
            // The text names only two fields, so the tool keys and both lists of choices have to
            // come from the defaults. If decoding throws, old stays empty and the check fails with
            // nil as its text.
            old = PresentSettings::decode(R"({"draw":{"enabled":true,"width":6}})").draw;
        } catch (const std::exception&) {
        }
        const std::vector<double> sizes(D::textSizes.begin(), D::textSizes.end());
        out.push_back({"描く: 前のバージョンの設定を読むと、道具のキーと候補は最初のまま",
                       old && old->toolKeys.empty() && old->widths == std::vector<double>{2, 4, 6, 10} &&
                           old->textSizeChoices == sizes && old->width == 6,
                       old ? "Draw(enabled: true, width: " + number(old->width) + ", toolKeys: " + keysText(old->toolKeys) +
                                 ", widths: " + listText(old->widths) + ", textSizeChoices: " + listText(old->textSizeChoices) + ")"
                           : std::string("nil")});
        // The string is for the report and the set for the check: two tools with the same default
        // key would make the set smaller than the number of tools.
        std::string keys;
        std::set<std::string> seen;
        for (DrawTool t : allCases<DrawTool>()) {
            keys += std::string(key(t));
            seen.insert(std::string(key(t)));
        }
        out.push_back({"描く: 蛍光ペンは H のキー", key(DrawTool::highlighter) == "H" && seen.size() == allCases<DrawTool>().size(),
                       "キー " + keys});
    }

    // 21–22: the toolbar and the ruling.
    {
        // In an area of 1000 by 800 the 400 by 40 bar is centred at x = (1000 - 400) / 2 = 300.
        // Its y is 800 - 40 - 8 = 752 at the top and 8 at the bottom, so y grows upwards here. The
        // 46 by 600 bar sits at y = 100, with x = 8 on the left and 1000 - 46 - 8 = 946 on the
        // right.
        const DrawRect v{0, 0, 1000, 800};
        const DrawPoint top = G::toolbarOrigin(ToolbarPosition::top, {400, 40}, v);
        const DrawPoint bottom = G::toolbarOrigin(ToolbarPosition::bottom, {400, 40}, v);
        const DrawPoint left = G::toolbarOrigin(ToolbarPosition::left, {46, 600}, v);
        const DrawPoint right = G::toolbarOrigin(ToolbarPosition::right, {46, 600}, v);
        out.push_back({"描く: ツールバーの位置（上・下・左・右）",
                       top == DrawPoint{300, 752} && bottom == DrawPoint{300, 8} && left == DrawPoint{8, 100} &&
                           right == DrawPoint{946, 100},
                       "上 " + pt(top) + "・下 " + pt(bottom) + "・左 " + pt(left) + "・右 " + pt(right)});
        const std::size_t grid = segs(BoardPattern::grid), lines = segs(BoardPattern::lines), plain = segs(BoardPattern::plain);
        out.push_back({"描く: 地の線: 方眼は縦横、罫線は横だけ、無地はなし", grid == 6 && lines == 2 && plain == 0,
                       "方眼 " + std::to_string(grid) + "・罫線 " + std::to_string(lines) + "・無地 " + std::to_string(plain) + " 本"});
    }

    // 23–25: pages.
    {
        // One drawn page is followed by two empty ones. With page 0 open both empty pages go and
        // one is left. With page 2 open all three stay, because the open page is kept and the
        // empty one before it is then no longer at the end.
        const std::vector<DrawPage> pages{{pen}, {}, {}};
        const auto t0 = WhiteboardStore::trimmed(pages, 0), t2 = WhiteboardStore::trimmed(pages, 2);
        out.push_back({"描く: 閉じるとき、後ろの空のページを落とす（開いているページは残す）",
                       t0.pages.size() == 1 && t0.current == 0 && t2.pages.size() == 3 && t2.current == 2,
                       std::to_string(t0.pages.size()) + " ページ・" + std::to_string(t2.pages.size()) + " ページ"});
        std::error_code ec;
        const auto file = std::filesystem::temp_directory_path(ec) / ("varnok-wb-" + Uuid::random().string() + ".json");
        try {
            // Builds a file in the form without pages, version 1 with a bare list of strokes.
            // Loading has to turn it into a single page holding both strokes, with page 0 open.
            WhiteboardStore::File f;
            f.version = 1;
            f.strokes = {pen, rect};
            writeFileAtomically(file, WhiteboardStore::encode(f));
        } catch (const std::exception&) {
        }
        const auto old = store ? store->loadBoard(file) : std::nullopt;
        const bool oldOk = old && old->pages.size() == 1 && old->pages[0].size() == 2 && old->current == 0;
        out.push_back({"描く: 前のホワイトボード（ページなし）は1ページとして読める", oldOk,
                       countText(old ? std::optional(old->pages.size()) : std::nullopt) + " ページ・" +
                           countText(old && !old->pages.empty() ? std::optional(old->pages[0].size()) : std::nullopt) + " 本"});
        try {
            // The pages hold one and two strokes on purpose. The second is open, so the
            // single-page load must return 2; a result of 1 would mean that it got the first page
            // instead.
            WhiteboardStore::saveBoard({{pen}, {rect, pen}}, 1, file);
        } catch (const std::exception&) {
        }
        const auto board = store ? store->loadBoard(file) : std::nullopt;
        const auto single = store ? store->load(file) : std::nullopt;
        // Both loads have to come before this, since they read the same file.
        std::filesystem::remove(file, ec);
        out.push_back({"描く: ページを保存して読み直せる・前のバージョンには開いていたページを渡す",
                       board && board->pages.size() == 2 && board->current == 1 && single && single->size() == 2,
                       countText(board ? std::optional(board->pages.size()) : std::nullopt) + " ページ・今 " +
                           (board ? std::to_string(board->current) : std::string("-1")) + "・前のバージョン向け " +
                           countText(single ? std::optional(single->size()) : std::nullopt) + " 本"});
    }

    // 26: an older settings file.
    {
        std::optional<PresentSettings> s;
        try {
            // The fields given here must keep their values, and those left out, such as the text
            // size, toolbar position, board pattern and sound name, must take their defaults.
            s = PresentSettings::decode(
                R"({"draw":{"enabled":false,"width":6},"whiteboard":{"dark":true},"timer":{"minutes":15,"sound":false}})");
        } catch (const std::exception&) {
        }
        const bool ok = s && !s->draw.enabled && s->draw.width == 6 && s->whiteboard.dark && s->timer.minutes == 15 &&
                        !s->timer.sound && s->draw.textSize == 24 && s->draw.toolbarPosition == ToolbarPosition::top &&
                        s->whiteboard.pattern == BoardPattern::plain && s->timer.soundName == "Glass" && !s->timer.warnOneMinute;
        out.push_back({"描く: 前の設定ファイルを読んでも値を落とさず、新しい項目は最初の値", ok,
                       s ? "描く " + SelfTest::boolText(s->draw.enabled) + "・太さ " + number(s->draw.width) + "・分 " +
                               std::to_string(s->timer.minutes)
                         : std::string("読めない")});
    }
    return out;
}

} // namespace varnok

namespace varnok {

// Drives the real overlay and board with posted mouse and key events and checks what is on screen
// after each step. The steps build on one another, so their order matters: a stroke drawn in one
// is undone, saved or reopened in a later one. The scheduler must exist and, like the objects
// passed in, outlive the task. live may be null, and without post no events are sent.
Task<SelfTest::Results> PresentDraw::liveTests(PresentSettings* live, platform::EventPost* post, std::int64_t marker) {
    SelfTest::Results out;
    Scheduler& clock = *services_.scheduler;
    // A full copy, written back at the end, since the next lines overwrite the settings in use.
    const PresentSettings kept = live ? *live : PresentSettings{};
    const auto folder = SelfTest::makePrivateFolder("varnok-draw-live-");
    WhiteboardStore* boards = services_.boards;
    if (boards) boards->overrideURL = folder ? *folder / "whiteboard.json" : std::filesystem::path();
    if (live) {
        live->draw.enabled = true;
        live->draw.keyMode = DrawKeyMode::toggle;
        live->draw.tool = DrawTool::pen;
        // With this choice strokes stay until the drawing ends, so none times out during the
        // waits, and the layer must be empty after closing.
        live->draw.autoClear = DrawAutoClear::onEnd;
        live->draw.showToolbar = true;
        live->whiteboard.enabled = true;
    }
    // Starts from nothing on screen, because the first check expects no strokes and no panels.
    closeAll();
    const std::vector<platform::Display> displays =
        services_.screens ? services_.screens->displays() : std::vector<platform::Display>{};
    const platform::Rect f = displays.empty() ? platform::Rect{0, 0, 1440, 900} : displays.front().frame;
    // The drag covers 240 points across and 80 down near the middle of the first display. On a
    // 1440 by 900 display at the origin it goes from (600, 510) to (840, 590).
    const platform::Point from{f.x + f.width / 2 - 120, f.height * 0.5 + 60};
    const platform::Point to{f.x + f.width / 2 + 120, f.height * 0.5 + 140};

    auto send = [post, marker](platform::Event e) {
        if (!post) return;
        // The marker goes on every event posted here, so that these can be told apart from real
        // input.
        e.sourceUserData = marker;
        post->post(e, platform::PostLocation::hid);
    };
    auto mouse = [&](platform::EventType t, platform::Point at) {
        platform::Event e;
        e.type = t;
        e.location = at;
        send(e);
    };
    // The helpers capture by reference and the task reads those captures while it runs, so each
    // call is awaited while this function's frame is alive. The waits give the event loop time to
    // deliver each event before the next.
    auto drag = [&]() -> Task<void> {
        mouse(platform::EventType::mouseMoved, from);
        co_await SelfTest::wait(clock, 0.08);
        mouse(platform::EventType::leftMouseDown, from);
        co_await SelfTest::wait(clock, 0.05);
        for (int k = 1; k <= 12; ++k) {
            // Twelve equal steps ending exactly at the release point; step 6 is the midpoint.
            mouse(platform::EventType::leftMouseDragged, {from.x + (to.x - from.x) * k / 12, from.y + (to.y - from.y) * k / 12});
            co_await SelfTest::wait(clock, 0.016);
        }
        mouse(platform::EventType::leftMouseUp, to);
        co_await SelfTest::wait(clock, 0.25);
    };
    auto key = [&](std::int64_t code, std::uint64_t flags) -> Task<void> {
        // Sends the press and the release as separate events, then waits 0.2 seconds more so that
        // the result can be read right after the call.
        for (auto type : {platform::EventType::keyDown, platform::EventType::keyUp}) {
            platform::Event e;
            e.type = type;
            e.keyCode = code;
            e.flags = flags;
            send(e);
            co_await SelfTest::wait(clock, 0.05);
        }
        co_await SelfTest::wait(clock, 0.2);
    };
    auto panels = [this] {
        std::int64_t n = 0;
        // Either session may be missing, so each is tested first; only panels that are shown
        // count.
        for (DrawSession* s : {overlay_.get(), board_.get()})
            if (s)
                for (DrawPanel* p : s->panels()) n += p->isShown() ? 1 : 0;
        return n;
    };
    auto lines = [this] { return std::to_string(strokeCount()); };
    const std::string b = "描く（本物）: ";
    namespace F = platform::EventFlags;

    // Nothing is open yet, so this drag has to leave no stroke behind; the same drag is repeated
    // once the layer is up.
    co_await drag();
    out.push_back({b + "描く層が出ていないとき、ドラッグで線が増えない（陽性対照）", !active() && strokeCount() == 0 && panels() == 0,
                   "出ている " + SelfTest::boolText(active()) + "・線 " + lines() + " 本・層 " + std::to_string(panels()) + " 枚"});
    toggle();
    co_await SelfTest::wait(clock, 0.3);
    out.push_back({b + "始めると、画面ごとに層が出る", active() && panels() == static_cast<std::int64_t>(displays.size()),
                   "出ている " + SelfTest::boolText(active()) + "・層 " + std::to_string(panels()) + " 枚／画面 " +
                       std::to_string(displays.size()) + " 枚"});
    co_await drag();
    out.push_back({b + "ドラッグで線が 1 本増える", strokeCount() == 1, "線 " + lines() + " 本"});
    co_await key(6, F::command);
    out.push_back({b + "⌘Z で 0 本", strokeCount() == 0, "線 " + lines() + " 本"});
    co_await key(6, F::command | F::shift);
    out.push_back({b + "⇧⌘Z で 1 本", strokeCount() == 1, "線 " + lines() + " 本"});
    co_await key(37, 0);
    out.push_back({b + "L で直線に切り替わる", overlay_ && overlay_->tool() == DrawTool::line,
                   "道具 " + (overlay_ ? std::string(caseName(overlay_->tool())) : std::string("なし"))});
    toggle();
    co_await SelfTest::wait(clock, 0.3);
    out.push_back({b + "終えると層が消える（描き終えたら消す）", !overlay_ && !board_ && panels() == 0 && strokeCount() == 0,
                   "出ている " + SelfTest::boolText(active()) + "・層 " + std::to_string(panels()) + " 枚・線 " + lines() + " 本"});

    toggleWhiteboard();
    co_await SelfTest::wait(clock, 0.3);
    co_await drag();
    // Read before the board closes, because closing takes the strokes off the screen and the count
    // with them.
    const std::int64_t drawn = strokeCount();
    toggleWhiteboard();
    co_await SelfTest::wait(clock, 0.2);
    // Stays at -1 when the file is missing, empty or unreadable, which differs from a saved board
    // with 0 strokes.
    std::int64_t savedCount = -1;
    if (boards) {
        const auto file = boards->file();
        try {
            // Reads the file itself instead of asking the store to load it, so the check sees what
            // was written to disk.
            if (std::filesystem::exists(file) && std::filesystem::file_size(file) > 0)
                savedCount = static_cast<std::int64_t>(WhiteboardStore::decode(readFile(file)).strokes.size());
        } catch (const std::exception&) {
        }
    }
    out.push_back({b + "ホワイトボードで描いた線が保存され、閉じると消える", drawn == 1 && savedCount == 1 && !board_ && panels() == 0,
                   "描いた " + std::to_string(drawn) + " 本・保存 " + std::to_string(savedCount) + " 本・層 " +
                       std::to_string(panels()) + " 枚"});
    toggleWhiteboard();
    co_await SelfTest::wait(clock, 0.3);
    out.push_back({b + "ホワイトボードを開き直すと続きから", board_ && strokeCount() == 1, "線 " + lines() + " 本"});
    if (board_) board_->addPage();
    co_await SelfTest::wait(clock, 0.2);
    // Page indexes count from 0, so the added page is 1; the report adds 1 for reading. Both
    // values are kept now because the next key press turns the page back.
    const std::int64_t index1 = board_ ? board_->pageIndex() : -1, count1 = strokeCount();
    co_await key(123, 0);
    const std::int64_t index2 = board_ ? board_->pageIndex() : -1, count2 = strokeCount();
    out.push_back({b + "ページを足すと白紙、← で前のページに戻る", index1 == 1 && count1 == 0 && index2 == 0 && count2 == 1,
                   "足したあと " + std::to_string(index1 + 1) + " ページ目 " + std::to_string(count1) + " 本・← で " +
                       std::to_string(index2 + 1) + " ページ目 " + std::to_string(count2) + " 本"});
    // Without a memory service both readings are -1, so their difference is 0.
    const auto footprint = [this] { return services_.memory ? SelfTest::footprintMB(*services_.memory) : -1.0; };
    const double before = footprint();
    std::optional<std::filesystem::path> png;
    if (board_ && folder) png = board_->exportPNG(*folder);
    const double after = footprint();
    bool isPng = false;
    if (png) {
        try {
            // Searching backwards from position 0 tests only the start of the data, which must be
            // byte 0x89 followed by PNG, the opening of the PNG signature.
            isPng = readFile(*png).rfind("\x89PNG", 0) == 0;
        } catch (const std::exception&) {
        }
    }
    out.push_back({b + "今のページを PNG に書き出せる", png && isPng, png ? png->filename().string() : std::string("書き出せない")});
    out.push_back({b + SelfTest::format("PNG に書き出したあと、写しを残さない（%+.1f MB、上限 5 MB）", after - before),
                   after - before <= 5, SelfTest::format("%.1f MB → %.1f MB", before, after)});
    // The first page is open and the added one is still blank, so closing has to drop the blank
    // page and leave one in the file.
    co_await key(53, 0);
    const auto reread = boards ? boards->loadBoard() : std::nullopt;
    out.push_back({b + "閉じると、後ろの空のページは残らない", reread && reread->pages.size() == 1,
                   (reread ? std::to_string(reread->pages.size()) : std::string("-1")) + " ページ"});
    toggleWhiteboard();
    co_await SelfTest::wait(clock, 0.3);
    co_await key(53, 0);
    out.push_back({b + "esc でホワイトボードを閉じる", !board_ && panels() == 0, "層 " + std::to_string(panels()) + " 枚"});

    // The board closes first, while the store still points at the private file, so that anything
    // saved on closing lands there. Then the settings and the store's own path come back, and the
    // folder goes last, once nothing uses it.
    closeAll();
    if (live) *live = kept;
    if (boards) boards->overrideURL.reset();
    std::error_code ec;
    if (folder) std::filesystem::remove_all(*folder, ec);
    co_return out;
}

} // namespace varnok
