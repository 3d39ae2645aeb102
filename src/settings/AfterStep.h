#pragma once
// One step played in an application after the launcher brought it to the front: a key, a text or a
// wait. Remap rules of the kind "steps" and the typed texts of other features reuse it.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Scheduler.h"
#include "base/Uuid.h"
#include "settings/KeyCombo.h"

#include <optional>
#include <string>
#include <string_view>

namespace varnok {

class JsonReader;

struct AfterStep {
    enum class Kind { key, text, wait };

    Uuid id = Uuid::random();
    Kind kind = Kind::wait;
    std::optional<KeyCombo> key{};  // the combination of a key step; none while not chosen
    std::string text{};             // the text of a text step; may hold date placeholders
    double seconds = 0.3;          // the length of a wait step

    // A new step with a new id.
    static AfterStep make(Kind kind, std::optional<KeyCombo> key = std::nullopt, std::string text = {},
                          double seconds = 0.3);

    // One line for lists.
    std::string summary() const;

    // text with its date placeholders ("{日時:yyyy-MM-dd}", "{日時ja:EEEE}") filled in for `now`.
    std::string expandedText(TimePoint now, std::string_view timeZoneId = {}) const;
    // The same for any text a feature is about to type or paste. An empty zone is the system's.
    static std::string expand(std::string_view text, TimePoint now, std::string_view timeZoneId = {});

    bool operator==(const AfterStep&) const = default;
};

std::string label(AfterStep::Kind kind);

template <>
struct EnumCases<AfterStep::Kind> {
    static constexpr std::array cases{
        std::pair{AfterStep::Kind::key, std::string_view("key")},
        std::pair{AfterStep::Kind::text, std::string_view("text")},
        std::pair{AfterStep::Kind::wait, std::string_view("wait")},
    };
};

template <>
struct JsonTraits<AfterStep> {
    static AfterStep read(const JsonValue& v);
    static Json write(const AfterStep& step);
};

// A step read straight from JSON text (base/JsonReader.h), as the reading above reads it; false for
// what the JSON library should read instead. skipDepth: the arrays and objects around an unknown
// member's value.
bool readAfterStep(JsonReader& reader, AfterStep& out, int skipDepth);

namespace valuehash {
inline void combine(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
} // namespace valuehash

} // namespace varnok

template <>
struct std::hash<varnok::AfterStep> {
    std::size_t operator()(const varnok::AfterStep& s) const noexcept {
        std::size_t h = std::hash<varnok::Uuid>{}(s.id);
        varnok::valuehash::combine(h, static_cast<std::size_t>(s.kind));
        varnok::valuehash::combine(h, s.key ? std::hash<varnok::KeyCombo>{}(*s.key) : 0x5151);
        varnok::valuehash::combine(h, std::hash<std::string>{}(s.text));
        varnok::valuehash::combine(h, std::hash<double>{}(s.seconds));
        return h;
    }
};
