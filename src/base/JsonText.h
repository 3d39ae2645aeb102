#pragma once
// JSON text read and written straight to and from values, for the large documents whose DOM costs
// more than the rest of their handling.
//
// JsonTextWriter gives the bytes the store writes for a document (Store::encode): two-space
// indentation, "key": value, non-ASCII as UTF-8, control characters escaped as the JSON library
// does, "/" escaped. The caller writes the keys in sorted order. Text that is not UTF-8, which the
// library refuses, only marks the writer invalid.
//
// JsonCursor reads a document token by token and takes only what the library would read the same
// way; anything else (bad syntax, a very long integer, a number out of range, deep nesting) it
// refuses by returning false, so that the caller hands the text to the library, which reads it or
// reports the error as always.

#include "base/Uuid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnok {

// The pieces of the store's form, appended to out. A string that is not UTF-8 is still appended and
// answered false: the library refuses it.
bool appendJsonString(std::string& out, std::string_view s);
// The same as the library writes it: "/" as it stands.
bool appendLibraryJsonString(std::string& out, std::string_view s);
// As the library writes a double: shortest round trip, ".0" on whole numbers, null when not finite.
void appendJsonNumber(std::string& out, double d);
template <class N>
void appendJsonInteger(std::string& out, N n) {
    std::array<char, 24> text{};
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), n);
    out.append(text.data(), static_cast<std::size_t>(end - text.data()));
}

// Reads the JSON string whose opening quote p is at, appending its text to out, p ending after the
// closing quote; false for what the library refuses (a control character, a bad escape or surrogate,
// text that is not UTF-8).
bool readJsonString(const char*& p, const char* end, std::string& out);

class JsonTextWriter {
public:
    std::string out;
    bool valid = true;
    // The library's compact bytes instead (its dump(): no white space, "/" as it stands), those of
    // the defaults caches.
    bool compact = false;

    void indent(int depth) {
        if (!compact) out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }
    // Opens the member: ",\n" before all but the first, the indentation, the quoted name and ": ".
    void key(int depth, std::string_view name, bool first);
    // Opens an object.
    void open() { out += compact ? "{" : "{\n"; }
    void string(std::string_view s) {
        if (!(compact ? appendLibraryJsonString(out, s) : appendJsonString(out, s))) valid = false;
    }
    void uuid(const Uuid& id);
    void boolean(bool b) { out += b ? "true" : "false"; }
    void integer(std::int64_t n) { appendJsonInteger(out, n); }
    void number(double d) { appendJsonNumber(out, d); }
    void strings(const std::vector<std::string>& list, int depth);
    void integers(const std::vector<int>& list, int depth);

    // Arrays of objects: open, each element's start, close.
    template <class T, class Each>
    void array(const std::vector<T>& list, int depth, Each&& each) {
        if (list.empty()) {
            out += "[]";
            return;
        }
        out += compact ? "[" : "[\n";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) out += compact ? "," : ",\n";
            indent(depth + 1);
            each(list[i], depth + 1);
        }
        close(depth, ']');
    }
    void close(int depth, char bracket) {
        if (!compact) {
            out += '\n';
            indent(depth);
        }
        out += bracket;
    }
};

// The first byte from p on that a JSON string does not hold as it stands (a quote, a backslash, a
// control character, a byte that is not ASCII, and "/" too when Slash, as the store writes it), or
// end.
template <bool Slash = false>
inline const char* jsonPlainEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: the base64 of a data value runs to megabytes, and most keys fit in one.
    const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Compared as signed bytes, those past ASCII are below the space with the control characters.
        __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                       _mm_cmplt_epi8(v, space));
        if constexpr (Slash) special = _mm_or_si128(special, _mm_cmpeq_epi8(v, _mm_set1_epi8('/')));
        if (const int mask = _mm_movemask_epi8(special)) return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    for (std::uint64_t v; end - p >= 8; p += 8) {
        std::memcpy(&v, p, 8);
        // The high bit of each special byte. A borrow can mark bytes above the lowest marked one,
        // never below it: the lowest is exact.
        const std::uint64_t quote = v ^ (ones * '"'), backslash = v ^ (ones * '\\');
        std::uint64_t special =
            ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((v - ones * 0x20) & ~v) | v;
        if constexpr (Slash) {
            const std::uint64_t slash = v ^ (ones * '/');
            special |= (slash - ones) & ~slash;
        }
        if (special & highs) {
            if constexpr (std::endian::native == std::endian::little) return p + std::countr_zero(special & highs) / 8;
            break;
        }
    }
    while (p != end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80 || (Slash && c == '/')) break;
        ++p;
    }
    return p;
}

// The index of name in names, which are sorted; -1 when it is none of them. hint is where the last
// one was found plus one: members written in sorted order are found at the first look.
template <std::size_t N>
int jsonMemberIndex(const std::array<std::string_view, N>& names, std::string_view name, std::size_t& hint) {
    if (hint < N && names[hint] == name) return static_cast<int>(hint++);
    const auto it = std::lower_bound(names.begin(), names.end(), name);
    if (it == names.end() || *it != name) return -1;
    hint = static_cast<std::size_t>(it - names.begin()) + 1;
    return static_cast<int>(it - names.begin());
}

