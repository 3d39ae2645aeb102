/*
 * Orders dotted version numbers and joins two pieces of text. isNewer() compares the numbers from
 * versionPieces() position by position, so "1.10" is newer than "1.9".
 */
#include "update/Versions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace varnok::UpdatePrompt {
namespace {

std::vector<std::uint64_t> versionPieces(std::string_view text) {
    std::vector<std::uint64_t> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view piece = text.substr(start, dot - start);
        start = dot + 1;
        // Empty pieces are skipped, so "1..2" reads as "1.2".
        if (piece.empty()) continue;
        std::uint64_t value = 0;
        // Nineteen digits fit in 64 bits, twenty may not. Longer pieces and those with other
        // characters count as 0: "1.2b" gives 1 and 0.
        bool plain = piece.size() <= 19;
        for (const char c : piece) {
            if (c < '0' || c > '9') { plain = false; break; }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        pieces.push_back(plain ? value : 0);
    }
    return pieces;
}

} // namespace

bool isNewer(std::string_view a, std::string_view b) {
    const auto left = versionPieces(a);
    const auto right = versionPieces(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // The shorter version is filled up with zeros, which makes "1.2" and "1.2.0" equal.
        const std::uint64_t x = i < left.size() ? left[i] : 0;
        const std::uint64_t y = i < right.size() ? right[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

std::string join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    // After these full-width marks no space is added.
    for (const std::string_view mark : {"。", "．", "！", "？"}) {
        if (a.ends_with(mark)) return std::string(a) + std::string(b);
    }
    return std::string(a) + " " + std::string(b);
}

} // namespace varnok::UpdatePrompt
