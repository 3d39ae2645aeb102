/*
 * Turns the bytes of a feed file into one entry or refuses them as a whole. decode takes its
 * fields through feedString, and the address fields also through feedAddress, which resolves them
 * against base and applies the web rule. A wrongly typed field ends the whole entry, while an
 * unusable address only leaves its own field empty. newestZip works apart from this, on a folder's
 * listing.
 */
#include "update/Feed.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace varnok::UpdatePrompt {
namespace {

// Absent when missing or null; an error (thrown) when present and not a string.
std::optional<std::string> feedString(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // Thrown rather than returned as absent, so that decode's catch drops the whole entry.
    if (!it->is_string()) throw std::invalid_argument(key);
    return it->get<std::string>();
}

std::optional<Url> feedAddress(const std::optional<std::string>& text, const Url& base, FeedOrigin origin,
                               bool loopbackAllowed) {
    if (!text) return std::nullopt;
    const auto reference = Url::parse(*text);
    if (!reference) return std::nullopt;
    // The checks below judge the resolved address, so a relative "app.zip" is held to the scheme
    // it takes from base.
    Url url = base.resolved(*reference);
    if (url.scheme.empty()) return std::nullopt;
    if (origin == FeedOrigin::web && !isAllowedWebAddress(url, loopbackAllowed)) return std::nullopt;
    return url;
}

} // namespace

bool isAllowedWebAddress(const Url& url, bool loopbackAllowed) {
    if (!url.host || url.host->empty()) return false;
    if (url.scheme == "https") return true;
    return loopbackAllowed && url.scheme == "http" && *url.host == "127.0.0.1";
}

std::optional<Feed> decode(std::string_view bytes, const Url& base, FeedOrigin origin, bool loopbackAllowed) {
    // With exceptions off, malformed JSON comes back as a discarded value, which is no object, so
    // the next test covers it too.
    const nlohmann::json object = nlohmann::json::parse(bytes, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    try {
        const auto version = feedString(object, "version");
        if (!version) return std::nullopt;
        Feed feed;
        feed.version = *version;
        feed.page = feedAddress(feedString(object, "url"), base, origin, loopbackAllowed);
        feed.zip = feedAddress(feedString(object, "zip"), base, origin, loopbackAllowed);
        feed.notes = feedAddress(feedString(object, "notes"), base, origin, loopbackAllowed);
        feed.sha256 = feedString(object, "sha256");
        return feed;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> newestZip(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return std::nullopt;
    std::optional<std::filesystem::path> best;
    auto bestDate = std::filesystem::file_time_type::min();
    for (const auto& entry : entries) {
        if (entry.path().extension() != ".zip") continue;
        std::error_code dateError;
        auto date = entry.last_write_time(dateError);
        if (dateError) date = std::filesystem::file_time_type::min();
        // A file with an unreadable date carries the starting minimum and could not win by date;
        // !best still lets it in when it comes first.
        if (!best || bestDate < date) {
            best = entry.path();
            bestDate = date;
        }
    }
    return best;
}

} // namespace varnok::UpdatePrompt
