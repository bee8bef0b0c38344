// The expanded page frame: which painter draws a page, how a page is placed in the carousel,
// and the texts and tracks that scroll, cross-fade or fill.
#include "views/page_frame.h"

#include <algorithm>
#include <cmath>

#include "island_kinds.h"
#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "render/text_fit.h"
#include "settings/translate.h"

// The blend p moves, shrinks and sharpens the cover together. At p = 0 it is a 64-unit square at
// (24, 20) from the page's corner with radius 16; at p = 1 a 26-unit square at (38, 12) with
// radius 13; halfway, 45 units at (31, 16) with radius 14.5. p is also stored in the context, so a
// painter sees the same blend the rectangle was made from.
void PlaceCover(ExpandedPageContext& c, float p) {
    c.lyricsModeProgress = p;
    const float size = 64 - 38 * p;
    const float left = c.pageRect.left + 24 + 14 * p, top = c.pageRect.top + 20 - 8 * p;
    c.coverRect = D2D1::RectF(left, top, left + size, top + size);
    c.coverRadius = 16 - 3 * p;
}

// `now` and `fetchedAt` must come from the same clock. A reading exactly 3600 old already counts
// as stale.
bool WeatherFresh(const WeatherInfo& weather, double now) { return weather.valid && now - weather.fetchedAt < 3600; }

void DrawExpandedPage(const ExpandedPageContext& c, std::uint32_t kind) {
    // A page needs all three pointers, since the cases below dereference them without another
    // check.
    if (!c.renderer || !c.live || !c.settings) return;
    IslandRenderer& r = *c.renderer;
    switch (IslandPage(kind)) {
        case IslandPage::Calendar: {
            SYSTEMTIME local{};
            GetLocalTime(&local);
            DrawCalendarPage(r, c.pageRect, *c.settings, local);
            break;
        }
        case IslandPage::Weather: {
            // Freshness and text are settled from one `now`, so the painter can't get a fresh flag
            // with the loading text.
            const bool fresh = WeatherFresh(c.live->weather, c.now);
            const std::wstring text = fresh ? c.live->weather.condition : std::wstring(TranslateText(L"Loading..."));
            DrawWeatherPage(r, *c.live, c.pageRect, *c.settings, fresh, text);
            break;
        }
        case IslandPage::HardwareMonitor: DrawHardwarePage(r, *c.live, c.pageRect); break;
        case IslandPage::FileTray: DrawFileTrayPage(r, *c.live, c.pageRect, *c.settings); break;
        case IslandPage::Media: DrawMediaPage(c); break;
        case IslandPage::Lyrics: DrawLyricsPage(c); break;
        default: break;
    }
}

std::pair<int, int> CarouselDrawOrder(float position) {
    // floor, not a plain cast, keeps the fraction in 0..1 when the spring overshoots below zero:
    // -0.2 gives floor -1 and f 0.8, so the order is {-1, 0}. Position 1.3 gives {2, 1} and 1.7
    // gives {1, 2}. An index may fall outside the page list, so whoever draws the slide has to
    // check it.
    const int floor = int(std::floor(position));
    const float f = position - float(floor);
    if (f < 0.5f) return {floor + 1, floor};
    return {floor, floor + 1};
}

void DrawCarouselSlide(IslandRenderer& r, int index, float position, D2D1_POINT_2F centre,
                       const D2D1_MATRIX_3X2_F& caller, const D2D1_RECT_F& layer_bounds, bool may_fade,
                       const std::function<void()>& draw) {
    const CarouselPlace place = CarouselPlacement(index, position);
    if (place.opacity <= 0.004f) return;
    const D2D1::Matrix3x2F over = D2D1::Matrix3x2F::ReinterpretBaseType(&caller)[0];
    // The product applies left to right: scale about the centre, then the lift, then the caller's
    // transform. The lift is therefore in the caller's units and isn't shrunk by the slide's own
    // scale.
    r.Target()->SetTransform(D2D1::Matrix3x2F::Scale(place.scale, place.scale, centre) *
                             D2D1::Matrix3x2F::Translation(0, place.dy) * over);
    // A layer is used only when the fade would show. If the push is refused the slide is drawn at
    // full strength, and `layered` keeps the pop matched to a push that succeeded.
    const bool layered = place.opacity < 0.995f && may_fade && r.PushLayer(layer_bounds, nullptr, place.opacity);
    draw();
    if (layered) r.PopLayer();
    r.Target()->SetTransform(caller);
}

