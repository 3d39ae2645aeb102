// Any text through parseJson: it reads exactly what the library reads, to the same values, and
// refuses exactly what the library refuses; only a NUL byte, where the library stops reading and
// takes what came before, fails the whole text.

#include "FuzzTarget.h"
#include "JsonIdentical.h"
#include "base/Json.h"

#include <optional>

using varnok::Json;
using varnok::testing::identical;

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
    if (input.find('\0') != std::string_view::npos) {
        FUZZ_CHECK(!ours.has_value());
        return;
    }
    FUZZ_CHECK(library.has_value() == ours.has_value());
    if (library) FUZZ_CHECK(identical(*library, *ours));
}
