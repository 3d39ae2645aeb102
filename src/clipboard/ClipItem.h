#pragma once
// One entry of the clipboard history, its one-line title, its digest and the history file's form:
// a compact JSON array, each entry's keys in declaration order, "at" in seconds since 2001-01-01
// UTC, read strictly (one bad entry makes the whole file unreadable).

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Scheduler.h"
#include "base/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

struct ClipItem {
    enum class Kind { text, image };

    Uuid id = Uuid::random();
    TimePoint at = 0;
    Kind kind = Kind::text;
    // As it was copied, not trimmed; empty for a picture.
    std::string text;
    // The PNG's file name in the images folder: one plain file name (isPictureName).
    std::optional<std::string> image;
    std::int64_t width = 0;
    std::int64_t height = 0;
    // The front application's name when it was copied.
    std::optional<std::string> app;
    // "t:" and the text, or "i:" and the PNG's SHA-256 in lower-case hexadecimal.
    std::string digest;

    // The first non-empty line trimmed of spaces and tabs, or "画像 W×H".
    std::string title() const;
    bool operator==(const ClipItem&) const = default;

    static std::string textDigest(std::string_view text) { return "t:" + std::string(text); }
    static std::string imageDigest(std::string_view png);
    // Under canonical equivalence: "é" precomposed and decomposed are one text.
    static bool sameDigest(std::string_view a, std::string_view b);
    // Whether a name is one plain file name, as a picture's must be: not empty, no folder part (no
    // "/", so never absolute), not "." or "..", no NUL.
    static bool isPictureName(std::string_view name);
};

template <>
struct EnumCases<ClipItem::Kind> {
    static constexpr std::array<std::pair<ClipItem::Kind, std::string_view>, 2> cases{{
        {ClipItem::Kind::text, "text"},
        {ClipItem::Kind::image, "image"},
    }};
};

namespace ClipHistoryFile {
// 2001-01-01 00:00:00 UTC in seconds since 1970.
inline constexpr double epoch2001 = 978307200.0;
OrderedJson write(const ClipItem& item);
ClipItem read(const JsonValue& value);
std::string encode(const std::vector<ClipItem>& items);
// Throws JsonError when anything in it does not read.
std::vector<ClipItem> decode(std::string_view text);
} // namespace ClipHistoryFile

} // namespace varnok
