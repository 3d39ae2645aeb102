#pragma once
// The property every reader with a writer keeps: what it read writes, and reads back as itself.

#include "FuzzTarget.h"
#include "base/Json.h"

namespace varnok::fuzz {

template <class T>
void checkRoundTrip(const T& value) {
    // prettyJson refuses what JSON cannot hold (text that is not UTF-8) by throwing: a fault here.
    const std::string text = prettyJson(writeJson(value));
    const T again = decodeJson<T>(text);
    FUZZ_CHECK(again == value);
    FUZZ_CHECK(prettyJson(writeJson(again)) == text);
}

} // namespace varnok::fuzz
