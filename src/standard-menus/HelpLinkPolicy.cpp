#include "standard-menus/HelpLinkPolicy.h"

#include "base/Text.h"
#include "base/Url.h"

#include <algorithm>

namespace varnok::StandardMenus {

namespace {

// The folder a page's relative links start from: its path up to the last "/".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "/" : path.substr(0, slash + 1);
}

// Where the browser may take a link from a help page: web pages and mail, nothing that starts a
// program or opens a local file.
bool browsable(const Url& url) {
    return url.scheme == "http" || url.scheme == "https" || url.scheme == "mailto";
}

bool lowerEquals(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i]) != lower[i]) return false;
    return true;
}

// A segment the URL standard takes for "." or "..": written out or with either dot as %2e.
bool singleDot(std::string_view s) { return s == "." || lowerEquals(s, "%2e"); }
bool doubleDot(std::string_view s) {
    return s == ".." || lowerEquals(s, ".%2e") || lowerEquals(s, "%2e.") || lowerEquals(s, "%2e%2e");
}

// The path as a web URL's path resolves: a backslash (which the parser keeps as "%5C") a slash as
// well, dot segments (encoded ones too) taken away; with dropEmpty, empty segments too, as a server
// that merges slashes reads it.
std::string resolvedPath(std::string_view written, bool dropEmpty) {
    std::string path;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\\') {
            path += '/';
        } else if (written[i] == '%' && i + 2 < written.size() && written[i + 1] == '5' &&
                   (written[i + 2] == 'C' || written[i + 2] == 'c')) {
            path += '/';
            i += 2;
        } else {
            path += written[i];
        }
    }
    std::vector<std::string_view> segments;
    const std::string_view all = path;
    std::size_t start = !all.empty() && all.front() == '/' ? 1 : 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find('/', start), all.size());
        const std::string_view s = all.substr(start, end - start);
        const bool last = end == all.size();
        if (doubleDot(s)) {
            if (!segments.empty()) segments.pop_back();
            if (last) segments.emplace_back();
        } else if (singleDot(s)) {
            if (last) segments.emplace_back();
        } else if (!(s.empty() && dropEmpty && !last)) {
            segments.push_back(s);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string_view s : segments) {
        out += '/';
        out += s;
    }
    return out.empty() ? "/" : out;
}

} // namespace

bool HelpLinkPolicy::homeIsFile() const {
    const auto home = Url::parse(home_);
    return home && home->isFile();
}

std::string HelpLinkPolicy::prepared(const std::string& text) {
    auto url = Url::parse(text);
    if (!url) return text;
    if (!url->hasQueryItem("app")) url->appendQueryItem("app", "1");
    return url->text();
}

std::string HelpLinkPolicy::forBrowser(const std::string& text) {
    auto url = Url::parse(text);
    if (!url) return text;
    url->removeQueryItems("app");
    return url->text();
}

bool HelpLinkPolicy::isInside(const std::string& text) const {
    const auto home = Url::parse(home_);
    const auto url = Url::parse(text);
    if (!home || !url) return false;
    if (home->isFile()) return url->isFile();
    if (url->scheme != home->scheme || url->host != home->host) return false;
    const std::string base = folderOf(home->path);
    // "/help/%2e%2e/x" is outside whatever it starts with; "/help//../x" is inside as the browser
    // reads it, outside for a server that merges slashes, and so taken for outside.
    for (const bool dropEmpty : {false, true}) {
        const std::string path = resolvedPath(url->path, dropEmpty);
        if (path != home->path && !path.starts_with(base)) return false;
    }
    return true;
}

NavigationDecision HelpLinkPolicy::decide(const std::string& text, NavigationKind kind) const {
    using V = NavigationDecision::Verdict;
    if (text.empty()) return {V::cancel, {}};
    const auto url = Url::parse(text);
    if (url && url->scheme == openInBrowserScheme) return {V::openInBrowser, forBrowser(home_)};
    if (url && url->scheme == "about") return {V::allow, {}};
    if (isInside(text)) return {V::allow, {}};
    if (kind == NavigationKind::link && url && browsable(*url)) return {V::openInBrowser, forBrowser(text)};
    return {V::cancel, {}};
}

bool HelpLinkPolicy::mayRead(const std::string& fileURL) const {
    const auto home = Url::parse(home_);
    const auto url = Url::parse(fileURL);
    if (!home || !url || !home->isFile() || !url->isFile()) return false;
    const std::string folder = removeDotSegments(folderOf(home->decodedPath()));
    const std::string path = removeDotSegments(url->decodedPath());
    return path.starts_with(folder) && path.size() > folder.size();
}

std::optional<std::string> bundledPage(const std::string& name, const std::vector<std::string>& htmlFiles) {
    for (const std::string& file : htmlFiles)
        if (file == name + ".html") return file;
    const std::string key = composedNFC(name);
    for (const std::string& file : htmlFiles) {
        if (!file.ends_with(".html")) continue;
        const std::string stem = file.substr(0, file.size() - 5);
        const std::string decoded = percentDecoded(stem);
        if ((isValidUtf8(decoded) && composedNFC(decoded) == key) || composedNFC(stem) == key) return file;
    }
    return std::nullopt;
}

std::string missingPageLine(const std::string& name) { return "StandardMenus: " + name + ".html が Resources にありません"; }

std::string htmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string offlinePage(bool dark, const OfflineTexts& texts) {
    struct Colours {
        const char* ink;
        const char* sub;
        const char* panel;
        const char* accent;
        const char* accentInk;
        const char* ground;
    };
    const Colours c = dark ? Colours{"#e8eaed", "#a7afb8", "#2a2e33", "#9db8d3", "#12202e", "#1f2226"}
                           : Colours{"#1d2329", "#5d6670", "#f3f4f6", "#2c4a6b", "#ffffff", "#ffffff"};
    const std::string ink = c.ink, sub = c.sub, panel = c.panel, accent = c.accent, accentInk = c.accentInk;
    // Qt's rich text knows tables and cell padding but no rounded boxes, inline blocks or heading
    // sizes from a style sheet: the box and the button are table cells, the heading a paragraph.
    return "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title></title></head>\n"
           "<body style=\"font-family: 'Hiragino Sans', system-ui, sans-serif; color: " + ink + "; background-color: " +
           c.ground + "; margin: 0;\">\n"
           "<table width=\"520\" cellspacing=\"0\" style=\"margin: 40px 32px;\"><tr>"
           "<td style=\"background-color: " + panel + "; padding: 20px 24px;\">\n"
           "<p style=\"font-size: 16px; font-weight: 600; margin: 0 0 6px 0;\">" + htmlEscaped(texts.heading) + "</p>\n"
           "<p style=\"font-size: 14px; color: " + sub + "; margin: 0 0 14px 0; line-height: 170%;\">" +
           htmlEscaped(texts.message) + "</p>\n"
           "<table cellspacing=\"0\"><tr><td style=\"background-color: " + accent + "; padding: 8px 16px;\">"
           "<a href=\"" + std::string(HelpLinkPolicy::openInBrowserScheme) + ":open\" style=\"color: " + accentInk +
           "; text-decoration: none; font-weight: 600; font-size: 14px;\">" + htmlEscaped(texts.button) +
           "</a></td></tr></table>\n"
           "</td></tr></table>\n</body></html>\n";
}

} // namespace varnok::StandardMenus
