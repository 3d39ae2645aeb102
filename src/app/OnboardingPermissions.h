#pragma once
// Which permissions the first-run sheet asks for, and why, for the features and hyper key chosen.

#include "keyboard/HyperKey.h"
#include "keyboard/PermissionItem.h"
#include "settings/Feature.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnok::Onboarding {

struct PermissionRequest {
    PermissionItem item = PermissionItem::accessibility;
    std::vector<std::string> reasons;
    bool operator==(const PermissionRequest&) const = default;
};
// At most two, Accessibility first; automation is never asked here.
std::vector<PermissionRequest> permissions(const std::set<Feature>& features, std::optional<HyperKey> hyper);

} // namespace varnok::Onboarding
