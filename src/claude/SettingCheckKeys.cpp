/*
 * Turns the key texts of a draft into codes and modifier bits, and back into nothing when any
 * piece is unknown. Both parsers lower-case the text, cut it at each "+" and look the pieces up in
 * name tables. parseFrom treats the last piece as the key and those before it as modifiers,
 * keeping left and right apart; parseMods takes only modifiers and has no sides. The pieces are
 * views into a local lowered string, so they must not outlive the call.
 */
#include "claude/SettingCheck.h"

#include "base/L10n.h"
#include "base/Text.h"
#include "settings/KeyboardMaestro.h"

#include <vector>

namespace varnok::SettingCheck {

namespace {

// Bytes of a multi-byte UTF-8 character never match here, so trimming cannot cut into かな or 英数.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmedAscii(std::string_view s) {
    while (!s.empty() && isAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

// ICU only for the texts that need it: a key text is nearly always ASCII.
std::string loweredKeyText(std::string_view s) {
    bool ascii = true;
    for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (!ascii) return toLowerFull(s);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

const std::map<std::string, std::uint64_t, std::less<>>& sideNames() {
    // Names must be lower case, because parseFrom lowers its text before looking here.
    static const std::map<std::string, std::uint64_t, std::less<>> names{
        {"lctrl", SideMod::lctrl},   {"rctrl", SideMod::rctrl}, {"lshift", SideMod::lshift},
        {"rshift", SideMod::rshift}, {"lopt", SideMod::lopt},   {"ropt", SideMod::ropt},
        {"lcmd", SideMod::lcmd},     {"rcmd", SideMod::rcmd},   {"fn", SideMod::fn},
        {"kana", SideMod::kana},     {L("かな"), SideMod::kana}, {"eisu", SideMod::eisu},
        {L("英数"), SideMod::eisu},
    };
    return names;
}

const std::map<std::string, std::uint32_t, std::less<>>& specialKeys() {
    // Side names appear here as well as in sideNames: in "rcmd+k" the name is a modifier, while
    // "rcmd" alone is the key, 54.
    static const std::map<std::string, std::uint32_t, std::less<>> keys{
        {"lctrl", 59},    {"rctrl", 62},     {"lshift", 56},     {"rshift", 60}, {"lopt", 58},
        {"ropt", 61},     {"lcmd", 55},      {"rcmd", 54},       {"fn", 63},     {"capslock", 57},
        {"caps lock", 57}, {"kana", 104},    {L("かな"), 104},    {"eisu", 102},  {L("英数"), 102},
    };
    return keys;
}

std::optional<FromKey> parseFrom(std::string_view input) {
    const std::string lowered = loweredKeyText(trimmedAscii(input));
    const std::string_view text = lowered;
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        // When no "+" is left, the count is npos and the piece runs to the end of the text.
        pieces.push_back(trimmedAscii(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    std::string_view key = pieces.back();
    // A plus key leaves two empty pieces: "ctrl++" splits into "ctrl", "" and "", so both go and
    // "ctrl" stays. A single trailing plus, as in "ctrl+", leaves an empty key and is refused
    // below.
    if (text.ends_with("++")) {
        pieces.resize(pieces.size() - 2);
        key = "+";
    } else {
        pieces.pop_back();
    }
    if (key.empty()) return std::nullopt;

    std::uint32_t generic = 0;
    std::uint64_t sides = 0;
    bool namedGeneric = false, namedSide = false;
    const auto& modifiers = KeyCombo::modifierNames();
    const auto& sideTable = sideNames();
    for (std::string_view piece : pieces) {
        if (auto it = modifiers.find(piece); it != modifiers.end()) {
            generic |= it->second;
            namedGeneric = true;
        } else if (auto side = sideTable.find(piece); side != sideTable.end()) {
            sides |= side->second;
            // fn has no left or right, so "ctrl+fn+k" still matches either ctrl.
            if (piece != "fn") namedSide = true;
        } else {
            return std::nullopt;
        }
    }
    std::uint32_t code = 0;
    if (auto it = specialKeys().find(key); it != specialKeys().end()) {
        code = it->second;
    } else if (auto named = KeyCombo::keyNames().find(key); named != KeyCombo::keyNames().end()) {
        code = named->second;
    } else {
        return std::nullopt;
    }
    // One side-specific name makes the whole combination exact: "ctrl+k" sets anySide,
    // "ctrl+rcmd+k" does not, nor does a bare "k".
    return FromKey{code, sides | KMRest::sideMods(generic), namedGeneric && !namedSide};
}

std::optional<std::uint32_t> parseMods(std::string_view input) {
    const std::string lowered = loweredKeyText(input);
    const std::string_view text = lowered;
    const auto& modifiers = KeyCombo::modifierNames();
    std::uint32_t bits = 0;
    for (std::size_t start = 0; start <= text.size();) {
        // Without another "+" the piece ends at the text's end, and start then passes size and
        // stops the loop.
        const std::size_t plus = std::min(text.find('+', start), text.size());
        // Empty pieces are skipped, so "ctrl++shift" reads like "ctrl+shift".
        if (plus > start) {
            const std::string_view piece = trimmedAscii(text.substr(start, plus - start));
            if (piece == "fn") {
                bits |= KeyCombo::fn;
            } else if (auto it = modifiers.find(piece); it != modifiers.end()) {
                bits |= it->second;
            } else {
                return std::nullopt;
            }
        }
        start = plus + 1;
    }
    // An empty text or a lone "+" gets here with no bits, and counts as unreadable rather than as
    // zero modifiers.
    if (bits == 0) return std::nullopt;
    return bits;
}

} // namespace varnok::SettingCheck
