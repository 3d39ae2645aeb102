#include "base/Json.h"

#include "base/L10n.h"

namespace varnok {

JsonError::JsonError(std::string path, const std::string& problem, Kind kind)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(problem),
      kind_(kind) {}

Json parseJson(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    } catch (const Json::parse_error& e) {
        throw JsonError({}, L("JSON として読めません（%@ バイト目）", std::to_string(e.byte)), JsonError::Kind::syntax);
    } catch (const Json::exception&) {
        // The library's other errors (a number out of range: "1e400") are the document's too.
        throw JsonError({}, L("JSON として読めません（数が範囲を超えています）"), JsonError::Kind::syntax);
    }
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
    return JsonValue(*it, childPath(key));
}

std::string JsonValue::childPath(std::string_view key) const {
    std::string p = path_;
    if (!p.empty()) p += '.';
    p += key;
    return p;
}

} // namespace varnok
