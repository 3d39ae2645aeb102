// The help window's link policy over any home and any address ("home\0address\0kind"): what it
// keeps in the window is, however the path is written, below the home's folder as a browser
// resolves it and as a server that merges slashes reads it; nothing else stays in the window.

#include "FuzzTarget.h"
#include "Parts.h"
#include "base/Url.h"
#include "standard-menus/HelpLinkPolicy.h"

#include <string>

namespace {

// Written apart from the policy's own: "%2e" as a dot, "\" and "%5C" as a slash, then RFC 3986's removal of
// dot segments, with empty segments first merged away or not.
std::string resolved(std::string path, bool mergeSlashes) {
    std::string plain;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\') {
            plain += '/';
        } else if (path[i] == '%' && i + 2 < path.size() && path[i + 1] == '5' && (path[i + 2] == 'c' || path[i + 2] == 'C')) {
            plain += '/';
            i += 2;
        } else if (path[i] == '%' && i + 2 < path.size() && path[i + 1] == '2' && (path[i + 2] == 'e' || path[i + 2] == 'E')) {
            plain += '.';
            i += 2;
        } else {
            plain += path[i];
        }
    }
    if (mergeSlashes) {
        std::string merged;
        for (char c : plain)
            if (!(c == '/' && !merged.empty() && merged.back() == '/')) merged += c;
        plain = merged;
    }
    if (plain.empty() || plain.front() != '/') plain.insert(plain.begin(), '/');
    const std::string out = varnok::removeDotSegments(plain);
    return out.empty() ? "/" : out;
}

} // namespace

VARNOK_FUZZ_TARGET(help_links) {
    using namespace varnok;
    using namespace varnok::StandardMenus;
    const auto p = fuzz::parts(input, 3);
    if (p.size() < 2) return;
    const HelpLinkPolicy policy(p[0]);
    const std::string& address = p[1];
    const NavigationKind kind = p.size() > 2 && !p[2].empty()
                                    ? static_cast<NavigationKind>(static_cast<unsigned char>(p[2][0]) % 3)
                                    : NavigationKind::link;
    const NavigationDecision decision = policy.decide(address, kind);
    const bool inside = policy.isInside(address);
    const auto home = Url::parse(p[0]);
    const auto url = Url::parse(address);
    if (decision.verdict == NavigationDecision::Verdict::allow)
        FUZZ_CHECK(inside || (url && url->scheme == "about"));
    if (decision.verdict == NavigationDecision::Verdict::openInBrowser)
        FUZZ_CHECK(!decision.url.empty());
    if (!inside || !home || !url || home->isFile()) return;
    FUZZ_CHECK(url->scheme == home->scheme && url->host == home->host);
    const auto slash = home->path.rfind('/');
    const std::string base = slash == std::string::npos ? "/" : home->path.substr(0, slash + 1);
    for (const bool merge : {false, true}) {
        const std::string path = resolved(url->path, merge);
        FUZZ_CHECK(path == resolved(home->path, merge) || path.starts_with(resolved(base, merge)));
    }
}
