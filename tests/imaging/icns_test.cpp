/*
 * Builds ICNS files in memory and checks what the icon code makes of them. The helpers write
 * run-length planes and wrap them in typed entries; the IcnsRle tests hand such streams straight
 * to the run decoder, while the IconFile tests go through load_icon_image with whole containers. A
 * damaged entry costs just that entry as long as another one yields an image. The IconChoice tests
 * then cover the steps after loading: picking an image for a wanted size and framing its visible
 * part on a square.
 */
#include <gtest/gtest.h>

#include <string>

#include "imaging/icns.h"
#include "imaging/icon.h"
#include "png_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The type must be four characters, since make_icns writes it as it stands and every reader offset
// counts on an 8-byte entry header.
struct IcnsEntry {
    std::string type;
    Bytes data;
};

// An ICNS file; total is the length written into the header (0: the real length).
Bytes make_icns(const std::vector<IcnsEntry>& entries, uint32_t total = 0) {
    // The four zero bytes hold the place of the file length, which is known once all entries are
    // appended.
    Bytes out = {'i', 'c', 'n', 's', 0, 0, 0, 0};
    for (const auto& e : entries) {
        out.insert(out.end(), e.type.begin(), e.type.end());
        // An entry's length counts its own 8-byte header as well as the data.
        fixture::put32(out, uint32_t(e.data.size() + 8));
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    const uint32_t t = total ? total : uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(t >> (24 - 8 * i));
    return out;
}

// Run-length planes that are all one value: repeats of 130 and a last shorter run.
Bytes flat_plane(size_t n, uint8_t v) {
    Bytes out;
    while (n >= 3) {
        const size_t run = std::min<size_t>(n, 130);
        // A repeat covers 3 to 130 bytes, so a rest of 1 or 2 could not be one. Cutting this run
        // by 3 avoids that: for n = 131 it writes a run of 127 (control byte 252) and leaves 4,
        // which becomes control byte 129.
        if (n - run == 1 || n - run == 2) {  // keep the rest a valid repeat
            const size_t r = run - 3;
            out.insert(out.end(), {uint8_t(r + 125), v});
            n -= r;
            continue;
        }
        out.insert(out.end(), {uint8_t(run + 125), v});
        n -= run;
    }
    // Reached with bytes left just when the plane started with 1 or 2; they are written as a
    // literal, whose control byte is the count less one.
    if (n) {
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), n, v);
    }
    return out;
}

Bytes rgb_planes(uint32_t size, uint8_t r, uint8_t g, uint8_t b) {
    Bytes out;
    // The planes follow one another, and runs start afresh in each, so none crosses from one
    // colour into the next.
    for (uint8_t v : {r, g, b}) {
        const Bytes p = flat_plane(size_t(size) * size, v);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes small_png(uint32_t side) {
    fixture::PngPlan s;
    s.width = s.height = side;
    // Opaque grey of value 80, which a later test looks for to recognise the PNG's pixels.
    s.sample = [](uint32_t, uint32_t, int c) { return c == 3 ? 255u : 80u; };
    return fixture::make_png(s);
}

TEST(IcnsRle, ControlBytesAtTheirBounds) {
    // size 12: every plane holds 144 bytes.
    Bytes data;
    data.push_back(0x7F);  // copy 128
    for (int i = 0; i < 128; ++i) data.push_back(uint8_t(i));
    data.insert(data.end(), {0x8D, 200});  // repeat 16
    data.insert(data.end(), {0xFF, 5});    // repeat 130
    data.insert(data.end(), {0x8B, 6});    // repeat 14
    for (int i = 0; i < 48; ++i) data.insert(data.end(), {0x80, uint8_t(i)});  // repeat 3
    // The last argument says whether an alpha plane follows the three colours; without one, alpha
    // comes out as 255.
    auto image = vm::decode_icns_rle(data, 12, false);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->pixels.size(), 144u * 4);
    for (size_t i = 0; i < 144; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image->pixels[i * 4], i < 128 ? i : 200);
        EXPECT_EQ(image->pixels[i * 4 + 1], i < 130 ? 5 : 6);
        EXPECT_EQ(image->pixels[i * 4 + 2], i / 3);
        EXPECT_EQ(image->pixels[i * 4 + 3], 255);
    }

    // 0x00 copies one byte; a run past the plane's end drops its surplus.
    const Bytes one = {0x00, 9, 0x00, 8, 0x00, 7, 0x00, 6, 0xFF, 1, 0x82, 2};
    // A 2 x 2 image has 4 bytes per plane. Red is four single literals; green gets a repeat of 130
    // and blue a repeat of 5, and green's surplus must not spill into blue.
    auto tiny = vm::decode_icns_rle(one, 2, false);
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->pixels, (Bytes{9, 1, 2, 255, 8, 1, 2, 255, 7, 1, 2, 255, 6, 1, 2, 255}));
}

