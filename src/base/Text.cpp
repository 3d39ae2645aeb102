/*
 * Text handling on top of ICU: graphemes, case, trimming, collation, dates, numbers and regular
 * expressions, with UTF-8 at the interface. Functions that need ICU strings convert through u()
 * and back through utf8(), while trimming and validation walk the bytes directly. Break iterators
 * and collators are costly to build, so each thread keeps its own and reuses it. When ICU reports
 * an error, functions fall back to something plain, such as the unchanged input, a byte comparison
 * or an empty result, and do not throw.
 */
#include "base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uloc.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace varnok {

namespace {

icu::UnicodeString u(std::string_view s) {
    // Ill-formed bytes become U+FFFD here, so text that goes through u() and back keeps its bytes
    // only if it was valid UTF-8.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Creating a break iterator loads rules; one per thread is reused.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> b(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // The null is kept as well: after one failure this thread does not try again and
        // graphemeBoundaries goes on with code points.
        if (U_FAILURE(status)) b.reset();
        return b;
    }();
    return it.get();
}

// Grapheme boundaries of s in UTF-16 units, 0 and s.length() included.
std::vector<int32_t> graphemeBoundaries(const icu::UnicodeString& s) {
    std::vector<int32_t> out{0};
    // The single 0 stands for both ends of an empty text, which lets callers take size() - 1 as
    // the number of clusters.
    if (s.isEmpty()) return out;
    icu::BreakIterator* it = characterBreaks();
    if (!it) {
        // Without break data every code point is its own cluster.
        for (int32_t i = 0; i < s.length();) {
            i = s.moveIndex32(i, 1);
            out.push_back(i);
        }
        return out;
    }
    it->setText(s);
    // Zero is already in the list, and next() first gives the end of the first cluster. For "e"
    // with a combining accent followed by "x", the result is 0, 2, 3.
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(b);
    return out;
}

} // namespace

std::u16string toUtf16(std::string_view s) {
    icu::UnicodeString us = u(s);
    return std::u16string(reinterpret_cast<const char16_t*>(us.getBuffer()), static_cast<std::size_t>(us.length()));
}

std::string toUtf8(std::u16string_view s) {
    return utf8(icu::UnicodeString(s.data(), static_cast<int32_t>(s.size())));
}

std::size_t graphemeCount(std::string_view s) {
    return graphemeBoundaries(u(s)).size() - 1;
}

std::string graphemePrefix(std::string_view s, std::size_t n) {
    icu::UnicodeString us = u(s);
    auto bounds = graphemeBoundaries(us);
    // bounds holds one more entry than there are clusters, so this catches n equal to or above the
    // count. With bounds 0, 2, 3, n = 2 returns everything and n = 1 cuts at unit 2.
    if (n + 1 >= bounds.size()) return utf8(us);
    return utf8(us.tempSubString(0, bounds[n]));
}

std::string graphemeSuffix(std::string_view s, std::size_t n) {
    icu::UnicodeString us = u(s);
    auto bounds = graphemeBoundaries(us);
    if (n + 1 >= bounds.size()) return utf8(us);
    // Counts n clusters back from the last boundary. With bounds 0, 2, 3 and n = 1 the cut is at
    // bounds[1] = 2, leaving the last cluster; n = 0 cuts at the end and gives an empty string.
    return utf8(us.tempSubString(bounds[bounds.size() - 1 - n]));
}

std::string toUpperFull(std::string_view s) {
    icu::UnicodeString us = u(s);
    // The root locale keeps the result independent of the user's settings: under Turkish rules "i"
    // would become a dotted capital. The mapping may lengthen the text, as "ß" becomes "SS".
    us.toUpper(icu::Locale::getRoot());
    return utf8(us);
}

std::string toLowerFull(std::string_view s) {
    // ASCII lowers the same in every locale: no ICU for the common case.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString us = u(s);
    us.toLower(icu::Locale::getRoot());
    return utf8(us);
}

std::string composedNFC(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Composition is best effort: on an ICU error here or below the caller gets the input back as
    // it was.
    if (U_FAILURE(status)) return std::string(s);
    const icu::UnicodeString composed = nfc->normalize(u(s), status);
    return U_FAILURE(status) ? std::string(s) : utf8(composed);
}

