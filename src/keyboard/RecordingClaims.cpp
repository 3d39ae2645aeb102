#include "keyboard/RecordingClaims.h"

#include <vector>

namespace varnok {

RecordingClaims::Id RecordingClaims::claim(std::function<void()> stop) {
    // The others stop first; each may release, or take nothing back, while we go.
    std::vector<std::pair<Id, std::function<void()>>> others(claims_.begin(), claims_.end());
    for (auto& [id, fn] : others)
        if (claims_.contains(id)) {
            claims_.erase(id);
            if (fn) fn();
        }
    const Id id = next_++;
    claims_[id] = std::move(stop);
    recording_.set(true);
    return id;
}

void RecordingClaims::release(Id id) {
    if (!claims_.erase(id)) return;
    if (claims_.empty()) recording_.set(false);
}

} // namespace varnok
