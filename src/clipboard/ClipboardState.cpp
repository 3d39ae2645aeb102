#include "clipboard/ClipboardState.h"

#include "clipboard/ClipboardHistory.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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
        i += U16_LENGTH(c);
        const auto type = static_cast<UDecompositionType>(u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE));
        icu::UnicodeString mapped;
        if (compat && (type == U_DT_WIDE || type == U_DT_NARROW) && compat->getDecomposition(c, mapped)) out += mapped;
        else out += c;
    }
    out.foldCase(U_FOLD_CASE_DEFAULT);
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

struct Word {
    std::string plain;
    std::string kana;   // empty when the word has no kana: the second search cannot differ
};

} // namespace

std::vector<ClipItem> ClipboardState::filter(const std::vector<ClipItem>& items, const std::string& query) {
    const std::vector<std::string> split = words(query);
    if (split.empty()) return items;
    std::vector<Word> ws;
    for (const std::string& w : split) ws.push_back({folded(w), hasKana(w) ? folded(katakana(w)) : std::string()});
    std::vector<ClipItem> out;
    for (const ClipItem& item : items) {
        const std::string searched = item.kind == ClipItem::Kind::image ? item.title() : item.text;
        const std::string plain = folded(searched);
        std::optional<std::string> kana;
        bool all = true;
        for (const Word& w : ws) {
            if (plain.find(w.plain) != std::string::npos) continue;
            if (!w.kana.empty()) {
                if (!kana) kana = folded(katakana(searched));
                if (kana->find(w.kana) != std::string::npos) continue;
            }
            all = false;
            break;
        }
        if (all) out.push_back(item);
    }
    return out;
}

std::vector<ClipItem> ClipboardState::shown() const { return filter(history.items.get(), query.get()); }

std::optional<ClipItem> ClipboardState::current() const {
    std::vector<ClipItem> list = shown();
    if (list.empty()) return std::nullopt;
    if (selected.get())
        for (ClipItem& item : list)
            if (item.id == *selected.get()) return std::move(item);
    return std::move(list.front());
}

void ClipboardState::move(std::int64_t offset) {
    const std::vector<ClipItem> list = shown();
    if (list.empty()) return;
    std::int64_t i = 0;
    if (selected.get())
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k].id == *selected.get()) i = static_cast<std::int64_t>(k);
    std::int64_t j = std::min<std::int64_t>(i + offset, static_cast<std::int64_t>(list.size()) - 1);
    j = std::max<std::int64_t>(j, 0);
    selected.set(list[static_cast<std::size_t>(j)].id);
}

} // namespace varnok
