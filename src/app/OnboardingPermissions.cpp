/*
 * Turns the chosen features and hyper key into permission requests with their reasons.
 */
#include "app/OnboardingPermissions.h"

#include "base/L10n.h"

#include <algorithm>

namespace varnok::Onboarding {

std::vector<PermissionRequest> permissions(const std::set<Feature>& chosen, std::optional<HyperKey> hyper) {
    std::vector<PermissionRequest> out;
    std::vector<std::string> reasons;
    // No choice yet counts as wanting the key; only an explicit none drops this reason.
    if (!hyper || *hyper != HyperKey::none) reasons.push_back(L("ハイパーキー"));
    std::vector<Feature> sorted(chosen.begin(), chosen.end());
    std::sort(sorted.begin(), sorted.end(), [](Feature a, Feature b) { return order(a) < order(b); });
    for (Feature f : sorted)
        if (f != Feature::launcher) reasons.push_back(label(f));
    // The launcher alone with hyper none asks for nothing; the macro feature with hyper none gives
    // both requests.
    if (!reasons.empty()) out.push_back({PermissionItem::accessibility, reasons});
    if (chosen.contains(Feature::macro)) out.push_back({PermissionItem::screenCapture, {L("マクロ")}});
    return out;
}

} // namespace varnok::Onboarding
