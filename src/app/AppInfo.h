#pragma once
// Application-wide constants that must agree everywhere: the version written into backups and
// exported macros, the program's URL scheme, its display name, this machine's name, the path
// fields' placeholder and the web addresses handed to the standard menus and the update checks.

#include "platform/BundleInfo.h"
#include "standard-menus/StandardMenus.h"
#include "update/UpdatePrompt.h"

#include <optional>
#include <string>
#include <string_view>

namespace varnok {

namespace platform {
class BundleInfo;
class HostInfo;
} // namespace platform

namespace AppInfo {

inline constexpr std::string_view version = platform::kOwnVersion;
// The about panel's copyright line.
inline constexpr std::string_view copyright = "© 2026 Varnok";
// The scheme of the program's own URLs; compared lower-cased.
inline constexpr std::string_view urlScheme = "varnok-app";
// A scheme that is not this program's; its URLs are refused.
inline constexpr std::string_view otherScheme = "varnok";
inline constexpr std::string_view pathPlaceholder = "~/Documents/…";

// The maker's web site, a setting of the build (-DVARNOK_SITE_HOST=host).
std::string_view siteHost();

// The display name: "CFBundleDisplayName", else "CFBundleName", else the product name.
// Read at each use.
std::string name(const platform::BundleInfo& bundle);
std::string name(const std::optional<std::string>& displayName, const std::optional<std::string>& bundleName);

// This machine's name, "" when the system gives none; it tags per-Mac data. The start-up wiring
// reads it once and hands it on.
std::string machineName(const platform::HostInfo& host);

// Whether a URL is one of the program's own: its scheme, lower-cased, is urlScheme. Text without a
// well-formed scheme is not.
bool isOwnURL(std::string_view url);
// The scheme of a URL as written ("" when there is none): letters, digits, "+", "-", "." after a
// leading letter, ended by ":".
std::string_view schemeOf(std::string_view url);

StandardMenus::Help help();         // the help pages, in the help window
StandardMenus::Report report();     // the bug-report form
std::string website();              // the product page
UpdatePrompt::Source updateSource();// the update feed

} // namespace AppInfo
} // namespace varnok
