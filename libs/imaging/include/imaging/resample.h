#pragma once
// Premultiplying and Lanczos-3 resampling into square canvases (no windows.h).
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/image.h"

namespace vm {

// (b, g, r, a) x a/255 per pixel as floats on the 0..255 scale.
std::vector<float> premultiply_to_bgra(const RgbaImage& image);

// The picture fitted into a size x size transparent canvas (1 x 1 for size 0), centred.
// Channel order and premultiplication are kept; every sample is clamped to 0..255.
RgbaImage resize_rgba(std::span<const float> samples, uint64_t width, uint64_t height, uint32_t size);
// resize_rgba of the bytes taken as they are; a side of 0 counts as 1.
RgbaImage resize_rgba8(uint32_t width, uint32_t height, std::span<const uint8_t> pixels, uint32_t size);

// The taps of one filter pass from n inputs to m outputs (exposed for tests).
struct LanczosTaps {
    float filter_scale = 1;
    std::vector<uint32_t> first;   // per output: first input index
    std::vector<uint32_t> count;   // per output: number of taps
    std::vector<uint32_t> offset;  // per output: index of its first weight
    std::vector<float> weights;
};
LanczosTaps lanczos_taps(uint64_t n, uint64_t m);

}  // namespace vm
