/*
 * Checks the PNG decoder and encoder against files built by the fixture. For decoding, plan_of
 * describes a small picture of each kind, make_png writes it, and expected works out the RGBA
 * result from the same plan without reading the file. Further tests cover the size limit, the
 * error texts for damaged files, and the encoder, whose output is walked chunk by chunk and then
 * decoded again.
 */
#include <gtest/gtest.h>

#include <string>

#include "imaging/icon.h"
#include "imaging/png.h"
#include "png_fixture.h"

namespace {

using fixture::PngPlan;

uint32_t pattern(uint32_t x, uint32_t y, int c, uint8_t depth) {
    const uint32_t v = x * 37 + y * 101 + uint32_t(c) * 53 + x * y * 7;
    // The product wraps in 32 bits and its upper half is kept, so a decoder that takes the wrong
    // byte of a 16-bit sample is noticed.
    if (depth == 16) return (v * 2654435761u) >> 16;  // high and low bytes differ
    return v & ((1u << depth) - 1);
}

// What every decoder must give: 8-bit RGBA with the file's transparency applied.
vm::RgbaImage expected(const PngPlan& s) {
    vm::RgbaImage out;
    out.width = s.width;
    out.height = s.height;
    // 16-bit samples keep their high byte; smaller ones are stretched to the full range, so at
    // depth 2 the value 1 becomes 85 and 3 becomes 255.
    auto to8 = [&](uint32_t v) { return s.depth == 16 ? v >> 8 : v * 255 / ((1u << s.depth) - 1); };
    // A tRNS key takes two bytes per channel at every depth. It is compared with the sample before
    // scaling, because two 16-bit values can share their high byte and still differ.
    auto key16 = [&](size_t i) { return uint32_t(s.trns[i] << 8 | s.trns[i + 1]); };
    for (uint32_t y = 0; y < s.height; ++y)
        for (uint32_t x = 0; x < s.width; ++x) {
            uint32_t r = 0, g = 0, b = 0, a = 255;
            auto v = [&](int c) { return s.sample(x, y, c); };
            switch (s.colour) {
            case 0:
                r = g = b = to8(v(0));
                if (s.trns.size() >= 2 && v(0) == key16(0)) a = 0;
                break;
            case 4:
                r = g = b = to8(v(0));
                a = to8(v(1));
                break;
            case 2:
                r = to8(v(0)), g = to8(v(1)), b = to8(v(2));
                if (s.trns.size() >= 6 && v(0) == key16(0) && v(1) == key16(2) && v(2) == key16(4)) a = 0;
                break;
            case 3: {
                const uint32_t i = v(0);
                r = s.plte[i * 3], g = s.plte[i * 3 + 1], b = s.plte[i * 3 + 2];
                // The tRNS list may be shorter than the palette; the entries after its end are
                // opaque.
                a = i < s.trns.size() ? s.trns[i] : 255;
                break;
            }
            default:
                r = to8(v(0)), g = to8(v(1)), b = to8(v(2)), a = to8(v(3));
            }
            out.pixels.insert(out.pixels.end(), {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)});
        }
    return out;
}

struct Kind {
    const char* name;
    uint8_t colour, depth;
    bool key;  // tRNS colour key on grey or RGB, or palette alpha
};

PngPlan plan_of(const Kind& k, bool interlace) {
    PngPlan s;
    // Neither side is a multiple of 8, so rows below 8 bits end in a part-filled byte and the
    // interlaced passes have uneven sizes.
    s.width = 13;
    s.height = 11;
    s.colour = k.colour;
    s.depth = k.depth;
    s.interlace = interlace;
    const uint8_t depth = k.depth;
    if (k.colour == 3) {
        // The palette has an entry for every value the depth can hold, so no index from the
        // pattern falls outside it.
        const uint32_t entries = 1u << depth;
        for (uint32_t i = 0; i < entries; ++i) s.plte.insert(s.plte.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 1)});
        // One more than half the entries get an alpha. At depth 2 these are 0, 97 and 194, and the
        // fourth entry is left to the opaque default.
        if (k.key)
            for (uint32_t i = 0; i < entries / 2 + 1; ++i) s.trns.push_back(uint8_t(i * 97));
    }
    // The depth is captured by value because the plan outlives this function.
    s.sample = [depth](uint32_t x, uint32_t y, int c) { return pattern(x, y, c, depth); };
    if (k.key && k.colour == 0) {
        // The key is the sample of a real pixel, so at least that one must come out transparent.
        const uint32_t key = pattern(0, 0, 0, depth);
        s.trns = {uint8_t(key >> 8), uint8_t(key)};
    }
    if (k.key && k.colour == 2) {
        for (int c = 0; c < 3; ++c) {
            // All three channels come from pixel (3, 2), since a colour key matches when red,
            // green and blue all agree.
            const uint32_t key = pattern(3, 2, c, depth);
            s.trns.push_back(uint8_t(key >> 8));
            s.trns.push_back(uint8_t(key));
        }
    }
    return s;
}

