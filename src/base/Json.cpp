#include "base/Json.h"

#include "base/JsonElements.h"
#include "base/JsonOutline.h"
#include "base/JsonText.h"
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

    // p_ at the opening quote.
    bool string(std::string& out) { return readJsonString(p_, end_, out); }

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
    // The library reads any depth, but its copies, comparisons and writing recurse once a level:
    // outside input deeper than anything the program writes is refused before it becomes a tree.
    if (nestsDeeperThan(text, maxJsonDepth))
        throw JsonError({}, L("JSON の入れ子が %@ 段を超えています", std::to_string(maxJsonDepth)), JsonError::Kind::syntax);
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

namespace {

// False for what the library writes its own way or refuses: text that is not UTF-8, binary values.
bool appendDump(std::string& out, const Json& j) {
    using T = Json::value_t;
    switch (j.type()) {
    case T::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : j.get_ref<const Json::object_t&>()) {
            if (!first) out += ',';
            first = false;
            if (!appendLibraryJsonString(out, key)) return false;
            out += ':';
            if (!appendDump(out, value)) return false;
        }
        out += '}';
        return true;
    }
    case T::array: {
        out += '[';
        bool first = true;
        for (const Json& value : j.get_ref<const Json::array_t&>()) {
            if (!first) out += ',';
            first = false;
            if (!appendDump(out, value)) return false;
        }
        out += ']';
        return true;
    }
    case T::string: return appendLibraryJsonString(out, j.get_ref<const std::string&>());
    case T::boolean: out += j.get<bool>() ? "true" : "false"; return true;
    case T::number_integer: appendJsonInteger(out, j.get<std::int64_t>()); return true;
    case T::number_unsigned: appendJsonInteger(out, j.get<std::uint64_t>()); return true;
    case T::number_float: appendJsonNumber(out, j.get<double>()); return true;
    case T::null: out += "null"; return true;
    default: return false;
    }
}

} // namespace

std::string dumpJson(const Json& value) {
    if (std::string out; appendDump(out, value)) return out;
    return value.dump();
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
