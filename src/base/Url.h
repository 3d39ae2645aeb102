#pragma once
// A URI reference (RFC 3986) taken apart into its components, rebuilt, and resolved against a base.
// Components keep their percent-encoded form as written, so a part nobody touched goes back out
// byte for byte; bytes no URI may hold raw (spaces, controls, non-ASCII, a stray "%") are encoded
// when read. Query items added through QueryItem::make are encoded strictly: "+", "&", "=", "#" and
// line feeds never pass raw.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// Every byte but the unreserved ones (and those in keep) as %XX, upper-case hex.
std::string percentEncoded(std::string_view text, std::string_view keep = {});
// %XX sequences as their bytes; a "%" not followed by two hex digits stays as it is.
std::string percentDecoded(std::string_view text);

struct QueryItem {
    // Encoded, as in the URL; value none: the item has no "=".
    std::string name;
    std::optional<std::string> value;

    static QueryItem make(std::string_view name, std::optional<std::string_view> value);
    std::string decodedName() const { return percentDecoded(name); }
    std::optional<std::string> decodedValue() const;
    bool operator==(const QueryItem&) const = default;
};

struct Url {
    // Empty for a relative reference; compared as written (case-sensitive).
    std::string scheme;
    // Present when the reference has an authority ("//"), even an empty one ("file:///a").
    std::optional<std::string> host;
    std::optional<std::string> userInfo;
    std::optional<int> port;
    std::string path;
    // None: no "?". Empty pieces between "&" are dropped.
    std::optional<std::vector<QueryItem>> query;
    std::optional<std::string> fragment;

    // None when the text is no URI reference (a bad scheme, host or port).
    static std::optional<Url> parse(std::string_view text);
    std::string text() const;

    // RFC 3986 section 5.2: the reference resolved against this URL as its base, dot segments
    // removed. The base should be absolute (have a scheme).
    Url resolved(const Url& reference) const;

    bool isFile() const { return scheme == "file"; }
    // The path with its percent-encoding removed.
    std::string decodedPath() const { return percentDecoded(path); }
    // The first item of that decoded name, decoded; none when absent.
    std::optional<std::string> queryValue(std::string_view decodedName) const;
    bool hasQueryItem(std::string_view decodedName) const;
    void appendQueryItem(std::string_view name, std::string_view value);
    // Removes every item of that decoded name; drops the query when no item remains.
    void removeQueryItems(std::string_view decodedName);

    bool operator==(const Url&) const = default;
};

// The path without its dot segments (RFC 3986 section 5.2.4).
std::string removeDotSegments(std::string_view path);

} // namespace varnok
