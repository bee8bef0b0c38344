/*
 * Finds a picture's accent with a weighted histogram of coarse colour boxes. Heavy boxes are
 * shortlisted, the one with the highest mean chroma wins, and the sums around it give the final
 * colour. ImageAccent adds a default for pictures without a usable pixel and adjusts the contrast.
 */
#include "bitmaps/image_accent.h"

#include <array>
#include <vector>

#include "state/island_shared.h"

namespace {

// Sums are 64-bit: a 2048 x 2048 picture of one saturated colour passes 2^32 in a 32-bit sum.
struct Cell {
    // The colour and chroma sums are multiplied by each pixel's weight, so dividing by `weight`
    // gives the mean.
    std::uint64_t weight = 0, red = 0, green = 0, blue = 0, chroma = 0;
};

}  // namespace

bool ComputeImageAccent(const std::uint8_t* bgra, std::size_t pixelCount, IslandColor& out) {
    // 16 steps for each of three channels: 16 * 16 * 16 = 4096 boxes.
    std::vector<Cell> cells(4096);
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* p = bgra + i * 4;
        const unsigned b = p[0], g = p[1], r = p[2], a = p[3];
        if (a < 32) continue;
        // The factors add up to 256, so the limits mean a brightness from 36 (9216 / 256) to just
        // below 221 (56576 / 256).
        const unsigned luma = 54 * r + 183 * g + 19 * b;
        if (luma < 9216 || luma >= 56576) continue;
        const unsigned hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const unsigned lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
        const unsigned chroma = hi - lo;
        if (chroma < 28) continue;
        // Strong colours count more: chroma 28 gives weight 1, chroma 255 gives 8.
        const unsigned w = (chroma >> 5) + 1;
        // The top 4 bits of each channel form the index: red 200, green 100, blue 50 gives 12 *
        // 256 + 6 * 16 + 3 = 3171.
        Cell& c = cells[(r >> 4) * 256 + (g >> 4) * 16 + (b >> 4)];
        c.weight += w;
        c.red += r * w;
        c.green += g * w;
        c.blue += b * w;
        c.chroma += chroma * w;
    }
    std::array<int, 3> kept{-1, -1, -1};
    for (int i = 0; i < 4096; ++i) {
        if (cells[size_t(i)].weight == 0) continue;
        for (int k = 0; k < 3; ++k) {
            // `kept` runs from heaviest to lightest, with -1 for a free place. Lighter ones move
            // down to make room, and on equal weight the lower index stays ahead.
            if (kept[size_t(k)] < 0 || cells[size_t(i)].weight > cells[size_t(kept[size_t(k)])].weight) {
                for (int m = 2; m > k; --m) kept[size_t(m)] = kept[size_t(m - 1)];
                kept[size_t(k)] = i;
                break;
            }
        }
    }
    int chosen = -1;
    float best = 0;
    for (int index : kept) {
        if (index < 0) continue;
        const Cell& c = cells[size_t(index)];
        const float mean = float(c.chroma) / float(c.weight);
        // On equal mean chroma the heavier box stays, since `kept` is in order of weight.
        if (chosen < 0 || mean > best) {
            chosen = index;
            best = mean;
        }
    }
    if (chosen < 0) return false;
    // Undoes the index: 3171 gives 12, 198 % 16 = 6, and 3.
    const int cr = chosen / 256, cg = chosen / 16 % 16, cb = chosen % 16;
    std::uint64_t w = 0, r = 0, g = 0, b = 0;
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dg = -1; dg <= 1; ++dg) {
            for (int db = -1; db <= 1; ++db) {
                const int nr = cr + dr, ng = cg + dg, nb = cb + db;
                // At the edge of the cube a step outside would otherwise land on an unrelated box
                // or beyond the vector.
                if (nr < 0 || nr > 15 || ng < 0 || ng > 15 || nb < 0 || nb > 15) continue;
                const Cell& c = cells[size_t(nr * 256 + ng * 16 + nb)];
                w += c.weight;
                r += c.red;
                g += c.green;
                b += c.blue;
            }
        }
    }
    if (w == 0) return false;
    const float inv = 1.0f / float(w);
    out = {float(r) * inv / 255.0f, float(g) * inv / 255.0f, float(b) * inv / 255.0f, 1.0f};
    return true;
}

IslandColor ImageAccent(const std::uint8_t* bgra, std::size_t pixelCount, IslandColor pillBackground) {
    IslandColor colour;
    if (!ComputeImageAccent(bgra, pixelCount, colour)) {
        return {DefaultAccent[0], DefaultAccent[1], DefaultAccent[2], DefaultAccent[3]};
    }
    const IslandColor background = pillBackground.a > 0 ? pillBackground : IslandColor{0.031f, 0.031f, 0.039f, 1.0f};
    return EnsureAccentContrast(colour, background);
}