namespace {
// Invalid UTF-8 stops the walk, so a broken sequence is never cut in half.
std::string trimWhere(std::string_view s, bool (*drop)(UChar32)) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const auto len = static_cast<int32_t>(s.size());
    int32_t start = 0;
    while (start < len) {
        int32_t i = start;
        UChar32 c;
        U8_NEXT(p, i, len, c);
        // c is negative for an ill-formed sequence, and start moves only after a character has
        // been accepted for dropping.
        if (c < 0 || !drop(c)) break;
        start = i;
    }
    int32_t end = len;
    // The backward walk is bounded by start, so it can't go into what the first loop removed. If
    // that loop dropped everything, start equals len, this one does not run and the result is
    // empty.
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(p, start, i, c);
        if (c < 0 || !drop(c)) break;
        end = i;
    }
    return std::string(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}
} // namespace

std::string trimWhitespace(std::string_view s) {
    // Takes in line breaks as well as spaces, unlike trimSpaces.
    return trimWhere(s, [](UChar32 c) -> bool { return u_isUWhiteSpace(c); });
}

std::string trimSpaces(std::string_view s) {
    // Line breaks are control characters and not space separators, so they stay and also stop the
    // trimming: the space in "\n a" is kept. No-break spaces do count as separators.
    return trimWhere(s, [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; });
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::string withoutAppSuffix(std::string name) {
    constexpr std::string_view suffix = ".app";
    // The strict comparison leaves a name that is nothing but ".app" alone, so the result is never
    // emptied by the cut.
    if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    return name;
}

namespace {
// One collator per locale, kept: sorting asks for every pair.
icu::Collator* standardCollator(std::string_view localeId) {
    thread_local std::string cachedId = "\x01";
    thread_local std::unique_ptr<icu::Collator> collator;
    // Only the last locale is held, so callers that alternate between two ids rebuild the collator
    // on each change. The id is compared as passed in, before any fallback to the default locale.
    if (!collator || cachedId != localeId) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = localeId.empty() || !isUsableLocale(localeId)
                                       ? icu::Locale::getDefault()
                                       : icu::Locale::createCanonical(std::string(localeId).c_str());
        collator.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !collator) {
            status = U_ZERO_ERROR;
            collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (collator) {
            // Secondary strength tells accents apart but not case, so "a" and "A" compare equal.
            // Numeric collation orders digit runs by value, putting "file 2" before "file 10".
            collator->setStrength(icu::Collator::SECONDARY);
            collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        }
        cachedId = std::string(localeId);
    }
    return collator.get();
}
} // namespace

int compareLocalizedStandard(std::string_view a, std::string_view b, std::string_view localeId) {
    icu::Collator* collator = standardCollator(localeId);
    // Without a collator the order is by bytes. Callers may rely on the sign only, since this path
    // need not return exactly -1 or 1.
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                     icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

std::string localizedSortKey(std::string_view text, std::string_view localeId) {
    icu::Collator* collator = standardCollator(localeId);
    if (!collator) return std::string(text);
    const icu::UnicodeString us = u(text);
    std::string key(64, '\0');
    // getSortKey returns the size it needs even when the buffer is too small. A key of 100 bytes
    // does not fit the first 64, so the buffer grows to 100 and is filled again. Keys compare
    // bytewise in the collator's order, but only with keys made for the same locale.
    int32_t n = collator->getSortKey(us, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(n));
        n = collator->getSortKey(us, reinterpret_cast<uint8_t*>(key.data()), n);
    }
    // The key ends with a zero byte, which would only make every key one byte longer.
    key.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return key;
}

std::string foldedCase(std::string_view utf8) {
    icu::UnicodeString us = u(utf8);
    // Folding is for comparing, not for display: "Straße" and "STRASSE" both become "strasse".
    us.foldCase();
    std::string out;
    us.toUTF8String(out);
    return out;
}