void DrawExpandedPageSlide(const ExpandedPageSlide& slide, int index) {
    // CarouselDrawOrder can hand over -1 or the page count at the ends of the strip; those slides
    // are dropped here.
    if (!slide.renderer || !slide.context || index < 0 || size_t(index) >= slide.kinds.size()) return;
    DrawCarouselSlide(*slide.renderer, index, slide.position, slide.centre, slide.callerTransform, slide.layerBounds,
                      true, [&] { DrawExpandedPage(*slide.context, slide.kinds[size_t(index)]); });
}

// True means a shift and a layer are in force and EndFadeSlide must follow. False means the target
// is as it was, and the caller draws directly without an end call. The saved transform has a
// single place in the renderer, so a pair can't be nested inside another.
bool BeginFadeSlide(IslandRenderer& r, float opacity, float dx) {
    if (opacity >= 0.999f && std::fabs(dx) < 0.01f) return false;
    ID2D1RenderTarget* t = r.Target();
    if (!t) return false;
    t->GetTransform(&r.fadeSlideTransform);
    t->SetTransform(D2D1::Matrix3x2F::Translation(dx, 0) * D2D1::Matrix3x2F::ReinterpretBaseType(&r.fadeSlideTransform)[0]);
    if (!r.PushLayer(D2D1::InfiniteRect(), nullptr, std::clamp(opacity, 0.0f, 1.0f))) {
        // Without the layer the shift is undone too, since the caller won't call EndFadeSlide
        // after a false result.
        t->SetTransform(r.fadeSlideTransform);
        return false;
    }
    return true;
}

void EndFadeSlide(IslandRenderer& r) {
    r.PopLayer();
    r.Target()->SetTransform(r.fadeSlideTransform);
    r.fadeSlideLayer.Reset();
}

