#pragma once
// Whether this process draws one screen to a picture and ends: other parts ask it so that such a run
// stores nothing of the user's.

#include <optional>
#include <string>

namespace varnok {

namespace platform { class Environment; }

namespace Snapshot {

inline constexpr const char* pathKey = "VARNOK_SNAPSHOT";
inline constexpr const char* modeKey = "VARNOK_MODE";
inline constexpr const char* widthKey = "VARNOK_SNAPSHOT_WIDTH";
inline constexpr const char* sampleKey = "VARNOK_SAMPLE";
inline constexpr const char* remapGroupKey = "VARNOK_REMAP_GROUP";
inline constexpr const char* remapSearchKey = "VARNOK_REMAP_SEARCH";

// Exit statuses: drawn, nothing to draw, and the picture or report could not be written.
inline constexpr int drawn = 0;
inline constexpr int nothingToDraw = 1;
inline constexpr int notWritten = 3;

// Read anew on every call; an empty value counts as no path.
std::optional<std::string> path(const platform::Environment& env);
bool isRequested(const platform::Environment& env);
bool isRequested(const platform::Environment* env);

} // namespace Snapshot
} // namespace varnok
