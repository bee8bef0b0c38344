/*
 * Computes the previews popup's card layout, screen position, fades and hit tests with stateless
 * functions. Widths from preview_thumb_width go into layout_previews, which returns card boxes in
 * DIPs measured from the panel's corner; hit_preview_card takes points in those same units.
 * place_previews and preview_thumb_destination go from DIPs to pixels, multiplying by the scale
 * before they round.
 */
#include "previews/preview_layout.h"

#include <algorithm>
#include <cmath>

namespace vm {

std::int32_t round_half_away(float v) { return static_cast<std::int32_t>(std::lround(v)); }

// A 1920x1080 source gives 206 DIPs; a 1080x1920 one gives 65, which is raised to 150. A clamped
// width no longer has the source's aspect, so preview_thumb_destination fits the picture again
// inside the area.
float preview_thumb_width(std::int32_t source_width, std::int32_t source_height) {
    float w = 185.6f;
    if (source_width > 0 && source_height > 0)
        w = static_cast<float>(source_width) / static_cast<float>(source_height) * kPreviewThumbHeight;
    return std::clamp(w, 150.0f, 220.0f);
}

namespace {

struct LineChoice {
    float size = 0;
    std::size_t lines = 1;
};

// Length of the longest line when each takes up to `per` cards. `per` must be at least 1 or the
// loop would not advance. Three cards in one column give 3 * 149 + 2 * 8 = 463.
float line_length(const std::vector<float>& card_widths, std::size_t per, bool horizontal) {
    float longest = 0;
    for (std::size_t first = 0; first < card_widths.size(); first += per) {
        const std::size_t n = std::min(per, card_widths.size() - first);
        float length = 0;
        if (horizontal)
            for (std::size_t i = first; i < first + n; ++i) length += card_widths[i];
        else
            length = static_cast<float>(n) * kPreviewCardHeight;
        length += kPreviewGap * static_cast<float>(n - 1);
        longest = std::max(longest, length);
    }
    return longest;
}

}  // namespace

PreviewsLayout layout_previews(const std::vector<float>& thumb_widths, bool horizontal, const ScreenRect& work,
                               float scale) {
    PreviewsLayout out;
    const std::size_t count = thumb_widths.size();
    if (count == 0) return out;
    std::vector<float> card_widths;
    // 7 DIPs on either side of the thumbnail, which is centred in its card below.
    for (float t : thumb_widths) card_widths.push_back(t + 14);
    const float widest = *std::max_element(card_widths.begin(), card_widths.end());
    const float available =
        static_cast<float>(horizontal ? work.width() : work.height()) / scale - 36;
    const float cross_limit = horizontal ? static_cast<float>(work.height()) / scale * 0.7f
                                         : static_cast<float>(work.width()) / scale * 0.8f;
    const float thickness = horizontal ? kPreviewCardHeight : widest;

    // More lines only when they make the cards clearly (15 %) larger.
    LineChoice best;
    // With 200 DIP cards in a row on a 1920x1080 area at scale 1, 1884 are available. Ten cards
    // need 2072, size 0.91; two rows would reach 1, less than 15 % better, so one row stays.
    // Sixteen need 3320, size 0.57, and two rows win.
    for (std::size_t j = 1; j <= std::min<std::size_t>(count, 4); ++j) {
        const std::size_t per = (count + j - 1) / j;
        const float length = line_length(card_widths, per, horizontal);
        const float cross = static_cast<float>(j) * thickness + kPreviewGap * static_cast<float>(j - 1);
        const float s = std::min({available / length, cross_limit / cross, 1.0f});
        if (s > 1.15f * best.size) best = {s, j};
    }
    const float n = best.size;
    out.size = n;
    out.lines = best.lines;
    const std::size_t per = (count + best.lines - 1) / best.lines;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t line = i / per, pos = i % per;
        PreviewCardBox box;
        if (horizontal) {
            float x = kPreviewPadding;
            // Cards shrink with n while the gaps between them keep their full 8 DIPs.
            for (std::size_t k = line * per; k < i; ++k) x += card_widths[k] * n + kPreviewGap;
            const float y = static_cast<float>(line) * (kPreviewCardHeight * n + kPreviewGap) + kPreviewPadding;
            box.card = {x, y, x + card_widths[i] * n, y + kPreviewCardHeight * n};
        } else {
            // Columns are all as wide as the widest card, so that they line up whatever their
            // thumbnails measure.
            const float x = static_cast<float>(line) * (widest * n + kPreviewGap) + kPreviewPadding;
            const float y = static_cast<float>(pos) * (kPreviewCardHeight * n + kPreviewGap) + kPreviewPadding;
            box.card = {x, y, x + widest * n, y + kPreviewCardHeight * n};
        }
        const float tw = thumb_widths[i] * n;
        const float tx = box.card.left + (box.card.width() - tw) / 2;
        const float ty = box.card.top + kPreviewTitleBand * n;
        box.thumb = {tx, ty, tx + tw, ty + kPreviewThumbHeight * n};
        out.width = std::max(out.width, box.card.right + kPreviewPadding);
        out.height = std::max(out.height, box.card.bottom + kPreviewPadding);
        out.cards.push_back(box);
    }
    return out;
}

