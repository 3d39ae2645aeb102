#include "platform/virtual/VirtualImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace varnok::platform {
namespace {

Picture onePixel() { return Picture{1, 1, {10, 20, 30, 255}}; }

void put32le(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void put32be(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xff);
}

TEST(VirtualImagesTest, BothFormsReadBackWhatTheyWrite) {
    EXPECT_EQ(VirtualImages::readPng(VirtualImages::png(onePixel())), onePixel());
    EXPECT_EQ(VirtualImages::readPixels(VirtualImages::pixels(onePixel())), onePixel());
}

// Sizes from the file are refused before anything is allocated, however large: the product of two
// 32-bit sizes must not overflow on the way to the check.
TEST(VirtualImagesTest, SizesBeyondTheLimitAreRefusedInBothForms) {
    const struct { std::uint32_t width, height; } cases[] = {
        {0xffffffff, 0xffffffff}, {0x80000000, 0x80000000}, {65536, 65536}, {0xffffffff, 1}, {1, 0}, {0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "×" + std::to_string(c.height));
        std::string pixels = VirtualImages::pixels(onePixel());
        put32le(pixels, 4, c.width);
        put32le(pixels, 8, c.height);
        EXPECT_FALSE(VirtualImages::readPixels(pixels));

        std::string png = VirtualImages::png(onePixel());
        put32be(png, 16, c.width);   // the IHDR chunk's data starts after the signature and its head
        put32be(png, 20, c.height);
        EXPECT_FALSE(VirtualImages::readPng(png));
    }
}

TEST(VirtualImagesTest, APictureAtTheLimitIsWithinIt) {
    EXPECT_TRUE(VirtualImages::withinLimit(VirtualImages::maxPixels, 1));
    EXPECT_TRUE(VirtualImages::withinLimit(8192, 8192));
    EXPECT_FALSE(VirtualImages::withinLimit(8192, 8193));
    EXPECT_FALSE(VirtualImages::withinLimit(-1, -1));
}

} // namespace
} // namespace varnok::platform
