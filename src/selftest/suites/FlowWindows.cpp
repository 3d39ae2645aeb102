// Checks 7 and 11 of the flow suite: the window grid, the image click's need of an image, the
// next screen's frame and the quoting of text for the browser's script.

#include "macro/MacroVars.h"
#include "selftest/suites/FlowChecks.h"
#include "window/MacroWindowOp.h"

namespace varnok::SelfTest::Flow {

namespace {

// Each rectangle is preceded by a comma except the first, so an empty list prints as "[]".
std::string rectList(const std::vector<platform::Rect>& list) {
    std::string s = "[";
    for (std::size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + rect(list[i]);
    return s + "]";
}

std::string optionalRect(const std::optional<platform::Rect>& r) { return r ? "Optional(" + rect(*r) + ")" : std::string("nil"); }

// Exact comparison with no tolerance, so the expected frames below have to divide evenly.
bool sameRect(const platform::Rect& a, const platform::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool sameRects(const std::vector<platform::Rect>& a, const std::vector<platform::Rect>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameRect(a[i], b[i])) return false;
    return true;
}

} // namespace

Result grid() {
    // Three windows take two columns and two rows. With a gap of 8 a cell is (1000 - 8) / 2 = 496
    // wide and (808 - 8) / 2 = 400 high, so the second column starts at 496 + 8 = 504 and the
    // second row at 25 + 400 + 8 = 433.
    const auto cells = MacroWindowOp::grid(3, {0, 25, 1000, 808});
    MacroStep click = MacroStep::make(MacroStep::Kind::click);
    click.mode = "image";
    // Has to be read before the path is set below, because the same step is then expected to be
    // valid.
    const bool noImage = !click.isValid();
    click.path = "~/a.png";
    const bool ok = sameRects(cells, {{0, 25, 496, 400}, {504, 25, 496, 400}, {0, 433, 496, 400}}) &&
                    MacroWindowOp::grid(0, {0, 0, 0, 0}).empty() &&
                    sameRects(MacroWindowOp::grid(1, {0, 0, 10, 10}), {{0, 0, 10, 10}}) && noImage && click.isValid();
    return {"マクロの全部並べる: 3枚を2列の格子に、すき間 8 で並べる。画像のクリックは画像がないと中身が足りない", ok,
            "grid=" + rectList(cells)};
}

Result nextScreen() {
    const std::vector<platform::Rect> two{{0, 25, 1440, 875}, {1440, 0, 1920, 1055}};
    const auto n1 = MacroWindowOp::nextScreenFrame({0, 25, 1000, 600}, two);
    // This window lies on the second screen, so the next one wraps round to the first. At 2000 by
    // 1200 it exceeds 1440 by 875 and is cut to the whole screen, which also brings its left edge
    // to 0.
    const auto n2 = MacroWindowOp::nextScreenFrame({1500, 0, 2000, 1200}, two);
    const auto n3 = MacroWindowOp::nextScreenFrame({0, 25, 100, 100}, {{0, 25, 1440, 875}});
    const bool q = MacroVars::asQuote("a\"b\\c") == "\"a\\\"b\\\\c\"";
    const bool ok = n1 && sameRect(*n1, {1440, 0, 1000, 600}) && n2 && sameRect(*n2, {0, 25, 1440, 875}) && q && !n3;
    return {"マクロのウインドウを操作: 次の画面へ送るときの位置（左上は左上へ、入りきらなければ縮める、画面が1つなら動かさない）。Chrome へ渡す文字を引用符で包む",
            ok, "n1=" + optionalRect(n1) + " n2=" + optionalRect(n2) + " q=" + boolText(q)};
}

} // namespace varnok::SelfTest::Flow
