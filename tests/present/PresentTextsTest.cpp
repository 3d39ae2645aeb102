/*
 * Checks the plain calculations behind the break timer's texts and the pointer highlight's
 * geometry, passing numbers in and comparing what comes back, with no window or desktop involved.
 * The timer cases run from the remaining time to the resume time, the message template and the
 * one-minute warning. The cursor cases cover sizes, frames, coordinate flips and the moment a show
 * mode hides the highlight. Many inputs sit on or just beside a limit, so a changed comparison or
 * rounding shows up here.
 */
#include "base/L10n.h"
#include "present/CursorGeometry.h"
#include "present/TimerText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varnok {
namespace {

namespace G = CursorGeometry;
using platform::Point;
using platform::Rect;

TEST(TimerText, RemainingTimes) {
    // Part seconds round up, so 0.4 reads 1秒. From an hour on the seconds are dropped, not
    // rounded: 3659 is 1 h 0 min 59 s and reads 1時間0分.
    const std::pair<double, const char*> cases[] = {
        {0, "0秒"},       {-3, "0秒"},         {0.4, "1秒"},          {59, "59秒"},          {60, "1分0秒"},
        {598, "9分58秒"}, {3599, "59分59秒"},  {3600, "1時間0分"},    {3900, "1時間5分"},    {3659, "1時間0分"},
    };
    for (const auto& [s, text] : cases) EXPECT_EQ(TimerText::string(s), text) << s;
    const std::vector<TimerText::Part> p598{{"9", false}, {"分", true}, {"58", false}, {"秒", true}};
    EXPECT_EQ(TimerText::parts(598), p598);
    EXPECT_EQ(TimerText::string(std::numeric_limits<double>::infinity()), "0秒");
}

TEST(TimerText, ResumeTimesAndMessages) {
    // 2026-03-02 15:20 and 23:55 in Tokyo (UTC+9, no summer time).
    const TimePoint t1520 = 1772432400;
    EXPECT_EQ(TimerText::resumeText(t1520 + 600, t1520, "Asia/Tokyo"), "15時30分");
    // 8 h 35 min after 15:20 is 23:55, so ten minutes more crosses midnight and the text has to
    // name tomorrow.
    const TimePoint t2355 = t1520 + (8 * 60 + 35) * 60;
    EXPECT_EQ(TimerText::resumeText(t2355 + 600, t2355, "Asia/Tokyo"), "明日の0時5分");
    EXPECT_EQ(TimerText::resumeText(t2355 + 2 * 86400, t2355, "Asia/Tokyo"), "3月4日の23時55分");
    {
        Localization en;
        en.shipped = {"ja", "en"};
        en.preferred = {"en"};
        // Lasts to the closing brace, so the messages below are back under the usual language.
        // Here the minute is padded to two digits.
        ScopedLocalization scope(en);
        EXPECT_EQ(TimerText::resumeText(t2355 + 600, t2355, "Asia/Tokyo"), "明日の0時05分");
    }
    EXPECT_EQ(TimerText::message("休憩中です。{再開}に再開します", "15時30分"), "休憩中です。15時30分に再開します");
    EXPECT_EQ(TimerText::message("少し休みます", "15時30分"), "少し休みます");
    EXPECT_EQ(TimerText::message("{再開}・{再開}", "9時0分"), "9時0分・9時0分");
    EXPECT_EQ(TimerText::finishedText(), "再開の時刻です");
}

// Warns from 60 s left down to, but not at, 0, and not in a run as short as 90 s.
TEST(TimerText, OneMinuteWarning) {
    const struct { double remaining, total; bool warns; } cases[] = {
        {30, 600, true}, {61, 600, false}, {60, 600, true}, {30, 90, false}, {0, 600, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TimerText::shouldWarn(c.remaining, c.total), c.warns) << c.remaining << "/" << c.total;
}

TEST(CursorGeometry, SizesAndFrames) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Sizes are held to 12 to 400, and a value that is not finite falls to the lower bound, even
    // infinity.
    for (auto [in, out] : {std::pair{1.0, 12.0}, {10000.0, 400.0}, {nan, 12.0}, {inf, 12.0}, {48.0, 48.0}})
        EXPECT_EQ(G::clampSize(in), out) << in;
    EXPECT_EQ(G::diameter(CursorStyle::ring, 48), 48);
    EXPECT_EQ(G::diameter(CursorStyle::disc, 48), 48);
    // Three tenths of the size, rounded: 48 gives 14.4 and so 14. The floor of 8 catches 28, which
    // gives 8.4, and everything smaller.
    EXPECT_EQ(G::diameter(CursorStyle::laser, 48), 14);
    EXPECT_EQ(G::diameter(CursorStyle::spotlight, 48), 144);
    for (double s : {12.0, 20.0, 28.0}) EXPECT_EQ(G::diameter(CursorStyle::laser, s), 8) << s;
    EXPECT_EQ(G::diameter(CursorStyle::spotlight, 400), 1200);
    for (auto [s, w] : {std::pair{12.0, 3.0}, {5.0, 3.0}, {48.0, 5.0}, {400.0, 40.0}}) EXPECT_EQ(G::ringWidth(s), w) << s;
    // The ripple is 1.6 times the size, so 50 gives 80 and the origin lies 40 before the centre.
    // Size 3 is first raised to 12, hence 19 for both calls below.
    EXPECT_EQ(G::rippleFrame({500.5, 300.25}, 50), (Rect{460.5, 260.25, 80, 80}));
    EXPECT_EQ(G::rippleFrame({0, 0}, 12).width, 19);
    EXPECT_EQ(G::rippleFrame({0, 0}, 3).width, 19);
    // The hole is local to its screen: 2000 - 1440 = 560 and 100 + 200 = 300, less half of 144 on
    // each axis.
    const Rect hole = G::spotlightHole({2000, 100}, 48, {1440, -200, 1920, 1080});
    EXPECT_EQ(hole, (Rect{488, 228, 144, 144}));
    EXPECT_TRUE(G::isCentered(hole, {560, 300}));
    EXPECT_FALSE(G::isCentered(G::centeredSquare({102, 100}, 20), {100, 100}));
    EXPECT_EQ(G::fromCG(G::toCG({3, 4}, 900), 900), (Point{3, 4}));
    EXPECT_EQ(G::toCG({3, 4}, 900), (Point{3, 896}));
}

TEST(CursorGeometry, ShowModesAtTheirLimits) {
    using M = CursorShowMode;
    // The second number is the present time, the third the last move and the optional one the last
    // click. Both limits are inclusive: hidden at exactly 2 s of rest, or 1 s after a click.
    EXPECT_FALSE(G::shouldHide(M::hideIdle, 101.99, 100, std::nullopt));
    EXPECT_TRUE(G::shouldHide(M::hideIdle, 102, 100, std::nullopt));
    EXPECT_TRUE(G::shouldHide(M::clickOnly, 100, 100, std::nullopt));
    EXPECT_FALSE(G::shouldHide(M::clickOnly, 100.99, 100, 100.0));
    EXPECT_TRUE(G::shouldHide(M::clickOnly, 101, 100, 100.0));
    EXPECT_FALSE(G::shouldHide(M::always, 1099, 100, std::nullopt));
}

} // namespace
} // namespace varnok
