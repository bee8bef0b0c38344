/*
 * Checks the Lanczos-3 resampler and its helpers on small made-up pictures whose results can be
 * worked out by hand. The tests start with the filter weights, then cover placement on the square
 * canvas, clamping to bytes and odd inputs. Samples are interleaved, four to a pixel, and resizing
 * keeps the channel order; only the premultiply step changes it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/resample.h"

namespace {

std::vector<float> flat(uint64_t w, uint64_t h, float v, float a = 255) {
    std::vector<float> s(w * h * 4, v);
    for (size_t i = 3; i < s.size(); i += 4) s[i] = a;
    return s;
}

bool row_is_clear(const vm::RgbaImage& img, uint32_t y) {
    for (uint32_t i = 0; i < img.width * 4; ++i)
        if (img.pixels[(size_t(y) * img.width) * 4 + i] != 0) return false;
    return true;
}

TEST(Resample, TapLists) {
    const vm::LanczosTaps three = vm::lanczos_taps(3, 1);
    ASSERT_EQ(three.first.size(), 1u);
    EXPECT_EQ(three.first[0], 0u);
    ASSERT_EQ(three.count[0], 3u);
    EXPECT_FLOAT_EQ(three.weights[0], three.weights[2]);
    EXPECT_GT(three.weights[1], three.weights[0]);
    EXPECT_NEAR(three.weights[0] + three.weights[1] + three.weights[2], 1.0f, 1e-6f);

    // The scale is 256 / 48 and the filter reaches 3 x 5.333 = 16 source pixels each way, so a
    // window 32 wide can touch at most 33 samples.
    const vm::LanczosTaps big = vm::lanczos_taps(256, 48);
    EXPECT_NEAR(big.filter_scale, 5.3333f, 1e-3f);
    uint32_t most = 0;
    for (uint32_t c : big.count) most = std::max(most, c);
    EXPECT_EQ(most, 33u);
    // Windows are cut at the picture's borders, so no index runs past the source.
    for (size_t i = 0; i < 48; ++i) EXPECT_LE(big.first[i] + big.count[i], 256u);

    // Enlarging keeps the filter scale at 1.
    EXPECT_FLOAT_EQ(vm::lanczos_taps(16, 48).filter_scale, 1.0f);
}

TEST(Resample, FitsAndCentresInTheCanvas) {
    // 64 x 32 into 64: copied as it is, 16 clear rows above and below.
    std::vector<float> s(64 * 32 * 4);
    // A source row has 256 values and 256 mod 251 is 5, so consecutive rows start with different
    // values and a copy from the wrong row shows up.
    for (size_t i = 0; i < s.size(); ++i) s[i] = float(i % 251);
    const vm::RgbaImage same = vm::resize_rgba(s, 64, 32, 64);
    ASSERT_EQ(same.width, 64u);
    ASSERT_EQ(same.pixels.size(), 64u * 64 * 4);
    for (uint32_t y = 0; y < 16; ++y) EXPECT_TRUE(row_is_clear(same, y)) << y;
    for (uint32_t y = 48; y < 64; ++y) EXPECT_TRUE(row_is_clear(same, y)) << y;
    for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(same.pixels[16 * 64 * 4 + i], uint8_t(s[i])) << i;

    // 64 x 32 into 32: filtered to 32 x 16 at row 8; a flat picture stays flat.
    const vm::RgbaImage half = vm::resize_rgba(flat(64, 32, 200), 64, 32, 32);
    ASSERT_EQ(half.width, 32u);
    for (uint32_t y = 0; y < 32; ++y) {
        SCOPED_TRACE(y);
        if (y < 8 || y >= 24) {
            EXPECT_TRUE(row_is_clear(half, y));
            continue;
        }
        for (uint32_t x = 0; x < 32; ++x) {
            const uint8_t* p = half.pixels.data() + (y * 32 + x) * 4;
            ASSERT_EQ(p[0], 200);
            ASSERT_EQ(p[3], 255);
        }
    }

    // Tall pictures centre horizontally: 10 x 40 into 20 gives 5 x 20 at column 7.
    const vm::RgbaImage tall = vm::resize_rgba(flat(10, 40, 90), 10, 40, 20);
    // (20 - 5) / 2 is rounded down to 7, so columns 7 to 11 hold the picture while 6 and 12 are
    // clear.
    EXPECT_EQ(tall.pixels[(10 * 20 + 6) * 4 + 3], 0);
    EXPECT_EQ(tall.pixels[(10 * 20 + 7) * 4 + 3], 255);
    EXPECT_EQ(tall.pixels[(10 * 20 + 11) * 4], 90);
    EXPECT_EQ(tall.pixels[(10 * 20 + 12) * 4 + 3], 0);
}

TEST(Resample, SamplesAreClampedNotWrapped) {
    // A hard edge rings above 255 and below 0 with Lanczos-3.
    const uint64_t w = 40, h = 40;
    std::vector<float> s(w * h * 4);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) s[(y * w + x) * 4 + c] = x < 20 ? 0.0f : 255.0f;
    const vm::RgbaImage out = vm::resize_rgba(s, w, h, 26);
    for (uint32_t y = 0; y < 26; ++y) {
        for (uint32_t x = 0; x < 26; ++x) {
            const uint8_t v = out.pixels[(y * 26 + x) * 4];
            // 40 columns become 26, so the edge at column 20 lands at 13. Columns 11 to 15, next
            // to it, are left out. A slightly negative sample that wrapped would show up near 255
            // on the dark side.
            if (x < 11) {
                ASSERT_LE(v, 5) << x;
            }
            if (x > 15) {
                ASSERT_EQ(v, 255) << x;
            }
        }
    }
    // Out-of-range samples on the copy path as well.
    const std::vector<float> wild = {-50.0f, 300.0f, 254.6f, 0.5f};
    // -50 is raised to 0, 300 is cut to 255, and the others round to the nearest, with 0.5 going
    // up to 1.
    EXPECT_EQ(vm::resize_rgba(wild, 1, 1, 1).pixels, (std::vector<uint8_t>{0, 255, 255, 1}));
}

TEST(Resample, DegenerateInputs) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        uint64_t w, h;
        uint32_t size, side;
    };
    // A 2 x 2 picture needs exactly 16 samples; 15 and 17 both give a clear canvas. 2^32 x 2^32
    // wraps to 0 in 64 bits, so the plain product says nothing about the real size. Size 0 is
    // taken as 1 and still draws the picture.
    const Case cases[] = {
        {"too few samples", std::vector<float>(15, 200), 2, 2, 8, 8},
        {"too many samples", std::vector<float>(17, 200), 2, 2, 8, 8},
        {"zero height", std::vector<float>(4, 200), 1, 0, 8, 8},
        {"product wraps around", std::vector<float>(4, 200), 1ull << 32, 1ull << 32, 4, 4},
        {"size 0", std::vector<float>(4, 200), 1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vm::RgbaImage out = vm::resize_rgba(c.samples, c.w, c.h, c.size);
        EXPECT_EQ(out.width, c.side);
        EXPECT_EQ(out.height, c.side);
        ASSERT_EQ(out.pixels.size(), size_t(c.side) * c.side * 4);
        if (std::string(c.name) != "size 0")
            for (uint8_t b : out.pixels) ASSERT_EQ(b, 0);
        else
            EXPECT_EQ(out.pixels[0], 200);
    }

    // Bytes go through unchanged (no premultiplying, no reordering); a side of 0 counts as 1.
    const std::vector<uint8_t> bgra = {10, 20, 30, 40};
    EXPECT_EQ(vm::resize_rgba8(0, 0, bgra, 1).pixels, bgra);
    EXPECT_EQ(vm::resize_rgba8(1, 1, bgra, 3).pixels[(1 * 3 + 1) * 4 + 2], 30);
}

TEST(Resample, PremultiplyToBgra) {
    const vm::RgbaImage img{{200, 100, 50, 128, 1, 2, 3, 0}, 2, 1};
    // Alpha 128 scales blue 50 to about 25.1; values stay fractional here and alpha itself is not
    // scaled.
    const std::vector<float> s = vm::premultiply_to_bgra(img);
    ASSERT_EQ(s.size(), 8u);
    const float a = 128 / 255.0f;
    EXPECT_FLOAT_EQ(s[0], 50 * a);
    EXPECT_FLOAT_EQ(s[1], 100 * a);
    EXPECT_FLOAT_EQ(s[2], 200 * a);
    EXPECT_FLOAT_EQ(s[3], 128);
    EXPECT_EQ(s[4] + s[5] + s[6] + s[7], 0);
}

}  // namespace
