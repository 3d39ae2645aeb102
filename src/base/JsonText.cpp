/*
 * Writes and reads JSON text directly, with no document tree between. The writer's functions
 * append to one string, in an indented or a compact form; a string that is not UTF-8 is appended
 * all the same and reported as false. The cursor moves one pointer forward: its reads skip space,
 * take a token and leave the pointer after it. A refused string or number can leave the pointer in
 * the middle of the token, so the caller then starts over on the whole text instead of going on.
 */
#include "base/JsonText.h"

#include "base/Text.h"

#include <nlohmann/detail/conversions/to_chars.hpp>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace varnok {

// --- writing ------------------------------------------------------------------------------------

void JsonTextWriter::key(int depth, std::string_view name, bool first) {
    // In one append where it fits: a cache of 500 macros holds some 170,000 keys.
    char piece[160];
    const std::size_t spaces = compact ? 0 : static_cast<std::size_t>(depth) * 2;
    // The 6 is the comma, line break, two quotes, colon and space around the name. At depth 4 the
    // name id needs 8 + 2 + 6 = 16 bytes; a piece past 160 takes the separate appends below, which
    // give the same bytes.
    if (depth >= 0 && spaces + name.size() + 6 <= sizeof piece) {
        char* p = piece;
        if (!first) *p++ = ',';
        if (!compact) {
            if (!first) *p++ = '\n';
            std::memset(p, ' ', spaces);
            p += spaces;
        }
        *p++ = '"';
        // The name goes in unescaped, so it must hold nothing that a JSON string has to escape.
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '"';
        *p++ = ':';
        if (!compact) *p++ = ' ';
        out.append(piece, static_cast<std::size_t>(p - piece));
        return;
    }
    if (compact) {
        if (!first) out += ',';
        out += '"';
        out += name;
        out += "\":";
        return;
    }
    if (!first) out += ",\n";
    indent(depth);
    out += '"';
    out += name;
    out += "\": ";
}

namespace {

// Slash decides whether "/" is escaped, and so whether it ends a run in jsonPlainEnd. False means
// s is not UTF-8; all of it is appended even then.
template <bool Slash>
bool appendEscaped(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    const char* p = s.data();
    const char* const end = s.data() + s.size();
    bool ascii = true;
    // Runs that need no escape go in whole: a data value's base64 runs to megabytes.
    while (true) {
        const char* run = p;
        p = jsonPlainEnd<Slash>(p, end);
        // Bytes past ASCII stop jsonPlainEnd but need no escape, so they stay in the run and just
        // note that the UTF-8 check is due.
        while (p != end && static_cast<unsigned char>(*p) >= 0x80) {
            ascii = false;
            p = jsonPlainEnd<Slash>(p + 1, end);
        }
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out += '"';
    // Pure ASCII is valid UTF-8, so the second pass over s is left to texts with higher bytes.
    return ascii || isValidUtf8(s);
}

} // namespace

bool appendJsonString(std::string& out, std::string_view s) { return appendEscaped<true>(out, s); }

bool appendLibraryJsonString(std::string& out, std::string_view s) { return appendEscaped<false>(out, s); }

void JsonTextWriter::uuid(const Uuid& id) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // Two quotes, 32 digits and 4 hyphens make 38; the hyphens before bytes 4, 6, 8 and 10 group
    // the digits 8-4-4-4-12.
    std::array<char, 38> text{};
    std::size_t n = 0;
    text[n++] = '"';
    const auto& bytes = id.bytes();
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = '-';
        text[n++] = digits[bytes[i] >> 4];
        text[n++] = digits[bytes[i] & 0x0F];
    }
    text[n++] = '"';
    out.append(text.data(), n);
}

void appendJsonNumber(std::string& out, double d) {
    // JSON has no form for infinity or NaN, and the library's conversion below takes finite values
    // only.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // The library's own conversion, so that the digits are its digits.
    std::array<char, 64> text{};
    const char* end = nlohmann::detail::to_chars(text.data(), text.data() + text.size(), d);
    out.append(text.data(), static_cast<std::size_t>(end - text.data()));
}

// depth is that of the line the list opens on: at depth 1 an element is indented by four spaces
// and the closing bracket by two.
void JsonTextWriter::strings(const std::vector<std::string>& list, int depth) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += compact ? "[" : "[\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += compact ? "," : ",\n";
        indent(depth + 1);
        string(list[i]);
    }
    close(depth, ']');
}

