#pragma once
// The user's two update choices kept in the user defaults: a skipped version (which also silences
// every older one) and installing without asking.

#include <string>

namespace varnok::platform {
class UserDefaults;
} // namespace varnok::platform

namespace varnok::UpdatePrompt {

// True when a skipped version is recorded and version is not newer than it.
bool isSkipped(const platform::UserDefaults& defaults, const std::string& version);
void skip(platform::UserDefaults& defaults, const std::string& version);
// Removes the skipped version, the switch and the two snooze records nothing here writes.
void clearRecords(platform::UserDefaults& defaults);

bool autoInstall(const platform::UserDefaults& defaults);
void setAutoInstall(platform::UserDefaults& defaults, bool on);

} // namespace varnok::UpdatePrompt
