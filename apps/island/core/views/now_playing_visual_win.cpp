// The now-playing visual: bars, orb, plasma or LED, with the change animation that follows a
// track change in the direction of the last skip.
#include <algorithm>
#include <cmath>

#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "views/media_views.h"
#include "views/view_slots.h"

namespace {

// Paints the audio-reactive now-playing visual in one of four styles. The entry function at the
// end advances the persistent visual state first, which yields a time step and a change progress
// t. A negative t means no track-change animation is running, and each style then draws its plain,
// level-driven look; from 0 upwards it blends in its own transition, travelling in the direction
// dir. The styles share one accent brush and set its opacity before each use, so a new drawing
// step must do the same, and the entry function puts the opacity back to 1 at the end.
constexpr float kPi = 3.14159265358979f;

ID2D1SolidColorBrush* Tint(IslandRenderer& r, float x) {
    const IslandColor c = r.palette.bloomColor;
    return r.SolidBrush({c.r + (1 - c.r) * x, c.g + (1 - c.g) * x, c.b + (1 - c.b) * x, c.a + (1 - c.a) * x});
}

// Averages the half-open range [a, z). An empty range gives 0 rather than a division by zero.
float Mean(const float* bands, int a, int z) {
    float sum = 0;
    for (int i = a; i < z; ++i) sum += bands[i];
    return z > a ? sum / float(z - a) : 0;
}

void DrawBars(IslandRenderer& r, ID2D1SolidColorBrush* accent, const AudioLevels& audio, const D2D1_RECT_F& rc,
              float t, float dir) {
    const float w = rc.right - rc.left, h = rc.bottom - rc.top, cy = (rc.top + rc.bottom) / 2;
    const BarPlan plan = PlanBars(w);
    const float M = 0.86f * h;
    for (int j = 0; j < plan.count; ++j) {
        const float L = BarLevel(audio.levels, audio.count, plan.count, j);
        const BarShape bar = ShapeBar(M, L, plan.count, j, t, dir);
        // Without a flash, opacity runs from 0.45 in silence to 0.95 at full level. The change
        // flash adds up to the clamp: L = 1 with flash 0.2 would be 1.02 and is drawn at 1.
        accent->SetOpacity(std::clamp(0.45f + 0.5f * L + 0.35f * bar.flash, 0.0f, 1.0f));
        const float x = rc.left + float(j) * (plan.width + 2.5f);
        r.Target()->FillRoundedRectangle(
            D2D1::RoundedRect(D2D1::RectF(x, cy - bar.height / 2, x + plan.width, cy + bar.height / 2), plan.width / 2,
                              plan.width / 2),
            accent);
    }
}

void DrawLed(IslandRenderer& r, ID2D1SolidColorBrush* accent, NowPlayingVisualState& v, const AudioLevels& audio,
             const D2D1_RECT_F& rc, float t, float dir, float g) {
    const float w = rc.right - rc.left, h = rc.bottom - rc.top;
    const LedPlan p = PlanLed(w, h);
    ID2D1SolidColorBrush* peak = Tint(r, 0.7f);
    // The sweep front is measured in columns and runs from -1.5 to columns + 2.5, arriving at t =
    // 0.82. With 12 columns it ends at 14.5, which is 3.5 past the last column, so the 3.2-column
    // glow below has died out there before the animation finishes.
    const float front = t < 0 ? 0 : float(p.columns + 4) * EaseInOutCubic(std::clamp(t / 0.82f, 0.0f, 1.0f)) - 1.5f;
    const float radius = 0.35f * std::min(p.cellWidth, p.cellHeight);
    for (int j = 0; j < p.columns && j < 24; ++j) {
        const float A = LedLevel(audio.levels, audio.count, p.columns, j);
        float& height = v.barHeights[size_t(j)];
        float& speed = v.barSpeeds[size_t(j)];
        // Peak hold: the peak jumps up with the level at once, then falls faster and faster until
        // it meets the level again. With g = 0.1 the first step drops it by 0.024 and the second
        // by 0.048. Height and speed live in the visual state, so they carry over between frames.
        if (height <= A) {
            height = A;
            speed = 0;
        } else {
            speed += 2.4f * g;
            height = std::max(height - speed * g, A);
        }
        float c0 = 1, wave = 0;
        if (t >= 0) {
            const float d = front - float(dir < 0 ? p.columns - 1 - j : j);
            // Columns the front has not reached are dimmed to 0.35. Behind it, brightness returns
            // over 1.2 columns while the glow fades over 3.2. Close behind the front the held peak
            // is pulled down to the current level, so the old track's peaks do not linger.
            if (d < 0) {
                c0 = 0.35f;
            } else {
                c0 = 0.35f + 0.65f * Smoothstep(d / 1.2f);
                wave = std::clamp(1 - d / 3.2f, 0.0f, 1.0f);
                if (d < 1.6f) height = std::min(height, A);
            }
        }
        const int lit = RoundHalfAway(A * float(p.rows));
        const int whole = RoundHalfAway(height * float(p.rows));
        // Turns a row count into a zero-based row. With 6 rows, a level of 0.5 lights rows 0 to 2,
        // and a peak of 0.8 rounds to 5 rows and marks row 4. A count of 0 also maps to row 0,
        // which is why the peak branch below tests the height as well.
        const int peakRow = whole <= 0 ? 0 : std::min(whole - 1, p.rows - 1);
        const float x = rc.left + float(j) * (p.cellWidth + 1.8f);
        for (int k = 0; k < p.rows; ++k) {
            const float bottom = rc.bottom - float(k) * (p.cellHeight + 1);
            const D2D1_ROUNDED_RECT cell =
                D2D1::RoundedRect(D2D1::RectF(x, bottom - p.cellHeight, x + p.cellWidth, bottom), radius, radius);
            const float up = p.rows > 1 ? float(k) / float(p.rows - 1) : 0;
            ID2D1SolidColorBrush* brush = accent;
            float o = 0;
            // The glow takes precedence over level and peak, so the whole column lights up, unlit
            // cells included. The upper half turns to the lighter tint while the front is less
            // than 0.96 columns past.
            if (wave > 0) {
                if (wave > 0.7f && k >= p.rows / 2 && peak) brush = peak;
                o = (0.6f + 0.4f * (1 - up)) * std::clamp(0.25f + 0.75f * wave, 0.0f, 1.0f);
            } else if (k < lit) {
                o = (0.5f + 0.45f * up) * c0;
            } else if (k == peakRow && height > 0.05f && peak) {
                brush = peak;
                o = 0.9f * c0;
            } else {
                o = 0.09f * c0;
            }
            brush->SetOpacity(o);
            r.Target()->FillRoundedRectangle(cell, brush);
        }
    }
}

// Draws a core with rays around it. A track change has two phases: up to t = 0.28 the rays retract
// and the core shrinks, then both spring back with a damped overshoot while the rays unwind and a
// ring expands.
void DrawOrb(IslandRenderer& r, ID2D1SolidColorBrush* accent, const NowPlayingVisualState& v, const AudioLevels& audio,
             const D2D1_RECT_F& rc, float t, float dir) {
    ID2D1RenderTarget* target = r.Target();
    const float w = rc.right - rc.left, h = rc.bottom - rc.top;
    const D2D1_POINT_2F c = D2D1::Point2F((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    const float R = 0.5f * std::min(w, h) + 1;
    const int n = R >= 14 ? 24 : 16;
    const float C = 0.4f * R, pulse = 0.18f * v.fast + 0.22f * v.kick;
    float coreScale = 1, rayScale = 1, shrink = 0, rotation = 0, ringRadius = 0, ringAlpha = 0;
    if (t >= 0 && t < 0.28f) {
        const float d0 = Smoothstep(t / 0.28f);
        coreScale = 1 - 0.35f * d0;
        rayScale = 1 - d0;
        shrink = 0.3f * d0;
    } else if (t >= 0.28f) {
        const float q = std::clamp((t - 0.28f) / 0.72f, 0.0f, 1.0f);
        coreScale = 1 + 0.55f * std::exp(-7 * q) * std::cos(6 * q);
        rayScale = 1 - std::exp(-6 * q) * std::cos(10 * q);
        // The rotation starts at 4.2 radians and unwinds to 0. Its sudden start does not show much
        // because the rays are at their minimum length at that moment.
        rotation = dir * 4.2f * std::pow(1 - q, 3.0f);
        ringRadius = (3 + R - C) * EaseInOutCubic(std::clamp(q / 0.8f, 0.0f, 1.0f)) + C;
        ringAlpha = 0.75f * std::pow(1 - std::clamp(q / 0.85f, 0.0f, 1.0f), 2.0f);
        shrink = 0.3f * std::exp(-9 * q);
    }
    const float Cp = C * (1 - shrink), r0 = Cp + 1, Lmax = R - Cp - 1.5f;
    // Ray width is 62% of the arc between neighbours, capped at 0.16 R and at least 1. For R = 14
    // with 24 rays at rest, r0 is 6.6 and the width about 1.07.
    const float s = std::max(std::min(2 * kPi * r0 / float(n) * 0.62f, 0.16f * R), 1.0f);
    accent->SetOpacity(0.25f + 0.35f * v.fast + 0.25f * v.kick);
    const float halo = (0.9f + 0.18f * pulse) * Cp;
    target->DrawEllipse(D2D1::Ellipse(c, halo, halo), accent, 0.8f);
    ID2D1StrokeStyle* round = r.RoundStrokeStyle();
    for (int j = 0; j < n; ++j) {
        // Rays j and n - 1 - j share a band index, so the two halves mirror each other. Angles
        // start at the bottom, since y grows downwards, so at rest the low bands sit there and the
        // high ones at the top.
        const int m = j < n / 2 ? j : n - 1 - j;
        const int half = n / 2;
        // Spreads the 24 bands over half the rays: with 16 rays, m = 1 averages bands 3 to 5. The
        // upper end is kept above a, so the range is not empty.
        const int a = std::clamp(int(std::floor(24.0f * float(m) / float(half))), 0, 23);
        const int z = std::max(std::min(int(std::ceil(24.0f / float(half) + 24.0f * float(m) / float(half))), 24), a + 1);
        const float V = std::clamp(1.1f * Mean(audio.bands, a, z), 0.04f, 1.0f);
        float G = rayScale;
        // During the spring-back each ray has its own clock, delayed by 0.012 per step of m, so
        // the growth ripples from the low bands to the high ones.
        if (t >= 0.28f) {
            const float s2 = std::clamp((t - 0.28f - 0.012f * float(m)) / 0.72f, 0.0f, 1.0f);
            G = 1 - std::exp(-6 * s2) * std::cos(10 * s2);
        }
        const float angle = (float(j) + 0.5f) * 2 * kPi / float(n) + kPi / 2 + rotation;
        const float len = std::max(std::clamp(G, 0.0f, 1.45f) * (0.1f + 0.9f * V) * Lmax, 0.6f);
        const D2D1_POINT_2F p0 = D2D1::Point2F(c.x + r0 * std::cos(angle), c.y + r0 * std::sin(angle));
        const D2D1_POINT_2F p1 = D2D1::Point2F(c.x + (r0 + len) * std::cos(angle), c.y + (r0 + len) * std::sin(angle));
        // A faint stroke of double width goes under the sharp one as a glow.
        accent->SetOpacity(0.1f + 0.14f * V);
        target->DrawLine(p0, p1, accent, 2 * s, round);
        accent->SetOpacity(0.45f + 0.55f * V);
        target->DrawLine(p0, p1, accent, s, round);
    }
    const float A = std::max((1 + pulse) * coreScale * 0.58f * Cp, 0.8f);
    accent->SetOpacity(0.95f);
    target->FillEllipse(D2D1::Ellipse(c, A, A), accent);
    if (ID2D1SolidColorBrush* tint = Tint(r, 0.65f)) {
        tint->SetOpacity(0.55f + 0.35f * v.kick);
        target->FillEllipse(D2D1::Ellipse(c, 0.45f * A, 0.45f * A), tint);
    }
    if (ringAlpha > 0.01f) {
        accent->SetOpacity(ringAlpha);
        target->DrawEllipse(D2D1::Ellipse(c, ringRadius, ringRadius), accent, 0.8f + 1.4f * ringAlpha);
    }
}

// Draws two mirrored wave lines, half a turn apart in phase. On a track change they flatten by t =
// 0.15, then a front crosses the width and the waves rise again behind it.
void DrawPlasma(IslandRenderer& r, ID2D1SolidColorBrush* accent, const NowPlayingVisualState& v,
                const AudioLevels& audio, const D2D1_RECT_F& rc, float t, float dir) {
    ID2D1RenderTarget* target = r.Target();
    const float w = rc.right - rc.left, h = rc.bottom - rc.top, cy = (rc.top + rc.bottom) / 2;
    const float amp = 0.46f * h;
    const float f0 = t < 0 ? 1 : 1 - Smoothstep(t / 0.15f);
    const float F = t < 0.15f ? -0.4f : -0.4f + 1.9f * EaseInOutCubic((t - 0.15f) / 0.78f);
    ID2D1StrokeStyle* round = r.RoundStrokeStyle();
    ID2D1SolidColorBrush* tint = Tint(r, 0.6f);
    for (int wave = 0; wave < 2; ++wave) {
        const float S = wave == 0 ? 1.0f : -1.0f;
        const float P = v.phase + (wave == 1 ? kPi : 0);
        ComPtr<ID2D1PathGeometry> path;
        ComPtr<ID2D1GeometrySink> sink;
        // A geometry failure skips this wave and leaves the other to be drawn.
        if (FAILED(r.Factory()->CreatePathGeometry(path.GetAddressOf())) || FAILED(path->Open(sink.GetAddressOf()))) continue;
        for (int k = 0; k < 34; ++k) {
            const float u = float(k) / 33;
            // The envelope pins both ends to the centre line. The max matters because the sine at
            // u = 1 can round to just below 0, and a negative base with a fractional exponent
            // gives NaN.
            const float E = std::pow(std::max(std::sin(kPi * u), 0.0f), 0.7f);
            const int a = std::clamp(int(std::floor(23 * u)), 0, 23);
            const int z = std::max(std::min(int(std::ceil(23 * u + 1.5f)), 24), a + 1);
            const float A = std::clamp(0.25f * v.kick + 0.95f * Mean(audio.bands, a, z) + 0.1f, 0.0f, 1.25f);
            float La = f0, K = 0;
            // B is the distance from the side where the front enters. K is a bump centred on the
            // front that is added to the audio level, so it shows even in silence, and La brings
            // the normal amplitude back, complete about 0.19 of the width behind the front.
            if (t >= 0.15f) {
                const float B = dir < 0 ? 1 - u : u;
                K = 0.95f * std::exp(-std::pow((B - F) / 0.16f, 2.0f));
                La = Smoothstep((F - B) / 0.22f + 0.15f);
            }
            const float y = cy + (La * A + K * E) * (amp * E) *
                                     (0.65f * std::sin((4 * A + 7) * u - P) + 0.35f * std::sin(13 * u + 0.6f * P)) * S;
            const D2D1_POINT_2F pt = D2D1::Point2F(rc.left + u * w, y);
            if (k == 0) sink->BeginFigure(pt, D2D1_FIGURE_BEGIN_HOLLOW);
            else sink->AddLine(pt);
        }
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        if (FAILED(sink->Close())) continue;
        accent->SetOpacity(wave == 0 ? 0.22f : 0.16f);
        target->DrawGeometry(path.Get(), accent, 4.2f, round);
        accent->SetOpacity(wave == 0 ? 0.95f : 0.62f);
        target->DrawGeometry(path.Get(), accent, wave == 0 ? 1.6f : 1.1f, round);
        if (wave == 0 && tint) {
            tint->SetOpacity(0.35f + 0.4f * v.kick);
            target->DrawGeometry(path.Get(), tint, 0.6f, round);
        }
    }
    // A bright dot rides the front along the centre line. Its position is clamped to the edges
    // while F is slightly outside 0 to 1, and it fades out from t = 0.8.
    if (t >= 0.15f && tint && F > -0.1f && F < 1.15f) {
        const float fade = 1 - std::clamp((t - 0.8f) / 0.2f, 0.0f, 1.0f);
        float f = std::clamp(F, 0.0f, 1.0f);
        if (dir < 0) f = 1 - f;
        const D2D1_POINT_2F c = D2D1::Point2F(rc.left + w * f, cy);
        tint->SetOpacity(0.85f * fade);
        target->FillEllipse(D2D1::Ellipse(c, 2.2f, 2.2f), tint);
        accent->SetOpacity(0.28f * fade);
        target->FillEllipse(D2D1::Ellipse(c, 5.5f, 5.5f), accent);
    }
}

}  // namespace

void DrawNowPlayingVisual(IslandRenderer& r, const FrameSnapshot& live, const D2D1_RECT_F& rect,
                          const IslandSettings& s, double now) {
    ViewSlots& slots = Slots(r);
    NowPlayingVisualState& v = slots.visual;
    const TransportButtonState& tb = slots.transport;
    // Runs before the early return below, so the state keeps advancing even in a frame with no
    // brush or target. The last skip's time and direction come from the transport buttons.
    const float g = StepNowPlayingVisual(v, live.media.title, live.media.artist, live.audio.bands, now, tb.lastSkipTime,
                                         tb.lastSkipDirection);
    // A running change needs further frames even when nothing else asks for a repaint.
    if (v.changeProgress >= 0) RepaintFlag = true;
    ID2D1SolidColorBrush* accent = r.Roles().accent.Get();
    if (!accent || !r.Target()) return;
    const float t = v.changeProgress, dir = v.changeDirection;
    switch (s.spectrumStyle) {
        case 1: DrawOrb(r, accent, v, live.audio, rect, t, dir); break;
        case 2: DrawPlasma(r, accent, v, live.audio, rect, t, dir); break;
        case 3: DrawLed(r, accent, v, live.audio, rect, t, dir, g); break;
        // Style 0 and unknown values fall back to the bars.
        default: DrawBars(r, accent, live.audio, rect, t, dir); break;
    }
    // The accent brush belongs to the renderer's roles, so the last style's opacity must not leak
    // into later drawing.
    accent->SetOpacity(1.0f);
}