std::vector<std::string> utf16Runs(std::string_view text, std::size_t maxUnits) {
    const icu::UnicodeString us = u(text);
    const auto bounds = graphemeBoundaries(us);
    // A limit of 0 is treated as 1, so the loops below can always make progress.
    const auto max = static_cast<int32_t>(std::clamp<std::size_t>(maxUnits, 1, INT32_MAX));
    std::vector<std::string> runs;
    int32_t start = 0, end = 0;        // the run being filled: [start, end)
    auto emit = [&](int32_t from, int32_t to) { runs.push_back(utf8(us.tempSubString(from, to - from))); };

    for (std::size_t i = 1; i < bounds.size(); ++i) {
        const int32_t a = bounds[i - 1], b = bounds[i];
        // Fills greedily, whole clusters at a time. With a limit of 4 and clusters of 2, 3 and 1
        // units, the second would reach 5, so the first goes out alone; the other two then fill a
        // run of exactly 4.
        if (b - start <= max) { end = b; continue; }
        if (end > start) { emit(start, end); start = end; }
        if (b - a <= max) { end = b; continue; }
        // One cluster longer than a run: cut it between code points, keeping surrogate pairs whole.
        int32_t pos = a, chunk = a;
        while (pos < b) {
            const int32_t next = us.moveIndex32(pos, 1);
            // The test on pos keeps empty runs out and lets a surrogate pair through whole when
            // the limit is 1, as a run of 2 units. With a limit of 3 and code points of 2, 1 and 2
            // units, the cut comes after the first two.
            if (next - chunk > max && pos > chunk) { emit(chunk, pos); chunk = pos; }
            pos = next;
        }
        // The tail of the cut cluster stays open as the current run, so following clusters may
        // still join it.
        start = chunk;
        end = b;
    }
    if (end > start) emit(start, end);
    return runs;
}

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    for (int64_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT takes int32_t offsets: go chunk by chunk for very long texts.
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(length - i, INT32_MAX - 4));
        int32_t k = 0;
        // Decodes one character per pass and starts the next window right after it, so a window's
        // end doesn't split a character. A sequence cut off by the end of the text gives a
        // negative c.
        U8_NEXT(bytes + i, k, chunk, c);
        if (c < 0) return false;
        i += k;
    }
    return true;
}

bool isUsableLocale(std::string_view localeId) {
    const std::string id(localeId);
    // The length check refuses ids with an embedded zero byte, which ICU would read only up to
    // that byte and so take for a different, shorter id.
    if (id.size() != std::strlen(id.c_str()) || icu::Locale(id.c_str()).isBogus()) return false;
    char tag[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_toLanguageTag(id.c_str(), tag, sizeof tag, /*strict=*/true, &status);
    // A tag that exactly fills the buffer is reported as a warning, which U_SUCCESS accepts,
    // although the text then has no terminator. It counts as unusable too.
    return U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING;
}

namespace {

icu::Locale usableLocale(std::string_view localeId) {
    // Tries the requested id, then the process default, then root; the default gets the same check
    // because it comes from the environment and may be malformed too.
    if (isUsableLocale(localeId)) return icu::Locale(std::string(localeId).c_str());
    const icu::Locale& fallback = icu::Locale::getDefault();
    if (isUsableLocale(fallback.getName())) return fallback;
    return icu::Locale::getRoot();
}

} // namespace

std::string formatDate(TimePoint t, std::string_view pattern, std::string_view localeId, std::string_view timeZoneId) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(u(pattern), usableLocale(localeId), status);
    if (U_FAILURE(status)) return {};
    // The format takes ownership of the zone. ICU answers an unknown zone id with a zone that
    // behaves as GMT, not with an error.
    if (!timeZoneId.empty()) format.adoptTimeZone(icu::TimeZone::createTimeZone(u(timeZoneId)));
    icu::UnicodeString out;
    // TimePoint counts seconds and UDate milliseconds: 1.5 becomes 1500. parseDate divides by the
    // same factor.
    format.format(static_cast<UDate>(t * 1000.0), out);
    return utf8(out);
}

std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern, std::string_view localeId,
                                   std::string_view timeZoneId) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(u(pattern), usableLocale(localeId), status);
    if (U_FAILURE(status)) return std::nullopt;
    // Strict parsing refuses impossible dates such as 31 February, which a lenient parse would
    // roll over into March.
    format.setLenient(false);
    if (!timeZoneId.empty()) format.adoptTimeZone(icu::TimeZone::createTimeZone(u(timeZoneId)));
    const icu::UnicodeString input = u(text);
    icu::ParsePosition position(0);
    const UDate date = format.parse(input, position);
    // The whole text must be used up. With pattern "yyyy-MM-dd", "2024-01-02x" stops at index 10
    // of 11 and gives none.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return static_cast<TimePoint>(date) / 1000.0;
}

