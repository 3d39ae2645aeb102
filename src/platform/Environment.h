#pragma once
// The process environment, read through one place so that tests can give their own.

#include <optional>
#include <string>
#include <string_view>

namespace varnok::platform {

class Environment {
public:
    virtual ~Environment() = default;
    // None when the variable is not set; an empty value is a value.
    virtual std::optional<std::string> get(std::string_view name) const = 0;
    bool has(std::string_view name) const { return get(name).has_value(); }
};

} // namespace varnok::platform
