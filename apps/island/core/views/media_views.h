#pragma once
// The idle and media pills, the expanded host with its page carousel, the now-playing visual,
// the transport buttons and the widget pages.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/island_settings.h"
#include "state/live_state.h"
#include "render/island_renderer.h"
#include "views/view_context.h"

// Steps of the frame painter for the idle view (kind 0) and the media view (kind 1).
void DrawIdleView(const ViewContext& v);
void DrawMediaView(const ViewContext& v);

// The audio visual in `rect`, in the style of "Appearance.SpectrumStyle".
void DrawNowPlayingVisual(IslandRenderer& renderer, const FrameSnapshot& live, const D2D1_RECT_F& rect,
                          const IslandSettings& settings, double now);

// Transport buttons: advanced once a frame by the media page, then drawn.
void AdvanceTransportAnimations(IslandRenderer& renderer, bool playing, const IslandSettings& settings, double now);
// kind 0 Previous, 1 or 2 Play/Pause, 3 Next.
void DrawTransportButton(IslandRenderer& renderer, D2D1_POINT_2F centre, float radius, int kind, bool primary);
void InitPlayPauseShapes();
ComPtr<ID2D1PathGeometry> BuildRoundedTriangle(ID2D1Factory* factory, float x0);
// Whether the notched skip glyph came from the system's geometry combine (else our outline).
bool NotchedTriangleCombined(IslandRenderer& renderer);

// The media page's title in `box`: its letter-by-letter morph while one runs, else the marquee.
struct TitleMorphState;
void DrawMediaTitle(IslandRenderer& renderer, TitleMorphState& morph, MarqueeTextState& plain, const std::wstring& title,
                    bool mediaEmpty, const D2D1_RECT_F& box, IDWriteTextFormat* format, ID2D1Brush* brush, double now);

// The cover's change effects.
void DrawCoverSpin(IslandRenderer& renderer, ID2D1Bitmap* bitmap, const D2D1_RECT_F& rect, float radius, float scale,
                   float angle, float sweep, float opacity);
void DrawCoverSheen(IslandRenderer& renderer, const D2D1_RECT_F& rect, float radius, float ripple, float sheen,
                    float direction);

// Widget pages.
enum class WidgetPageKind : std::uint32_t { Calendar = 0, Weather = 1, HardwareMonitor = 2, Clock = 3, FileTray = 4 };
struct WidgetPageContext {
    IslandRenderer* renderer = nullptr;
    const FrameSnapshot* live = nullptr;
    D2D1_RECT_F rect{};
    const IslandSettings* settings = nullptr;
    double now = 0;
    bool weatherFresh = false;
    std::wstring weatherText;
    std::wstring weatherGlyph;
    SYSTEMTIME localTime{};
};
struct WidgetPageSlide {
    std::vector<std::uint32_t> kinds;
    IslandRenderer* renderer = nullptr;
    float position = 0;
    D2D1_POINT_2F centre{};
    D2D1_MATRIX_3X2_F callerTransform = D2D1::IdentityMatrix();
    D2D1_RECT_F layerBounds{};
    ID2D1Layer* layer = nullptr;
    const WidgetPageContext* context = nullptr;
};
void DrawWidgetPage(const WidgetPageContext& context, std::uint32_t kind);
void DrawWidgetPageSlide(const WidgetPageSlide& slide, int index);
// The clock page's date: "Modules.DateFormat" when the system formats it to a text, else
// "dddd, MMMM d", else empty.
std::wstring WidgetDateText(const SYSTEMTIME& time, const std::wstring& format);
