// Version order and the joining of two message sentences.

#include "update/Versions.h"

#include <gtest/gtest.h>

namespace varnok::UpdatePrompt {
namespace {

TEST(UpdateVersions, ComparesPieceByPiece) {
    const struct {
        const char* a;
        const char* b;
        bool newer;
    } cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.9.0", "1.9", false},
        {"1.9", "1.9.0", false},
        {"1.9.1", "1.9", true},
        {"2.1b", "2.0.1", false},       // 2.1b counts as 2.0
        {"2.0.1", "2.1b", true},
        {"1..2", "1.2", false},         // two dots count as one
        {"1..3", "1.2", true},
        {"1.2", "1.2", false},
        {"", "0", false},
        {"0.1", "", true},
        {"1.123456789012345678901234567890", "1.0", false},   // too long to read: 0
        {"1.1", "1.123456789012345678901234567890", true},
        {" 2", "1", false},             // a blank is no number
        {"1.+2", "1.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNewer(c.a, c.b), c.newer) << c.a << " against " << c.b;
    }
}

TEST(UpdateVersions, JoinsSentences) {
    const struct {
        const char* a;
        const char* b;
        const char* joined;
    } cases[] = {
        {"", "次。", "次。"},
        {"できませんでした。", "次。", "できませんでした。次。"},
        {"本当？", "次", "本当？次"},
        {"注意！", "次", "注意！次"},
        {"終わり．", "次", "終わり．次"},
        {"Failed", "次", "Failed 次"},
        {"Done.", "Next", "Done. Next"},   // a half-width stop takes the blank
    };
    for (const auto& c : cases) EXPECT_EQ(join(c.a, c.b), c.joined) << c.a;
}

} // namespace
} // namespace varnok::UpdatePrompt
