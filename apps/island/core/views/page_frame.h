#pragma once
// The expanded pages: one page, or two in the carousel while the strip moves; the fade-slide
// layer; and the marquee, changing-text and progress-track drawings the pill shares.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/island_settings.h"
#include "state/live_state.h"
#include "render/island_renderer.h"

struct ExpandedPageContext {
    D2D1_RECT_F pageRect{};
    IslandRenderer* renderer = nullptr;
    const FrameSnapshot* live = nullptr;
    double now = 0;
    float mediaReveal = 0;
    D2D1_RECT_F coverRect{};
    float coverRadius = 16;
    float lyricsModeProgress = 0;
    float popScale = 1;  // the frame's pop: 1.025 at its peak
    const IslandSettings* settings = nullptr;
};
// The media page's cover place for the blend p into lyrics mode.
void PlaceCover(ExpandedPageContext& context, float p);

struct ExpandedPageSlide {
    std::vector<std::uint32_t> kinds;  // IslandPage values in carousel order
    IslandRenderer* renderer = nullptr;
    float position = 0;
    D2D1_POINT_2F centre{};
    D2D1_MATRIX_3X2_F callerTransform = D2D1::IdentityMatrix();
    D2D1_RECT_F layerBounds{};
    ExpandedPageContext* context = nullptr;
};

void DrawExpandedPage(const ExpandedPageContext& context, std::uint32_t kind);
void DrawExpandedPageSlide(const ExpandedPageSlide& slide, int index);
// One slide of a carousel at its place for `position`: scaled about `centre` and lifted over
// the caller's transform, faded through a layer when `may_fade`. `draw` paints the slide.
void DrawCarouselSlide(IslandRenderer& r, int index, float position, D2D1_POINT_2F centre,
                       const D2D1_MATRIX_3X2_F& caller, const D2D1_RECT_F& layer_bounds, bool may_fade,
                       const std::function<void()>& draw);
// The two pages to draw around `position`, the nearer one last (on top).
std::pair<int, int> CarouselDrawOrder(float position);

bool BeginFadeSlide(IslandRenderer& renderer, float opacity, float dx);
void EndFadeSlide(IslandRenderer& renderer);

void DrawMarqueeText(IslandRenderer& renderer, const std::wstring& text, const D2D1_RECT_F& rect,
                     IDWriteTextFormat* format, ID2D1Brush* brush, double now, float speed, MarqueeTextState& state);
void DrawChangingText(IslandRenderer& renderer, ChangingTextState& change, const std::wstring& text,
                      const D2D1_RECT_F& rect, IDWriteTextFormat* format, ID2D1Brush* brush, double now, float speed,
                      MarqueeTextState& state, double delay);
void DrawProgressTrack(IslandRenderer& renderer, const D2D1_RECT_F& rect, float fraction, float radius);

// The media page (with its lyrics view at the lyrics-mode blend) and the lyrics page.
void DrawMediaPage(const ExpandedPageContext& context);
void DrawMediaLyricsView(const ExpandedPageContext& context);
void DrawLyricsPage(const ExpandedPageContext& context);

// The module pages' painters (each draws nothing until its module exists).
void DrawCalendarPage(IslandRenderer& renderer, const D2D1_RECT_F& pageRect, const IslandSettings& settings,
                      const SYSTEMTIME& localTime);
void DrawWeatherPage(IslandRenderer& renderer, const FrameSnapshot& live, const D2D1_RECT_F& pageRect,
                     const IslandSettings& settings, bool fresh, const std::wstring& text);
void DrawHardwarePage(IslandRenderer& renderer, const FrameSnapshot& live, const D2D1_RECT_F& pageRect);
void DrawFileTrayPage(IslandRenderer& renderer, const FrameSnapshot& live, const D2D1_RECT_F& pageRect,
                      const IslandSettings& settings);
// The weather page's text: the condition while fresh, else "Loading...".
bool WeatherFresh(const WeatherInfo& weather, double now);
