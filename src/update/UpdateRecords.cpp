/*
 * Keeps the skip and auto-install choices as plain user-defaults values, so a new skip replaces
 * the one before it.
 */
#include "update/UpdateRecords.h"

#include "update/UpdatePrompt.h"
#include "update/Versions.h"

#include "platform/UserDefaults.h"

namespace varnok::UpdatePrompt {
namespace {
constexpr const char* skippedVersionKey = "updatePrompt.skippedVersion";
} // namespace

// With "2.1" skipped, "2.0", "2.1" and "2.1.0" are silenced, while "2.2" is offered. Without a
// record nothing is skipped.
bool isSkipped(const platform::UserDefaults& defaults, const std::string& version) {
    const auto skipped = defaults.string(skippedVersionKey);
    return skipped && !isNewer(version, *skipped);
}

void skip(platform::UserDefaults& defaults, const std::string& version) { defaults.set(skippedVersionKey, version); }

void clearRecords(platform::UserDefaults& defaults) {
    for (const char* key : {skippedVersionKey, autoInstallKey, "updatePrompt.snoozedVersion", "updatePrompt.snoozedUntil"}) {
        defaults.remove(key);
    }
}

bool autoInstall(const platform::UserDefaults& defaults) { return defaults.boolValue(autoInstallKey).value_or(false); }

void setAutoInstall(platform::UserDefaults& defaults, bool on) { defaults.set(autoInstallKey, on); }

} // namespace varnok::UpdatePrompt
