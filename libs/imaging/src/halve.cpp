/*
 * Averages each 2 x 2 block channel by channel, alpha included, without weighting the colours by
 * alpha.
 */
#include "imaging/halve.h"

#include <algorithm>

namespace vm {

RgbaImage halve_rgba(const RgbaImage& picture) {
    const uint64_t w = picture.width, h = picture.height;
    if (w == 0 || h == 0 || picture.pixels.size() < w * h * 4) return {};
    RgbaImage out;
    out.width = w < 2 ? 1 : uint32_t(w / 2);
    out.height = h < 2 ? 1 : uint32_t(h / 2);
    out.pixels.resize(uint64_t(out.width) * out.height * 4);
    const uint8_t* src = picture.pixels.data();
    for (uint64_t y = 0; y < out.height; ++y) {
        // The limit takes effect only for a side of 1, where both indices become 0 and the one row
        // counts twice. A height of 5 uses rows 0-1 and 2-3, so row 4 is never read.
        const uint64_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (uint64_t x = 0; x < out.width; ++x) {
            const uint64_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const uint8_t* p[4] = {src + (y0 * w + x0) * 4, src + (y0 * w + x1) * 4,
                                   src + (y1 * w + x0) * 4, src + (y1 * w + x1) * 4};
            uint8_t* d = out.pixels.data() + (y * out.width + x) * 4;
            for (int c = 0; c < 4; ++c) d[c] = uint8_t((p[0][c] + p[1][c] + p[2][c] + p[3][c]) >> 2);
        }
    }
    return out;
}

}  // namespace vm
