#include "blend.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace vm::comp::detail {

namespace {

// Part of the pixel [i, i + 1) inside [lo, hi).
inline float overlap(int i, float lo, float hi) {
    return std::clamp(std::min(hi, i + 1.0f) - std::max(lo, static_cast<float>(i)), 0.0f, 1.0f);
}

struct Span {
    int first = 0, last = 0;  // pixels first..last-1
    std::vector<float> cover;
};

// Pixels of an axis that [lo, hi) (cut by the clip) touches, with their covered parts.
Span span(float lo, float hi, float clip_lo, float clip_hi, int size) {
    Span s;
    lo = std::max(lo, clip_lo);
    hi = std::min(hi, clip_hi);
    if (!(hi > lo)) return s;
    s.first = std::clamp(static_cast<int>(std::floor(lo)), 0, size);
    s.last = std::clamp(static_cast<int>(std::ceil(hi)), 0, size);
    s.cover.resize(static_cast<size_t>(std::max(0, s.last - s.first)));
    for (int i = s.first; i < s.last; ++i) s.cover[static_cast<size_t>(i - s.first)] = overlap(i, lo, hi);
    return s;
}

// The weight (0..256) of a coverage k (0..1) in the blends below.
inline uint32_t weight(float k) {
    if (k <= 0) return 0;
    return k >= 1 ? 256u : static_cast<uint32_t>(k * 256 + 0.5f);
}

// A premultiplied pixel scaled by kk/256, two channels at a time.
inline uint32_t scaled(uint32_t s, uint32_t kk) {
    uint32_t rb = ((s & 0x00FF00FFu) * kk >> 8) & 0x00FF00FFu;
    uint32_t ag = (((s >> 8) & 0x00FF00FFu) * kk >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

// src (scaled already) over d, where inv is 255 minus src's alpha: d * inv / 255, rounded, plus src.
inline uint32_t under(uint32_t d, uint32_t src, uint32_t inv) {
    uint32_t drb = (d & 0x00FF00FFu) * inv + 0x00800080u;
    drb = ((drb + ((drb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t dag = ((d >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
    dag = ((dag + ((dag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    return src + (drb | (dag << 8));
}

// src-over of a premultiplied pixel scaled by kk/256.
inline void over_weighted(uint32_t& d, uint32_t s, uint32_t kk) {
    if (kk == 0 || s == 0) return;
    if (kk == 256 && (s >> 24) == 255) {
        d = s;
        return;
    }
    const uint32_t src = scaled(s, kk);
    const uint32_t inv = 255 - (src >> 24);
    d = inv == 0 ? src : under(d, src, inv);
}

// src-over of a premultiplied pixel scaled by k (0..1).
inline void over(uint32_t& d, uint32_t s, float k) { over_weighted(d, s, weight(k)); }

// over_weighted of one source pixel into a run of n pixels, each with its own weight: the
// scaled source is worked out once per change of weight (a fill's weights are one value but at
// its ends). Gives exactly what over_weighted gives pixel by pixel.
inline void over_run(uint32_t* d, size_t n, uint32_t s, const uint32_t* kk) {
    if (s == 0) return;
    uint32_t last = 0, src = 0, inv = 255;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t k = kk[i];
        if (k == 0) continue;
        if (k != last) {
            last = k;
            src = scaled(s, k);
            inv = 255 - (src >> 24);
        }
        // Over nothing (a fresh layer) the blend leaves the scaled source.
        d[i] = inv == 0 || d[i] == 0 ? src : under(d[i], src, inv);
    }
}

// Weights of a row's pixels: the covered part of each column times the row's own. Columns
// covered wholly take the row's weight, worked out once for the row.
struct RowWeights {
    std::vector<uint32_t> w;
    float filled_for = -1;
    void fill(const std::vector<float>& cover, float ky) {
        // Rows inside a shape all take the same weights.
        if (ky == filled_for && w.size() == cover.size()) return;
        filled_for = ky;
        w.resize(cover.size());
        const uint32_t whole = weight(ky);
        for (size_t i = 0; i < cover.size(); ++i) w[i] = cover[i] == 1.0f ? whole : weight(cover[i] * ky);
    }
};

inline uint32_t lerp_px(uint32_t a, uint32_t b, float t) {
    if (a == b) return a;
    uint32_t tb = static_cast<uint32_t>(t * 256 + 0.5f), ta = 256 - tb;
    uint32_t rb = (((a & 0x00FF00FFu) * ta + (b & 0x00FF00FFu) * tb) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * ta + ((b >> 8) & 0x00FF00FFu) * tb) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

struct Sampler {
    const Paint& p;
    float lo_x = 0, hi_x = 0, lo_y = 0, hi_y = 0;  // index-space limits
    explicit Sampler(const Paint& paint) : p(paint) {
        if (!p.image) return;
        float w = static_cast<float>(p.image->width), h = static_cast<float>(p.image->height);
        lo_x = std::clamp(p.source.left, 0.0f, w - 1);
        hi_x = std::clamp(p.source.right - 1, lo_x, w - 1);
        lo_y = std::clamp(p.source.top, 0.0f, h - 1);
        hi_y = std::clamp(p.source.bottom - 1, lo_y, h - 1);
    }
    uint32_t at(float x, float y) const {
        if (!p.image) return p.color;
        const Matrix3x2& m = p.to_image;
        float u = x * m.m11 + y * m.m21 + m.m31, v = x * m.m12 + y * m.m22 + m.m32;
        const Image& img = *p.image;
        if (p.sampling == Sampling::Nearest) {
            int i = static_cast<int>(std::clamp(std::floor(u), lo_x, hi_x));
            int j = static_cast<int>(std::clamp(std::floor(v), lo_y, hi_y));
            return img.at(i, j);
        }
        float fx = std::clamp(u - 0.5f, lo_x, hi_x), fy = std::clamp(v - 0.5f, lo_y, hi_y);
        int i0 = static_cast<int>(fx), j0 = static_cast<int>(fy);
        float tx = fx - i0, ty = fy - j0;
        int i1 = std::min(i0 + 1, img.width - 1), j1 = std::min(j0 + 1, img.height - 1);
        uint32_t top = lerp_px(img.at(i0, j0), img.at(i1, j0), tx);
        if (ty <= 0) return top;
        return lerp_px(top, lerp_px(img.at(i0, j1), img.at(i1, j1), tx), ty);
    }
};

// True where rounded_coverage is exactly 1 without working out a corner: the pixel centre
// (x, y) lies at least half a pixel inside, beside the straight parts of the outline. Along a
// row these pixels form one run, so a row needs the full test only up to its ends.
inline bool fully_inside(const RectF& r, Vec2 radius, float x, float y) {
    if (r.empty()) return false;
    float rx = std::clamp(radius.x, 0.0f, r.width() / 2), ry = std::clamp(radius.y, 0.0f, r.height() / 2);
    float ex = std::max(r.left - x, x - r.right), ey = std::max(r.top - y, y - r.bottom);
    if (std::max(ex, ey) > -0.5f) return false;
    if (rx > 0 && ry > 0) {
        float dx = x - std::clamp(x, r.left + rx, r.right - rx);
        float dy = y - std::clamp(y, r.top + ry, r.bottom - ry);
        if (dx != 0 && dy != 0) return false;
    }
    return true;
}

// The run [first, last) of pixels of row y (between lo and hi) fully inside the outline.
inline std::pair<int, int> inside_run(const RectF& r, Vec2 radius, int y, int lo, int hi) {
    float cy = y + 0.5f;
    int a = lo;
    while (a < hi && !fully_inside(r, radius, a + 0.5f, cy)) ++a;
    int b = hi;
    while (b > a && !fully_inside(r, radius, b - 0.5f, cy)) --b;
    return {a, b};
}

}  // namespace

Canvas Canvas::make(int width, int height, Vec2 origin, std::vector<uint32_t>&& storage) {
    Canvas c;
    c.image.px = std::move(storage);
    c.image.width = std::max(width, 0);
    c.image.height = std::max(height, 0);
    const size_t n = static_cast<size_t>(c.image.width) * c.image.height;
    // Grown by half again: a picture that grows a little every frame (icons magnifying) would
    // otherwise take fresh memory every frame, and fresh pages are slow to touch under Wine.
    if (c.image.px.capacity() < n) c.image.px.reserve(std::max(n, c.image.px.capacity() + c.image.px.capacity() / 2));
    c.image.px.assign(n, 0);
    c.origin = origin;
    c.clip = {0, 0, static_cast<float>(c.image.width), static_cast<float>(c.image.height)};
    return c;
}

Paint Paint::solid(Color c) {
    Paint p;
    uint32_t a = c.a;
    auto pm = [&](uint8_t v) { return (v * a + 127) / 255; };
    p.color = (a << 24) | (pm(c.r) << 16) | (pm(c.g) << 8) | pm(c.b);
    return p;
}

Paint Paint::picture(const Image& img, const Matrix3x2& to_image, const RectF& source, Sampling s) {
    Paint p;
    p.image = &img;
    p.to_image = to_image;
    p.source = source;
    p.sampling = s;
    return p;
}

void paint_rect(Canvas& c, const RectF& r, const Paint& p, float opacity) {
    if (opacity <= 0 || (p.image && (p.image->width <= 0 || p.image->height <= 0))) return;
    Span sx = span(r.left, r.right, c.clip.left, c.clip.right, c.image.width);
    Span sy = span(r.top, r.bottom, c.clip.top, c.clip.bottom, c.image.height);
    if (sx.cover.empty() || sy.cover.empty()) return;
    Sampler s(p);
    const Matrix3x2& m = p.to_image;
    if (p.image && m.m12 == 0 && m.m21 == 0) {
        // Axis-aligned: where each column and row samples is worked out once.
        const Image& img = *p.image;
        bool linear = p.sampling == Sampling::Linear;
        struct Tap {
            int i0, i1;
            uint32_t t;  // weight of i1, 0..256
        };
        auto tap = [&](float u, float lo, float hi, int size) {
            if (!linear) {
                int i = static_cast<int>(std::clamp(std::floor(u), lo, hi));
                return Tap{i, i, 0};
            }
            float f = std::clamp(u - 0.5f, lo, hi);
            int i0 = static_cast<int>(f);
            return Tap{i0, std::min(i0 + 1, size - 1), static_cast<uint32_t>((f - i0) * 256 + 0.5f)};
        };
        std::vector<Tap> cols(sx.cover.size());
        // Columns that all sample the same texels (a picture one pixel wide, or the stretched
        // middle of a nine grid) give one colour per row.
        bool uniform = true;
        for (int x = sx.first; x < sx.last; ++x) {
            Tap& t = cols[static_cast<size_t>(x - sx.first)];
            t = tap((x + 0.5f) * m.m11 + m.m31, s.lo_x, s.hi_x, img.width);
            uniform = uniform && t.i0 == cols[0].i0 && t.i1 == cols[0].i1 && t.t == cols[0].t;
        }
        auto mix = [](uint32_t a, uint32_t b, uint32_t tb) {
            if (tb == 0 || a == b) return a;
            uint32_t ta = 256 - tb;
            uint32_t rb = (((a & 0x00FF00FFu) * ta + (b & 0x00FF00FFu) * tb) >> 8) & 0x00FF00FFu;
            uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * ta + ((b >> 8) & 0x00FF00FFu) * tb) >> 8) & 0x00FF00FFu;
            return rb | (ag << 8);
        };
        RowWeights k;
        for (int y = sy.first; y < sy.last; ++y) {
            float ky = sy.cover[static_cast<size_t>(y - sy.first)] * opacity;
            if (weight(ky) == 0) continue;
            k.fill(sx.cover, ky);
            Tap ty = tap((y + 0.5f) * m.m22 + m.m32, s.lo_y, s.hi_y, img.height);
            const uint32_t* r0 = img.px.data() + static_cast<size_t>(ty.i0) * img.width;
            const uint32_t* r1 = img.px.data() + static_cast<size_t>(ty.i1) * img.width;
            uint32_t* row = c.image.px.data() + static_cast<size_t>(sx.first) + static_cast<size_t>(y) * c.image.width;
            const size_t n = sx.cover.size();
            if (uniform) {
                const Tap& tx = cols[0];
                uint32_t v = mix(r0[tx.i0], r0[tx.i1], tx.t);
                if (ty.t != 0) v = mix(v, mix(r1[tx.i0], r1[tx.i1], tx.t), ty.t);
                over_run(row, n, v, k.w.data());
                continue;
            }
            if (ty.t == 0) {
                for (size_t i = 0; i < n; ++i) {
                    const Tap& tx = cols[i];
                    over_weighted(row[i], mix(r0[tx.i0], r0[tx.i1], tx.t), k.w[i]);
                }
                continue;
            }
            for (size_t i = 0; i < n; ++i) {
                const Tap& tx = cols[i];
                uint32_t v = mix(mix(r0[tx.i0], r0[tx.i1], tx.t), mix(r1[tx.i0], r1[tx.i1], tx.t), ty.t);
                over_weighted(row[i], v, k.w[i]);
            }
        }
        return;
    }
    RowWeights k;
    for (int y = sy.first; y < sy.last; ++y) {
        float ky = sy.cover[static_cast<size_t>(y - sy.first)] * opacity;
        if (weight(ky) == 0) continue;
        k.fill(sx.cover, ky);
        uint32_t* row = c.image.px.data() + static_cast<size_t>(y) * c.image.width;
        if (!p.image) {
            // One colour: the pixels covered wholly take the same blend.
            over_run(row + sx.first, sx.cover.size(), p.color, k.w.data());
            continue;
        }
        for (int x = sx.first; x < sx.last; ++x)
            over_weighted(row[x], s.at(x + 0.5f, y + 0.5f), k.w[static_cast<size_t>(x - sx.first)]);
    }
}

float rounded_coverage(const RectF& r, Vec2 radius, float x, float y) {
    if (r.empty()) return 0;
    float rx = std::clamp(radius.x, 0.0f, r.width() / 2), ry = std::clamp(radius.y, 0.0f, r.height() / 2);
    float ex = std::max(r.left - x, x - r.right), ey = std::max(r.top - y, y - r.bottom);
    float sd = std::max(ex, ey);
    if (rx > 0 && ry > 0) {
        float dx = x - std::clamp(x, r.left + rx, r.right - rx);
        float dy = y - std::clamp(y, r.top + ry, r.bottom - ry);
        if (dx != 0 && dy != 0) {
            // Distance to the corner's ellipse, to first order.
            float qx = dx / rx, qy = dy / ry;
            float len = std::sqrt(qx * qx + qy * qy);
            float g = std::sqrt(qx * qx / (rx * rx) + qy * qy / (ry * ry)) / len;
            sd = (len - 1) / g;
        }
    }
    return std::clamp(0.5f - sd, 0.0f, 1.0f);
}

void paint_rounded(Canvas& c, const RoundedShape& s, const Paint& p, float opacity) {
    if (opacity <= 0 || s.rect.empty()) return;
    float half = s.stroke / 2;
    RectF outer{s.rect.left - half, s.rect.top - half, s.rect.right + half, s.rect.bottom + half};
    Vec2 outer_r{s.radius.x + half, s.radius.y + half};
    RectF inner{s.rect.left + half, s.rect.top + half, s.rect.right - half, s.rect.bottom - half};
    Vec2 inner_r{std::max(0.0f, s.radius.x - half), std::max(0.0f, s.radius.y - half)};
    Span sx = span(outer.left - 1, outer.right + 1, c.clip.left, c.clip.right, c.image.width);
    Span sy = span(outer.top - 1, outer.bottom + 1, c.clip.top, c.clip.bottom, c.image.height);
    if (sx.cover.empty() || sy.cover.empty()) return;
    Sampler sm(p);
    for (int y = sy.first; y < sy.last; ++y) {
        float ky = sy.cover[static_cast<size_t>(y - sy.first)] * opacity;
        float cy = y + 0.5f;
        uint32_t* row = c.image.px.data() + static_cast<size_t>(y) * c.image.width;
        // Rows through the straight part of a stroke's hollow: only the two sides hold paint.
        int skip_from = sx.last, skip_to = sx.last;
        if (s.stroke > 0 && cy - 0.5f >= inner.top + inner_r.y && cy + 0.5f <= inner.bottom - inner_r.y) {
            skip_from = static_cast<int>(std::ceil(inner.left + 0.5f));
            skip_to = static_cast<int>(std::floor(inner.right - 0.5f));
        }
        // Pixels fully inside: covered wholly by a fill; a stroke's hollow, where nothing is drawn.
        auto [in_from, in_to] = inside_run(s.stroke > 0 ? inner : outer, s.stroke > 0 ? inner_r : outer_r, y,
                                           sx.first, sx.last);
        if (s.stroke > 0 && in_from < in_to) {
            if (skip_from >= skip_to) {
                skip_from = in_from;
                skip_to = in_to;
            } else if (in_from <= skip_to && skip_from <= in_to) {
                skip_from = std::min(skip_from, in_from);
                skip_to = std::max(skip_to, in_to);
            }
        }
        for (int x = sx.first; x < sx.last; ++x) {
            if (x >= skip_from && x < skip_to) {
                x = skip_to - 1;
                continue;
            }
            float cx = x + 0.5f;
            float cov = s.stroke == 0 && x >= in_from && x < in_to ? 1.0f : rounded_coverage(outer, outer_r, cx, cy);
            if (cov <= 0) continue;
            if (s.stroke > 0) cov -= rounded_coverage(inner, inner_r, cx, cy);
            if (cov <= 0) continue;
            over(row[x], sm.at(cx, cy), cov * sx.cover[static_cast<size_t>(x - sx.first)] * ky);
        }
    }
}

void composite(Canvas& dst, const Image& src, int dx, int dy, float opacity, const RoundedShape* mask,
               MaskSide side) {
    const bool outside = side == MaskSide::Outside;
    if (opacity <= 0) return;
    Span sx = span(static_cast<float>(dx), static_cast<float>(dx + src.width), dst.clip.left, dst.clip.right,
                   dst.image.width);
    Span sy = span(static_cast<float>(dy), static_cast<float>(dy + src.height), dst.clip.top, dst.clip.bottom,
                   dst.image.height);
    if (sx.cover.empty() || sy.cover.empty()) return;
    RowWeights k;
    for (int y = sy.first; y < sy.last; ++y) {
        float ky = sy.cover[static_cast<size_t>(y - sy.first)] * opacity;
        k.fill(sx.cover, ky);
        uint32_t* row = dst.image.px.data() + static_cast<size_t>(y) * dst.image.width;
        const uint32_t* from = src.px.data() + static_cast<size_t>(y - dy) * src.width - dx;
        int in_from = sx.last, in_to = sx.last;
        if (mask) std::tie(in_from, in_to) = inside_run(mask->rect, mask->radius, y, sx.first, sx.last);
        for (int x = sx.first; x < sx.last; ++x) {
            const bool inside = x >= in_from && x < in_to;
            // Wholly inside the outline: all of the pixel, or none of it outside.
            if (outside && inside) {
                x = in_to - 1;
                continue;
            }
            uint32_t s = from[x];
            if (!s) continue;
            if (mask && !inside) {
                float kf = sx.cover[static_cast<size_t>(x - sx.first)] * ky;
                const float in = rounded_coverage(mask->rect, mask->radius, x + 0.5f, y + 0.5f);
                kf *= outside ? 1 - in : in;
                over(row[x], s, kf);
                continue;
            }
            over_weighted(row[x], s, k.w[static_cast<size_t>(x - sx.first)]);
        }
    }
}

RectI outside_mask_skips(const RoundedShape& mask, const RectI& area) {
    if (area.empty() || mask.rect.empty()) return {};
    // The rows through the middle of the outline whose wholly inside run holds the middle row's.
    const int mid = std::clamp(static_cast<int>(std::floor((mask.rect.top + mask.rect.bottom) / 2)), area.top, area.bottom - 1);
    auto [a, b] = inside_run(mask.rect, mask.radius, mid, area.left, area.right);
    if (a >= b) return {};
    const auto holds = [&](int y) {
        return fully_inside(mask.rect, mask.radius, a + 0.5f, y + 0.5f) &&
               fully_inside(mask.rect, mask.radius, b - 0.5f, y + 0.5f);
    };
    if (!holds(mid)) return {};
    int top = mid, bottom = mid + 1;
    while (top > area.top && holds(top - 1)) --top;
    while (bottom < area.bottom && holds(bottom)) ++bottom;
    return {a, top, b, bottom};
}

}  // namespace vm::comp::detail
