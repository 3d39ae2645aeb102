/*
 * Builds steps, describes them for lists, fills the date placeholders in their text, and moves
 * them to and from JSON. Expansion takes two passes: findPlaceholders records byte ranges in the
 * input, then expand replaces those ranges in a copy of the same text. JSON can be read through
 * the field table over a parsed value or by readAfterStep directly from text. Both name the same
 * five members, so a change to the stored form has to reach both.
 */
#include "settings/AfterStep.h"

#include "base/JsonFields.h"
#include "base/JsonReader.h"
#include "base/L10n.h"
#include "base/Text.h"

#include <charconv>
#include <vector>

namespace varnok {

// The id comes from the member's initializer, which draws a random one, so two calls with equal
// arguments give steps that compare unequal. Nothing ties kind to the other arguments: a key step
// without a key is accepted, and summary has a text for it.
AfterStep AfterStep::make(Kind kind, std::optional<KeyCombo> key, std::string text, double seconds) {
    AfterStep step;
    step.kind = kind;
    step.key = key;
    step.text = std::move(text);
    step.seconds = seconds;
    return step;
}

std::string label(AfterStep::Kind kind) {
    switch (kind) {
    case AfterStep::Kind::key: return L("キー");
    case AfterStep::Kind::text: return L("文字");
    case AfterStep::Kind::wait: return L("待つ");
    }
    return {};
}

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // string is not replaced again. The searched string must not be empty: it would be found at
    // each position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// printf's "%.1f" in the C locale, whatever locale the process runs in.
std::string oneDecimal(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    // A number too long for the buffer gives this fallback; otherwise 12 becomes "12.0" and 0.3
    // stays "0.3".
    if (ec != std::errc()) return "0.0";
    return std::string(buf, end);
}

// The offsets are bytes into the searched text, with begin on the opening brace, so end - begin is
// the length to replace.
struct Placeholder {
    std::size_t begin = 0;
    std::size_t end = 0;        // one past the closing brace
    bool japanese = false;
    std::string pattern;
};

// The matches of "\{日時(ja)?:([^}]*)\}", left to right and without overlap.
std::vector<Placeholder> findPlaceholders(std::string_view text) {
    static constexpr std::string_view open = "{日時";
    std::vector<Placeholder> found;
    std::size_t from = 0;
    // In UTF-8 the opening takes 7 bytes. For "{日時:yyyy}" at offset 0, the colon is at 7, the
    // pattern starts at 8, the brace closes at 12, and the entry gets begin 0, end 13 and pattern
    // "yyyy".
    while ((from = text.find(open, from)) != std::string_view::npos) {
        std::size_t at = from + open.size();
        bool japanese = false;
        // When the text ends right after the opening, at equals its size; substr then gives an
        // empty view instead of throwing, and neither branch matches.
        if (text.substr(at, 3) == "ja:") {
            japanese = true;
            at += 3;
        } else if (text.substr(at, 1) == ":") {
            at += 1;
        } else {
            from += 1;
            continue;
        }
        std::size_t close = text.find('}', at);
        if (close == std::string_view::npos) break;   // no later placeholder can close either
        found.push_back({from, close + 1, japanese, std::string(text.substr(at, close - at))});
        from = close + 1;
    }
    return found;
}

} // namespace

std::string AfterStep::summary() const {
    switch (kind) {
    case Kind::key: return key ? key->text() : L("キーが決まっていません");
    case Kind::text: return "「" + replaceAll(text, "\n", L("（改行）")) + "」";
    case Kind::wait: {
        // The number is put in by hand, so the translated string never serves as a printf format.
        // A translation without "%.1f" is shown unchanged.
        std::string format = L("%.1f 秒");
        if (auto at = format.find("%.1f"); at != std::string::npos) format.replace(at, 4, oneDecimal(seconds));
        return format;
    }
    }
    return {};
}

std::string AfterStep::expand(std::string_view text, TimePoint now, std::string_view timeZoneId) {
    std::string out(text);
    auto placeholders = findPlaceholders(text);
    // From the last to the first, so that each replacement leaves the earlier positions in place.
    for (auto it = placeholders.rbegin(); it != placeholders.rend(); ++it) {
        std::string formatted;
        // An empty pattern skips the formatter and is replaced by nothing: "a{日時:}b" becomes "ab".
        if (!it->pattern.empty()) {
            // The calendar is pinned to Gregorian, so the year in the typed text does not follow a
            // regional calendar setting.
            formatted = formatDate(now, it->pattern,
                                   it->japanese ? "ja_JP@calendar=gregorian" : "en_US_POSIX@calendar=gregorian",
                                   timeZoneId);
            // A pattern the formatter rejects stays visible rather than vanishing from the user's text.
            if (formatted.empty()) continue;
        }
        out.replace(it->begin, it->end - it->begin, formatted);
    }
    return out;
}

std::string AfterStep::expandedText(TimePoint now, std::string_view timeZoneId) const {
    return expand(text, now, timeZoneId);
}

namespace {
constexpr auto kAfterStepFields = jsonFields(
    idField("id", &AfterStep::id),
    field("kind", &AfterStep::kind),
    field("key", &AfterStep::key),
    field("text", &AfterStep::text),
    field("seconds", &AfterStep::seconds));
} // namespace

AfterStep JsonTraits<AfterStep>::read(const JsonValue& v) { return kAfterStepFields.read(v); }

bool readAfterStep(JsonReader& reader, AfterStep& out, int skipDepth) {
    // The enumerators are indexes into names, so both lists must keep the same order.
    enum Member { mId, mKey, mKind, mSeconds, mText };
    static constexpr std::array<std::string_view, 5> names{"id", "key", "kind", "seconds", "text"};
    return reader.identified(names, skipDepth, mId, out.id, [&](int member) {
        switch (member) {
        case mId: return reader.uuid(out.id);
        // emplace gives the step a key before its members are read, so after a failed read key may
        // hold a half-filled combination. The key's object is one level further in, hence
        // skipDepth + 1.
        case mKey: return readKeyCombo(reader, out.key.emplace(), skipDepth + 1);
        case mKind: return reader.named(out.kind);
        case mSeconds: return reader.real(out.seconds);
        case mText: return reader.text(out.text);
        default: return false;
        }
    });
}

Json JsonTraits<AfterStep>::write(const AfterStep& step) { return kAfterStepFields.write(step); }

} // namespace varnok
