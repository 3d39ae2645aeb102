// The fingerprint that names a stored cache: the same bytes give the same print, and any one bit
// changed anywhere, in the words or the tail, or one byte more or less, gives another.

#include "base/Fingerprint.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace varnok {
namespace {

TEST(Fingerprint, EveryBitAndEveryLengthCounts) {
    std::set<std::string> seen;
    for (std::size_t length = 0; length <= 24; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i);
        const std::string print = fingerprint(text);
        EXPECT_EQ(print.size(), 16u);
        EXPECT_EQ(print.find_first_not_of("0123456789abcdef"), std::string::npos) << print;
        EXPECT_EQ(fingerprint(std::string(text)), print);
        EXPECT_TRUE(seen.insert(print).second) << "length " << length;
        for (std::size_t at = 0; at < length; ++at)
            for (int bit = 0; bit < 8; ++bit) {
                std::string changed = text;
                changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
                EXPECT_NE(fingerprint(changed), print) << "length " << length << ", byte " << at << ", bit " << bit;
            }
    }
    EXPECT_NE(fingerprint(std::string(8, '\0')), fingerprint(std::string(9, '\0')));
}

} // namespace
} // namespace varnok
