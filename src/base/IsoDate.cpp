/*
 * Turns seconds since 1970 into a UTC text of whole seconds and reads such a text back, also with
 * a zone offset. Both ways go through a day count in eras of 400 years, so the two civil-date
 * helpers must stay exact inverses of each other.
 */
#include "base/IsoDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace varnok {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January 2024 belongs to 2023.
    y -= m <= 2;
    // Rounded down for negative years too: -1 gives era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // With March as 0, the term gives the days before a month: 0, 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days; 719468 of them lie between 0000-03-01 and 1970-01-01, which
    // therefore gives 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing, so the last day of a leap year does not slip into
    // the next.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysIn(std::int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, or the index leaves the table.
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Reads exactly n digits at pos.
std::optional<unsigned> digits(std::string_view s, std::size_t pos, std::size_t n) {
    if (pos + n > s.size()) return std::nullopt;
    unsigned v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return v;
}

} // namespace

std::string isoDate(TimePoint t) {
    const auto whole = static_cast<std::int64_t>(std::floor(t));
    std::int64_t days = whole / 86400;
    std::int64_t secs = whole % 86400;
    // Division rounds towards zero, so times before 1970 are shifted: -1 becomes day -1 and second
    // 86399, 1969-12-31T23:59:59Z.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(y), m, d,
                  static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
    return buf;
}

std::optional<TimePoint> parseIsoDate(std::string_view s) {
    // yyyy-MM-ddTHH:mm:ss then Z or ±hh:mm
    if (s.size() < 20) return std::nullopt;
    auto y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    auto h = digits(s, 11, 2), mi = digits(s, 14, 2), se = digits(s, 17, 2);
    if (!y || !mo || !d || !h || !mi || !se || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
        s[16] != ':')
        return std::nullopt;
    // The month is checked before daysIn uses it as an index. A leap second, 60, is refused.
    if (*mo < 1 || *mo > 12 || *d < 1 || *d > daysIn(*y, *mo) || *h > 23 || *mi > 59 || *se > 59)
        return std::nullopt;
    std::int64_t offset = 0;
    const std::string_view zone = s.substr(19);
    if (zone == "Z") {
        offset = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        auto oh = digits(zone, 1, 2), om = digits(zone, 4, 2);
        if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
        // Local time runs ahead by a positive offset, so it is subtracted below: 09:00:00+09:00
        // less 32400 seconds is 00:00:00Z.
        offset = (zone[0] == '+' ? 1 : -1) * static_cast<std::int64_t>(*oh * 3600 + *om * 60);
    } else {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(*y, *mo, *d);
    return static_cast<TimePoint>(days * 86400 + *h * 3600 + *mi * 60 + *se - offset);
}

} // namespace varnok
