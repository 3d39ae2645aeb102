/*
 * These tests check the conversion of pictures to gray, their shrinking, and the search for a
 * small image in a larger one. Screens are made from seeded noise, so each run sees the same
 * pixels; templates are cut from them or pasted in, which fixes the position and score that match
 * must return. Flat images serve where the score itself is worked out by hand.
 */
#include "macro/MacroImage.h"

#include <gtest/gtest.h>

namespace varnok {
namespace {

using MacroImage::Match;

GrayImage filled(int w, int h, std::uint8_t level) { return {w, h, std::vector<std::uint8_t>(std::size_t(w) * h, level)}; }

// A screen of blocky noise: blocks of 8 × 8 pixels, each its own gray, as screens have areas; no
// two places alike.
GrayImage noise(int w, int h, std::uint32_t seed = 7) {
    // The same seed gives the same picture. The extra block in each direction covers a remainder:
    // at width 300, columns 296 to 299 fall in block 37.
    GrayImage g = filled(w, h, 0);
    std::vector<std::uint8_t> blocks(std::size_t(w / 8 + 1) * (h / 8 + 1));
    for (auto& b : blocks) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.px[std::size_t(y) * w + x] = blocks[std::size_t(y / 8) * (w / 8 + 1) + x / 8];
    return g;
}

// Does not check bounds: the rectangle must lie inside g.
GrayImage cut(const GrayImage& g, int x, int y, int w, int h) {
    GrayImage out = filled(w, h, 0);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) out.px[std::size_t(r) * w + c] = g.px[std::size_t(y + r) * g.w + x + c];
    return out;
}

// Overwrites g in place; t must fit at x, y.
void paste(GrayImage& g, const GrayImage& t, int x, int y) {
    for (int r = 0; r < t.h; ++r)
        for (int c = 0; c < t.w; ++c) g.px[std::size_t(y + r) * g.w + x + c] = t.px[std::size_t(r) * t.w + c];
}

TEST(GrayImage, ChannelsWeighAfterCompositingOnBlack) {
    platform::Picture p{4, 1, {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 128, 255, 255, 255, 0}};
    const auto g = GrayImage::from(p);
    ASSERT_TRUE(g);
    // Full red gives 76 and full green 150. White at alpha 128 over black gives 128, and at alpha
    // 0 nothing of its color is left.
    EXPECT_EQ(g->px, (std::vector<std::uint8_t>{76, 150, 128, 0}));
    EXPECT_FALSE(GrayImage::from({0, 0, {}}));
    EXPECT_FALSE(GrayImage::from({2, 2, {1, 2, 3}})) << "a buffer that does not fit";
}

TEST(GrayImage, ShrinkingAveragesBlocksAndDropsTheRest) {
    GrayImage g = filled(10, 9, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x) g.px[std::size_t(y) * 10 + x] = static_cast<std::uint8_t>(x * 10 + y);
    const GrayImage s = g.shrunk(4);
    // Ten columns hold two whole blocks of 4 and nine rows two, so columns 8 and 9 and row 8 are
    // dropped.
    EXPECT_EQ(s.w, 2);
    EXPECT_EQ(s.h, 2);
    // The block of columns 0…3 and rows 0…3: (0+10+20+30)/4 + (0+1+2+3)/4 = 15 + 1.5, rounded down.
    EXPECT_EQ(s.px, (std::vector<std::uint8_t>{16, 56, 20, 60}));
    EXPECT_EQ(g.shrunk(1), g);
    EXPECT_EQ(g.shrunk(0), g);
}

TEST(MacroImageMatch, FindsTheTemplateWhereverItLies) {
    const GrayImage screen = noise(300, 200);
    struct Case {
        const char* name;
        int x, y, w, h, factor;
    } cases[] = {
        {"12 × 12: at full resolution", 37, 21, 12, 12, 4},
        {"16 × 16: shrunk by 4", 37, 21, 16, 16, 4},
        {"a wide one off the grid", 201, 150, 60, 22, 4},
        {"factor 0 acts as 1", 5, 6, 20, 20, 0},
        {"a negative factor acts as 1", 5, 6, 20, 20, -3},
        {"at the far corner", 280, 180, 20, 20, 4},
    };
    // The score is 0 because the template is an exact copy. Position 37, 21 is no multiple of 4,
    // so a hit on the shrunk image alone could not give it.
    for (const Case& c : cases)
        EXPECT_EQ(MacroImage::match(screen, cut(screen, c.x, c.y, c.w, c.h), c.factor), (Match{c.x, c.y, 0})) << c.name;
}

TEST(MacroImageMatch, TiesGoUpThenLeftAndTooLargeFindsNothing) {
    GrayImage screen = noise(200, 120);
    const GrayImage t = noise(24, 24, 99);
    paste(screen, t, 140, 80);
    paste(screen, t, 20, 80);
    paste(screen, t, 100, 8);
    // The copy at 20, 80 lies further left, but the higher row decides first.
    EXPECT_EQ(MacroImage::match(screen, t), (Match{100, 8, 0}));
    EXPECT_FALSE(MacroImage::match(screen, filled(201, 10, 0)));
    EXPECT_FALSE(MacroImage::match(screen, filled(10, 121, 0)));
    EXPECT_EQ(MacroImage::match(screen, cut(screen, 0, 0, 200, 120)), (Match{0, 0, 0})) << "as large as the screen";
}

TEST(MacroImageMatch, TheScoreIsTheMeanDifferenceRoundedDown) {
    // On flat images every place differs by 38 − 20 = 18.
    EXPECT_EQ(MacroImage::match(filled(64, 64, 38), filled(16, 16, 20))->score, 18);
    EXPECT_EQ(MacroImage::match(filled(64, 64, 39), filled(16, 16, 20))->score, 19);
    GrayImage t = filled(16, 16, 20);
    t.px[0] = 19;   // 18 × 256 + 1: still 18
    EXPECT_EQ(MacroImage::match(filled(64, 64, 38), t)->score, 18);
}

} // namespace
} // namespace varnok
