// A UUID's text: read in either case and written in capitals; anything but 32 hex digits in the
// 8-4-4-4-12 groups is no UUID, whichever character is wrong.

#include "base/Uuid.h"

#include <gtest/gtest.h>

#include <string>

namespace varnok {
namespace {

constexpr const char* kText = "0D6E1A10-9ABC-4DEF-8000-00000000000A";

TEST(Uuid, ReadsEitherCaseAndWritesCapitals) {
    for (const char* text : {kText, "0d6e1a10-9abc-4def-8000-00000000000a", "0d6E1a10-9AbC-4dEf-8000-00000000000A"}) {
        SCOPED_TRACE(text);
        const auto id = Uuid::parse(text);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->string(), kText);
    }
    const Uuid drawn = Uuid::random();
    EXPECT_EQ(Uuid::parse(drawn.string()), drawn);
}

TEST(Uuid, AnyWrongCharacterIsNoUuid) {
    const std::string good = kText;
    for (std::size_t at = 0; at < good.size(); ++at) {
        const bool dash = good[at] == '-';
        // A dash where a digit stands, a digit where a dash stands, and bytes that are no digit.
        for (char bad : {dash ? '0' : '-', 'g', 'G', ' ', '\0', '/', ':', '@', '`', static_cast<char>(0xC3)}) {
            if (dash && bad == '-') continue;
            std::string text = good;
            text[at] = bad;
            EXPECT_FALSE(Uuid::parse(text)) << "position " << at << ": " << text;
        }
    }
    for (const char* text : {"", "0D6E1A10-9ABC-4DEF-8000-00000000000", "0D6E1A10-9ABC-4DEF-8000-00000000000A0",
                             "{0D6E1A10-9ABC-4DEF-8000-00000000000A}", "0D6E1A109ABC4DEF800000000000000A"})
        EXPECT_FALSE(Uuid::parse(text)) << text;
}

} // namespace
} // namespace varnok
