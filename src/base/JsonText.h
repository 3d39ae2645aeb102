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

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// The pieces of the store's form, appended to out. A string that is not UTF-8 is still appended and
// answered false: the library refuses it.
bool appendJsonString(std::string& out, std::string_view s);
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

    void indent(int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }
    // Opens the member: ",\n" before all but the first, the indentation, the quoted name and ": ".
    void key(int depth, std::string_view name, bool first);
    void string(std::string_view s) {
        if (!appendJsonString(out, s)) valid = false;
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
        out += "[\n";
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) out += ",\n";
            indent(depth + 1);
            each(list[i], depth + 1);
        }
        out += '\n';
        indent(depth);
        out += ']';
    }
    void close(int depth, char bracket) {
        out += '\n';
        indent(depth);
        out += bracket;
    }
};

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
    bool atEnd();
    // Space, then c, taken when it is next.
    bool take(char c);
    // Space, then the opening bracket of a list or object; more tells whether an item follows.
    bool open(char bracket, bool& more);
    // After an item: space, then "," (more) or the closing bracket (no more).
    bool next(char close, bool& more);
    // A member's name and its colon.
    bool key(std::string& out);
    // Space, then the word "null", taken when it is next.
    bool null();

    bool string(std::string& out);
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

private:
    static constexpr int kMaxDepth = 200;

    void space() {
        // Compact text has none: one look.
        if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ') return;
        skipSpace();
    }
    void skipSpace();
    bool literal(std::string_view word);

    const char* p_;
    const char* end_;
};

} // namespace varnok
