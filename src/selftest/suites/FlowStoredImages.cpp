// Checks 5 and 6 of the flow suite: a mixed list of steps survives its file form, and the image
// matcher finds what is there, near enough, and not what is not, in time.

#include "base/Json.h"
#include "base/Scheduler.h"
#include "platform/Images.h"
#include "selftest/suites/FlowChecks.h"
#include "selftest/suites/SuiteHelpers.h"

#include <algorithm>
#include <cstdint>

namespace varnok::SelfTest::Flow {

namespace {

MacroStep madeStep(MacroStep::Kind kind, const std::function<void(MacroStep&)>& fill = {}) {
    MacroStep s = MacroStep::make(kind);
    if (fill) fill(s);
    return s;
}

// Part of the picture with a ± noise checkerboard laid over it.
GrayImage cutOut(const GrayImage& picture, int x, int y, int w, int h, int noise) {
    // The caller must keep x + w and y + h within the picture, since the reads below are not
    // bounds-checked.
    GrayImage out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const int v = picture.px[static_cast<std::size_t>(y + i) * picture.w + (x + j)];
            // Neighbouring pixels get opposite signs, so noise 5 moves them by +5 and -5 in turn;
            // noise 0 gives an exact copy.
            const int n = (i % 2 == j % 2) ? noise : -noise;
            // Clamping comes before the narrowing: 253 + 5 would otherwise wrap round to 2 and
            // turn a bright pixel nearly black.
            out.px[static_cast<std::size_t>(i) * w + j] = static_cast<std::uint8_t>(std::clamp(v + n, 0, 255));
        }
    return out;
}

// The grey pixels as a picture, through the seam's one PNG form and back.
std::optional<GrayImage> throughPng(const GrayImage& g, const platform::Images& images) {
    platform::Picture p{g.w, g.h, {}};
    p.rgba.reserve(g.px.size() * 4);
    // Each grey value fills red, green and blue with full alpha, so 10 becomes 10, 10, 10, 255.
    for (std::uint8_t v : g.px) p.rgba.insert(p.rgba.end(), {v, v, v, 255});
    const std::string png = images.encodePng(p);
    if (png.empty()) return std::nullopt;
    const auto back = images.decode(png);
    if (!back) return std::nullopt;
    return GrayImage::from(*back);
}

// A match counts only at the exact place; maxScore 0 asks for a perfect fit, and a higher score
// means a worse one.
bool found(const std::optional<MacroImage::Match>& m, int x, int y, std::int64_t maxScore) {
    return m && m->x == x && m->y == y && m->score <= maxScore;
}

} // namespace

Result storedSteps(const std::vector<MacroStep>& flowSteps) {
    using K = MacroStep::Kind;
    std::vector<MacroStep> steps{
        madeStep(K::ifThen, [](MacroStep& s) { s.mode = "time"; s.start = "08:15"; s.end = "17:45"; }),
        madeStep(K::ifThen, [](MacroStep& s) { s.mode = "weekday"; s.days = {2, 6}; }),
        madeStep(K::click, [](MacroStep& s) { s.dx = 40; s.dy = 12; s.clicks = 2; }),
        madeStep(K::chromeTab, [](MacroStep& s) { s.text = "mail.google.com"; }),
    };
    // Takes the two repeat steps that check 2 built, nested steps included. If that list is short,
    // the size test below fails the check.
    for (std::size_t i = 0; i < 2 && i < flowSteps.size(); ++i) steps.push_back(flowSteps[i]);
    steps.push_back(madeStep(K::fileOp, [](MacroStep& s) { s.mode = "copy"; s.path = "~/a"; s.dest = "~/b"; }));

    // Stays false when writing or parsing throws, so a failed round trip is reported and does not
    // end the suite.
    bool back = false;
    try {
        Json list = Json::array();
        for (const MacroStep& s : steps) list.push_back(writeJson(s));
        const Json read = parseJson(list.dump());
        back = JsonValue(read).elements<MacroStep>() == steps;
    } catch (const std::exception&) {
    }
    // Seven is the four steps above, two from check 2 and the file step. The negated cases are
    // steps lacking content their mode needs, and a new waitFor must start with 10 seconds.
    const bool valid = steps.size() == 7 && allStepsValid(steps) &&
                       !madeStep(K::waitFor, [](MacroStep& s) { s.mode = "time"; }).isValid() &&
                       !madeStep(K::chromeTab, [](MacroStep& s) { s.mode = "url"; }).isValid() &&
                       !MacroStep::make(K::ifThen).isValid() && MacroStep::make(K::waitFor).seconds == 10;
    return {"マクロの3段目の手順: 条件・時刻・曜日・クリック・Chrome のタブ・繰り返し・ファイルを保存して読み直せる。足りない中身を見分ける",
            valid && back, "back=" + boolText(back) + " valid=" + boolText(valid)};
}

Result imageSearch(const FlowLinks& links) {
    const GrayImage picture = pattern(400, 300, 7);
    const auto m1 = MacroImage::match(picture, cutOut(picture, 217, 131, 48, 32, 0));
    const auto m2 = MacroImage::match(picture, cutOut(picture, 33, 250, 40, 40, 5));
    // This piece comes from a different pattern, so nothing in the picture should fit it well.
    const auto m3 = MacroImage::match(picture, cutOut(pattern(400, 300, 99), 100, 100, 48, 32, 0));
    // No match at all also counts as success: 999 stands in for the score and has to lie above the
    // threshold.
    const std::int64_t m3score = m3 ? m3->score : 999;
    const GrayImage small = cutOut(picture, 0, 0, 16, 8, 0);
    // Without an image seam nothing is read back, so back is false and the check fails.
    const std::optional<GrayImage> read = links.images ? throughPng(small, *links.images) : std::nullopt;
    const bool back = read && *read == cutOut(picture, 0, 0, 16, 8, 0);

    const GrayImage big = pattern(2880, 1800, 3);
    // The large pattern is made before the clock is read, so elapsed covers cutting the piece out
    // and searching for it.
    const TimePoint start = links.scheduler ? links.scheduler->now() : 0;
    const auto m4 = MacroImage::match(big, cutOut(big, 2001, 1333, 120, 80, 0));
    const double elapsed = links.scheduler ? links.scheduler->now() - start : 0;

    const bool ok = found(m1, 217, 131, 0) && found(m2, 33, 250, MacroImage::threshold) &&
                    m3score > MacroImage::threshold && back && m4 && m4->x == 2001 && m4->y == 1333 && elapsed < 2;
    return {"マクロの画像を探す: 切り出した部分を位置どおりに見つける（少しの違いがあっても）。ない画像は見つけない。画面の大きさで2秒以内",
            ok,
            "m1=" + matchText(m1) + " m2=" + matchText(m2) + " m3=" + std::to_string(m3 ? m3->score : -1) +
                " back=" + boolText(back) + " m4=" + matchText(m4) + " 時間=" + format("%.2f", elapsed) + "秒"};
}

} // namespace varnok::SelfTest::Flow
