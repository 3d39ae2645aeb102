#pragma once
// How the remap screens group the rules: all of them, those that act everywhere, those scoped to
// every application but some, and one group per application a rule is limited to.

#include <string>

namespace varnok {

struct RemapGroup {
    enum class Kind { all, everywhere, other, app };
    Kind kind = Kind::all;
    std::string bundleID;   // only for app

    static RemapGroup all() { return {Kind::all, {}}; }
    static RemapGroup everywhere() { return {Kind::everywhere, {}}; }
    static RemapGroup other() { return {Kind::other, {}}; }
    static RemapGroup app(std::string bundleID) { return {Kind::app, std::move(bundleID)}; }

    bool operator==(const RemapGroup&) const = default;
};

} // namespace varnok
