#include "base/Json.h"

namespace varnok {

JsonError::JsonError(std::string path, const std::string& problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(problem) {}

Json parseJson(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    } catch (const Json::parse_error& e) {
        throw JsonError({}, std::string("invalid JSON (") + e.what() + ")");
    }
}

std::string prettyJson(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

namespace detail {

std::string typeName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "array";
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "number";
    default: return "value";
    }
}

void failType(const JsonValue& v, const char* expected) {
    v.fail(std::string("expected ") + expected + ", found " + typeName(v.json()));
}

} // namespace detail

void JsonValue::fail(const std::string& problem) const { throw JsonError(path_, problem); }

void JsonValue::requireObject() const {
    if (!json_->is_object()) detail::failType(*this, "object");
}

void JsonValue::requireArray() const {
    if (!json_->is_array()) detail::failType(*this, "array");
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
