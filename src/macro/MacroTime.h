#pragma once
// Times of day and weekdays as conditions and time triggers read them, and a date's fields in the
// user's calendar and zone.

#include "base/Scheduler.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

namespace MacroCond {
// "09:00" as minutes since midnight; none unless exactly two numbers remain, 0–23 and 0–59.
std::optional<int> minutes(std::string_view text);
// 日 月 火 水 木 金 土, Sunday first, each through L once.
const std::vector<std::string>& dayNames();
// Weekday d (1 Sunday … 7 Saturday) by its name; numbers outside wrap, those below 1 too.
std::string dayName(int d);
} // namespace MacroCond

// The fields of a moment in the Gregorian calendar of a zone (empty: the process's zone).
struct CalendarDay {
    int hour = 0;
    int minute = 0;
    int weekday = 1;       // 1 Sunday … 7 Saturday
    int day = 1;           // of the month
    int daysInMonth = 31;
};
CalendarDay calendarDay(TimePoint t, std::string_view timeZoneId = {});
// The moment a Gregorian date and time of day (month 1–12) stands for in the zone (empty: the
// process's zone); none when the zone's calendar cannot be made.
std::optional<TimePoint> calendarMoment(int year, int month, int day, int hour, int minute,
                                        std::string_view timeZoneId = {});

} // namespace varnok