class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    struct Number {
        enum class Kind { integer, floating } kind = Kind::integer;
        bool negative = false;
        std::uint64_t magnitude = 0;   // an integer's
        double value = 0;              // a floating one's
    };

    // Space, then the end of the text.
    bool atEnd() {
        space();
        return p_ == end_;
    }
    // Space, then c, taken when it is next.
    bool take(char c) {
        space();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }
    // Space, then the opening bracket of a list or object; more tells whether an item follows.
    bool open(char bracket, bool& more) {
        if (!take(bracket)) return false;
        space();
        more = !(p_ != end_ && *p_ == (bracket == '[' ? ']' : '}'));
        if (!more) ++p_;
        return true;
    }
    // After an item: space, then "," (more) or the closing bracket (no more).
    bool next(char close, bool& more) {
        space();
        if (p_ == end_) return false;
        more = *p_ == ',';
        if (!more && *p_ != close) return false;
        ++p_;
        return true;
    }
    // A member's name and its colon.
    bool key(std::string& out) {
        out.clear();
        return string(out) && take(':');
    }
    // The same, the name as a view (below).
    bool key(std::string_view& out) { return string(out) && take(':'); }
    // The same, the name answered as its index in names (sorted; jsonMemberIndex), -1 for one not
    // among them. The name expected next is matched where it stands.
    template <std::size_t N>
    bool member(const std::array<std::string_view, N>& names, std::size_t& hint, int& index) {
        space();
        // A member left out of the text only moves the expected name on by one or two.
        for (std::size_t at = hint; at < N && at < hint + 3; ++at)
            if (exactly(names[at])) {
                index = static_cast<int>(at);
                hint = at + 1;
                return take(':');
            }
        std::string_view name;
        if (!string(name)) return false;
        index = jsonMemberIndex(names, name, hint);
        return take(':');
    }
    // Space, then the word "null", taken when it is next.
    bool null() {
        space();
        return literal("null");
    }

    // A string, appended to out.
    bool string(std::string& out) {
        space();
        if (p_ == end_ || *p_ != '"') return false;
        const char* const start = p_ + 1;
        if (const char* q = jsonPlainEnd(start, end_); q != end_ && *q == '"') {
            // Most of a record's texts are empty.
            if (q != start) out.append(start, static_cast<std::size_t>(q - start));
            p_ = q + 1;
            return true;
        }
        return readJsonString(p_, end_, out);
    }
    // A string seen where it stands in the text or, when it holds an escape, in the cursor's own
    // buffer; good until the next call.
    bool string(std::string_view& out) {
        space();
        if (p_ == end_ || *p_ != '"') return false;
        const char* const start = p_ + 1;
        if (const char* q = jsonPlainEnd(start, end_); q != end_ && *q == '"') {
            out = std::string_view(start, static_cast<std::size_t>(q - start));
            p_ = q + 1;
            return true;
        }
        buffer_.clear();
        if (!readJsonString(p_, end_, buffer_)) return false;
        out = buffer_;
        return true;
    }
    bool boolean(bool& out);
    bool number(Number& out);
    // An integer, or a number of any kind as a double, in the library's way.
    template <class I>
    bool integer(I& out, std::int64_t min, std::uint64_t max) {
        Number n;
        if (!number(n) || n.kind != Number::Kind::integer) return false;
        if (n.negative) {
            // At most 18 digits: the magnitude fits a signed integer.
            const std::int64_t value = -static_cast<std::int64_t>(n.magnitude);
            if (value < min) return false;
            out = static_cast<I>(value);
        } else {
            if (n.magnitude > max) return false;
            out = static_cast<I>(n.magnitude);
        }
        return true;
    }
    bool real(double& out);
    // Any value, checked as the library would and let go.
    bool skip(int depth = 0);
    // The same, the value's text given as it stands.
    bool skip(std::string_view& raw, int depth) {
        space();
        const char* const start = p_;
        if (!skip(depth)) return false;
        raw = std::string_view(start, static_cast<std::size_t>(p_ - start));
        return true;
    }

private:
    static constexpr int kMaxDepth = 200;

    void space() {
        // Compact text has none: one look.
        if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ') return;
        // Pretty text's one space after a member's colon.
        if (end_ - p_ >= 2 && p_[0] == ' ' && static_cast<unsigned char>(p_[1]) > ' ') {
            ++p_;
            return;
        }
        skipSpace();
    }
    void skipSpace();
    // The string whose text is name, with no escape, taken when it is next.
    bool exactly(std::string_view name) {
        const std::size_t n = name.size();
        if (static_cast<std::size_t>(end_ - p_) < n + 2 || p_[0] != '"' || p_[n + 1] != '"') return false;
        for (std::size_t i = 0; i < n; ++i)
            if (p_[i + 1] != name[i]) return false;
        p_ += n + 2;
        return true;
    }
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
        p_ += word.size();
        return true;
    }

    const char* p_;
    const char* end_;
    std::string buffer_;
};

} // namespace varnok
