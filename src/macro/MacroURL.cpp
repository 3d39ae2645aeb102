/*
 * Turns a URL of the program's own scheme into an action, and finds the macro that a text names.
 * parse cuts the URL into host, path and query, lets the host choose the kind of action, and takes
 * the action's text from the query or the path. find is a separate step over the caller's list: it
 * tries ever looser comparisons in turn and returns a pointer into that list.
 */
#include "macro/MacroURL.h"

#include "base/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cctype>

namespace varnok::MacroURL {

namespace {

// Must stay in lower case, because parse lowers the URL's scheme before it compares the two.
constexpr std::string_view scheme = "varnok-app";

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The URL parser's own decoding: an escape that does not read stays as written.
std::string lenientDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The last escape still fits: in "%41" i + 2 is 2, below the size of 3, and the byte is 4
        // * 16 + 1 = 65, "A". In "%4" the percent sign is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int a = hex(text[i + 1]), b = hex(text[i + 2]);
            if (a >= 0 && b >= 0) {
                out += static_cast<char>(a * 16 + b);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// value is none for an item without "=" and an empty text for "name="; nameText in parse depends
// on the difference.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;
};

std::vector<QueryItem> queryItems(std::string_view query) {
    std::vector<QueryItem> out;
    std::size_t start = 0;
    while (start <= query.size()) {
        const auto amp = query.find('&', start);
        std::string_view item = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        // An empty piece is dropped only at the end: "a=1&" gives one item, while "a=1&&b" gives
        // three, the middle one with an empty name.
        if (!item.empty() || amp != std::string_view::npos) {
            // Splitting comes before decoding and at the first "=", so "text=a=b" has the value
            // "a=b", and an escaped "%26" or "%3D" stays inside its part.
            const auto eq = item.find('=');
            if (eq == std::string_view::npos) {
                out.push_back({lenientDecoded(item), std::nullopt});
            } else {
                out.push_back({lenientDecoded(item.substr(0, eq)), lenientDecoded(item.substr(eq + 1))});
            }
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return out;
}

icu::UnicodeString composed(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString out = nfc->normalize(text, status);
    return U_SUCCESS(status) ? out : text;
}

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The text in its composed form (NFC), so that names written either way are equal.
std::string nfcText(std::string_view text) {
    std::string out;
    composed(unicodeOf(text)).toUTF8String(out);
    return out;
}

// Case folded and full-width forms made half-width (and half-width kana full-width, their voiced
// marks joined to the kana), in the composed form, no locale.
std::u16string folded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString in = composed(unicodeOf(text));
    icu::UnicodeString out;
    for (int32_t i = 0; i < in.length();) {
        const UChar32 c = in.char32At(i);
        i += U16_LENGTH(c);
        icu::UnicodeString one(c);
        // Only this block goes through NFKC, one character at a time: "Ａ" becomes "A", but "①",
        // which lies outside it, does not become "1".
        if (c >= 0xFF00 && c <= 0xFFEF && U_SUCCESS(status)) {
            UErrorCode st = U_ZERO_ERROR;
            icu::UnicodeString n = nfkc->normalize(one, st);
            out += U_SUCCESS(st) ? n : one;
        } else if (c == 0x3000) {
            out += u' ';
        } else {
            out += one;
        }
    }
    // Joins what the loop left apart: "ｶﾞ" came out as "カ" and a combining voiced mark, and
    // becomes "ガ". Case folding can leave decomposed text again, hence the second composing after
    // it.
    out = composed(out);
    out.foldCase();
    out = composed(out);
    return std::u16string(reinterpret_cast<const char16_t*>(out.getBuffer()), static_cast<std::size_t>(out.length()));
}

} // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int a = hex(text[i + 1]), b = hex(text[i + 2]);
        if (a < 0 || b < 0) return std::nullopt;
        out += static_cast<char>(a * 16 + b);
        i += 2;
    }
    return out;
}

