#pragma once
// The self-test's switches read from the environment: how many rounds, which areas.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace varnok::SelfTest {

// The names the filter accepts, in the order of the filter line and the refusal.
inline constexpr std::array<std::string_view, 24> kAreaNames = {
    "keys",   "conflict", "km",    "heading",     "group",  "palette", "macro", "ai",
    "claude", "draft",    "place", "stepoption",  "trash",  "stage6",  "applescript", "layout",
    "steprun", "var",     "flow",  "menu",        "window", "clipboard", "present", "settings"};

inline constexpr int kMaxRounds = 20;

// A signed decimal with no blanks, clamped to 1…20; anything else 1.
int parseRounds(const std::optional<std::string>& value);

// None: every area. Otherwise the comma-separated names, blanks trimmed and lower-cased; a value
// that names nothing gives an empty set, which the runner refuses.
std::optional<std::set<std::string>> parseOnly(const std::optional<std::string>& value);

// "絞り込み: keys,menu（…）", the names in area order.
std::string filterLine(const std::set<std::string>& only);

// The refusal of a filter with unknown names or none; none when every name is an area.
std::optional<std::string> filterRefusal(const std::set<std::string>& only);

} // namespace varnok::SelfTest