void DrawMarqueeText(IslandRenderer& r, const std::wstring& text, const D2D1_RECT_F& rect, IDWriteTextFormat* format,
                     ID2D1Brush* brush, double now, float speed, MarqueeTextState& state) {
    if (!format || !brush || text.empty() || !r.WriteFactory()) return;
    const float h = rect.bottom - rect.top;
    // Laid out and measured once per text; a frame draws only what the box shows.
    if (!(state.layout && state.text == text && state.format == format && std::fabs(state.height - h) <= 0.01f)) {
        // Text, format pointer and box height form the cache key. They are stored before the
        // layout is made; if that fails the layout stays null, the test above misses again, and
        // the next frame retries.
        state.layout.Reset();
        state.text = text;
        state.format = format;
        state.height = h;
        state.width = 0;
        const std::wstring shown = CutForLine(text);
        // The layout gets a width of 2000 instead of the box's, so that the text can be measured
        // beyond the box and scrolled through it.
        if (SUCCEEDED(r.WriteFactory()->CreateTextLayout(shown.c_str(), UINT32(shown.size()), format, 2000,
                                                         std::max(h, 1.0f), state.layout.GetAddressOf()))) {
            DWRITE_TEXT_METRICS m{};
            if (SUCCEEDED(state.layout->GetMetrics(&m))) state.width = m.widthIncludingTrailingWhitespace;
        } else {
            state.layout.Reset();
        }
    }
    if (!state.layout) return;
    ID2D1RenderTarget* t = r.Target();
    // The clip is exact at the sides, where scrolling text must vanish, and leaves 10 units above
    // and below for glyphs that reach past the line box.
    t->PushAxisAlignedClip(D2D1::RectF(rect.left, rect.top - 10, rect.right, rect.bottom + 10), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    const float box = rect.right - rect.left;
    auto draw = [&](float x) {
        DrawLayoutSpan(t, state.layout.Get(), D2D1::Point2F(x, rect.top), rect.left, rect.right, brush);
    };
    if (box >= state.width) {
        draw(rect.left);
    } else {
        const float shift = MarqueeScroll(state.width, box, now, speed);
        // Two copies one period apart close the loop. For a 200-wide text in a 120-wide box the
        // period is 238: at shift 50 the copies start at left - 50 and left + 188, and the second
        // one enters the box once the shift passes 118.
        const float period = state.width + 38;
        draw(rect.left - shift);
        draw(rect.left - shift + period);
    }
    t->PopAxisAlignedClip();
}

void DrawChangingText(IslandRenderer& r, ChangingTextState& S, const std::wstring& text, const D2D1_RECT_F& rect,
                      IDWriteTextFormat* format, ID2D1Brush* brush, double now, float speed, MarqueeTextState& state,
                      double delay) {
    // A gap of 0.25 s or more since the last draw means the text was off the screen, so a change
    // is then taken over without a cross-fade. lastDrawn is renewed before any return below.
    const bool recent = S.lastDrawn >= 0 && now - S.lastDrawn < 0.25;
    S.lastDrawn = now;
    if (text != S.current) {
        if (recent && r.host.expandedMediaTransitions) {
            S.previous = S.current;
            S.changeStart = now;
        } else {
            S.previous.clear();
            S.changeStart = -1;
        }
        S.current = text;
    } else if (!recent) {
        // Same text after a gap: a fade that was cut off is dropped, not resumed.
        S.changeStart = -1;
    }
    const double v = S.changeStart < 0 ? -1 : now - S.changeStart;
    // -1 stands for no change under way. Once the delay and the 0.38 s have passed, the text goes
    // back to the plain marquee.
    if (v < 0 || v >= 0.38 + delay || !brush) {
        S.changeStart = -1;
        DrawMarqueeText(r, text, rect, format, brush, now, speed, state);
        return;
    }
    // w stays 0 during the delay, which holds the old text in place. After that it runs to 1 in
    // 0.38 s.
    const float w = Clamp01(float((v - delay) / 0.38));
    const float D = EaseInOutCubic(w);
    // The brush may be shared and may have an opacity of its own, so both fades are multiplied by
    // it and it is put back at the end.
    const float o = brush->GetOpacity();
    brush->SetOpacity((1 - Smoothstep(std::min(1.4f * w, 1.0f))) * o);
    // The old text rises 5 units and is gone at w = 0.71; the new one starts to show after w =
    // 0.25 and rises 5 units into place. Each has its own marquee state, so the two layouts don't
    // evict each other from the cache in every frame.
    DrawMarqueeText(r, S.previous, D2D1::RectF(rect.left, rect.top - 5 * D, rect.right, rect.bottom - 5 * D), format, brush,
                    now, speed, S.previousState);
    brush->SetOpacity(Smoothstep((w - 0.25f) / 0.75f) * o);
    DrawMarqueeText(r, text, D2D1::RectF(rect.left, rect.top + 5 * (1 - D), rect.right, rect.bottom + 5 * (1 - D)), format,
                    brush, now, speed, state);
    brush->SetOpacity(o);
    // The fade depends on time alone, so it has to ask for the next frame itself.
    RepaintFlag = true;
}

void DrawProgressTrack(IslandRenderer& r, const D2D1_RECT_F& rect, float fraction, float radius) {
    ID2D1RenderTarget* t = r.Target();
    if (!t) return;
    if (ID2D1SolidColorBrush* tile = r.Roles().tile.Get()) {
        t->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), tile);
    }
    const float fill = Clamp01(fraction) * (rect.right - rect.left);
    // A fill of half a unit or less is left out; only the empty track shows.
    if (fill <= 0.5f) return;
    const IslandColor b = r.palette.bloomColor;
    const D2D1_GRADIENT_STOP stops[2] = {
        {0.0f, D2D1::ColorF(b.r + (1 - b.r) * 0.3f, b.g + (1 - b.g) * 0.3f, b.b + (1 - b.b) * 0.3f, 0.95f)},
        {1.0f, D2D1::ColorF(b.r, b.g, b.b, 1.0f)}};
    // The gradient spans the filled part, not the whole track, so its far end has the plain bloom
    // colour at any fraction. The near end is 30% closer to white: a channel of 0.4 becomes 0.58.
    // At fraction 0.25 a 200-wide track is filled and shaded over 50 units.
    if (auto* g = r.LinearGradient(r.Gradient(GradientSlotId::ProgressTrack), stops, 2, D2D1::Point2F(rect.left, rect.top),
                                   D2D1::Point2F(rect.left + fill, rect.top))) {
        t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(rect.left, rect.top, rect.left + fill, rect.bottom), radius, radius), g);
    }
}