TEST(PngDecode, EveryColourTypeAndDepthComesOutAs8BitRgba) {
    const Kind kinds[] = {
        {"grey1", 0, 1, false},  {"grey2", 0, 2, false},   {"grey4", 0, 4, false},   {"grey8", 0, 8, false},
        {"grey16", 0, 16, false}, {"grey1 key", 0, 1, true}, {"grey8 key", 0, 8, true}, {"grey16 key", 0, 16, true},
        {"rgb8", 2, 8, false},   {"rgb16", 2, 16, false},  {"rgb8 key", 2, 8, true}, {"rgb16 key", 2, 16, true},
        {"pal1", 3, 1, false},   {"pal2 trns", 3, 2, true}, {"pal4 trns", 3, 4, true}, {"pal8 trns", 3, 8, true},
        {"grey-alpha8", 4, 8, false}, {"grey-alpha16", 4, 16, false},
        {"rgba8", 6, 8, false},  {"rgba16", 6, 16, false},
    };
    for (bool interlace : {false, true}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + (interlace ? " adam7" : ""));
            const PngPlan s = plan_of(k, interlace);
            const auto bytes = fixture::make_png(s);
            auto image = vm::decode_png_rgba(bytes);
            ASSERT_TRUE(image.ok()) << image.error().text();
            const vm::RgbaImage want = expected(s);
            EXPECT_EQ(image->width, want.width);
            EXPECT_EQ(image->height, want.height);
            EXPECT_EQ(image->pixels, want.pixels);
        }
    }
}

TEST(PngDecode, SizeLimitComesFromTheHeader) {
    // Only a header: the limit must be found before any image data is looked for.
    std::vector<uint8_t> header_only = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    fixture::chunk(header_only, "IHDR", fixture::ihdr(2049, 16, 8, 6, false));
    auto big = vm::decode_png_rgba(header_only);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().text(), "the image is larger than 2048 pixels");

    std::vector<uint8_t> tall = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The height is above the largest signed 32-bit value and would turn negative if held in one.
    fixture::chunk(tall, "IHDR", fixture::ihdr(1, 4000000000u, 8, 0, false));
    EXPECT_EQ(vm::decode_png_rgba(tall).error().kind, vm::ImagingError::Kind::TooLarge);

    PngPlan s;
    // Exactly 2048 is still accepted.
    s.width = s.height = 2048;
    s.colour = 6;
    s.sample = [](uint32_t x, uint32_t, int c) { return c == 3 ? 255u : x & 255; };
    auto image = vm::decode_png_rgba(fixture::make_png(s));
    ASSERT_TRUE(image.ok()) << image.error().text();
    EXPECT_EQ(image->width, 2048u);
    EXPECT_EQ(image->pixels.size(), 2048u * 2048u * 4u);
    // Row 5, column 300: the red sample was 300 & 255 = 44.
    EXPECT_EQ(image->pixels[(2048 * 5 + 300) * 4], 300 & 255);
}

