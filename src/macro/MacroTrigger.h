#pragma once
// One way in which a macro starts by itself, with its file form, validity, the Macs it applies to,
// its one-line summary and when a time trigger is due.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Scheduler.h"
#include "base/Uuid.h"

#include <string>
#include <string_view>
#include <vector>

namespace varnok {

struct CalendarDay;

struct MacroTrigger {
    enum class Kind { time, app, folder, start, wake, abbr, menubar };
    enum class Repeat { daily, weekly, monthly };
    enum class AppEvent { launch, activate };

    Uuid id = Uuid::random();
    Kind kind = Kind::time;
    std::string time = "09:00";
    Repeat repeatMode = Repeat::daily;
    std::vector<int> days{2, 3, 4, 5, 6};
    int day = 1;
    std::string bundleID;
    std::string appName;
    std::string appPath;
    AppEvent event = AppEvent::launch;
    std::string path;
    std::string abbr;
    std::string mac;   // empty: every Mac
    bool off = false;

    // A new trigger is bound to this Mac; one read without "mac" works on every Mac.
    static MacroTrigger make(Kind kind, std::string machine);

    bool isValid() const;
    bool applies(std::string_view machine) const;
    std::string summary() const;
    // A time trigger due at t in the zone (empty: the process's zone).
    bool matches(TimePoint t, std::string_view timeZoneId = {}) const;
    // The same for a moment already read in the calendar, which a tick over many triggers reads once.
    bool matches(const CalendarDay& c) const;

    bool operator==(const MacroTrigger&) const = default;
};

std::string label(MacroTrigger::Kind kind);
std::string_view icon(MacroTrigger::Kind kind);
std::string label(MacroTrigger::Repeat repeat);
std::string label(MacroTrigger::AppEvent event);

template <>
struct EnumCases<MacroTrigger::Kind> {
    using K = MacroTrigger::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 7> cases{{
        {K::time, "time"}, {K::app, "app"}, {K::folder, "folder"}, {K::start, "start"},
        {K::wake, "wake"}, {K::abbr, "abbr"}, {K::menubar, "menubar"},
    }};
};
template <>
struct EnumCases<MacroTrigger::Repeat> {
    using R = MacroTrigger::Repeat;
    static constexpr std::array<std::pair<R, std::string_view>, 3> cases{{
        {R::daily, "daily"}, {R::weekly, "weekly"}, {R::monthly, "monthly"},
    }};
};
template <>
struct EnumCases<MacroTrigger::AppEvent> {
    using E = MacroTrigger::AppEvent;
    static constexpr std::array<std::pair<E, std::string_view>, 2> cases{{
        {E::launch, "launch"}, {E::activate, "activate"},
    }};
};

template <>
struct JsonTraits<MacroTrigger> {
    static MacroTrigger read(const JsonValue& v);
    static Json write(const MacroTrigger& t);
};

} // namespace varnok