void JsonTextWriter::integers(const std::vector<int>& list, int depth) {
    if (list.empty()) {
        out += "[]";
        return;
    }
    out += compact ? "[" : "[\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += compact ? "," : ",\n";
        indent(depth + 1);
        integer(list[i]);
    }
    close(depth, ']');
}

// --- reading ------------------------------------------------------------------------------------

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// The first byte from p on that is not a space, or end.
const char* spacesEnd(const char* p, const char* end) {
    // Eight at a time: a pretty document's members stand indented by a dozen spaces and more.
    for (std::uint64_t v; end - p >= 8; p += 8) {
        std::memcpy(&v, p, 8);
        // Bytes equal to a space become zero. On a little-endian machine the first text byte is
        // the lowest, so with two spaces and then a quote (0x22) the lowest set bit is 17, and 17
        // / 8 = 2 gives p + 2. Elsewhere the byte loop below finds the place.
        if (const std::uint64_t other = v ^ (kOnes * ' ')) {
            if constexpr (std::endian::native == std::endian::little) return p + std::countr_zero(other) / 8;
            break;
        }
    }
    while (p != end && *p == ' ') ++p;
    return p;
}

} // namespace

void JsonCursor::skipSpace() {
    while (p_ != end_) {
        switch (*p_) {
        case ' ': p_ = spacesEnd(p_, end_); break;
        case '\n':
        case '\r':
        case '\t': ++p_; break;
        default: return;
        }
    }
}

bool JsonCursor::boolean(bool& out) {
    space();
    if (literal("true")) {
        out = true;
        return true;
    }
    if (literal("false")) {
        out = false;
        return true;
    }
    return false;
}

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// cp must be no surrogate and at most 0x10FFFF, which takeEscape sees to. U+20AC takes the
// three-byte branch: E0 | 2, 80 | 2 and 80 | 2C give E2 82 AC.
void appendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// What a lead byte allows: the sequence's length (none for a byte that leads none) and the range of
// the byte after it, which rules out overlong forms, surrogates and what lies past U+10FFFF.
struct Lead {
    unsigned char length, lo, hi;
};
constexpr std::array<Lead, 256> kLeads = [] {
    // No default members: GCC 12 drops them from an entry when the lambda sets one of its members.
    std::array<Lead, 256> leads{};
    for (Lead& lead : leads) lead = {0, 0x80, 0xBF};
    // C0 and C1 keep length 0, since they could lead only overlong forms of ASCII, and so do F5
    // and above, which lie past U+10FFFF.
    for (int c = 0xC2; c <= 0xDF; ++c) leads[c].length = 2;
    for (int c = 0xE0; c <= 0xEF; ++c) leads[c].length = 3;
    for (int c = 0xF0; c <= 0xF4; ++c) leads[c].length = 4;
    // The narrowed second bytes: E0 80 to E0 9F would spell code points under 0x800, ED A0 begins
    // at U+D800, F0 80 to F0 8F stay under 0x10000, and F4 90 begins at 0x110000.
    leads[0xE0].lo = 0xA0;
    leads[0xED].hi = 0x9F;
    leads[0xF0].lo = 0x90;
    leads[0xF4].hi = 0x8F;
    return leads;
}();

// The length of the UTF-8 sequence whose lead byte p is at, 0 unless it is whole and valid.
std::size_t sequenceLength(const char* p, const char* end) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const Lead lead = kLeads[u[0]];
    // The order counts: u[1] is read once the length, at least 2 by then, is known to fit before
    // end.
    if (lead.length == 0 || end - p < lead.length || u[1] < lead.lo || u[1] > lead.hi) return 0;
    if (lead.length >= 3 && !continuation(u[2])) return 0;
    if (lead.length == 4 && !continuation(u[3])) return 0;
    return lead.length;
}

bool takeHex4(const char*& p, const char* end, std::uint32_t& out) {
    if (end - p < 4) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
        const char c = *p++;
        out <<= 4;
        if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
        else return false;
    }
    return true;
}