TEST(PngDecode, DamagedFilesFailWithTheirTexts) {
    PngPlan s;
    s.width = 8;
    s.height = 8;
    s.sample = [](uint32_t x, uint32_t y, int c) { return (x * 31 + y * 17 + c) & 255; };
    const std::vector<uint8_t> good = fixture::make_png(s);
    const std::string prefix = "the PNG data is not valid: ";

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string exact;  // empty: only the prefix is fixed, the rest is the codec's own
    };
    std::vector<uint8_t> bad_crc = good;
    // The last 12 bytes are IEND and the 4 before them the IDAT checksum, so 20 from the end is
    // still compressed data.
    bad_crc[bad_crc.size() - 20] ^= 0x55;  // inside IDAT
    std::vector<uint8_t> not_ihdr = good;
    // Byte 12 is the first letter of the first chunk's type, after the 8-byte signature and the
    // 4-byte length.
    not_ihdr[12] = 'X';
    // The first 33 bytes are the signature and a whole IHDR chunk (8 + 25), so a cut at 20 falls
    // inside the header and a cut at 33 leaves a valid header with nothing after it.
    const Case cases[] = {
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), prefix + "truncated IHDR chunk"},
        {"cut in IHDR", std::vector<uint8_t>(good.begin(), good.begin() + 20), prefix + "truncated IHDR chunk"},
        {"first chunk not IHDR", not_ihdr, prefix + "the first chunk is not IHDR"},
        {"no image data", std::vector<uint8_t>(good.begin(), good.begin() + 33), ""},
        {"cut in IDAT", std::vector<uint8_t>(good.begin(), good.end() - 30), ""},
        {"corrupt IDAT", bad_crc, ""},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, prefix + "missing PNG signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = vm::decode_png_rgba(c.bytes);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, vm::ImagingError::Kind::InvalidPng);
        if (!c.exact.empty()) {
            EXPECT_EQ(r.error().text(), c.exact);
        }
        EXPECT_EQ(r.error().text().rfind(prefix, 0), 0u) << r.error().text();
        EXPECT_GT(r.error().text().size(), prefix.size());
    }
}

TEST(PngEncode, WritesStraightRgbaThatDecodesBack) {
    vm::BgraBitmap pic;
    pic.width = 3;
    pic.height = 2;
    // Pixels are blue, green, red, alpha, with the colours already multiplied by alpha. The
    // encoder swaps and divides: 64 at alpha 128 gives 64 * 255 / 128 = 127.5, rounded to 128.
    pic.pixels = {
        64, 64, 64, 128,   9, 8, 7, 0,        10, 20, 30, 255,
        0, 0, 200, 200,    1, 1, 1, 1,        255, 0, 0, 100,  // colour above alpha is capped
    };
    auto png = vm::encode_png_bgra(pic);
    ASSERT_TRUE(png.ok()) << png.error().full();

    // Only IHDR, IDAT and IEND, and IHDR says 8-bit RGBA without interlacing.
    std::vector<std::string> chunks;
    // Starts after the signature. Each step is the data length plus 12 for the length, type and
    // checksum fields.
    size_t at = 8;
    while (at + 8 <= png->size()) {
        const uint8_t* p = png->data() + at;
        const uint32_t len = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        chunks.emplace_back(reinterpret_cast<const char*>(p + 4), 4);
        if (chunks.back() == "IHDR") {
            EXPECT_EQ(std::vector<uint8_t>(p + 8, p + 21),
                      (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0}));
        }
        at += 12 + len;
    }
    // Ending exactly at the file's size shows that no bytes trail the last chunk.
    EXPECT_EQ(at, png->size());
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

    auto back = vm::decode_png_rgba(*png);
    ASSERT_TRUE(back.ok()) << back.error().text();
    // At alpha 0 the colour is lost and comes back as 0. Blue 255 at alpha 100 would give 650 and
    // is held at 255.
    const std::vector<uint8_t> want = {
        128, 128, 128, 128,  0, 0, 0, 0,        30, 20, 10, 255,
        255, 0, 0, 200,      255, 255, 255, 1,  0, 0, 255, 100,
    };
    EXPECT_EQ(back->pixels, want);
}

TEST(PngEncode, RefusesPicturesWithoutMatchingPixels) {
    // The pixel data must be exactly width * height * 4 bytes, so too many are refused like too
    // few: 2 x 1 needs 8, not 16. A side of 0 is refused whatever the data.
    const vm::BgraBitmap cases[] = {
        {{}, 0, 0},
        {{0, 0, 0, 0}, 0, 1},
        {{0, 0, 0, 0}, 1, 0},
        {{0, 0, 0}, 1, 1},
        {{0, 0, 0, 0, 0}, 1, 1},
        {std::vector<uint8_t>(16), 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + std::to_string(c.pixels.size()));
        EXPECT_FALSE(vm::encode_png_bgra(c).ok());
    }
}

}  // namespace
