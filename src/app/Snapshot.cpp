/*
 * Tells from the environment whether a snapshot was asked for; both checks rest on the path
 * lookup, so they agree.
 */
#include "app/Snapshot.h"

#include "platform/Environment.h"

namespace varnok::Snapshot {

std::optional<std::string> path(const platform::Environment& env) {
    auto value = env.get(pathKey);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

bool isRequested(const platform::Environment& env) { return path(env).has_value(); }

// A null environment answers false.
bool isRequested(const platform::Environment* env) { return env && isRequested(*env); }

} // namespace varnok::Snapshot
