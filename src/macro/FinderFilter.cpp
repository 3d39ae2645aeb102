/*
 * Narrows the macros to those whose name holds each word of the query, then puts names beginning
 * with the first word ahead. Query and names are case-folded alike; a name's hiragana form is made
 * only when a word is not found in its plain form.
 */
#include "macro/FinderFilter.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace varnok::FinderFilter {

namespace {

icu::UnicodeString folded(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.foldCase();
    return s;
}

// The katakana letters and iteration marks as their hiragana; false when there was none.
bool toHiragana(icu::UnicodeString& s) {
    bool changed = false;
    for (int32_t i = 0; i < s.length(); ++i) {
        const char16_t c = s.charAt(i);
        if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE) {
            // The two blocks run parallel 0x60 apart: ア, 0x30A2, becomes あ, 0x3042.
            s.setCharAt(i, char16_t(c - 0x60));
            changed = true;
        }
    }
    return changed;
}

std::vector<icu::UnicodeString> terms(std::string_view query) {
    std::vector<icu::UnicodeString> out;
    const icu::UnicodeString q = folded(query);
    int32_t start = -1;
    for (int32_t i = 0; i <= q.length();) {
        // A space is supposed past the end, so the last word is closed by the same branch as the
        // others.
        const UChar32 c = i < q.length() ? q.char32At(i) : U' ';
        const bool space = u_isUWhiteSpace(c);
        if (space && start >= 0) {
            out.emplace_back(q, start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
        if (i == q.length()) break;
        i = q.moveIndex32(i, 1);
    }
    return out;
}

} // namespace

std::vector<Macro> filter(const std::vector<Macro>& macros, std::string_view query) {
    const auto words = terms(query);
    if (words.empty()) return macros;
    std::vector<const Macro*> kept;
    std::vector<bool> leads;
    for (const Macro& m : macros) {
        const icu::UnicodeString name = folded(m.name);
        icu::UnicodeString kana;
        bool kanaMade = false, hasKatakana = false;
        bool all = true;
        for (const icu::UnicodeString& w : words) {
            if (name.indexOf(w) >= 0) continue;
            if (!kanaMade) {
                kana = name;
                hasKatakana = toHiragana(kana);
                kanaMade = true;
            }
            // Only the name is converted: かな finds カナ, but カナ does not find かな. Each word may
            // match in either form.
            if (!hasKatakana || kana.indexOf(w) < 0) {
                all = false;
                break;
            }
        }
        if (!all) continue;
        kept.push_back(&m);
        // Tested on the plain form, so a name matched through its hiragana alone goes in the
        // second group.
        leads.push_back(name.startsWith(words.front()));
    }
    std::vector<Macro> out;
    out.reserve(kept.size());
    // Two passes, leading names first, keep the list order within each group.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (leads[i] == (pass == 0)) out.push_back(*kept[i]);
    return out;
}

} // namespace varnok::FinderFilter