std::optional<Action> parse(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (lowerAscii(url.substr(0, colon)) != scheme) return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    // The fragment goes first, so that a "?" after the "#" is not taken for the start of a query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string host;
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // The rest keeps the "/" or "?" that ended the authority, so "//run?name=a" has the host
        // "run", an empty path and a query.
        const auto end = rest.find_first_of("/?");
        std::string_view authority = rest.substr(0, end);
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        if (const auto port = authority.find(':'); port != std::string_view::npos) authority = authority.substr(0, port);
        host = lowerAscii(lenientDecoded(authority));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    std::string_view path = rest, query;
    bool hasQuery = false;
    if (const auto q = rest.find('?'); q != std::string_view::npos) {
        path = rest.substr(0, q);
        query = rest.substr(q + 1);
        hasQuery = true;
    }
    const auto items = hasQuery ? queryItems(query) : std::vector<QueryItem>{};

    // The first "name" or "id" item settles the matter. Without "=" it leaves the name to the
    // path; with "name=" the text is empty and the path is not used.
    auto nameText = [&]() {
        std::string text;
        bool taken = false;
        for (const auto& item : items)
            if (item.name == "name" || item.name == "id") {
                if (item.value) {
                    text = *item.value;
                    taken = true;
                }
                break;
            }
        if (!taken) {
            text = lenientDecoded(path);
            if (!text.empty() && text.front() == '/') text.erase(0, 1);
        }
        // A second decoding: "%2541" has already become "%41" and now becomes "A". "100%25" has
        // become "100%", which the strict decoder refuses, so it stays "100%".
        return percentDecoded(text).value_or(text);
    };

    if (host == "run") {
        std::string text = nameText();
        if (text.empty()) return std::nullopt;
        return Action{Action::Kind::run, std::move(text)};
    }
    if (host == "show") {
        std::string text = nameText();
        if (text.empty()) return Action{Action::Kind::drafts, {}};
        return Action{Action::Kind::show, std::move(text)};
    }
    if (host == "drafts") return Action{Action::Kind::drafts, {}};
    if (host == "setting-drafts") return Action{Action::Kind::settingDrafts, {}};
    if (host == "ask") {
        std::string text;
        for (const auto& item : items)
            if (item.name == "text") {
                text = item.value.value_or(std::string());
                break;
            }
        if (text.empty()) return std::nullopt;
        return Action{Action::Kind::ask, std::move(text)};
    }
    return std::nullopt;
}

namespace {
// Declared ahead so that both public overloads can forward to one search.
template <class List>
const Macro* findIn(std::string_view text, const List& macros, bool exactOnly);
} // namespace

const Macro* find(std::string_view text, const MacroSeries& macros, bool exactOnly) { return findIn(text, macros, exactOnly); }
const Macro* find(std::string_view text, const std::vector<Macro>& macros, bool exactOnly) {
    return findIn(text, macros, exactOnly);
}

namespace {
template <class List>
const Macro* findIn(std::string_view text, const List& macros, bool exactOnly) {
    // A text that reads as an id but matches no macro goes on to the names. Each stage runs
    // through the whole list before the next begins, so an exact name far down wins over a looser
    // match near the top; within a stage of full names the first macro wins.
    if (auto id = Uuid::parse(text))
        for (const Macro& m : macros)
            if (m.id == *id) return &m;
    const std::string exact = nfcText(text);
    for (const Macro& m : macros)
        if (m.name == text || nfcText(m.name) == exact) return &m;
    const std::u16string wanted = folded(text);
    for (const Macro& m : macros)
        if (folded(m.name) == wanted) return &m;
    // An empty text is contained in every name, so without this test it would name the macro of a
    // list that holds just one.
    if (exactOnly || text.empty()) return nullptr;
    const std::string part = toLowerFull(exact);
    const Macro* only = nullptr;
    for (const Macro& m : macros) {
        if (toLowerFull(nfcText(m.name)).find(part) == std::string::npos) continue;
        if (only) return nullptr;
        only = &m;
    }
    return only;
}
} // namespace

} // namespace varnok::MacroURL
