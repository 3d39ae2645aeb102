/*
 * Rounds the remaining seconds into number and unit parts and words the resume time by how its
 * date relates to today. string joins what parts returns; message puts an already worded time into
 * a template. No clock is read here: the caller passes the times in, and both are split in the
 * same zone so that their days compare.
 */
#include "present/TimerText.h"

#include "base/L10n.h"
#include "base/L10nDate.h"
#include "base/Text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace varnok::TimerText {

namespace {

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    bool sameDay(const Fields& o) const { return year == o.year && month == o.month && day == o.day; }
};

// The calendar's fields through ICU; what does not read counts as 0.
Fields fields(TimePoint t, std::string_view zone) {
    Fields f;
    std::istringstream in(formatDate(t, "y M d H m", "en_US_POSIX", zone));
    in >> f.year >> f.month >> f.day >> f.hour >> f.minute;
    return f;
}

} // namespace

// Rounding up keeps 0 for the moment the time is over: 59.2 gives 60 and so shows 1 minute 0
// seconds. From an hour on, seconds are dropped: 3725 shows 1 hour 2 minutes. Negative, infinite
// and NaN input counts as 0.
std::vector<Part> parts(double seconds) {
    const double up = std::isfinite(seconds) ? std::ceil(std::max(seconds, 0.0)) : 0;
    // Beyond any run the timer makes; keeps the conversion defined.
    const auto n = static_cast<std::int64_t>(std::min(up, 1e15));
    auto num = [](std::int64_t v) { return Part{std::to_string(v), false}; };
    auto unit = [](const char* u) { return Part{L(u), true}; };
    if (n < 60) return {num(n), unit("秒")};
    if (n < 3600) return {num(n / 60), unit("分"), num(n % 60), unit("秒")};
    return {num(n / 3600), unit("時間"), num((n % 3600) / 60), unit("分")};
}

std::string string(double seconds) {
    std::string out;
    for (const Part& p : parts(seconds)) out += p.text;
    return out;
}

std::string resumeText(TimePoint end, TimePoint now, std::string_view zone) {
    const Fields e = fields(end, zone);
    char minute[8];
    // Minute 5 reads "5" in Japanese and "05" elsewhere.
    std::snprintf(minute, sizeof minute, L10nDate::isJapanese() ? "%d" : "%02d", e.minute);
    const std::string time = L("%@時%@分", std::to_string(e.hour), std::string(minute));
    if (e.sameDay(fields(now, zone))) return time;
    if (e.sameDay(fields(now + 86400, zone))) return L("明日の") + time;
    return L("%@月%@日の", std::to_string(e.month), std::to_string(e.day)) + time;
}

// The search goes on behind each key in the template, so a key inside the inserted text is not
// replaced again.
std::string message(const std::string& templ, const std::string& resume) {
    static const std::string key = "{再開}";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = templ.find(key, from)) != std::string::npos; from = at + key.size())
        out += templ.substr(from, at - from) + resume;
    return out + templ.substr(from);
}

const std::string& finishedText() {
    static const std::string text = L("再開の時刻です");
    return text;
}

// True throughout the last minute, not just at its start, so a caller that wants one warning must
// remember having given it. A run of 119 seconds gets none.
bool shouldWarn(double remaining, double total) { return total >= 120 && remaining > 0 && remaining <= 60; }

} // namespace varnok::TimerText