TEST(IcnsRle, ShortStreamsGiveNothing) {
    struct Case {
        const char* name;
        Bytes data;
        bool alpha;
    };
    // With size 2, {0x81, v} is a repeat of 4 and fills exactly one plane, so each case shows how
    // many planes are complete before the stream ends. The fourth has three full planes but asks
    // for alpha, so the last plane is absent.
    const Case cases[] = {
        {"no control byte", {0x81, 1}, false},
        {"repeat without value", {0x81, 1, 0x81}, false},
        {"literal past the end", {0x81, 1, 0x81, 1, 0x03, 1, 2}, false},
        {"alpha plane only", {0x81, 1, 0x81, 2, 0x81, 3}, true},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(vm::decode_icns_rle(c.data, 2, c.alpha).has_value());
    }
}

TEST(IcnsRle, UncompressedPixels) {
    // These 16 bytes are exactly four for each of the 2 x 2 pixels and are taken as plain pixels,
    // not runs. Alpha stands first in the input and last in the output; without alpha the first
    // byte is ignored and 255 written.
    const Bytes argb = {10, 1, 2, 3, 20, 4, 5, 6, 30, 7, 8, 9, 40, 11, 12, 13};
    EXPECT_EQ(vm::decode_icns_rle(argb, 2, true)->pixels, (Bytes{1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 11, 12, 13, 40}));
    EXPECT_EQ(vm::decode_icns_rle(argb, 2, false)->pixels, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 11, 12, 13, 255}));
}

TEST(IconFile, FormatsAndContainerBounds) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    // The first four bytes decide the format, so three of them are unsupported while all four with
    // a broken rest are a damaged ICNS. A claimed length of 15 leaves 7 bytes after the file
    // header, one short of an entry header, although the real data goes on behind it.
    const Case cases[] = {
        {"3 bytes", {'i', 'c', 'n'}, "unsupported image format (use PNG or ICNS)"},
        {"icns and two bytes", {'i', 'c', 'n', 's', 0, 0}, "the ICNS file is damaged or has no usable images"},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "unsupported image format (use PNG or ICNS)"},
        {"header only", make_icns({}), "the ICNS file is damaged or has no usable images"},
        {"claims 4 bytes", make_icns({{"is32", rgb_planes(16, 1, 2, 3)}}, 4), "the ICNS file is damaged or has no usable images"},
        {"claims 15 bytes", make_icns({{"is32", rgb_planes(16, 1, 2, 3)}}, 15), "the ICNS file is damaged or has no usable images"},
        {"unknown types only", make_icns({{"TOC ", Bytes(8)}, {"icnV", Bytes(4)}}), "the ICNS file is damaged or has no usable images"},
        {"ARGB without its tag", make_icns({{"ic04", rgb_planes(16, 1, 2, 3)}}), "the ICNS file is damaged or has no usable images"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = vm::load_icon_image(c.bytes);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), c.error);
    }

    // A header that claims more than the file holds is read to the end of the file.
    auto longer = vm::load_icon_image(make_icns({{"il32", rgb_planes(32, 1, 2, 3)}}, 1000000));
    ASSERT_TRUE(longer.ok());
    EXPECT_EQ(longer->size(), 1u);

    // An entry length of 7 or less, or past the end, stops the reading.
    Bytes stop = make_icns({{"is32", rgb_planes(16, 1, 2, 3)}, {"il32", rgb_planes(32, 1, 2, 3)}});
    // Offset of the second entry: file header, first entry's header and first entry's data. Its
    // length field lies 4 bytes further on.
    const size_t second = 8 + 8 + rgb_planes(16, 1, 2, 3).size();
    // 0 and 7 are shorter than the entry header itself; 0xFFFFFFFF would wrap around if added to
    // the offset in 32 bits.
    for (uint32_t bad : {0u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bad);
        Bytes b = stop;
        for (int i = 0; i < 4; ++i) b[second + 4 + i] = uint8_t(bad >> (24 - 8 * i));
        auto r = vm::load_icon_image(b);
        ASSERT_TRUE(r.ok());
        // The image read before the bad entry is kept, so the load still succeeds.
        ASSERT_EQ(r->size(), 1u);
        EXPECT_EQ((*r)[0].width, 16u);
    }
}

