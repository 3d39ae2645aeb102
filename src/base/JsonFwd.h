#pragma once
// The JSON names a value header needs to declare its file form (JsonTraits<T> with read and write,
// functions taking or giving Json) without including the JSON library itself, which costs seconds
// of compile time in every unit that reaches it. The bodies include base/Json.h.

#include <nlohmann/json_fwd.hpp>

namespace varnok {

using Json = nlohmann::json;                 // objects are std::map: keys come out sorted
using OrderedJson = nlohmann::ordered_json;  // keys in the order they were set

class JsonValue;
class JsonError;

template <class T>
struct JsonTraits;   // read(const JsonValue&) -> T, write(const T&) -> Json

} // namespace varnok
