#pragma once
// The window-previews popup's geometry and timing as plain numbers (no windows.h): card sizes,
// rows or columns, placement beside the item, fades and hit tests.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/screen_rect.h"

namespace vm {

struct RectF {
    float left = 0, top = 0, right = 0, bottom = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool operator==(const RectF&) const = default;
};

inline constexpr float kPreviewCardHeight = 149;   // title band 26, thumbnail 116, 7 below
inline constexpr float kPreviewThumbHeight = 116;
inline constexpr float kPreviewTitleBand = 26;
inline constexpr float kPreviewGap = 8;
inline constexpr float kPreviewPadding = 10;
inline constexpr float kPreviewShadowMargin = 24;  // DIPs around the panel for its shadow
inline constexpr std::size_t kMaxPreviewWindows = 16;
inline constexpr unsigned kPreviewOpenDelayMs = 400;
inline constexpr unsigned kPreviewFrameMs = 15;
inline constexpr float kPreviewAwaySeconds = 0.28f;
inline constexpr float kPreviewFadeInSeconds = 0.16f;
inline constexpr float kPreviewFadeOutSeconds = 0.12f;

// Thumbnail width in DIPs from the source size: 116 high at the source's aspect, 150..220.
float preview_thumb_width(std::int32_t source_width, std::int32_t source_height);

struct PreviewCardBox {
    RectF card;
    RectF thumb;
};

struct PreviewsLayout {
    std::vector<PreviewCardBox> cards;
    float width = 0, height = 0;  // the panel, DIPs
    float size = 1;               // the scale of every card (N)
    std::size_t lines = 1;
};

// Cards for the thumbnail widths; `work` is the anchor monitor's work area in pixels.
PreviewsLayout layout_previews(const std::vector<float>& thumb_widths, bool horizontal, const ScreenRect& work,
                               float scale);

// Screen rectangle of the panel (without the shadow margin) beside the anchor on the dock's edge
// (0 bottom, 1 top, 2 left, 3 right), kept inside the work area.
ScreenRect place_previews(ScreenPoint anchor, std::uint8_t edge, float width, float height, float scale,
                          const ScreenRect& work);

float previews_fade_in(float seconds);
float previews_fade_out(float start_opacity, float seconds);
std::uint8_t previews_alpha(float opacity);

enum class PreviewHoverPart : std::uint8_t { Card = 0, Close = 1, Nothing = 2 };
struct PreviewHit {
    std::size_t index = 0;
    PreviewHoverPart part = PreviewHoverPart::Nothing;
    bool operator==(const PreviewHit&) const = default;
};
// The card under a point in panel DIPs (edges inclusive), and whether its close button is hit.
std::optional<PreviewHit> hit_preview_card(const std::vector<PreviewCardBox>& cards, float x, float y);
// Centre of a card's close button in panel DIPs.
inline float preview_close_cx(const RectF& card) { return card.right - 14; }
inline float preview_close_cy(const RectF& card) { return card.top + 12.5f; }

// Where the live thumbnail goes in the popup window's pixels: the area fitted to the source's
// aspect, centred, offset by the shadow margin and scaled.
ScreenRect preview_thumb_destination(const RectF& area, std::int32_t source_width, std::int32_t source_height,
                                     float scale);

// Icon pixels read as 32-bit BGRA: premultiplied when any alpha is set, else made opaque.
void premultiply_icon_pixels(std::vector<std::uint8_t>& bgra);

// Half away from zero, as the popup rounds every length.
std::int32_t round_half_away(float v);

}  // namespace vm
