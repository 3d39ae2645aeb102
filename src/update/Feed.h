#pragma once
// One entry of the update feed, "version.json", and how its bytes become one. The addresses are
// resolved against the feed file's own; from a web feed only https addresses count, so a feed
// cannot point the download at a file on disk or at another program's scheme.

#include "base/Url.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::UpdatePrompt {

struct Feed {
    std::string version;
    std::optional<Url> page;
    std::optional<Url> zip;
    std::optional<Url> notes;
    // The archive's SHA-256 as hex; the download is refused without it.
    std::optional<std::string> sha256;
    bool operator==(const Feed&) const = default;
};

// The most bytes a feed file may have.
inline constexpr std::size_t maxFeedBytes = 64 * 1024;

// Where a feed came from, which decides the addresses it may name.
enum class FeedOrigin {
    web,     // https only (and http to 127.0.0.1 while loopback is allowed)
    local,   // a file on disk: any address
};

// Whether a web feed, page or archive may use this address.
bool isAllowedWebAddress(const Url& url, bool loopbackAllowed);

// None when the bytes are no JSON object, "version" is missing or any known key holds a non-string
// (null counts as absent). An address that does not parse, or that its origin may not use, is absent.
std::optional<Feed> decode(std::string_view bytes, const Url& base, FeedOrigin origin,
                           bool loopbackAllowed = false);

// The most recently modified "*.zip" (lower case) directly in folder; of equal dates the first
// listed. None when the folder cannot be listed or holds none.
std::optional<std::filesystem::path> newestZip(const std::filesystem::path& folder);

} // namespace varnok::UpdatePrompt
