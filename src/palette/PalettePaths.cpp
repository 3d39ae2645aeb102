/*
 * Tells web addresses from file paths and turns a leading "~" in a path into a home folder.
 */
#include "palette/PalettePaths.h"

#include "base/Text.h"

namespace varnok::PaletteRunner {

bool isURL(std::string_view text) {
    const std::string lowered = toLowerFull(trimBlanks(text));
    return lowered.starts_with("https://") || lowered.starts_with("http://");
}

std::string expand(std::string_view path, const std::string& home, const HomeOf& homeOf) {
    std::string p = trimBlanks(path);
    if (p.empty() || p.front() != '~') return p;
    // In "~ann/docs" the slash stands at 4, so user is "ann" and rest "/docs"; for "~" alone both
    // are empty and the result is home itself.
    const auto slash = p.find('/');
    const std::string user = p.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : p.substr(slash);
    if (user.empty()) return home + rest;
    if (!homeOf) return p;
    const auto theirs = homeOf(user);
    return theirs ? *theirs + rest : p;
}

} // namespace varnok::PaletteRunner
