/*
 * Scales four-channel pictures with a Lanczos filter and centres them on a transparent square.
 * resize_rgba works in two passes, rows first and then columns, each with its own weight table
 * from lanczos_taps, and rounds to bytes only at the end. It treats the four channels alike and
 * keeps their order, so the caller decides whether the samples are premultiplied.
 * premultiply_to_bgra prepares such samples from straight RGBA.
 */
#include "imaging/resample.h"

#include <algorithm>
#include <cmath>

namespace vm {
namespace {

constexpr float kPi = 3.1415927f;

float sinc(float x) {
    // The limit at zero is 1; dividing there would give NaN.
    if (std::fabs(x) < 1e-6f) return 1.0f;
    const float px = kPi * x;
    return std::sin(px) / px;
}

float lanczos3(float x) { return std::fabs(x) < 3.0f ? sinc(x) * sinc(x / 3.0f) : 0.0f; }

uint8_t to_byte(float v) {
    // The filter has negative lobes, so results can fall below 0 or rise above 255 near sharp
    // edges; both ends are clamped before the conversion.
    if (!(v > 0.0f)) return 0;  // also NaN
    const float c = std::min(v, 255.0f);
    return uint8_t(std::round(c));
}

// One pass along `n` inputs spaced `in_step` samples apart, for `lines` lines spaced
// `in_line` (input) and `out_line` (output) samples apart.
void filter_pass(const float* in, float* out, const LanczosTaps& taps, uint64_t lines, uint64_t in_line,
                 uint64_t in_step, uint64_t out_line, uint64_t out_step) {
    // The number of outputs per line. Input and output must not overlap, since inputs are read
    // again for neighbouring outputs.
    const uint64_t m = taps.first.size();
    for (uint64_t line = 0; line < lines; ++line) {
        const float* src = in + line * in_line;
        float* dst = out + line * out_line;
        for (uint64_t i = 0; i < m; ++i) {
            float acc[4] = {0, 0, 0, 0};
            const float* w = taps.weights.data() + taps.offset[i];
            for (uint32_t t = 0; t < taps.count[i]; ++t) {
                const float* s = src + (uint64_t(taps.first[i]) + t) * in_step;
                for (int c = 0; c < 4; ++c) acc[c] += w[t] * s[c];
            }
            float* d = dst + i * out_step;
            for (int c = 0; c < 4; ++c) d[c] = acc[c];
        }
    }
}

}  // namespace

// Weighting colour by alpha keeps the hidden colour of transparent pixels from bleeding into edges
// when samples are averaged. Values stay on the 0..255 scale: R = 255 with alpha 128 gives B, G,
// R, A = 0, 0, 128, 128.
std::vector<float> premultiply_to_bgra(const RgbaImage& image) {
    const size_t n = image.pixels.size() / 4;
    std::vector<float> out(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = image.pixels.data() + i * 4;
        const float a = p[3] / 255.0f;
        out[i * 4] = p[2] * a;
        out[i * 4 + 1] = p[1] * a;
        out[i * 4 + 2] = p[0] * a;
        out[i * 4 + 3] = p[3];
    }
    return out;
}

// Computes, for each of m outputs, which of the n inputs contribute and how much. Weights of all
// outputs lie in one array, found through offset and count.
LanczosTaps lanczos_taps(uint64_t n, uint64_t m) {
    LanczosTaps taps;
    if (m == 0) return taps;
    const float scale = float(n) / float(m);
    // Shrinking widens the filter so that every input is covered; enlarging keeps the plain radius
    // of 3. From 8 to 4 samples the scale is 2 and the radius 6.
    const float c = std::max(scale, 1.0f);
    const float support = 3.0f * c;
    taps.filter_scale = c;
    taps.first.resize(m);
    taps.count.resize(m);
    taps.offset.resize(m);
    for (uint64_t i = 0; i < m; ++i) {
        // Pixel centres lie at half positions. With 8 to 4, output 0 has its centre at 1.0, and
        // the range -5 to 7 is cut to inputs 0 to 6.
        const float centre = (float(i) + 0.5f) * scale;
        const int64_t lo = std::max<int64_t>(int64_t(std::floor(centre - support)), 0);
        const int64_t hi = std::min<int64_t>(int64_t(std::ceil(centre + support)), int64_t(n));
        taps.first[i] = uint32_t(lo);
        taps.offset[i] = uint32_t(taps.weights.size());
        float sum = 0;
        for (int64_t j = lo; j < hi; ++j) {
            const float w = lanczos3((float(j) + 0.5f - centre) / c);
            taps.weights.push_back(w);
            sum += w;
        }
        taps.count[i] = uint32_t(std::max<int64_t>(hi - lo, 0));
        // Makes the weights add up to 1, so an even area keeps its value also where the range was
        // cut at an edge. A sum near zero is left undivided.
        if (std::fabs(sum) > 1.1920929e-7f)
            for (uint32_t t = 0; t < taps.count[i]; ++t) taps.weights[taps.offset[i] + t] /= sum;
    }
    return taps;
}

// The result is size x size, or 1 x 1 for size 0; samples that do not match the given sides leave
// it fully transparent.
RgbaImage resize_rgba(std::span<const float> samples, uint64_t width, uint64_t height, uint32_t size) {
    const uint64_t d = size == 0 ? 1 : size;
    RgbaImage out;
    out.width = out.height = uint32_t(d);
    out.pixels.assign(d * d * 4, 0);

    // width x height x 4 must not wrap around before it is compared.
    if (width == 0 || height == 0 || width > samples.size() / 4 / height ||
        samples.size() != width * height * 4)
        return out;

    // The longer side fills the square: 200 x 100 into 64 gives 64 x 32. A very thin picture could
    // round to 0, which the clamp raises to 1.
    const float factor = float(d) / float(std::max(width, height));
    const uint64_t tw = std::clamp<uint64_t>(uint64_t(std::round(float(width) * factor)), 1, d);
    const uint64_t th = std::clamp<uint64_t>(uint64_t(std::round(float(height) * factor)), 1, d);

    std::vector<float> scaled;
    const float* picture = samples.data();
    // At the same size the samples skip the filter and are only rounded.
    if (tw != width || th != height) {
        const LanczosTaps horizontal = lanczos_taps(width, tw);
        std::vector<float> rows(height * tw * 4);
        filter_pass(samples.data(), rows.data(), horizontal, height, width * 4, 4, tw * 4, 4);
        const LanczosTaps vertical = lanczos_taps(height, th);
        scaled.resize(th * tw * 4);
        // The same routine runs down the columns by swapping roles: a line is now one column, and
        // a step is a whole row of tw pixels.
        filter_pass(rows.data(), scaled.data(), vertical, tw, 4, tw * 4, 4, tw * 4);
        picture = scaled.data();
    }

    // An odd remainder leaves the extra transparent row or column at the bottom or right.
    const uint64_t dx = (d - tw) / 2, dy = (d - th) / 2;
    for (uint64_t y = 0; y < th; ++y) {
        const float* src = picture + y * tw * 4;
        uint8_t* dst = out.pixels.data() + ((dy + y) * d + dx) * 4;
        for (uint64_t i = 0; i < tw * 4; ++i) dst[i] = to_byte(src[i]);
    }
    return out;
}

// Takes the bytes as they are, without premultiplying. A zero side is passed on as 1, and the
// sample count then decides whether anything is drawn.
RgbaImage resize_rgba8(uint32_t width, uint32_t height, std::span<const uint8_t> pixels, uint32_t size) {
    const std::vector<float> samples(pixels.begin(), pixels.end());
    return resize_rgba(samples, width == 0 ? 1 : width, height == 0 ? 1 : height, size);
}

}  // namespace vm
