#pragma once
// Strict JSON reading and sorted, pretty writing over nlohmann/json.
//
// The common reading rules: a missing key or a null value takes its default; a required key that is
// absent fails the document; a present value of the wrong type, an integer out of range, an unknown
// case name or a bad UUID fails the whole document with a message that names where it happened.
// A type T joins by specialising JsonTraits<T> with `static T read(const JsonValue&)` and
// `static Json write(const T&)`; enumerations join by specialising EnumCases<E>.

#include "base/EnumCases.h"
#include "base/JsonFwd.h"
#include "base/Numbers.h"
#include "base/Uuid.h"
#include "base/SharedVector.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnok {

// Value headers name Json through json_fwd.hpp: both must mean the library's one default type.
static_assert(std::is_same_v<Json, nlohmann::basic_json<>> &&
              std::is_same_v<OrderedJson, nlohmann::basic_json<nlohmann::ordered_map>>);

// A decoding failure: what() is the message for the user, path() where it happened ("[2].target").
class JsonError : public std::runtime_error {
public:
    // What went wrong: the text, a value of the wrong JSON type, a value of the right type that
    // does not read (an unknown case name, a bad UUID, a fraction in an integer), a missing value.
    enum class Kind { syntax, type, value, missing };

    JsonError(std::string path, const std::string& problem, Kind kind = Kind::value);
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }
    Kind kind() const { return kind_; }

private:
    std::string path_;
    std::string problem_;
    Kind kind_;
};

// Parses text strictly (no comments, no trailing commas); throws JsonError on bad syntax and on
// anything else the library refuses (a number too large for a double, text that is not UTF-8).
Json parseJson(std::string_view text);
// Pretty-printed with sorted keys and a final newline.
std::string prettyJson(const Json& value);

// On one line, no final newline, members in the order they were set; bytes that are not UTF-8 are
// written as U+FFFD.
std::string compactJson(const OrderedJson& value);
// The library's dump(): on one line, sorted keys, "/" as it stands; the same bytes, written a run
// at a time. Text that is not UTF-8 throws the library's error.
std::string dumpJson(const Json& value);

// --- reading ------------------------------------------------------------------------------------

// A value inside a document being read, with its path for messages.
class JsonValue {
public:
    JsonValue(const Json& json, std::string path = {}) : json_(&json), path_(std::move(path)) {}
    // A value whose children keep no path: paths cost a string per member, and only a failure
    // needs one, so readJson reads untracked first and again, tracked, when that fails.
    static JsonValue untracked(const Json& json) { return JsonValue(json, {}, false); }

    const Json& json() const { return *json_; }
    const std::string& path() const { return path_; }
    bool isNull() const { return json_->is_null(); }

    [[noreturn]] void fail(const std::string& problem, JsonError::Kind kind = JsonError::Kind::value) const;

    template <class T>
    T as() const;

    // Object access. Each throws when this value is not an object.
    void requireObject() const;
    bool has(std::string_view key) const;                       // present and not null
    std::optional<JsonValue> member(std::string_view key) const; // present and not null
    template <class T>
    T required(std::string_view key) const;
    template <class T>
    std::optional<T> optional(std::string_view key) const;
    template <class T>
    T get(std::string_view key, T fallback) const { return optional<T>(key).value_or(std::move(fallback)); }

    // Array access.
    void requireArray() const;
    template <class T>
    std::vector<T> elements() const;

    std::string childPath(std::string_view key) const;
    // The member or element as a value of its own, tracked as this one is.
    JsonValue child(const Json& json, std::string_view key) const { return JsonValue(json, childPath(key), tracked_); }
    JsonValue element(const Json& json, std::size_t index) const {
        return JsonValue(json, tracked_ ? path_ + "[" + std::to_string(index) + "]" : std::string(), tracked_);
    }

private:
    JsonValue(const Json& json, std::string path, bool tracked) : json_(&json), path_(std::move(path)), tracked_(tracked) {}

    const Json* json_;
    std::string path_;
    bool tracked_ = true;
};

// A failure reads once more with paths, so that the error says where; readers are deterministic.
template <class T>
T readJson(const Json& json) {
    try {
        return JsonValue::untracked(json).as<T>();
    } catch (const JsonError&) {
    }
    return JsonValue(json).as<T>();
}

template <class T>
Json writeJson(const T& value) { return JsonTraits<T>::write(value); }

// Reads a whole document from text: syntax and decoding errors both arrive as JsonError.
template <class T>
T decodeJson(std::string_view text) { return readJson<T>(parseJson(text)); }

namespace detail {
std::string typeName(const Json& j);
// The problems, worded for the notice that shows them.
[[noreturn]] void failType(const JsonValue& v, const char* expected);
[[noreturn]] void failMissing(const JsonValue& v);
[[noreturn]] void failRange(const JsonValue& v);
[[noreturn]] void failNotInteger(const JsonValue& v);
[[noreturn]] void failUnknownCase(const JsonValue& v, const std::string& name);
[[noreturn]] void failUuid(const JsonValue& v);
}

template <class T>
T JsonValue::as() const { return JsonTraits<T>::read(*this); }

