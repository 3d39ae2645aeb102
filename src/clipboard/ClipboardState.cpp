/*
 * Finds the history entries that match the typed words and tracks which one is selected. Query and
 * entry texts pass through the same folding and are then compared as plain UTF-8 substrings.
 * shownAt() is the centre: it recomputes only when the list or the query changed, and leaves its
 * result in last_ for the other reads. The folded texts live in the history's ClipSearchTexts and
 * so outlast one picker; last_ holds bare pointers to them, good only while the generation stays
 * the same.
 */
#include "clipboard/ClipboardState.h"

#include "clipboard/ClipboardHistory.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace varnok {

namespace {

const icu::Normalizer2* foldCompatibility() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

const icu::Normalizer2* foldComposition() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

// Case and width folded, nothing else ("without regard to case and to character
// width"): full-width and half-width forms become their usual forms (ｈｅｌｌｏ is hello, ｶﾞ is ガ),
// case is folded, and the result is composed, so that canonically equal texts fold alike. Other
// compatibility characters stay themselves: ① is no 1, ㌔ no キロ.
std::string folded(std::string_view s) {
    icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    icu::UnicodeString out;
    const icu::Normalizer2* compat = foldCompatibility();
    for (int32_t i = 0; i < in.length();) {
        const UChar32 c = in.char32At(i);
        // Characters beyond the 16-bit range take two units, so the step depends on the character.
        i += U16_LENGTH(c);
        const auto type = static_cast<UDecompositionType>(u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE));
        icu::UnicodeString mapped;
        if (compat && (type == U_DT_WIDE || type == U_DT_NARROW) && compat->getDecomposition(c, mapped)) out += mapped;
        else out += c;
    }
    out.foldCase(U_FOLD_CASE_DEFAULT);
    // ｶﾞ arrives here as カ and a separate combining mark; composing makes it the single ガ that
    // ordinary text holds. Without this step the substring search would miss it.
    if (const icu::Normalizer2* composed = foldComposition()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString normal = composed->normalize(out, status);
        if (U_SUCCESS(status)) out = normal;
    }
    std::string result;
    out.toUTF8String(result);
    return result;
}

icu::Transliterator* toKatakana() {
    // Built at the first call and kept for the run. When ICU cannot make it the pointer stays
    // null, and katakana() gives its text back unchanged.
    static const std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Hiragana and its voicing marks alone: ICU's transform also puts every katakana character
        // through NFKC, which would make ㌔ キロ (width is folded apart, in folded).
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("[\\u3041-\\u3096\\u3099\\u309A\\u309D\\u309E] Hiragana-Katakana"),
            UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return t.get();
}

std::string katakana(std::string_view s) {
    icu::Transliterator* t = toKatakana();
    if (!t) return std::string(s);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    t->transliterate(u);
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool hasKana(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const auto n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        // Katakana counts too: a query カメラ finds the text かめら only through the second search.
        // Malformed bytes come out of U8_NEXT as a negative value and match neither range.
        if ((c >= 0x3041 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F)) return true;
    }
    return false;
}

std::vector<std::string> words(std::string_view q) {
    std::vector<std::string> out;
    const auto* p = reinterpret_cast<const uint8_t*>(q.data());
    const auto n = static_cast<int32_t>(q.size());
    int32_t start = 0;
    for (int32_t i = 0; i < n;) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (!u_isUWhiteSpace(c)) continue;
        if (at > start) out.emplace_back(q.substr(std::size_t(start), std::size_t(at - start)));
        start = i;
    }
    if (start < n) out.emplace_back(q.substr(std::size_t(start)));
    return out;
}

using Word = ClipboardState::Word;

std::vector<Word> foldedWords(const std::string& query) {
    std::vector<Word> ws;
    for (const std::string& w : words(query)) ws.push_back({folded(w), hasKana(w) ? folded(katakana(w)) : std::string()});
    return ws;
}

std::string searchedText(const ClipItem& item) { return item.kind == ClipItem::Kind::image ? item.title() : item.text; }

bool holdsAll(ClipSearchTexts::Texts& t, const std::vector<Word>& ws) {
    for (const Word& w : ws) {
        if (t.plain.find(w.plain) != std::string::npos) continue;
        if (!w.kana.empty()) {
            // Made only when a plain search has failed, and left in t, so that with cached texts
            // the next query finds it ready.
            if (!t.kana) t.kana = folded(katakana(t.searched));
            if (t.kana->find(w.kana) != std::string::npos) continue;
        }
        return false;
    }
    return true;
}

// Whether an entry that holds every word of now surely holds every word of was: each word of was
// lies inside one of now, in both its forms (an entry found by the katakana form of now's word
// holds the katakana form of was's).
bool narrows(const std::vector<Word>& was, const std::vector<Word>& now) {
    for (const Word& o : was) {
        const bool held = std::any_of(now.begin(), now.end(), [&](const Word& n) {
            if (n.plain.find(o.plain) == std::string::npos) return false;
            // A word of now without kana can only have matched by its plain form, so that form is
            // enough. Going from "a" to "aか" fails here, since "a" has no katakana form, and the
            // whole list is searched.
            return n.kana.empty() || (!o.kana.empty() && n.kana.find(o.kana) != std::string::npos);
        });
        if (!held) return false;
    }
    return true;
}

} // namespace

