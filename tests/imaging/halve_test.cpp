/*
 * Fills small RGBA pictures with a byte pattern and checks vm::halve_rgba on them: each output
 * pixel is a 2 x 2 average rounded down, a side of 1 stays 1, and pixel data too short for the
 * stated size gives an empty picture.
 */
#include <gtest/gtest.h>

#include "imaging/halve.h"

namespace {

vm::RgbaImage picture(uint32_t w, uint32_t h) {
    vm::RgbaImage img{std::vector<uint8_t>(size_t(w) * h * 4), w, h};
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i * 7 + 3);
    return img;
}

TEST(HalveRgba, SizesAndAverages) {
    const vm::RgbaImage one = picture(1, 1);
    const vm::RgbaImage same = vm::halve_rgba(one);
    EXPECT_EQ(same.width, 1u);
    EXPECT_EQ(same.height, 1u);
    EXPECT_EQ(same.pixels, one.pixels);

    const vm::RgbaImage three = picture(3, 3);
    // The third row and column have no partner, so they add nothing to the one output pixel.
    const vm::RgbaImage half = vm::halve_rgba(three);
    ASSERT_EQ(half.width, 1u);
    ASSERT_EQ(half.height, 1u);
    for (int c = 0; c < 4; ++c) {
        auto at = [&](int x, int y) { return int(three.pixels[(size_t(y) * 3 + x) * 4 + c]); };
        EXPECT_EQ(half.pixels[c], (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1)) >> 2) << c;
    }

    // One row: the row below the last is the last one again.
    const vm::RgbaImage row = picture(4, 1);
    const vm::RgbaImage flat = vm::halve_rgba(row);
    EXPECT_EQ(flat.width, 2u);
    EXPECT_EQ(flat.height, 1u);
    // Byte 4 is the red of the second pixel, from columns 2 and 3: (2 * 59 + 2 * 87) >> 2 = 73.
    EXPECT_EQ(flat.pixels[4], uint8_t((2 * row.pixels[8] + 2 * row.pixels[12]) >> 2));
}

TEST(HalveRgba, ShortPixelDataGivesNothing) {
    vm::RgbaImage bad = picture(4, 4);
    bad.pixels.resize(10);
    EXPECT_TRUE(vm::halve_rgba(bad).pixels.empty());
    EXPECT_TRUE(vm::halve_rgba(vm::RgbaImage{}).pixels.empty());
}

}  // namespace