template <class T>
T JsonValue::required(std::string_view key) const {
    requireObject();
    auto it = json_->find(key);
    if (it == json_->end() || it->is_null()) {
        detail::failMissing(child(*json_, key));
    }
    return child(*it, key).as<T>();
}

template <class T>
std::optional<T> JsonValue::optional(std::string_view key) const {
    requireObject();
    auto it = json_->find(key);
    if (it == json_->end() || it->is_null()) return std::nullopt;
    return child(*it, key).as<T>();
}

template <class T>
std::vector<T> JsonValue::elements() const {
    requireArray();
    std::vector<T> out;
    out.reserve(json_->size());
    std::size_t i = 0;
    for (const auto& e : *json_) out.push_back(element(e, i++).as<T>());
    return out;
}

template <>
struct JsonTraits<bool> {
    static bool read(const JsonValue& v) {
        if (!v.json().is_boolean()) detail::failType(v, "真偽値");
        return v.json().get<bool>();
    }
    static Json write(bool b) { return b; }
};

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct JsonTraits<T> {
    static T read(const JsonValue& v) {
        const Json& j = v.json();
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) detail::failRange(v);
            return static_cast<T>(u);
        }
        if (j.is_number_integer()) {
            auto s = j.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (s < 0) detail::failRange(v);
                if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    detail::failRange(v);
            } else {
                if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    s > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    detail::failRange(v);
            }
            return static_cast<T>(s);
        }
        if (j.is_number_float()) {
            // A whole number written with a fraction part (2.0) still reads, as the platform decoder does.
            const double d = j.get<double>();
            if (!std::isfinite(d) || std::trunc(d) != d) detail::failNotInteger(v);
            const auto n = exactInteger<T>(d);
            if (!n) detail::failRange(v);
            return *n;
        }
        detail::failType(v, "整数");
    }
    static Json write(T n) { return n; }
};

template <>
struct JsonTraits<double> {
    static double read(const JsonValue& v) {
        if (!v.json().is_number()) detail::failType(v, "数");
        // JSON has no infinity or NaN, so no writer could store one back.
        const double d = v.json().get<double>();
        if (!std::isfinite(d)) detail::failRange(v);
        return d;
    }
    static Json write(double d) { return d; }
};

template <>
struct JsonTraits<std::string> {
    static std::string read(const JsonValue& v) {
        if (!v.json().is_string()) detail::failType(v, "文字列");
        return v.json().get<std::string>();
    }
    static Json write(const std::string& s) { return s; }
};

template <>
struct JsonTraits<Uuid> {
    static Uuid read(const JsonValue& v) {
        if (!v.json().is_string()) detail::failType(v, "UUID の文字列");
        auto u = Uuid::parse(v.json().get_ref<const std::string&>());
        if (!u) detail::failUuid(v);
        return *u;
    }
    static Json write(const Uuid& u) { return u.string(); }
};

template <NamedEnum E>
struct JsonTraits<E> {
    static E read(const JsonValue& v) {
        if (!v.json().is_string()) detail::failType(v, "文字列");
        const auto& s = v.json().get_ref<const std::string&>();
        auto e = caseNamed<E>(s);
        if (!e) detail::failUnknownCase(v, s);
        return *e;
    }
    static Json write(E e) { return std::string(caseName(e)); }
};

template <class T>
struct JsonTraits<std::vector<T>> {
    static std::vector<T> read(const JsonValue& v) { return v.elements<T>(); }
    static Json write(const std::vector<T>& list) {
        Json out = Json::array();
        for (const auto& x : list) out.push_back(JsonTraits<T>::write(x));
        return out;
    }
};

template <class T>
struct JsonTraits<SharedVector<T>> {
    static SharedVector<T> read(const JsonValue& v) { return JsonTraits<std::vector<T>>::read(v); }
    static Json write(const SharedVector<T>& list) { return JsonTraits<std::vector<T>>::write(list.get()); }
};

// An object read as a map from its keys to values of one type (names by bundle id and the like).
template <class T>
struct JsonTraits<std::map<std::string, T>> {
    static std::map<std::string, T> read(const JsonValue& v) {
        v.requireObject();
        std::map<std::string, T> out;
        for (const auto& [key, value] : v.json().items()) out.emplace(key, v.child(value, key).template as<T>());
        return out;
    }
    static Json write(const std::map<std::string, T>& map) {
        Json out = Json::object();
        for (const auto& [key, value] : map) out[key] = JsonTraits<T>::write(value);
        return out;
    }
};

// --- writing ------------------------------------------------------------------------------------

// Builds an object member by member; optional members without a value are left out.
class JsonObjectWriter {
public:
    template <class T>
    JsonObjectWriter& set(const std::string& key, const T& value) {
        json_[key] = JsonTraits<T>::write(value);
        return *this;
    }
    template <class T>
    JsonObjectWriter& set(const std::string& key, const std::optional<T>& value) {
        if (value) json_[key] = JsonTraits<T>::write(*value);
        return *this;
    }
    JsonObjectWriter& set(const std::string& key, const char* value) {
        json_[key] = value;
        return *this;
    }
    JsonObjectWriter& raw(const std::string& key, Json value) {
        json_[key] = std::move(value);
        return *this;
    }
    Json done() && { return std::move(json_); }
    const Json& json() const { return json_; }

private:
    Json json_ = Json::object();
};

} // namespace varnok