// At scale 1.5 a 400x169 panel becomes 600x254 pixels with a gap of 15; above a bottom anchor at
// (960, 1040) it starts at (660, 771) before the clamp.
ScreenRect place_previews(ScreenPoint anchor, std::uint8_t edge, float width, float height, float scale,
                          const ScreenRect& work) {
    const std::int32_t w = round_half_away(scale * width), h = round_half_away(scale * height);
    const std::int32_t gap = round_half_away(scale * 10);
    std::int32_t x = 0, y = 0;
    switch (edge) {
        case 1: x = anchor.x - w / 2, y = anchor.y + gap; break;
        case 2: x = anchor.x + gap, y = anchor.y - h / 2; break;
        case 3: x = anchor.x - gap - w, y = anchor.y - h / 2; break;
        default: x = anchor.x - w / 2, y = anchor.y - h - gap; break;
    }
    const std::int32_t e = round_half_away(scale * 6);
    auto keep = [e](std::int32_t v, std::int32_t low, std::int32_t high, std::int32_t size) {
        // A panel larger than the work area would put the upper limit below the lower one; max
        // makes the left or top edge win, so the panel's start stays in view.
        const std::int32_t lo = low + e, hi = std::max(lo, high - e - size);
        return v < lo ? lo : std::min(v, hi);
    };
    x = keep(x, work.left, work.right, w);
    y = keep(y, work.top, work.bottom, h);
    return {x, y, x + w, y + h};
}

// Cubic ease-out: after 0.08 of the 0.16 s the opacity is already 0.875.
float previews_fade_in(float seconds) {
    const float p = std::min(std::max(seconds, 0.0f) / kPreviewFadeInSeconds, 1.0f);
    return 1 - (1 - p) * (1 - p) * (1 - p);
}

// Starts from the opacity reached so far, so that closing during the fade-in does not flash to
// full first.
float previews_fade_out(float start_opacity, float seconds) {
    const float p = std::min(std::max(seconds, 0.0f) / kPreviewFadeOutSeconds, 1.0f);
    return start_opacity * (1 - p) * (1 - p) * (1 - p);
}

std::uint8_t previews_alpha(float opacity) {
    return static_cast<std::uint8_t>(round_half_away(std::clamp(opacity, 0.0f, 1.0f) * 255));
}

std::optional<PreviewHit> hit_preview_card(const std::vector<PreviewCardBox>& cards, float x, float y) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const RectF& c = cards[i].card;
        if (x < c.left || x > c.right || y < c.top || y > c.bottom) continue;
        const float dx = x - preview_close_cx(c), dy = y - preview_close_cy(c);
        // 100 is a radius of 10 DIPs squared, a little more than the 8.5 the popup paints, so near
        // misses still count as the close button.
        return PreviewHit{i, dx * dx + dy * dy <= 100 ? PreviewHoverPart::Close : PreviewHoverPart::Card};
    }
    return std::nullopt;
}

ScreenRect preview_thumb_destination(const RectF& area, std::int32_t source_width, std::int32_t source_height,
                                     float scale) {
    float aspect = 1.6f;
    if (source_width > 0 && source_height > 0)
        aspect = static_cast<float>(source_width) / static_cast<float>(source_height);
    float w = area.width(), h = area.height();
    // A 1080x1920 source in a 150x116 area keeps the height and gets a width of 65.25. The test of
    // h keeps a flat area from dividing by zero.
    if (h > 0 && aspect >= w / h) h = w / aspect;
    else w = h * aspect;
    const float left = area.left + (area.width() - w) / 2 + kPreviewShadowMargin;
    const float top = area.top + (area.height() - h) / 2 + kPreviewShadowMargin;
    return {round_half_away(left * scale), round_half_away(top * scale), round_half_away((left + w) * scale),
            round_half_away((top + h) * scale)};
}

// One non-zero alpha byte marks the whole picture as having alpha. If all are zero, the pixels
// would draw as nothing, so each is made opaque instead. With alpha 128 a colour byte of 200
// becomes 100.
void premultiply_icon_pixels(std::vector<std::uint8_t>& bgra) {
    bool any_alpha = false;
    for (std::size_t i = 3; i < bgra.size(); i += 4)
        if (bgra[i]) {
            any_alpha = true;
            break;
        }
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
        if (!any_alpha) {
            bgra[i + 3] = 255;
            continue;
        }
        const unsigned a = bgra[i + 3];
        for (int c = 0; c < 3; ++c) bgra[i + c] = static_cast<std::uint8_t>(bgra[i + c] * a / 255);
    }
}

}  // namespace vm
