#pragma once
// The break timer's texts: the remaining time in numbers and unit words, the time the talk
// resumes, the message with it filled in, and when the one-minute warning is due.

#include "base/Scheduler.h"

#include <string>
#include <string_view>
#include <vector>

namespace varnok::TimerText {

struct Part {
    std::string text;
    bool isUnit = false;   // drawn at 70 % of the numbers' size
    bool operator==(const Part&) const = default;
};

std::vector<Part> parts(double seconds);
std::string string(double seconds);
// timeZone: an ICU zone id; empty is the process's own.
std::string resumeText(TimePoint end, TimePoint now, std::string_view timeZone = {});
std::string message(const std::string& templ, const std::string& resume);
const std::string& finishedText();
bool shouldWarn(double remaining, double total);

} // namespace varnok::TimerText
