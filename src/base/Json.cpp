#include "base/Json.h"
#include "base/JsonElements.h"

#include "base/L10n.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace varnok {

JsonError::JsonError(std::string path, const std::string& problem, Kind kind)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(problem),
      kind_(kind) {}

namespace {

// A reader for the documents the program writes itself, several times faster than the library's
// own parser on large files. It takes only what the library would take with the same result;
// anything else (bad syntax, a byte-order mark, a very long integer, deep nesting) it leaves to the
// library, which parses it or reports the error as always.
class QuickReader {
public:
    explicit QuickReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool document(Json& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        return p_ == end_;
    }

    // The elements of a top-level array, each read as document() reads it and then let go.
    bool elements(const std::function<void(Json&)>& each) {
        skipSpace();
        if (p_ == end_ || *p_ != '[') return false;
        Json element;
        if (!items(']', [&] {
                if (!value(element, 1)) return false;
                each(element);
                element = nullptr;
                return true;
            }))
            return false;
        skipSpace();
        return p_ == end_;
    }

private:
    static constexpr int kMaxDepth = 200;

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

    bool value(Json& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return object(out, depth + 1);
        case '[': return array(out, depth + 1);
        case '"': {
            std::string s;
            if (!string(s)) return false;
            out = std::move(s);
            return true;
        }
        case 't':
            if (!literal("true")) return false;
            out = true;
            return true;
        case 'f':
            if (!literal("false")) return false;
            out = false;
            return true;
        case 'n':
            if (!literal("null")) return false;
            out = nullptr;
            return true;
        default: return number(out);
        }
    }

