#pragma once
// The real process environment.

#include "platform/Environment.h"

namespace varnok::platform {

class DesktopEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override;
};

} // namespace varnok::platform
