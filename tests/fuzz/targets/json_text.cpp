// Any text through parseJson: it reads exactly what the library reads, to the same values, and
// refuses exactly what the library refuses.

#include "FuzzTarget.h"
#include "base/Json.h"

#include <cstring>
#include <optional>

namespace {

using varnok::Json;

bool identical(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::object:
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !identical(*i, *j)) return false;
        return true;
    case Json::value_t::array:
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!identical(a[k], b[k])) return false;
        return true;
    case Json::value_t::number_float: {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return a == b;
    }
}

} // namespace

VARNOK_FUZZ_TARGET(json_text) {
    std::optional<Json> library;
    try {
        library = Json::parse(input.begin(), input.end(), nullptr, true, false);
    } catch (const Json::exception&) {
    }
    std::optional<Json> ours;
    try {
        ours = varnok::parseJson(input);
    } catch (const varnok::JsonError&) {
    }
    FUZZ_CHECK(library.has_value() == ours.has_value());
    if (library) FUZZ_CHECK(identical(*library, *ours));
}
