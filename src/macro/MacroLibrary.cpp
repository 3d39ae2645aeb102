/*
 * Searches, groups and reorders a list of macros without changing the list passed in. A query is
 * cut into words and folded, and a macro is found when every word lies in its folded name, group
 * or step summaries. sections() works this out afresh and sorts the finds by group, while Search
 * keeps the folded texts between calls: hits() first lines them up with the list through follow(),
 * then tests each word through holds().
 */
#include "macro/MacroLibrary.h"

#include "base/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace varnok::MacroLibrary {

std::vector<std::string> terms(std::string_view query) {
    std::vector<std::string> out;
    std::string current;
    const auto* s = reinterpret_cast<const std::uint8_t*>(query.data());
    const auto length = static_cast<std::int32_t>(query.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // Moves i past one character. Malformed bytes give a negative c, which is not white space,
        // so they stay in the word as they are.
        U8_NEXT(s, i, length, c);
        if (c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            if (!current.empty()) out.push_back(std::move(current));
            // A moved-from string has an unspecified value; clearing it makes it a sure empty
            // start for the next word.
            current.clear();
        } else {
            current.append(query.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

namespace {

// True when the text holds only ASCII and characters from U+3000 to U+9FFF (kana, CJK punctuation
// and ideographs), which have no case: only its ASCII letters fold.
bool foldsAsAscii(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Three-byte characters with lead E3 to E9 run from E3 80 80 (U+3000) to E9 BF BF
        // (U+9FFF). Another lead, a sequence cut off by the end of the text or a wrong
        // continuation byte sends the whole text to the full folding.
        if (lead < 0xE3 || lead > 0xE9 || i + 2 >= text.size() || (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80 ||
            (static_cast<unsigned char>(text[i + 2]) & 0xC0) != 0x80)
            return false;
        i += 3;
    }
    return true;
}

// Case folding, with ASCII and Japanese text (most names and summaries) folded without ICU.
std::string searchFolded(std::string_view text) {
    if (foldsAsAscii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return foldedCase(text);
}

// A macro's searchable texts, made as far as a search needs them: the name and group first, the
// step summaries (the costly part) only when a word is not found there.
class SearchTexts {
public:
    explicit SearchTexts(const Macro& m) : macro_(m) {}
    // The term must already be folded by searchFolded, since the texts it is compared with are.
    // Texts made for one term are kept for the next.
    bool holds(const std::string& term) {
        if (name_.empty() && !nameDone_) {
            name_ = searchFolded(macro_.name);
            group_ = searchFolded(macro_.group);
            nameDone_ = true;
        }
        if (name_.find(term) != std::string::npos || group_.find(term) != std::string::npos) return true;
        if (!stepsDone_) {
            for (const MacroStep& top : macro_.steps)
                for (const MacroStep* step : top.all()) steps_.push_back(searchFolded(step->summary()));
            stepsDone_ = true;
        }
        return std::any_of(steps_.begin(), steps_.end(), [&](const std::string& t) { return t.find(term) != std::string::npos; });
    }

private:
    // A reference, so the macro must outlive this object; holdsAll makes one for a single macro
    // and drops it on return.
    const Macro& macro_;
    std::string name_, group_;
    std::vector<std::string> steps_;
    bool nameDone_ = false;
    bool stepsDone_ = false;
};

// With no terms this is true at once, so an empty query finds every macro and no text is folded.
bool holdsAll(const Macro& m, const std::vector<std::string>& terms) {
    SearchTexts texts(m);
    return std::all_of(terms.begin(), terms.end(), [&](const std::string& t) { return texts.holds(t); });
}

} // namespace

namespace {
// Declared ahead so that the two public overloads below can call it; the later unnamed namespace
// is the same one within this source.
template <class List>
std::vector<Section> sectionsOf(const List& macros, std::string_view query);
} // namespace

std::vector<Section> sections(const MacroSeries& macros, std::string_view query) { return sectionsOf(macros, query); }
std::vector<Section> sections(const std::vector<Macro>& macros, std::string_view query) { return sectionsOf(macros, query); }

namespace {
template <class List>
std::vector<Section> sectionsOf(const List& macros, std::string_view query) {
    std::vector<std::string> words;
    for (const std::string& t : terms(query)) words.push_back(searchFolded(t));
    std::vector<Section> out;
    // Group name to its index in out. An index stays right when out grows and moves its sections,
    // which a pointer would not.
    std::unordered_map<std::string, std::size_t> at;
    Section ungrouped;
    for (const Macro& m : macros) {
        if (!holdsAll(m, words)) continue;
        if (m.group.empty()) {
            ungrouped.macros.push_back(&m);
            continue;
        }
        // out.size() is read before the push, so it is the index the new section will get: the
        // first group seen gets 0, the next new one 1. For a known group the stored index is kept
        // and nothing is pushed.
        auto [it, fresh] = at.try_emplace(m.group, out.size());
        if (fresh) out.push_back(Section{m.group, {}});
        out[it->second].macros.push_back(&m);
    }
    if (!ungrouped.macros.empty()) out.push_back(std::move(ungrouped));
    return out;
}
} // namespace

// Brings kept_ and texts_ in step with the list, index for index. With an equal count only the
// places whose macro differs lose their texts; otherwise the texts are matched up by id. True
// means that nothing changed, which hits() needs before it may reuse the last hits.
bool Search::follow(const MacroSeries& macros) {
    if (searched_ && macros.size() == kept_.size()) {
        const auto changed = MacroSeries::changedRanges(kept_, macros);
        if (changed->empty()) return true;
        for (const auto& [first, last] : *changed)
            for (std::size_t i = first; i < last; ++i)
                if (!(kept_[i] == macros[i])) texts_[i] = Texts{};
        kept_ = macros;
        return false;
    }
    // Added, removed or moved: the texts go with their macro's id while it is the same.
    std::unordered_map<Uuid, std::size_t> at;
    for (std::size_t i = 0; i < kept_.size(); ++i) at.emplace(kept_[i].id, i);
    std::vector<Texts> texts(macros.size());
    // The same id is not enough: an edited macro keeps its id but its old texts no longer fit, so
    // the whole value is compared too. A macro without a match starts with empty Texts, filled
    // when a word is first looked for.
    for (std::size_t i = 0; i < macros.size(); ++i)
        if (auto it = at.find(macros[i].id); it != at.end() && kept_[it->second] == macros[i])
            texts[i] = std::move(texts_[it->second]);
    texts_ = std::move(texts);
    kept_ = macros;
    return false;
}

// index counts in kept_ and texts_, so follow() must have run for the current list. The summaries
// are made only once a word is missing from both name and group.
bool Search::holds(std::size_t index, const std::string& word) {
    Texts& t = texts_[index];
    const Macro& m = kept_[index];
    if (!t.head) {
        t.name = searchFolded(m.name);
        t.group = searchFolded(m.group);
        t.head = true;
        ++made_;
    }
    if (t.name.find(word) != std::string::npos || t.group.find(word) != std::string::npos) return true;
    if (!t.steps) {
        // A word holds no white space, so it never reaches over the line between two summaries.
        for (const MacroStep& top : m.steps)
            for (const MacroStep* step : top.all()) {
                t.summaries += searchFolded(step->summary());
                t.summaries += '\n';
            }
        t.steps = true;
    }
    return t.summaries.find(word) != std::string::npos;
}

const std::vector<char>& Search::hits(const MacroSeries& macros, std::string_view query) {
    const bool same = follow(macros);
    std::vector<std::string> words;
    for (const std::string& t : terms(query)) words.push_back(searchFolded(t));
    // Every word of the last query lies inside one of the new words: a macro the last one left
    // out holds no more of the new.
    const bool narrows = same && searched_ && std::all_of(words_.begin(), words_.end(), [&](const std::string& was) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.find(was) != std::string::npos; });
    });
    // The fill value is never relied on: when narrows is true the size is unchanged, and otherwise
    // each entry is computed below.
    hits_.resize(macros.size(), 1);
    for (std::size_t i = 0; i < macros.size(); ++i) {
        // After "経", the query "経理" can only lose macros, so one that was left out stays out. From
        // "経理" back to "経" nothing narrows and each macro is tested again.
        if (narrows && !hits_[i]) continue;
        hits_[i] = std::all_of(words.begin(), words.end(), [&](const std::string& w) { return holds(i, w); });
    }
    // Replaced only now, because the narrowing test above compares the new words with the old
    // ones.
    words_ = std::move(words);
    searched_ = true;
    return hits_;
}

std::vector<std::string> groups(const MacroSeries& macros) {
    std::vector<std::string> out;
    for (const Macro& m : macros)
        if (!m.group.empty() && std::find(out.begin(), out.end(), m.group) == out.end()) out.push_back(m.group);
    return out;
}

// The new name is trimmed first. An empty old or new name, or one that stays the same, leaves the
// list as it was, so macros without a group can't be renamed into one here. Renaming to a group
// that already exists merges the two.
std::vector<Macro> renamingGroup(const MacroSeries& macros, const std::string& from, std::string_view to) {
    const std::string name = trimWhitespace(to);
    if (from.empty() || name.empty() || name == from) return macros.toVector();
    std::vector<Macro> out = macros.toVector();
    for (Macro& m : out)
        if (m.group == from) m.group = name;
    return out;
}

std::vector<Macro> reorderingGroups(const MacroSeries& macros, const std::vector<std::string>& order) {
    // Sort key of macros without a group. Groups missing from the order get one less, so they fall
    // between the named groups and these.
    constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
    std::unordered_map<std::string, std::int64_t> position;
    for (std::size_t i = 0; i < order.size(); ++i) position.try_emplace(order[i], static_cast<std::int64_t>(i));
    std::vector<std::pair<std::int64_t, std::size_t>> keys;
    keys.reserve(macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const std::string& g = macros[i].group;
        std::int64_t key = last;
        if (!g.empty()) {
            auto it = position.find(g);
            key = it == position.end() ? last - 1 : it->second;
        }
        keys.emplace_back(key, i);
    }
    // The index is the second part of each pair, so equal keys keep their old order. With the
    // order {"B"}, macros of groups A, B, none, B get the keys last - 1, 0, last, 0 and come out
    // as 1, 3, 0, 2.
    std::sort(keys.begin(), keys.end());
    std::vector<Macro> out;
    out.reserve(macros.size());
    for (const auto& [key, index] : keys) out.push_back(macros[index]);
    return out;
}

namespace {
// No space, no letter, mark or decimal digit: a marker such as a star or a pictogram.
bool isMarker(std::string_view prefix) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(prefix.data());
    const auto length = static_cast<std::int32_t>(prefix.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c == ' ') return false;
        if (c < 0) continue;
        // One bit for the character's general category. "★" is a symbol and passes; a letter, a
        // combining mark or a decimal digit ends the test.
        const std::int32_t mask = U_GET_GC_MASK(c);
        if (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) return false;
    }
    return true;
}
} // namespace

std::string listName(const std::string& name) {
    // Only the first " - " counts. In "★ - 朝" it stands at byte 3, as the star takes three bytes,
    // and the rest begins at byte 6. If either side is empty the name stays whole.
    const std::size_t at = name.find(" - ");
    if (at == std::string::npos) return name;
    const std::string_view prefix(name.data(), at);
    const std::string_view rest = std::string_view(name).substr(at + 3);
    if (prefix.empty() || rest.empty() || !isMarker(prefix)) return name;
    return std::string(prefix) + " " + std::string(rest);
}

} // namespace varnok::MacroLibrary
