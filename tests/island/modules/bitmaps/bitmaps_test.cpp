// The island's images: the accent rule against a computation of its own, decoding through WIC,
// the icon alpha rules.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <map>
#include <random>

#include "bitmaps/bitmaps.h"
#include "bitmaps/image_accent.h"
#include "support/wic_png.h"

namespace {

using Pixels = std::vector<std::uint8_t>;

// The accent rule written plainly: boxes by weight (ties to the lower box), the most colourful
// of the first three, averaged with its neighbours.
bool ReferenceAccent(const Pixels& bgra, IslandColor& out) {
    // The channel and spread sums are weighted too, so dividing any of them by w gives that box's
    // weighted mean.
    struct Box { double w = 0, r = 0, g = 0, b = 0, c = 0; };
    std::map<int, Box> boxes;
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        const int b = bgra[i], g = bgra[i + 1], r = bgra[i + 2], a = bgra[i + 3];
        // The factors add up to 256, so y is the brightness times 256. The limits below are 36 *
        // 256 = 9216 and 221 * 256 = 56576: brightness from 36 up to, but not including, 221 is
        // kept.
        const int y = 54 * r + 183 * g + 19 * b;
        const int c = std::max({r, g, b}) - std::min({r, g, b});
        if (a < 32 || y < 9216 || y >= 56576 || c < 28) continue;
        // A spread of 28 to 31 weighs 1 and the largest, 255, weighs 255 / 32 + 1 = 8, so strong
        // colours count more than pale ones.
        const int w = c / 32 + 1;
        // The key holds the top four bits of each channel, red highest. A red of 200 with no green
        // or blue falls in box 12 * 256 = 3072.
        Box& x = boxes[(r / 16) * 256 + (g / 16) * 16 + b / 16];
        x.w += w; x.r += r * w; x.g += g * w; x.b += b * w; x.c += c * w;
    }
    std::vector<std::pair<int, Box>> order(boxes.begin(), boxes.end());
    // The map hands over its boxes by rising key and the stable sort keeps that order among equal
    // weights, which is what lets the lower box lead a tie.
    std::stable_sort(order.begin(), order.end(), [](auto& p, auto& q) { return p.second.w > q.second.w; });
    if (order.empty()) return false;
    order.resize(std::min<size_t>(order.size(), 3));
    int chosen = order[0].first;
    double best = order[0].second.c / order[0].second.w;
    for (auto& [key, box] : order) {
        // The strict comparison leaves an equally colourful box to the heavier one, or to the
        // lower key when the weights match too.
        if (box.c / box.w > best) { best = box.c / box.w; chosen = key; }
    }
    Box sum;
    // The neighbours come from all boxes, not just the first three, and are compared channel by
    // channel. The chosen box is its own neighbour, so sum.w is above zero at the division.
    for (auto& [key, box] : boxes) {
        if (std::abs(key / 256 - chosen / 256) <= 1 && std::abs(key / 16 % 16 - chosen / 16 % 16) <= 1 &&
            std::abs(key % 16 - chosen % 16) <= 1) {
            sum.w += box.w; sum.r += box.r; sum.g += box.g; sum.b += box.b;
        }
    }
    out = {float(sum.r / sum.w / 255), float(sum.g / sum.w / 255), float(sum.b / sum.w / 255), 1};
    return true;
}

Pixels Filled(size_t count, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
    Pixels p;
    for (size_t i = 0; i < count; ++i) p.insert(p.end(), {b, g, r, a});
    return p;
}

// WIC is used through COM, so this has to be declared before anything that decodes or encodes in a
// test, and then leaves last.
struct ComScope {
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

}  // namespace

TEST(ImageAccent, MatchesThePlainComputationOverGeneratedImages) {
    // The fixed seed gives the same twelve random images on each run, so a mismatch can be
    // repeated.
    std::mt19937 random(31);
    // The order matters: the first four images have no pixel that counts, and the last loop of the
    // test picks them by index.
    std::vector<std::pair<const char*, Pixels>> images = {
        {"greys", {}}, {"too dark", Filled(64, 10, 5, 40, 255)}, {"too light", Filled(64, 250, 240, 255, 255)},
        {"transparent", Filled(64, 0, 0, 200, 31)}, {"one pixel", Filled(1, 30, 200, 60, 255)},
        {"one grey pixel", Filled(1, 128, 128, 128, 255)},
    };
    // Green stands at most 10 above the other two channels, below the spread of 28 a pixel needs,
    // so these near greys are all skipped.
    for (int g = 0; g < 256; g += 5) images[0].second.insert(images[0].second.end(), {std::uint8_t(g), std::uint8_t(g + 10 > 255 ? 255 : g + 10), std::uint8_t(g), 255});
    for (int n = 0; n < 12; ++n) {
        Pixels p;
        for (int i = 0; i < 400; ++i) {
            p.push_back(std::uint8_t(random() % 256));
            p.push_back(std::uint8_t(random() % 256));
            p.push_back(std::uint8_t(random() % 256));
            p.push_back(std::uint8_t(random() % 256));
        }
        images.push_back({"colours", p});
    }
    // Two boxes of equal weight: the lower box leads, the more colourful one wins.
    Pixels tie = Filled(10, 0, 0, 200, 255);
    const Pixels other = Filled(10, 200, 0, 0, 255);
    tie.insert(tie.end(), other.begin(), other.end());
    images.push_back({"tie", tie});
    for (const auto& [name, pixels] : images) {
        SCOPED_TRACE(name);
        IslandColor want{}, got{};
        const bool expected = ReferenceAccent(pixels, want);
        EXPECT_EQ(ComputeImageAccent(pixels.data(), pixels.size() / 4, got), expected);
        if (expected) {
            EXPECT_NEAR(got.r, want.r, 1e-5);
            EXPECT_NEAR(got.g, want.g, 1e-5);
            EXPECT_NEAR(got.b, want.b, 1e-5);
            EXPECT_EQ(got.a, 1.0f);
        }
    }
    // With nothing to average, ImageAccent must fall back to DefaultAccent.
    for (size_t i = 0; i < 4; ++i) {
        IslandColor accent = ImageAccent(images[i].second.data(), images[i].second.size() / 4, {0, 0, 0, 0});
        EXPECT_EQ(accent, (IslandColor{DefaultAccent[0], DefaultAccent[1], DefaultAccent[2], DefaultAccent[3]}));
    }
}

