/*
 * Turns a PngPlan into the bytes of a PNG. make_png has append_rows ask the plan's sample function
 * for every value and pack the scanlines, compresses them with zlib into a single IDAT, and lets
 * chunk frame each part. The plan is written as given, without checks, and its sample function
 * must be set. The ihdr and chunk helpers also serve alone, for files that stop after the header.
 */
#pragma once
// PNG files made by the tests themselves: any colour type, depth and interlacing.
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

// Most significant byte first, as PNG and ICNS store their numbers.
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    // The checksum covers the type and the data but not the length, so those two are joined first.
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

inline int channels(uint8_t colour) {
    switch (colour) {
    case 0: return 1;
    case 2: return 3;
    // A palette pixel is one index, not three colours.
    case 3: return 1;
    case 4: return 2;
    default: return 4;
    }
}

struct PngPlan {
    uint32_t width = 1, height = 1;
    uint8_t depth = 8, colour = 6;
    bool interlace = false;
    std::vector<uint8_t> plte, trns;
    // Sample of channel c at (x, y), at the file's depth.
    std::function<uint32_t(uint32_t x, uint32_t y, int c)> sample;
};

inline std::vector<uint8_t> ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colour, bool interlace) {
    std::vector<uint8_t> d;
    put32(d, w);
    put32(d, h);
    d.insert(d.end(), {depth, colour, 0, 0, uint8_t(interlace ? 1 : 0)});
    return d;
}

// Filter-0 scanlines of the pixels (x0 + i*dx, y0 + j*dy).
inline void append_rows(std::vector<uint8_t>& raw, const PngPlan& s, uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy) {
    const int ch = channels(s.colour);
    for (uint32_t y = y0; y < s.height; y += dy) {
        // A pass that has no columns writes no rows, not even their filter bytes: in an image 1
        // pixel wide, the pass starting at column 4 is empty.
        if (x0 >= s.width) return;
        raw.push_back(0);
        uint32_t acc = 0, nbits = 0;
        for (uint32_t x = x0; x < s.width; x += dx) {
            for (int c = 0; c < ch; ++c) {
                const uint32_t v = s.sample(x, y, c);
                if (s.depth == 16) {
                    raw.push_back(uint8_t(v >> 8));
                    raw.push_back(uint8_t(v));
                } else if (s.depth == 8) {
                    raw.push_back(uint8_t(v));
                } else {
                    // Small samples fill a byte from its high end. At depth 2 the samples 1, 2, 3
                    // give 011011, and the padding after the row makes that 01101100.
                    acc = acc << s.depth | (v & ((1u << s.depth) - 1));
                    nbits += s.depth;
                    if (nbits == 8) { raw.push_back(uint8_t(acc)); acc = nbits = 0; }
                }
            }
        }
        if (nbits) raw.push_back(uint8_t(acc << (8 - nbits)));
    }
}

inline std::vector<uint8_t> make_png(const PngPlan& s) {
    std::vector<uint8_t> raw;
    if (!s.interlace) {
        append_rows(raw, s, 0, 0, 1, 1);
    } else {
        // The seven Adam7 passes, each as first column, first row, column step and row step.
        const uint32_t pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : pass) append_rows(raw, s, p[0], p[1], p[2], p[3]);
    }
    // n goes in as the room in the buffer and comes back as the bytes used, hence the resize after
    // compressing.
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(n);
    compress2(packed.data(), &n, raw.data(), uLong(raw.size()), 9);
    packed.resize(n);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    chunk(out, "IHDR", ihdr(s.width, s.height, s.depth, s.colour, s.interlace));
    if (!s.plte.empty()) chunk(out, "PLTE", s.plte);
    if (!s.trns.empty()) chunk(out, "tRNS", s.trns);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace fixture
