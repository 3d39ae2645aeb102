#pragma once
// The web-address test and the path expansion that palette items and macro steps share.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::PaletteRunner {

// The browser web pages of palettes and macros go to when it is installed.
inline constexpr const char* chrome = "com.google.Chrome";

// The home folder of a user named after "~", or none when there is no such user.
using HomeOf = std::function<std::optional<std::string>(std::string_view user)>;

// Begins "http://" or "https://" in any case once spaces and tabs at its ends are gone.
bool isURL(std::string_view text);
// Spaces and tabs at both ends removed (line breaks stay), then a leading "~" made the home folder
// and "~user" that user's home; a user without a home leaves the path as it is. Nothing else changes.
std::string expand(std::string_view path, const std::string& home, const HomeOf& homeOf = {});

} // namespace varnok::PaletteRunner
