#pragma once
// The condition of the ifThen and waitFor steps: it lives in the step's fields, its kind named by
// the step's mode. Decided against a context, which the run builds from the system and a test or
// the self-test builds by hand.

#include "macro/Macro.h"
#include "macro/MacroTime.h"
#include "macro/MacroVars.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace varnok::MacroCond {

enum class Kind { front, running, window, file, variable, time, weekday };

struct Context {
    std::optional<std::string> front;
    std::function<bool(const std::string&)> running;
    std::function<std::optional<std::string>()> windowTitle;
    std::function<bool(const std::string&)> exists;
    MacroVariables vars;
    TimePoint now = 0;
    // What placeholders read, the zone of the time kinds and the home folder of "~".
    MacroVars::Surroundings around;
    std::string home;
};

// The kinds a waitFor step offers.
inline constexpr std::array<Kind, 5> waitable{Kind::front, Kind::running, Kind::window, Kind::file, Kind::variable};

std::string label(Kind kind);
// A mode that names no kind is front.
Kind kind(const MacroStep& step);
bool check(const MacroStep& step, const Context& ctx);
bool valid(const MacroStep& step);
std::string summary(const MacroStep& step);

} // namespace varnok::MacroCond

namespace varnok {
template <>
struct EnumCases<MacroCond::Kind> {
    using K = MacroCond::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 7> cases{{
        {K::front, "front"}, {K::running, "running"}, {K::window, "window"}, {K::file, "file"},
        {K::variable, "var"}, {K::time, "time"}, {K::weekday, "weekday"},
    }};
};
} // namespace varnok