    bool object(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        std::string key;
        return items('}', [&] {
            if (p_ == end_ || *p_ != '"') return false;
            key.clear();
            if (!string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            // The program writes its keys sorted, so a key mostly goes at the end and needs one
            // comparison; a repeated key keeps its last value, as the library does.
            if (members.empty() || members.rbegin()->first < key)
                return value(members.emplace_hint(members.end(), key, Json())->second, depth);
            return value(members[key], depth);
        });
    }

    bool array(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        return items(']', [&] { return value(elements.emplace_back(), depth); });
    }

    // p_ at the opening bracket: items read by `item`, separated by commas, up to `close`.
    template <class Item>
    bool items(char close, Item&& item) {
        ++p_;
        skipSpace();
        if (p_ != end_ && *p_ == close) {
            ++p_;
            return true;
        }
        while (true) {
            if (!item()) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == close) {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            skipSpace();
        }
    }

    static bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

    // One UTF-8 sequence starting at p_ (a lead byte of 0x80 or above), appended whole.
    bool utf8(std::string& out) {
        const auto* u = reinterpret_cast<const unsigned char*>(p_);
        const std::size_t left = static_cast<std::size_t>(end_ - p_);
        const unsigned char c = u[0];
        std::size_t n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (left < n || u[1] < lo || u[1] > hi) return false;
        for (std::size_t k = 2; k < n; ++k)
            if (!continuation(u[k])) return false;
        out.append(p_, n);
        p_ += n;
        return true;
    }

    bool hex4(std::uint32_t& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = *p_++;
            out <<= 4;
            if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    static void append(std::string& out, std::uint32_t cp) {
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

    bool escape(std::string& out) {
        if (p_ == end_) return false;
        const char c = *p_++;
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
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append(out, cp);
        return true;
    }

    // Some byte of the eight is a quote, a backslash, a control character or not ASCII.
    static bool special(std::uint64_t v) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        const std::uint64_t quote = v ^ (ones * '"'), backslash = v ^ (ones * '\\');
        return (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((v - ones * 0x20) & ~v) | v) & highs;
    }

    // p_ at the opening quote.
    bool string(std::string& out) {
        ++p_;
        while (true) {
            const char* run = p_;
            // Plain text eight bytes at a time: the base64 of a data value runs to megabytes.
            for (std::uint64_t v; end_ - p_ >= 8; p_ += 8) {
                std::memcpy(&v, p_, 8);
                if (special(v)) break;
            }
            while (p_ != end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                ++p_;
                if (!escape(out)) return false;
            } else if (c >= 0x80) {
                if (!utf8(out)) return false;
            } else {
                return false;   // a control character
            }
        }
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    bool number(Json& out) {
        const char* start = p_;
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        const char* intEnd = p_;
        bool fraction = false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
            fraction = true;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
            fraction = true;
        }
        if (!fraction) {
            const char* digits = negative ? start + 1 : start;
            // Up to 18 digits fit either kind; longer ones are the library's to sort out.
            if (intEnd - digits > 18) return false;
            std::uint64_t n = 0;
            for (const char* d = digits; d != intEnd; ++d) n = n * 10 + static_cast<std::uint64_t>(*d - '0');
            if (negative) {
                out = -static_cast<std::int64_t>(n);
            } else {
                out = n;
            }
            return true;
        }
        double d = 0;
        const auto [ptr, ec] = std::from_chars(start, p_, d);
        // Out of range either way: the library says so, or gives what its own conversion gives.
        if (ec != std::errc{} || ptr != p_ || !std::isfinite(d)) return false;
        out = d;
        return true;
    }

    const char* p_;
    const char* end_;
};

} // namespace

Json parseJson(std::string_view text) {
    if (Json quick; QuickReader(text).document(quick)) return quick;
    // The library's lexer takes a NUL byte for the end of the input and would read only what stands
    // before it; JSON allows one nowhere, so the text fails at the first.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        throw JsonError({}, L("JSON として読めません（%@ バイト目）", std::to_string(nul + 1)), JsonError::Kind::syntax);
    try {
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    } catch (const Json::parse_error& e) {
        throw JsonError({}, L("JSON として読めません（%@ バイト目）", std::to_string(e.byte)), JsonError::Kind::syntax);
    } catch (const Json::exception&) {
        // The library's other errors (a number out of range: "1e400") are the document's too.
        throw JsonError({}, L("JSON として読めません（数が範囲を超えています）"), JsonError::Kind::syntax);
    }
}

bool eachQuickElement(std::string_view text, const std::function<void(Json&)>& each) {
    return QuickReader(text).elements(each);
}

std::string prettyJson(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

std::string compactJson(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

namespace detail {

std::string typeName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return L("オブジェクト");
    case Json::value_t::array: return L("配列");
    case Json::value_t::string: return L("文字列");
    case Json::value_t::boolean: return L("真偽値");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return L("整数");
    case Json::value_t::number_float: return L("数");
    default: return L("値");
    }
}

void failType(const JsonValue& v, const char* expected) {
    v.fail(L("%@のはずが%@です", L(expected), typeName(v.json())), JsonError::Kind::type);
}

void failMissing(const JsonValue& v) { v.fail(L("値がありません"), JsonError::Kind::missing); }
void failRange(const JsonValue& v) { v.fail(L("数が範囲を超えています")); }
void failNotInteger(const JsonValue& v) { v.fail(L("整数ではありません")); }
void failUnknownCase(const JsonValue& v, const std::string& name) { v.fail(L("「%@」は使えない値です", name)); }
void failUuid(const JsonValue& v) { v.fail(L("UUID の形ではありません")); }

} // namespace detail

void JsonValue::fail(const std::string& problem, JsonError::Kind kind) const { throw JsonError(path_, problem, kind); }

void JsonValue::requireObject() const {
    if (!json_->is_object()) detail::failType(*this, "オブジェクト");
}

void JsonValue::requireArray() const {
    if (!json_->is_array()) detail::failType(*this, "配列");
}

bool JsonValue::has(std::string_view key) const {
    requireObject();
    auto it = json_->find(key);
    return it != json_->end() && !it->is_null();
}

std::optional<JsonValue> JsonValue::member(std::string_view key) const {
    requireObject();
    auto it = json_->find(key);
    if (it == json_->end() || it->is_null()) return std::nullopt;
    return child(*it, key);
}

std::string JsonValue::childPath(std::string_view key) const {
    if (!tracked_) return {};
    std::string p = path_;
    if (!p.empty()) p += '.';
    p += key;
    return p;
}

} // namespace varnok
