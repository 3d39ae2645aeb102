/*
 * Joins the build's host name with fixed paths into web addresses, chooses the display name, and
 * recognises the program's own URLs. The host is checked while compiling, so joining needs no
 * check at run time. URL recognition goes through schemeOf, whose empty result for malformed text
 * matches nothing.
 */
#include "app/AppInfo.h"

#include "base/L10n.h"
#include "platform/BundleInfo.h"
#include "platform/HostInfo.h"

#ifndef VARNOK_SITE_HOST
#define VARNOK_SITE_HOST "varnok.example.com"
#endif

namespace varnok::AppInfo {

namespace {

constexpr std::string_view kSiteHost = VARNOK_SITE_HOST;

// The addresses are built by plain joining, so the host must be a bare DNS name.
constexpr bool isPlainHost(std::string_view host) {
    // The empty test comes first because front() and back() are undefined on an empty view.
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.back() == '.') return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}
static_assert(isPlainHost(kSiteHost), "VARNOK_SITE_HOST must be a lower-case host name such as example.com");

// Nothing is inserted between host and path, so the path must begin with a slash.
std::string siteURL(std::string_view path) {
    std::string url = "https://";
    url += kSiteHost;
    url += path;
    return url;
}

constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::string_view siteHost() { return kSiteHost; }

// Presence decides, not content: a display name that is set but empty is returned as it is.
std::string name(const std::optional<std::string>& displayName, const std::optional<std::string>& bundleName) {
    if (displayName) return *displayName;
    if (bundleName) return *bundleName;
    return L("Varnok");
}

std::string name(const platform::BundleInfo& bundle) { return name(bundle.displayName(), bundle.bundleName()); }

std::string machineName(const platform::HostInfo& host) { return host.machineName(); }

std::string_view schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(url.front())) return {};
    for (char c : url.substr(0, colon)) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return url.substr(0, colon);
}

bool isOwnURL(std::string_view url) {
    const std::string_view scheme = schemeOf(url);
    // Equal length keeps the index into urlScheme in range and turns away the empty scheme.
    if (scheme.size() != urlScheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // Only the incoming letter is lowered, so urlScheme itself must stay lower-case.
        if (asciiLower(scheme[i]) != urlScheme[i]) return false;
    }
    return true;
}

StandardMenus::Help help() { return StandardMenus::Help::web(siteURL("/apps/varnok/help/")); }
StandardMenus::Report report() { return StandardMenus::Report::web(siteURL("/contact/?type=bug")); }
std::string website() { return siteURL("/apps/varnok/"); }
UpdatePrompt::Source updateSource() { return UpdatePrompt::Source::remote(siteURL("/apps/varnok/version.json")); }

} // namespace varnok::AppInfo