TEST(IconFile, IcnsEntriesInFileOrderWithTheirMasks) {
    Bytes mask32(32 * 32);
    for (size_t i = 0; i < mask32.size(); ++i) mask32[i] = uint8_t(i);
    Bytes broken_png = small_png(64);
    // Takes away the 12 bytes of IEND and the last 8 of IDAT, while the signature and header stay
    // intact.
    broken_png.resize(broken_png.size() - 20);

    // The "it32" data has four zero bytes in front of its planes.
    Bytes it32 = {0, 0, 0, 0};
    const Bytes planes128 = rgb_planes(128, 7, 8, 9);
    it32.insert(it32.end(), planes128.begin(), planes128.end());

    // The tagged form has its alpha plane first, then red, green and blue.
    Bytes argb = {'A', 'R', 'G', 'B'};
    for (uint8_t v : {uint8_t(77), uint8_t(1), uint8_t(2), uint8_t(3)}) {
        const Bytes p = flat_plane(18 * 18, v);
        argb.insert(argb.end(), p.begin(), p.end());
    }

    const Bytes file = make_icns({
        {"ic07", broken_png},                 // damaged PNG: skipped
        {"l8mk", mask32},
        {"il32", rgb_planes(32, 10, 20, 30)},  // alpha from l8mk
        {"is32", rgb_planes(16, 1, 2, 3)},     // no s8mk: opaque
        {"ih32", rgb_planes(48, 4, 5, 6)},
        {"h8mk", Bytes(48 * 48 - 1, 0)},       // wrong length: opaque
        {"it32", it32},
        {"icsb", argb},
        {"ic08", small_png(24)},
        {"is32", Bytes{1, 2}},                 // damaged run: skipped
    });
    auto r = vm::load_icon_image(file);
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->size(), 6u);
    // Masks and damaged entries give no image of their own. The last side is 24 because a PNG
    // entry gets its size from the PNG, whatever its type.
    const uint32_t sides[] = {32, 16, 48, 128, 18, 24};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ((*r)[i].width, sides[i]) << i;

    const auto& il32 = (*r)[0];
    for (size_t i = 0; i < 32 * 32; ++i) {
        ASSERT_EQ(il32.pixels[i * 4 + 3], mask32[i]) << i;
        ASSERT_EQ(il32.pixels[i * 4], 10);
    }
    // The "ih32" mask is one byte short of 48 * 48 and all zero; had it been used, the image would
    // be transparent instead of opaque.
    for (size_t i : {1, 2}) {
        const auto& img = (*r)[i];
        for (size_t p = 0; p < img.pixels.size(); p += 4) ASSERT_EQ(img.pixels[p + 3], 255);
    }
    EXPECT_EQ((*r)[3].pixels[0], 7);
    EXPECT_EQ((*r)[4].pixels[0], 1);
    EXPECT_EQ((*r)[4].pixels[3], 77);
    EXPECT_EQ((*r)[5].pixels[0], 80);
}

TEST(IconFile, TheFirstMaskOfItsNameCounts) {
    const Bytes file = make_icns({
        {"is32", rgb_planes(16, 1, 2, 3)},
        {"s8mk", Bytes(16 * 16, 50)},
        {"s8mk", Bytes(16 * 16, 60)},
    });
    // The masks stand after their image here, and before it in the test above, so a mask is found
    // wherever it lies in the file.
    auto r = vm::load_icon_image(file);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)[0].pixels[3], 50);
}

TEST(IconFile, DecodedSizeOfOneFileIsBounded) {
    // Each "it32" entry is a few hundred bytes of runs that expand to 64 KiB of pixels.
    Bytes it32 = {0, 0, 0, 0};
    const Bytes planes = rgb_planes(128, 7, 8, 9);
    it32.insert(it32.end(), planes.begin(), planes.end());
    const size_t per_image = 128 * 128 * 4;
    // How many 128 x 128 images of 65536 bytes fit into the budget.
    const size_t room = vm::kMaxIcnsDecodedBytes / per_image;

    // Entries beyond the budget are left out without failing the file.
    std::vector<IcnsEntry> many(room + 40, IcnsEntry{"it32", it32});
    auto full = vm::load_icon_image(make_icns(many));
    ASSERT_TRUE(full.ok()) << full.error().text();
    EXPECT_EQ(full->size(), room);

    // Near the budget a larger entry is skipped, and a small one that still fits is kept.
    std::vector<IcnsEntry> mixed(room - 1, IcnsEntry{"it32", it32});
    // After room - 1 images less than 128 KiB of the budget is left. A 256 x 256 image needs 256
    // KiB and is skipped; the 16 x 16 one needs 1 KiB and fits.
    mixed.push_back({"ic08", small_png(256)});
    mixed.push_back({"is32", rgb_planes(16, 1, 2, 3)});
    auto r = vm::load_icon_image(make_icns(mixed));
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->size(), room);
    EXPECT_EQ(r->back().width, 16u);
}