std::string defaultTimeZoneId() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    return utf8(id);
}

std::optional<std::string> bestDatePattern(std::string_view skeleton, std::string_view localeId) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> gen(
        icu::DateTimePatternGenerator::createInstance(usableLocale(localeId), status));
    if (U_FAILURE(status) || !gen) return std::nullopt;
    // Skeletons are field letters only; the spaces callers write for legibility mean nothing.
    icu::UnicodeString fields;
    for (char c : skeleton)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) fields.append(static_cast<char16_t>(c));
    if (fields.isEmpty()) return std::nullopt;
    // The generator orders the fields and adds punctuation for the locale: "d MMM y" arrives as
    // "dMMMy" and may come back as "MMM d, y" in English. The result can serve as formatDate's
    // pattern.
    icu::UnicodeString best = gen->getBestPattern(fields, status);
    if (U_FAILURE(status) || best.isEmpty()) return std::nullopt;
    return utf8(best);
}

std::string formatNumber(double value, int maxFractionDigits) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "∞" : "-∞");
    const int digits = std::clamp(maxFractionDigits, 0, 17);
    // Room for the longest case: a double has up to 309 digits before the point, and sign, point
    // and 17 decimals bring that to 328.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    if (ec != std::errc()) return {};
    std::string out(buf, end);
    // Zeros are stripped only behind a decimal point, otherwise "100" would shrink to "1". "2.50"
    // becomes "2.5", and "3.00" loses its point as well.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    // Small negative values round to this: -0.001 with two digits is "-0.00", stripped to "-0"
    // above.
    if (out == "-0") out = "0";
    return out;
}

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

std::optional<Regex> Regex::compile(std::string_view pattern, bool caseInsensitive, std::string* error) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse{};
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern.reset(icu::RegexPattern::compile(u(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
                                                       parse, status));
    if (U_FAILURE(status) || !compiled->pattern) {
        if (error) {
            *error = u_errorName(status);
            if (parse.offset >= 0) *error += " at offset " + std::to_string(parse.offset);
        }
        return std::nullopt;
    }
    return Regex(std::move(compiled), std::string(pattern));
}

bool Regex::search(std::string_view text) const {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it needs a name and must outlive m.
    // The same holds in the two methods below.
    const icu::UnicodeString input = u(text);
    std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return false;
    const bool found = m->find(status);
    return U_SUCCESS(status) && found;
}

std::vector<std::string> Regex::firstMatchGroups(std::string_view text) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = u(text);
    std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !m->find(status) || U_FAILURE(status)) return {};
    std::vector<std::string> out;
    // Group 0 is the whole match, so any match gives at least one entry and an empty vector means
    // none was found or ICU failed.
    for (int32_t g = 0; g <= m->groupCount(); ++g) {
        // Each group has its own status, so one failure doesn't spoil the rest. A group that took
        // no part keeps its place as an empty string: "(a)|(b)" on "b" gives "b", "", "b".
        UErrorCode gs = U_ZERO_ERROR;
        icu::UnicodeString group = m->group(g, gs);
        out.push_back(U_SUCCESS(gs) ? utf8(group) : std::string());
    }
    return out;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = u(text);
    std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::string(text);
    // The replacement uses ICU's syntax, where $1 names a group and a backslash escapes: "(a)(b)"
    // with "$2$1" turns "abc" into "bac". A literal dollar sign must be escaped by the caller.
    icu::UnicodeString out = m->replaceAll(u(replacement), status);
    // A replacement naming a group the pattern lacks changes nothing rather than half the text.
    if (U_FAILURE(status)) return std::string(text);
    return utf8(out);
}

// --- paths ---------------------------------------------------------------------------------------

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // The loop above leaves one slash of a path made only of slashes, and cutting after it would
    // give an empty name. "/a/b/" becomes "/a/b" and gives "b"; an empty path stays empty.
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace varnok
