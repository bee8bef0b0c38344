/*
 * Picks the decoder for a user's icon bytes by their signature, chooses among the decoded pictures
 * by their shorter side, and recentres the visible part of one on a square canvas. The three
 * functions share no state and can be called independently.
 */
#include "imaging/icon.h"

#include <algorithm>
#include <cmath>

#include "imaging/icns.h"
#include "imaging/png.h"

namespace vm {

Result<std::vector<RgbaImage>, ImagingError> load_icon_image(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return ImagingError::unsupported();
    if (has_png_signature(bytes)) {
        auto image = decode_png_rgba(bytes);
        if (!image) return image.error();
        std::vector<RgbaImage> list;
        list.push_back(std::move(image.value()));
        return list;
    }
    return decode_icns(bytes);
}

// The result refers into `images`, so the vector must outlive it; an empty vector gives a static
// empty picture.
const RgbaImage& best_icon_image(const std::vector<RgbaImage>& images, uint32_t size) {
    static const RgbaImage kEmpty;
    if (images.empty()) return kEmpty;
    auto side = [](const RgbaImage& i) { return std::min(i.width, i.height); };
    const RgbaImage* best = nullptr;
    // The smallest picture that is large enough wins, the first on a tie: sides 16, 32, 128 give
    // 32 for size 24.
    for (const RgbaImage& i : images)
        if (side(i) >= size && (!best || side(i) < side(*best))) best = &i;
    if (best) return *best;
    // None is large enough, so the largest is taken, the last on a tie.
    for (const RgbaImage& i : images)
        if (!best || side(i) >= side(*best)) best = &i;
    return *best;
}

RgbaImage frame_icon_content(const RgbaImage& image) {
    const uint64_t w = image.width, h = image.height;
    if (w == 0 || h == 0 || image.pixels.size() < w * h * 4) return image;

    uint64_t left = w, top = h, right = 0, bottom = 0;  // right and bottom exclusive
    for (uint64_t y = 0; y < h; ++y) {
        const uint8_t* row = image.pixels.data() + y * w * 4;
        for (uint64_t x = 0; x < w; ++x) {
            if (row[x * 4 + 3] <= 8) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    // `right` is at least 1 once a visible pixel is found, so 0 means there is none.
    if (right == 0) return image;

    const uint64_t bw = right - left, bh = bottom - top;
    const uint64_t longer = std::max(bw, bh);
    // The content fills about 92% of the side: 100 x 50 gives side 109, with offsets dx 4 and dy
    // 29.
    const uint64_t padded = uint64_t(std::round(float(longer) / 0.92f));
    const uint64_t side = std::min<uint64_t>(std::max(longer, padded), 4096);

    RgbaImage out;
    out.width = out.height = uint32_t(side);
    out.pixels.assign(side * side * 4, 0);
    // Content wider than the largest canvas is cut at its edges rather than written past them.
    const uint64_t cw = std::min(bw, side), ch = std::min(bh, side);
    const uint64_t dx = (side - cw) / 2, dy = (side - ch) / 2;
    // When the content is cut, this takes its middle part; otherwise it is just the box's corner.
    const uint64_t sx = left + (bw - cw) / 2, sy = top + (bh - ch) / 2;
    for (uint64_t y = 0; y < ch; ++y)
        std::copy_n(image.pixels.data() + ((sy + y) * w + sx) * 4, cw * 4,
                    out.pixels.data() + ((dy + y) * side + dx) * 4);
    return out;
}

}  // namespace vm
