/*
 * Looks names up in a map filled through set, so get never falls back to the process's real
 * variables, and a variable set to an empty text still differs from an unset one.
 */
#pragma once
// An environment of its own, empty at start.

#include "platform/Environment.h"

#include <map>

namespace varnok::platform {

class VirtualEnvironment final : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override {
        auto it = vars_.find(name);
        if (it == vars_.end()) return std::nullopt;
        return it->second;
    }
    void set(const std::string& name, std::string value) { vars_[name] = std::move(value); }
    void unset(std::string_view name) {
        auto it = vars_.find(name);
        if (it != vars_.end()) vars_.erase(it);
    }

private:
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> vars_;
};

} // namespace varnok::platform
