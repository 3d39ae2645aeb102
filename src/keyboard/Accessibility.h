#pragma once
// The Accessibility trust check the key tap, the window moves and the after-launch steps need.

namespace varnok {

namespace platform {
class Permissions;
class Workspace;
} // namespace platform

namespace Accessibility {

inline constexpr const char* settingsURL =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

// Asked anew on every call.
bool trusted(const platform::Permissions& permissions);
// Lets the system show its prompt; the answer comes later through trusted().
void ask(platform::Permissions& permissions);
// System Settings at the Accessibility list.
void openSettings(platform::Workspace& workspace);

} // namespace Accessibility

} // namespace varnok
