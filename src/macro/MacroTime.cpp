/*
 * Reads times of day, names weekdays and converts between moments and calendar fields with ICU.
 * Moments are in seconds while ICU counts milliseconds, so both conversions scale by 1000. Each
 * call builds its own calendar and shares no state with another.
 */
#include "macro/MacroTime.h"

#include "base/L10n.h"
#include "base/Text.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <charconv>
#include <memory>

namespace varnok {

namespace MacroCond {

// Splits at colons and skips pieces that are not whole integers: "9:5" gives 545 and "x:9:30"
// gives 570, while "9:30:00" has three numbers and "9:30a" only one, so both give none.
std::optional<int> minutes(std::string_view text) {
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        std::string_view piece = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
        if (!piece.empty()) {
            // Held in a local because t is a view into it.
            const std::string trimmed = trimWhitespace(piece);
            std::string_view t = trimmed;
            // from_chars takes a minus but not a plus, so one plus is removed first.
            if (!t.empty() && t.front() == '+') t.remove_prefix(1);
            int n = 0;
            if (!t.empty() && t.front() != '+') {
                auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
                if (ec == std::errc() && end == t.data() + t.size()) numbers.push_back(n);
            }
        }
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (numbers.size() != 2) return std::nullopt;
    const int h = numbers[0], m = numbers[1];
    if (h < 0 || h > 23 || m < 0 || m > 59) return std::nullopt;
    return h * 60 + m;
}

const std::vector<std::string>& dayNames() {
    static const std::vector<std::string> names{L("日"), L("月"), L("火"), L("水"), L("木"), L("金"), L("土")};
    return names;
}

std::string dayName(int d) {
    // The remainder is taken non-negative, so 0 names Saturday.
    const int i = ((d - 1) % 7 + 7) % 7;
    return dayNames()[static_cast<std::size_t>(i)];
}

} // namespace MacroCond

namespace {

// The caller owns the zone; both callers hand it to a calendar, which adopts it. ICU answers an
// unknown id with a GMT zone, not null.
icu::TimeZone* zoneNamed(std::string_view timeZoneId) {
    return timeZoneId.empty() ? icu::TimeZone::createDefault()
                              : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                                    icu::StringPiece(timeZoneId.data(), static_cast<int32_t>(timeZoneId.size()))));
}

} // namespace

std::optional<TimePoint> calendarMoment(int year, int month, int day, int hour, int minute,
                                        std::string_view timeZoneId) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(zoneNamed(timeZoneId), status);
    if (U_FAILURE(status)) return std::nullopt;
    // Drops the current time the calendar starts with; set() leaves the milliseconds alone, so
    // they would otherwise remain in the result.
    cal.clear();
    // ICU counts months from 0. The calendar is lenient by default, so 30 February 2025 becomes 2
    // March instead of failing.
    cal.set(year, month - 1, day, hour, minute, 0);
    const UDate at = cal.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return at / 1000.0;
}

CalendarDay calendarDay(TimePoint t, std::string_view timeZoneId) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(zoneNamed(timeZoneId), status);
    CalendarDay out;
    if (U_FAILURE(status)) return out;
    cal.setTime(t * 1000.0, status);
    out.hour = cal.get(UCAL_HOUR_OF_DAY, status);
    out.minute = cal.get(UCAL_MINUTE, status);
    // ICU also counts Sunday as 1, so the value fits dayName() unshifted.
    out.weekday = cal.get(UCAL_DAY_OF_WEEK, status);
    out.day = cal.get(UCAL_DAY_OF_MONTH, status);
    // The length of this very month: 29 for February 2024.
    const int n = cal.getActualMaximum(UCAL_DAY_OF_MONTH, status);
    out.daysInMonth = U_SUCCESS(status) && n > 0 ? n : 31;
    return out;
}

} // namespace varnok
