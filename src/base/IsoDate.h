#pragma once
// Internet date-time texts (ISO 8601 in UTC with whole seconds, "2024-05-01T09:30:00Z"), as the
// per-Mac files that carry dates write them.

#include "base/Scheduler.h"

#include <optional>
#include <string>
#include <string_view>

namespace varnok {

// The fraction of a second is dropped (towards the past).
std::string isoDate(TimePoint t);
// Accepts "Z" or a "+hh:mm"/"-hh:mm" offset; none for anything else, fractions of a second included.
std::optional<TimePoint> parseIsoDate(std::string_view text);

} // namespace varnok