ClipSearchTexts::Texts& ClipSearchTexts::of(const ClipItem& item) {
    // Creates an empty record for a new id. References into the map survive later insertions,
    // which lets shownAt() keep pointers to many records.
    Texts& t = texts_[item.id];
    if (item.kind == ClipItem::Kind::image) {
        std::string title = item.title();
        if (t.searched != title || t.plain.empty()) {
            t = Texts{std::move(title), {}, std::nullopt};
            // The title was moved into the record above, so it is folded from there.
            t.plain = folded(t.searched);
        }
    } else if (t.searched != item.text || (t.plain.empty() && !item.text.empty())) {
        t = Texts{item.text, folded(item.text), std::nullopt};
    }
    return t;
}

void ClipSearchTexts::keepOnly(const std::vector<ClipItem>& items) {
    // With 500 entries nothing is dropped until 1064 texts are held, so the map is not rebuilt at
    // every new copy.
    if (texts_.size() < 2 * items.size() + 64) return;
    std::unordered_map<Uuid, Texts> kept;
    for (const ClipItem& item : items)
        if (auto it = texts_.find(item.id); it != texts_.end()) kept.emplace(item.id, std::move(it->second));
    texts_ = std::move(kept);
    // Even the texts that were kept now sit in new map nodes, so every pointer handed out earlier
    // is dead.
    ++generation_;
}

std::vector<ClipItem> ClipboardState::filter(const std::vector<ClipItem>& items, const std::string& query) {
    const std::vector<Word> ws = foldedWords(query);
    if (ws.empty()) return items;
    std::vector<ClipItem> out;
    for (const ClipItem& item : items) {
        const std::string searched = searchedText(item);
        // Folded afresh for each entry, because this static form has no cache to draw on.
        ClipSearchTexts::Texts t{searched, folded(searched), std::nullopt};
        if (holdsAll(t, ws)) out.push_back(item);
    }
    return out;
}

ClipboardState::ClipboardState(ClipboardHistory& history) : history(history) {}

// The reference points into last_, so a later read after a change of list or query overwrites what
// it shows.
const std::vector<std::size_t>& ClipboardState::shownAt() const {
    std::shared_ptr<const std::vector<ClipItem>> items = history.items.shared();
    // Comparing pointers is enough: last_ keeps the old list alive, so a new list cannot turn up
    // at the same address.
    const bool sameItems = last_.items == items;
    if (sameItems && last_.query == query.get()) return last_.at;
    std::vector<Word> ws = foldedWords(query.get());
    std::vector<std::size_t> at;
    std::vector<ClipSearchTexts::Texts*> texts;
    ClipSearchTexts& kept = history.searchTexts();
    if (sameItems && kept.generation() == last_.textsGeneration) texts = std::move(last_.texts);
    if (ws.empty()) {
        at.resize(items->size());
        for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    } else {
        if (texts.size() != items->size()) {
            // Must come before the pointers are taken, as it may replace the map they point into.
            if (!sameItems) kept.keepOnly(*items);
            texts.resize(items->size());
            for (std::size_t i = 0; i < items->size(); ++i) texts[i] = &kept.of((*items)[i]);
        }
        // If "c" showed 40 of 500 entries, "cl" tests only those 40. The old positions still fit
        // because the list is the same.
        const bool narrowing = sameItems && !last_.words.empty() && narrows(last_.words, ws);
        const auto keep = [&](std::size_t i) {
            if (holdsAll(*texts[i], ws)) at.push_back(i);
        };
        if (narrowing)
            for (std::size_t i : last_.at) keep(i);
        else
            for (std::size_t i = 0; i < items->size(); ++i) keep(i);
    }
    // Replaced only now, since the narrowing loop above still reads the old positions. The
    // generation is read after any forgetting, so it matches the stored pointers.
    last_ = Last{std::move(items), query.get(), std::move(ws), std::move(at), std::move(texts), kept.generation()};
    return last_.at;
}

std::shared_ptr<const std::vector<ClipItem>> ClipboardState::items() const {
    // Brings last_ up to date first, so the list returned is the one the positions refer to.
    shownAt();
    return last_.items;
}

std::vector<ClipItem> ClipboardState::shown() const {
    const std::vector<std::size_t>& at = shownAt();
    std::vector<ClipItem> out;
    out.reserve(at.size());
    for (std::size_t i : at) out.push_back((*last_.items)[i]);
    return out;
}

std::optional<ClipItem> ClipboardState::current() const {
    const std::vector<std::size_t>& at = shownAt();
    if (at.empty()) return std::nullopt;
    const std::vector<ClipItem>& list = *last_.items;
    // A selection the filter hides is passed over, not cleared, so it is current again once the
    // query lets it through.
    if (selected.get())
        for (std::size_t i : at)
            if (list[i].id == *selected.get()) return list[i];
    return list[at.front()];
}

void ClipboardState::move(std::int64_t offset) {
    const std::vector<std::size_t>& at = shownAt();
    if (at.empty()) return;
    const std::vector<ClipItem>& list = *last_.items;
    // With no selected entry shown, the move starts from the first row, the one current() gives:
    // an offset of 1 then selects the second.
    std::int64_t i = 0;
    if (selected.get())
        for (std::size_t k = 0; k < at.size(); ++k)
            if (list[at[k]].id == *selected.get()) i = static_cast<std::int64_t>(k);
    // With five rows shown and row 3 selected, counting from 0, an offset of 10 gives 13 and is
    // held to 4; -10 gives -7 and is raised to 0.
    std::int64_t j = std::min<std::int64_t>(i + offset, static_cast<std::int64_t>(at.size()) - 1);
    j = std::max<std::int64_t>(j, 0);
    selected.set(list[at[static_cast<std::size_t>(j)]].id);
}

} // namespace varnok
