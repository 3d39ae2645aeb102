#pragma once
// A text that a direct reader leaves to the JSON library: the reader refuses it, and the reading
// that falls back on the library throws the library's message for it.

#include "base/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace varnok::testing {

struct RefusedText {
    const char* name;
    std::string text;
    const char* message;
};

template <class Direct, class Decode>
void expectLeftToTheLibrary(const RefusedText& c, Direct&& direct, Decode&& decode) {
    EXPECT_FALSE(direct(c.text));
    try {
        decode(c.text);
        ADD_FAILURE() << "read";
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
}

} // namespace varnok::testing
