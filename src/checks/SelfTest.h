#pragma once
// What the built-in checks share: one result record, the platform's default textual forms of
// numbers, points and rectangles that their details quote ("16.0", "(300.0, 752.0)",
// "{{0, 0}, {1440, 900}}"), the memory footprint, and the one wait that a cancellation ends quietly.

#include "base/Scheduler.h"
#include "base/Task.h"
#include "platform/ProcessMemory.h"
#include "platform/Screens.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok::SelfTest {

struct Result {
    std::string title;
    bool ok = false;
    std::string detail;
    bool operator==(const Result&) const = default;
};
using Results = std::vector<Result>;

// The shortest text that reads back as the same double, with at least one fractional digit.
std::string number(double v);
std::string point(platform::Point p);
std::string rect(const platform::Rect& r);
// A rectangle as the Mac writes one: "{{0, 0}, {1440, 900}}".
std::string frameText(const platform::Rect& r);
std::string boolText(bool b);
// printf of one double ("%+.1f", "%.2f").
std::string format(const char* pattern, double v);
std::string format(const char* pattern, double a, double b);

// A new folder "<prefix><UUID>" in the temporary folder, made exclusively and private (0700): the
// temporary folder is shared by every user. None when it cannot be made.
std::optional<std::filesystem::path> makePrivateFolder(const std::string& prefix);

// The memory of this process alone in MB (memory's footprint, the sanitizer's quarantine emptied
// first); -1 when it cannot be read.
double footprintMB(platform::ProcessMemory& memory);

// Sleeps on the scheduler; a cancellation ends it early without an error.
Task<void> wait(Scheduler& scheduler, double seconds, CancelToken cancel = {});

} // namespace varnok::SelfTest