TEST(IconChoice, BestImageBySmallerSide) {
    auto images = [](std::vector<std::pair<uint32_t, uint32_t>> sides) {
        std::vector<vm::RgbaImage> out;
        // The pixels stay empty because the choice looks at the sides alone.
        for (auto [w, h] : sides) out.push_back({{}, w, h});
        return out;
    };
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> sides;
        uint32_t size;
        size_t want;
    };
    // The smallest image that reaches the wanted size wins, and the first among equals: for 48
    // that is index 2, not 4. If none reaches it the largest wins, and there the last among
    // equals: for 256 it is index 2, not 1.
    const Case cases[] = {
        {{{16, 16}, {32, 32}, {64, 64}, {128, 128}, {64, 64}}, 48, 2},
        {{{16, 16}, {128, 128}, {128, 128}}, 256, 2},
        {{{16, 16}, {32, 32}, {128, 128}, {256, 256}, {512, 512}}, 64, 2},
        {{{16, 16}, {32, 32}}, 64, 1},
        {{{200, 40}, {50, 50}}, 48, 1},  // the shorter side counts
        {{{7, 7}}, 1000, 0},
    };
    for (const Case& c : cases) {
        const auto list = images(c.sides);
        // Addresses are compared because two images of equal size differ in nothing else; the
        // function returns a reference into the list.
        EXPECT_EQ(&vm::best_icon_image(list, c.size), &list[c.want]) << c.size;
    }
}

TEST(IconChoice, FrameCentresTheVisibleBox) {
    vm::RgbaImage img{Bytes(100 * 100 * 4, 0), 100, 100};
    // Visible box 46 x 23 at (30, 40); faint pixels (alpha 8) around it do not count.
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 0; x < 100; ++x) {
            uint8_t* p = img.pixels.data() + (y * 100 + x) * 4;
            const bool inside = x >= 30 && x < 76 && y >= 40 && y < 63;
            // Red and green carry the source column and row, so a copied pixel tells where it came
            // from.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[3] = inside ? ((x + y) % 2 ? 9 : 255) : 8;
        }
    const vm::RgbaImage out = vm::frame_icon_content(img);
    // The longer side of the box sets the canvas: 46 grows to 50, so the content takes about 92
    // percent of it.
    ASSERT_EQ(out.width, 50u);
    ASSERT_EQ(out.height, 50u);
    for (uint32_t y = 0; y < 50; ++y)
        for (uint32_t x = 0; x < 50; ++x) {
            const uint8_t* p = out.pixels.data() + (y * 50 + x) * 4;
            // The margins are (50 - 46) / 2 = 2 and (50 - 23) / 2 = 13, rounded down. Pixels
            // outside the box come out fully transparent, even where the source had alpha 8.
            const bool inside = x >= 2 && x < 48 && y >= 13 && y < 36;
            if (inside) {
                ASSERT_EQ(p[0], x - 2 + 30);
                ASSERT_EQ(p[1], y - 13 + 40);
            } else {
                ASSERT_EQ(p[3], 0) << x << "," << y;
            }
        }

    // Nothing here is above alpha 8, so there is no box to frame and the picture comes back
    // unchanged.
    vm::RgbaImage faint{Bytes(4 * 4 * 4, 8), 4, 4};
    EXPECT_EQ(vm::frame_icon_content(faint).pixels, faint.pixels);
    // A 4 x 4 picture needs 64 bytes; with 10 it is handed back as it came instead of being read.
    vm::RgbaImage short_pixels{Bytes(10, 255), 4, 4};
    EXPECT_EQ(vm::frame_icon_content(short_pixels).width, 4u);
    EXPECT_EQ(vm::frame_icon_content(short_pixels).pixels.size(), 10u);

    // 512 x 512 with content 200 x 100: padded to 217.
    vm::RgbaImage wide{Bytes(512 * 512 * 4, 0), 512, 512};
    for (uint32_t y = 100; y < 200; ++y)
        for (uint32_t x = 50; x < 250; ++x) wide.pixels[(y * 512 + x) * 4 + 3] = 255;
    EXPECT_EQ(vm::frame_icon_content(wide).width, 217u);

    // Content wider than the largest canvas (4096) is cut at both ends, never written past it.
    vm::RgbaImage strip{Bytes(5000 * 4, 255), 5000, 1};
    for (uint32_t x = 0; x < 5000; ++x) strip.pixels[x * 4] = uint8_t(x % 251);
    const vm::RgbaImage cut = vm::frame_icon_content(strip);
    ASSERT_EQ(cut.width, 4096u);
    // The canvas is square even though the content is one row high.
    ASSERT_EQ(cut.pixels.size(), 4096u * 4096 * 4);
    const size_t row = 2047;  // (4096 - 1) / 2
    EXPECT_EQ(cut.pixels[(row * 4096) * 4], (452 % 251));  // first column shows source column 452
    EXPECT_EQ(cut.pixels[(row * 4096) * 4 + 3], 255);
    EXPECT_EQ(cut.pixels[((row - 1) * 4096) * 4 + 3], 0);

    // An empty list has no best image to give but must not fail.
    EXPECT_EQ(vm::best_icon_image({}, 32).width, 0u);
}

}  // namespace
