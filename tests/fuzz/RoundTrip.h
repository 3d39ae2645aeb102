#pragma once
// The property every reader with a writer keeps: what it read writes, and reads back as itself.

#include "FuzzTarget.h"
#include "base/Json.h"

#include <optional>
#include <string_view>

namespace varnok::fuzz {

template <class T>
void checkRoundTrip(const T& value) {
    // prettyJson refuses what JSON cannot hold (text that is not UTF-8) by throwing: a fault here.
    const std::string text = prettyJson(writeJson(value));
    const T again = decodeJson<T>(text);
    FUZZ_CHECK(again == value);
    FUZZ_CHECK(prettyJson(writeJson(again)) == text);
}

// Reads input with decode; what reads keeps the round trip. Returns the value read, if any.
template <class T, class Decode>
std::optional<T> readAndRoundTrip(std::string_view input, Decode decode) {
    std::optional<T> value;
    try {
        value = decode(input);
    } catch (const JsonError&) {
        return std::nullopt;
    }
    checkRoundTrip(*value);
    return value;
}

} // namespace varnok::fuzz