bool takeEscape(const char*& p, const char* end, std::string& out) {
    if (p == end) return false;
    const char c = *p++;
    switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return false;
    }
    std::uint32_t cp = 0;
    if (!takeHex4(p, end, cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        std::uint32_t low = 0;
        if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return false;
        p += 2;
        if (!takeHex4(p, end, low) || low < 0xDC00 || low > 0xDFFF) return false;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    appendCodePoint(out, cp);
    return true;
}

// The end of the valid UTF-8 sequences that p begins, p itself when it begins none.
const char* sequencesEnd(const char* p, const char* end) {
    while (p != end && static_cast<unsigned char>(*p) >= 0x80) {
        const std::size_t n = sequenceLength(p, end);
        if (n == 0) break;
        p += n;
    }
    return p;
}

} // namespace

// p must be at the opening quote, which is passed without a look. On false, p stands where reading
// stopped and out may already hold part of the text.
bool readJsonString(const char*& p, const char* end, std::string& out) {
    ++p;
    // Valid UTF-8 stays in the run with the plain text around it, so that only an escape or the
    // closing quote appends.
    const char* run = p;
    while (true) {
        p = jsonPlainEnd(p, end);
        if (const char* text = sequencesEnd(p, end); text != p) {
            p = text;
            continue;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end || *p != '\\') break;
        ++p;
        if (!takeEscape(p, end, out)) return false;
        run = p;
    }
    // The closing quote, or what refuses the text: a control character, a bad sequence, the end.
    if (p == end || *p != '"') return false;
    ++p;
    return true;
}

bool JsonCursor::number(Number& out) {
    space();
    const char* start = p_;
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    // After a leading zero no digit is taken: of 012 the 12 is left for the caller, whose next or
    // atEnd refuses it.
    if (*p_ == '0') {
        ++p_;
    } else {
        while (p_ != end_ && isDigit(*p_)) ++p_;
    }
    const char* intEnd = p_;
    bool fraction = false;
    if (p_ != end_ && *p_ == '.') {
        ++p_;
        if (p_ == end_ || !isDigit(*p_)) return false;
        while (p_ != end_ && isDigit(*p_)) ++p_;
        fraction = true;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == end_ || !isDigit(*p_)) return false;
        while (p_ != end_ && isDigit(*p_)) ++p_;
        // An exponent alone makes the number floating, so integer refuses 1e3.
        fraction = true;
    }
    out.negative = negative;
    if (!fraction) {
        const char* digits = negative ? start + 1 : start;
        // Up to 18 digits fit either of the library's integer kinds; longer ones are its to sort out.
        if (intEnd - digits > 18) return false;
        std::uint64_t n = 0;
        for (const char* d = digits; d != intEnd; ++d) n = n * 10 + static_cast<std::uint64_t>(*d - '0');
        out.kind = Number::Kind::integer;
        out.magnitude = n;
        return true;
    }
    double d = 0;
    // from_chars ignores the locale and takes the minus sign itself, hence start and not the
    // digits. A value such as 1e999 comes back out of range and is refused.
    const auto [ptr, ec] = std::from_chars(start, p_, d);
    if (ec != std::errc{} || ptr != p_ || !std::isfinite(d)) return false;
    out.kind = Number::Kind::floating;
    out.value = d;
    return true;
}

bool JsonCursor::real(double& out) {
    Number n;
    if (!number(n)) return false;
    if (n.kind == Number::Kind::floating) out = n.value;
    else if (n.negative) out = static_cast<double>(-static_cast<std::int64_t>(n.magnitude));
    else out = static_cast<double>(n.magnitude);
    return true;
}

// depth counts the arrays and objects already open around the value and grows with the recursion,
// so kMaxDepth bounds the stack used. From depth 0, 200 nested levels pass and the next is
// refused.
bool JsonCursor::skip(int depth) {
    space();
    if (p_ == end_) return false;
    switch (*p_) {
    case '{':
    case '[': {
        if (depth >= kMaxDepth) return false;
        const char close = *p_ == '{' ? '}' : ']';
        const bool object = *p_ == '{';
        bool more = false;
        if (!open(*p_, more)) return false;
        std::string_view name;
        while (more) {
            if (object && !key(name)) return false;
            if (!skip(depth + 1) || !next(close, more)) return false;
        }
        return true;
    }
    case '"': {
        // Read in full so that bad escapes and bad UTF-8 are refused in a dropped value too.
        std::string s;
        return string(s);
    }
    case 't':
    case 'f': {
        bool b = false;
        return boolean(b);
    }
    case 'n': return literal("null");
    default: {
        // The limits of number hold here too: an integer of 19 digits is refused even though its
        // value is not wanted.
        Number n;
        return number(n);
    }
    }
}

} // namespace varnok
