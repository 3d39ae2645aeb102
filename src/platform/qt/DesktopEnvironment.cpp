/*
 * Reads variables with getenv, telling an unset one (nullopt) from one set to an empty string.
 */
#include "platform/qt/DesktopEnvironment.h"

#include <cstdlib>

namespace varnok::platform {

std::optional<std::string> DesktopEnvironment::get(std::string_view name) const {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

} // namespace varnok::platform
