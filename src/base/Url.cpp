/*
 * Splits URL text into its parts, writes them back as text and resolves relative references
 * against a base. Url::parse() keeps user info, path, query and fragment percent-encoded, each
 * normalised for the place it stands in, so text() can join them without escaping again. The query
 * is held as a list of items, whose names are compared in decoded form. A part that is present but
 * empty differs from an absent one throughout, which lets "?" or "//" with nothing after it
 * survive the round trip.
 */
#include "base/Url.h"

#include <algorithm>
#include <charconv>

namespace varnok {

namespace {

bool urlIsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool urlIsDigit(char c) { return c >= '0' && c <= '9'; }
bool urlIsHex(char c) { return urlIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool urlIsUnreserved(char c) { return urlIsAlpha(c) || urlIsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool urlIsSubDelim(char c) {
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

// The caller checks urlIsHex() first: whatever is neither a digit nor a to f is taken for A to F.
int urlHexValue(char c) {
    if (urlIsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The byte is unsigned so that the shift gives 0 to 15 above 0x7F as well: 0xE9 becomes "%E9".
void urlAppendEscape(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

enum class UrlPart { userInfo, host, path, query, fragment };

// No part allows a raw '%', so urlNormalised() turns a stray one into "%25".
bool urlAllowedIn(UrlPart part, char c) {
    if (urlIsUnreserved(c) || urlIsSubDelim(c)) return true;
    switch (part) {
    case UrlPart::userInfo: return c == ':';
    case UrlPart::host: return false;
    case UrlPart::path: return c == ':' || c == '@' || c == '/';
    case UrlPart::query:
    case UrlPart::fragment: return c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

// What may stand raw in that part stays; a valid %XX stays; every other byte is escaped.
std::string urlNormalised(std::string_view text, UrlPart part) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Valid escapes are copied whole, so normalising twice changes nothing: "a%20b c%" becomes
        // "a%20b%20c%25" and then stays that way.
        if (c == '%' && i + 2 < text.size() && urlIsHex(text[i + 1]) && urlIsHex(text[i + 2])) {
            out.append(text.substr(i, 3));
            i += 2;
        } else if (urlAllowedIn(part, c)) {
            out += c;
        } else {
            urlAppendEscape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

bool urlValidScheme(std::string_view s) {
    if (s.empty() || !urlIsAlpha(s[0])) return false;
    for (char c : s)
        if (!urlIsAlpha(c) && !urlIsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// An item without "=" has no value, while one ending in "=" has an empty value. "a&b=&&c=1=2"
// gives a with none, b with "" and c with "1=2", since only the first "=" splits; the empty piece
// between the two "&" is dropped.
std::vector<QueryItem> urlParseQuery(std::string_view query) {
    std::vector<QueryItem> items;
    std::size_t start = 0;
    while (start <= query.size()) {
        // For the last piece find() gives npos, which min() brings down to the size; start then
        // passes the size and the loop ends.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view piece = query.substr(start, end - start);
        if (!piece.empty()) {
            QueryItem item;
            if (const auto eq = piece.find('='); eq == std::string_view::npos) {
                item.name = urlNormalised(piece, UrlPart::query);
            } else {
                item.name = urlNormalised(piece.substr(0, eq), UrlPart::query);
                item.value = urlNormalised(piece.substr(eq + 1), UrlPart::query);
            }
            items.push_back(std::move(item));
        }
        start = end + 1;
    }
    return items;
}

// The authority "userinfo@host:port"; false when the host or port is malformed.
bool urlParseAuthority(std::string_view authority, Url& url) {
    // The last '@' splits, so an earlier one belongs to the user info and is escaped there as
    // "%40".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        url.userInfo = urlNormalised(authority.substr(0, at), UrlPart::userInfo);
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority, port;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // The brackets stay part of the host, and the colons inside them do not start a port:
        // "[::1]:80" gives host "[::1]" and port 80.
        host = authority.substr(0, close + 1);
        for (char c : host.substr(1, host.size() - 2))
            if (!urlIsUnreserved(c) && !urlIsSubDelim(c) && c != ':' && c != '%') return false;
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            port = rest.substr(1);
        }
        url.host = std::string(host);
    } else {
        if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        url.host = urlNormalised(host, UrlPart::host);
    }
    // "host:" is accepted and leaves the port unset. Five digits at most keep the value within
    // 99999, so it fits an int before the range check.
    if (!port.empty()) {
        if (port.size() > 5) return false;
        int value = 0;
        for (char c : port)
            if (!urlIsDigit(c)) return false;
        std::from_chars(port.data(), port.data() + port.size(), value);
        if (value > 65535) return false;
        url.port = value;
    }
    return true;
}

// The relative path replaces what follows the base's last '/': "/a/b" with "c" gives "/a/c". After
// a host with an empty path the '/' has to be added.
std::string urlMerged(const Url& base, const std::string& path) {
    if (base.host && base.path.empty()) return "/" + path;
    const auto slash = base.path.rfind('/');
    return slash == std::string::npos ? path : base.path.substr(0, slash + 1) + path;
}

} // namespace

// Takes text as raw, so unlike urlNormalised() it escapes the '%' of an existing escape unless
// keep contains it: "%20" becomes "%2520". It works byte by byte: "é" in UTF-8 becomes "%C3%A9".
std::string percentEncoded(std::string_view text, std::string_view keep) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (urlIsUnreserved(c) || keep.find(c) != std::string_view::npos) out += c;
        else urlAppendEscape(out, static_cast<unsigned char>(c));
    }
    return out;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && urlIsHex(text[i + 1]) && urlIsHex(text[i + 2])) {
            // "%41" gives 4 * 16 + 1 = 65, 'A'. A '%' without two hex digits after it is copied as
            // it stands, and so is '+'.
            out += static_cast<char>(urlHexValue(text[i + 1]) * 16 + urlHexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

QueryItem QueryItem::make(std::string_view name, std::optional<std::string_view> value) {
    QueryItem item;
    item.name = percentEncoded(name);
    if (value) item.value = percentEncoded(*value);
    return item;
}

std::optional<std::string> QueryItem::decodedValue() const {
    if (!value) return std::nullopt;
    return percentDecoded(*value);
}

std::optional<Url> Url::parse(std::string_view text) {
    Url url;
    // The scheme is what comes before a ":" that precedes every "/", "?" and "#".
    if (const auto colon = text.find(':'); colon != std::string_view::npos && colon < text.find_first_of("/?#")) {
        // Text starting with ":" has an empty scheme and is refused too.
        if (!urlValidScheme(text.substr(0, colon))) return std::nullopt;
        url.scheme = std::string(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    // The fragment goes before the query is looked for, because a '?' after the '#' belongs to the
    // fragment: "p#a?b" has no query.
    if (const auto hash = text.find('#'); hash != std::string_view::npos) {
        url.fragment = urlNormalised(text.substr(hash + 1), UrlPart::fragment);
        text = text.substr(0, hash);
    }
    if (const auto mark = text.find('?'); mark != std::string_view::npos) {
        url.query = urlParseQuery(text.substr(mark + 1));
        text = text.substr(0, mark);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        const auto slash = text.find('/');
        if (!urlParseAuthority(text.substr(0, slash), url)) return std::nullopt;
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    url.path = urlNormalised(text, UrlPart::path);
    return url;
}

std::string Url::text() const {
    std::string out;
    if (!scheme.empty()) out += scheme + ":";
    if (host) {
        out += "//";
        if (userInfo) out += *userInfo + "@";
        out += *host;
        if (port) out += ":" + std::to_string(*port);
        // Without the slash the path would run into the authority: host "h" and path "p" would
        // read back as host "hp".
        if (!path.empty() && path.front() != '/') out += '/';
    } else if (path.starts_with("//")) {
        // Would read back as an authority.
        out += "/.";
    } else if (scheme.empty()) {
        // A colon in the first segment would read back as the end of a scheme, so the path "a:b"
        // is written "./a:b".
        const auto end = path.find('/');
        if (path.substr(0, end).find(':') != std::string::npos) out += "./";
    }
    out += path;
    if (query) {
        out += '?';
        bool first = true;
        for (const QueryItem& item : *query) {
            if (!first) out += '&';
            first = false;
            out += item.name;
            if (item.value) out += "=" + *item.value;
        }
    }
    if (fragment) out += "#" + *fragment;
    return out;
}

// Moves the path from in to out one segment at a time, resolving "." and ".." on the way. For
// "/a/b/../c", out grows to "/a/b", the "/.." takes "/b" off again, and "/c" follows: "/a/c".
std::string removeDotSegments(std::string_view input) {
    std::string in(input), out;
    while (!in.empty()) {
        if (in.starts_with("../")) in.erase(0, 3);
        else if (in.starts_with("./")) in.erase(0, 2);
        else if (in.starts_with("/./")) in.erase(0, 2);
        else if (in == "/.") in = "/";
        else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? "/" : in.substr(3);
            // With nothing left in out, a further ".." has no effect: "/../a" gives "/a".
            const auto slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            // The search skips a leading '/', so a segment moves together with the slash before it
            // and the next slash stays in the input.
            const auto next = in.find('/', in.front() == '/' ? 1 : 0);
            out += in.substr(0, next);
            in.erase(0, next == std::string::npos ? in.size() : next);
        }
    }
    return out;
}

// The first part that r has decides how much comes from this URL: a scheme takes nothing from it,
// a host only the scheme, a path the scheme and authority too. The fragment comes from r alone,
// even when r has none.
Url Url::resolved(const Url& r) const {
    Url t;
    if (!r.scheme.empty()) {
        t = r;
        t.path = removeDotSegments(r.path);
    } else {
        if (r.host) {
            t.host = r.host;
            t.userInfo = r.userInfo;
            t.port = r.port;
            t.path = removeDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = path;
                // A reference with neither path nor query, such as "#x", keeps this URL's query; a
                // present but empty one replaces it.
                t.query = r.query ? r.query : query;
            } else {
                t.path = removeDotSegments(r.path.front() == '/' ? r.path : urlMerged(*this, r.path));
                t.query = r.query;
            }
            t.host = host;
            t.userInfo = userInfo;
            t.port = port;
        }
        t.scheme = scheme;
    }
    t.fragment = r.fragment;
    return t;
}

// The first item of that name decides. One without a value gives "", so nullopt means that no item
// matches.
std::optional<std::string> Url::queryValue(std::string_view decodedName) const {
    if (query)
        for (const QueryItem& item : *query)
            if (item.decodedName() == decodedName) return item.decodedValue().value_or("");
    return std::nullopt;
}

bool Url::hasQueryItem(std::string_view decodedName) const {
    if (query)
        for (const QueryItem& item : *query)
            if (item.decodedName() == decodedName) return true;
    return false;
}

void Url::appendQueryItem(std::string_view name, std::string_view value) {
    if (!query) query.emplace();
    // make() escapes '&' and '=' in both texts, so they cannot split the item when it is written
    // out. An empty value still writes the "=".
    query->push_back(QueryItem::make(name, value));
}

void Url::removeQueryItems(std::string_view decodedName) {
    if (!query) return;
    std::erase_if(*query, [&](const QueryItem& item) { return item.decodedName() == decodedName; });
    // An empty list left in place would make text() write a lone "?".
    if (query->empty()) query.reset();
}

} // namespace varnok