TEST(ImageAccent, ALargeSaturatedImageDoesNotOverflowItsSums) {
    // The red sum reaches 2048 * 2048 * 8 * 255 = 8,556,380,160, more than 32 bits can hold.
    const Pixels big = Filled(2048 * 2048, 0, 0, 255, 255);  // pure red, weight 8 per pixel
    IslandColor got{};
    ASSERT_TRUE(ComputeImageAccent(big.data(), 2048 * 2048, got));
    EXPECT_NEAR(got.r, 1.0f, 1e-5);
    EXPECT_NEAR(got.g, 0.0f, 1e-5);
}

TEST(DecodeImageBytes, DecodesWithAccentAndRefusesWhatItCannotRead) {
    ComScope com;
    const Pixels red = Filled(4 * 3, 40, 40, 220, 255);
    const std::vector<std::uint8_t> png = vm::test::wic_png(4, 3, red);
    BitmapPixels first, second;
    ASSERT_TRUE(DecodeImageBytes(png, first));
    EXPECT_EQ(first.width, 4u);
    EXPECT_EQ(first.height, 3u);
    // The source is opaque, so its bytes come back unchanged even where pixels are premultiplied.
    EXPECT_EQ(first.pixels, red);
    EXPECT_NE(first.accent[0], DefaultAccent[0]);
    ASSERT_TRUE(DecodeImageBytes(png, second));
    EXPECT_EQ(second.pixels, first.pixels);
    // Decoding the same bytes again still gives a new, higher id, so an id marks one decode and
    // not one content.
    EXPECT_GT(second.id, first.id);
    EXPECT_GT(first.id, 0u);
    ASSERT_TRUE(DecodeImageBytes(vm::test::wic_png(1, 1, Filled(1, 30, 200, 60, 255)), second));
    EXPECT_EQ(second.width, 1u);

    // Each refused input is decoded into this copy, which must keep its old id and pixels: a
    // failure may not leave a half-written result.
    BitmapPixels kept = first;
    const std::vector<std::vector<std::uint8_t>> refused = {
        {}, {1, 2, 3, 4, 5}, vm::test::wic_png(2049, 10, Filled(2049 * 10, 0, 0, 200, 255)),
        vm::test::wic_png(10, 2049, Filled(2049 * 10, 0, 0, 200, 255)),
    };
    for (const auto& bytes : refused) {
        EXPECT_FALSE(DecodeImageBytes(bytes, kept));
        EXPECT_EQ(kept.id, first.id);
        EXPECT_EQ(kept.pixels, first.pixels);
    }
    EXPECT_EQ(BitmapPixels{}.id, 0u);
    EXPECT_EQ(BitmapPixels{}.accent[1], DefaultAccent[1]);
}

TEST(IconPixels, AlphaRules) {
    struct Case { Pixels in; Pixels want; };
    // In the first case, alpha 128 turns 200, 100, 50 into 200 * 128 / 255 = 100, 50 and 25, while
    // the pixel with alpha 0 keeps its 9s. In the second no alpha is set at all, so a 4 is enough
    // to make a pixel opaque and 3s are not.
    const Case cases[] = {
        // With an alpha channel: partly transparent pixels are premultiplied, the rest stay.
        {{200, 100, 50, 128, 9, 9, 9, 0, 10, 20, 30, 255}, {100, 50, 25, 128, 9, 9, 9, 0, 10, 20, 30, 255}},
        // Without one: opaque wherever a colour byte exceeds 3.
        {{4, 0, 0, 0, 3, 3, 3, 0, 0, 0, 9, 0}, {4, 0, 0, 255, 3, 3, 3, 0, 0, 0, 9, 255}},
    };
    for (const Case& c : cases) {
        Pixels p = c.in;
        FinishIconPixels(p);
        EXPECT_EQ(p, c.want);
    }
    EXPECT_EQ(IconToBitmapPixels(nullptr, 32), nullptr);
    // The system's own icon is shared, so the test does not destroy it.
    const SharedPixels app = IconToBitmapPixels(LoadIconW(nullptr, IDI_APPLICATION), 48);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->width, 48u);
    EXPECT_EQ(app->pixels.size(), 48u * 48 * 4);
    EXPECT_GT(app->id, 0u);
    EXPECT_EQ(app->accent[2], DefaultAccent[2]);
}
