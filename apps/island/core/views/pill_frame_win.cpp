// The frame painter. The pill's decoration is drawn in window pixels; the content of the
// activity on show is drawn in layout units under a scale about the pill's centre, so a view
// keeps its layout at any scale and grows with the hover pop.
#include "views/pill_frame.h"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>

#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "views/media_views.h"
#include "views/view_context.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Formats are rebuilt for the current scale and font first, so the widths match what will be
// drawn. The returned function holds the renderer by reference and the format as a raw pointer:
// use it at once and don't keep it past a later rebuild of the formats.
MeasureFn PillMeasure(IslandRenderer& r, const IslandSettings& s) {
    r.RebuildTextFormats(s.scale, s.fontFamily, s.textScale);
    IDWriteTextFormat* format = r.Format(TextFormatId::Clock);
    if (!format) format = r.Format(TextFormatId::Small);
    return [&r, format](const std::wstring& text, int memo) { return r.MeasureTextCached(text, format, r.memos[memo]); };
}

IslandColor WithAlpha(IslandColor c, float a) {
    c.a = a;
    return c;
}

// A linear blend of the colour channels: f = 0 gives c, f = 1 gives `to`. Alpha stays that of c,
// so a caller that wants another alpha sets it afterwards.
IslandColor Toward(IslandColor c, IslandColor to, float f) {
    return {c.r + (to.r - c.r) * f, c.g + (to.g - c.g) * f, c.b + (to.b - c.b) * f, c.a};
}

// The system accent; under Wine the call fails and the island's own blue stands in.
IslandColor SystemAccent() {
    DWORD colour = 0;
    BOOL opaque = FALSE;
    if (SUCCEEDED(DwmGetColorizationColor(&colour, &opaque))) {
        // The value is packed as 0xAARRGGBB. 0xFF0078D7 gives red 0, green 120/255 = 0.47 and blue
        // 215/255 = 0.84; its alpha is ignored and the accent made opaque.
        return {float((colour >> 16) & 0xFF) / 255, float((colour >> 8) & 0xFF) / 255, float(colour & 0xFF) / 255, 1};
    }
    return {0.298f, 0.788f, 0.941f, 1};
}

// The notch outline needs a geometry object; when none can be made, the shape falls back to the
// rounded rectangle so that the pill is still filled.
void FillPillShape(IslandRenderer& r, const D2D1_RECT_F& rect, float radius, bool notch, ID2D1Brush* brush) {
    ID2D1RenderTarget* t = r.Target();
    if (!brush || !t) return;
    if (notch) {
        if (auto geometry = r.ShapeGeometry(rect, radius, true)) {
            t->FillGeometry(geometry.Get(), brush);
            return;
        }
    }
    t->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), brush);
}

D2D1_RECT_F Grow(const D2D1_RECT_F& r, float e) { return D2D1::RectF(r.left - e, r.top - e, r.right + e, r.bottom + e); }

}  // namespace

std::wstring PillClockText(const IslandSettings& s) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return FormatClockTime(t, s.clockFollowsSystem, s.clock24h, s.showSeconds);
}

IdlePillMetrics MeasureIdlePill(IslandRenderer& r, const FrameSnapshot& snapshot, const IslandSettings& s, double now) {
    return IdlePillWidths(PillClockText(s), snapshot, s, now, PillMeasure(r, s));
}

MediaPillClockMetrics MeasureMediaPillClock(IslandRenderer& r, const IslandSettings& s) {
    return MediaPillClockWidths(PillClockText(s), s, PillMeasure(r, s));
}

// For a caller that already has this frame's clock text. Measuring the string that will be drawn
// avoids a mismatch when the minute turns between two reads of the time.
IdlePillMetrics MeasureIdlePill(IslandRenderer& r, const std::wstring& clockText, const FrameSnapshot& snapshot,
                                const IslandSettings& s, double now) {
    return IdlePillWidths(clockText, snapshot, s, now, PillMeasure(r, s));
}

MediaPillClockMetrics MeasureMediaPillClock(IslandRenderer& r, const std::wstring& clockText, const IslandSettings& s) {
    return MediaPillClockWidths(clockText, s, PillMeasure(r, s));
}

// Mode 0 takes the accent stored with the cover art, mode 1 the system's. Mode 0 without art falls
// through to the custom accent, as does any other mode. Only the custom accent is adjusted for
// contrast with the pill's background.
IslandColor AccentTarget(const IslandSettings& s, const FrameSnapshot& live) {
    if (s.accentColorMode == 0 && live.media.thumbnail && !live.media.thumbnail->empty()) {
        const float* a = live.media.thumbnail->accent;
        return {a[0], a[1], a[2], a[3]};
    }
    if (s.accentColorMode == 1) return SystemAccent();
    return EnsureAccentContrast(s.customAccent, s.pillBgColor);
}

void PrepareFramePalette(IslandRenderer& r, const IslandSettings& s, const FrameSnapshot& live, double now) {
    FramePalette& p = r.palette;
    p.pillOpacity = s.pillOpacity;
    p.pillColor = s.pillBgColor;
    // The pill's luminance picks white or black ink, and the wash, tile and divider are that ink
    // at low alpha. White gets the higher alpha in all three.
    p.darkPill = RelativeLuminance(p.pillColor) < 0.45;
    const IslandColor ink = p.darkPill ? IslandColor{1, 1, 1, 1} : IslandColor{0, 0, 0, 1};
    p.washColor = WithAlpha(ink, p.darkPill ? 0.085f : 0.062f);
    p.tileColor = WithAlpha(ink, p.darkPill ? 0.15f : 0.105f);
    p.dividerColor = WithAlpha(ink, p.darkPill ? 0.1f : 0.085f);
    p.contourColor = s.contourBorderColor;
    p.shadowColor = {0, 0, 0, 0.55f};
    p.primaryTextColor = WithAlpha(s.textPrimaryColor, 0.98f);
    p.secondaryTextColor = WithAlpha(s.textSecondaryColor, 0.88f);
    // Muted text is mixed 35% toward the pill's colour before it gets its alpha.
    p.mutedTextColor = WithAlpha(Toward(s.textSecondaryColor, p.pillColor, 0.35f), 0.72f);
    const IslandColor target = AccentTarget(s, live);
    // The first frame takes the target as it is; otherwise the accent would fade in from the
    // palette's default value.
    if (!r.accentKnown) {
        p.accent = target;
        r.accentKnown = true;
    } else {
        // An exponential approach with a 0.18 s time constant, which doesn't depend on the frame
        // rate: a 16 ms frame covers about 8.5% of the remaining distance. The upper clamp limits
        // the step after a long pause to about 43%, so the change is still seen as a fade, and the
        // lower one makes a clock that steps back count as no time.
        const double dt = std::clamp(now - r.accentTime, 0.0, 0.1);
        const float k = float(1 - std::exp(-dt / 0.18));
        p.accent = Toward(p.accent, target, k);
        // Toward keeps the old alpha, so it is set here.
        p.accent.a = 1;
    }
    r.accentTime = now;
    // The wash and the bloom are taken from the smoothed accent, after the step above, so they
    // fade along with it.
    p.accentWash = WithAlpha(p.accent, 0.18f);
    p.bloomColor = p.accent;
}

void DrawCountdownLine(const ViewContext& v, float x0, float x1, float y, float fraction) {
    if (!v.s.statusCountdownProgress) return;
    ID2D1RenderTarget* t = v.target();
    ComPtr<ID2D1SolidColorBrush> track;
    if (SUCCEEDED(t->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 0.08f), track.GetAddressOf()))) {
        t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y - 2.5f, x1, y), 1.25f, 1.25f), track.Get());
    }
    if (ID2D1SolidColorBrush* accent = v.r.Roles().accent.Get()) {
        // The accent brush is shared by the whole frame, so its opacity goes back to 1 after use.
        accent->SetOpacity(0.7f);
        const float right = x0 + (x1 - x0) * Clamp01(fraction);
        t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y - 2.5f, right, y), 1.25f, 1.25f), accent);
        accent->SetOpacity(1.0f);
    }
}

// Paints from back to front: shadow, body, shading, contour, outline effects, then the view.
// Settings and snapshot must not be null. The palette and the role brushes are read here and not
// made, so PrepareFramePalette has to come earlier in the frame.
void DrawIslandFrame(IslandRenderer& r, const FramePaint& p) {
    const IslandSettings& s = *p.settings;
    const FramePalette& pal = r.palette;
    ID2D1RenderTarget* target = r.Target();
    if (!target) return;
    const auto& roles = r.Roles();
    const int kind = int(p.kind);
    const bool notch = s.shapeNotch;
    // The floor keeps the divisions by sc further down finite when the scale setting is tiny or
    // zero.
    const float sc = std::max(s.scale, 0.05f);
    const float opacity = pal.pillOpacity;

    // 1-3: pop, radius, strip visibility.
    const float cx = (p.rect.left + p.rect.right) / 2, cy = (p.rect.top + p.rect.bottom) / 2;
    // The pop scales the rectangle about its own centre: a 200-wide pill at pop 1.025 becomes 205
    // wide, 2.5 more on each side. Everything below uses this grown rectangle.
    const float hw = (p.rect.right - p.rect.left) / 2 * p.pop, hh = (p.rect.bottom - p.rect.top) / 2 * p.pop;
    const D2D1_RECT_F rect = D2D1::RectF(cx - hw, cy - hh, cx + hw, cy + hh);
    const float w = 2 * hw, h = 2 * hh;
    const float radius = PillCornerRadius(w, h, s.scale, s.shapeW11, s.shapeNotch);
    // v fades the shadow and the content; the body, the contour and the outline effects don't
    // depend on it.
    const float v = StripVisibility(h, s.scale, s.stripMode);
    // No more than two shapes are kept in this list; further ones are dropped.
    if (r.backdropShapes.size() < 2) r.backdropShapes.push_back({rect, radius});

    // 5. Drop shadow, heavier below the pill than above.
    if (v > 0.01f && s.dropShadow && s.backdropMaterial == 0) {
        // The reach of the shadow follows the scale within limits: 14 at scale 1, 6 at 0.3 and 18
        // at 2.
        const float d = std::clamp(14 * s.scale, 6.0f, 18.0f);
        const float offset = 0.35f * d;
        // Six stacked copies, the largest and faintest first, build up a soft edge. With the
        // palette's shadow alpha of 0.55 and full opacity, the outermost adds about 0.006 and the
        // innermost about 0.22.
        for (int k = 6; k >= 1; --k) {
            const float g = float(k) / 7;
            const float alpha = pal.shadowColor.a * (1 - g) * (1 - g) * 0.55f * opacity * v;
            if (alpha <= 0.002f) continue;
            const float e = g * d;
            // The copy grows less at the top and is shifted down. With d = 14 the outermost has e
            // = 12: it reaches about 1.7 above the pill and 16.9 below.
            const D2D1_RECT_F grown = D2D1::RectF(rect.left - e, rect.top - 0.55f * e + offset, rect.right + e,
                                                  rect.bottom + e + offset);
            FillPillShape(r, grown, radius + e, notch, r.SolidBrush(WithAlpha(pal.shadowColor, alpha)));
        }
    }
    // 6. Body.
    if (roles.base && s.backdropMaterial == 0) FillPillShape(r, rect, radius, notch, roles.base.Get());
    float bodyAlpha = std::clamp(pal.pillColor.a * opacity, 0.0f, 1.0f);
    // With a backdrop material the fill is capped, so that the material shows through it.
    if (s.backdropMaterial != 0) bodyAlpha = std::min(bodyAlpha, s.backdropFillOpacity);
    FillPillShape(r, rect, radius, notch, r.SolidBrush(WithAlpha(pal.pillColor, bodyAlpha)));
    // 7. Depth shading and the accent bloom.
    if (s.materialDepth) {
        if (h > 2) {
            const D2D1_GRADIENT_STOP stops[3] = {{0.0f, D2D1::ColorF(0, 0, 0, 0)},
                                                 {0.45f, D2D1::ColorF(0, 0, 0, 0.25f)},
                                                 {1.0f, D2D1::ColorF(0, 0, 0, 1)}};
            if (auto* g = r.LinearGradient(r.Gradient(GradientSlotId::Depth), stops, 3, D2D1::Point2F(rect.left, rect.top),
                                           D2D1::Point2F(rect.left, rect.bottom))) {
                // The stops give the shape of the shading and the brush opacity its strength: a
                // dark pill of kind 0 or 1 at full opacity gets 8.5% black at its bottom edge.
                // These tests use the enum's numeric values, so reordering ActivityKind would
                // change the look.
                g->SetOpacity(std::clamp((pal.darkPill ? 1.0f : 0.55f) * (kind <= 1 ? 0.085f : 0.06f) * opacity, 0.0f, 1.0f));
                FillPillShape(r, rect, radius, notch, g);
            }
        }
        const float k = (kind == 1 ? 0.115f : kind == 0 ? 0.055f : 0.075f) * s.accentBloom;
        // A bloom this weak is skipped: for kind 0 the setting has to exceed about 0.18. The glow
        // is centred on the middle of the top edge, and its radii reach past the sides and the
        // bottom, so it is cut by the pill's outline before it has fully faded.
        if (k > 0.01f && w > 2 && h > 2) {
            const IslandColor b = pal.bloomColor;
            const D2D1_GRADIENT_STOP stops[2] = {{0.0f, D2D1::ColorF(b.r, b.g, b.b, 1)}, {1.0f, D2D1::ColorF(b.r, b.g, b.b, 0)}};
            if (auto* g = r.RadialGradient(r.Gradient(GradientSlotId::Bloom), stops, D2D1::Point2F(cx, rect.top), 0.75f * w,
                                           1.15f * h)) {
                g->SetOpacity(std::clamp(k * opacity, 0.0f, 1.0f));
                FillPillShape(r, rect, radius, notch, g);
            }
        }
    }
    // 8. Contour.
    if (s.contourBorderMode != 2 && s.contourBorderOn) {
        // Mode 1 replaces the contour colour with the accent, fainter for kind 0. In other modes
        // the user's colour keeps its own alpha, scaled by the pill's opacity.
        IslandColor colour = pal.contourColor;
        float width = s.shapeW11 ? 1.0f : 0.8f;
        if (s.contourBorderMode == 1 && pal.accent.a > 0) {
            colour = WithAlpha(pal.accent, (kind == 0 ? 0.35f : 0.6f) * opacity);
            width = 1.0f;
        } else {
            colour.a = std::min(colour.a * opacity, 1.0f);
        }
        // A stroke is centred on its path, so the half-unit inset keeps a line of up to 1 unit
        // inside the pill's edge.
        const D2D1_RECT_F inset = D2D1::RectF(rect.left + 0.5f, rect.top + 0.5f, rect.right - 0.5f, rect.bottom - 0.5f);
        r.StrokeShape(inset, radius, notch, r.SolidBrush(colour), width);
    }
    // 9. Progress ring: an open polyline on an ellipse just outside the pill.
    if (p.kind == ActivityKind::Progress && roles.accent) {
        const RingPlan plan = ProgressRingPlan(p.snapshot->progress.percent);
        const float ax = w / 2 + 6, ay = h / 2 + 6;
        ComPtr<ID2D1PathGeometry> ring;
        ComPtr<ID2D1GeometrySink> sink;
        if (SUCCEEDED(r.Factory()->CreatePathGeometry(ring.GetAddressOf())) && SUCCEEDED(ring->Open(sink.GetAddressOf()))) {
            // The figure starts at the top of the ellipse, and as y points down, growing angles
            // run clockwise. With a sweep of pi in 4 segments, i = 2 gives angle 0, the rightmost
            // point, and i = 4 gives the bottom. It is left open so that no chord joins the ends.
            sink->BeginFigure(D2D1::Point2F(cx, cy - ay), D2D1_FIGURE_BEGIN_HOLLOW);
            for (int i = 1; i <= plan.segments; ++i) {
                const float a = float(i) * plan.sweep / float(plan.segments) - kPi / 2;
                sink->AddLine(D2D1::Point2F(cx + ax * std::cos(a), cy + ay * std::sin(a)));
            }
            sink->EndFigure(D2D1_FIGURE_END_OPEN);
            if (SUCCEEDED(sink->Close())) {
                // The ring borrows the shared accent brush and returns it at full opacity.
                roles.accent->SetOpacity(0.92f);
                r.Target()->DrawGeometry(ring.Get(), roles.accent.Get(), 3);
                roles.accent->SetOpacity(1.0f);
            }
        }
    }
    // 10. Battery pulse, 2.1 times a second.
    if (p.kind == ActivityKind::Battery && roles.alert) {
        // The sine is mapped to 0..1 first, so the outline swings between 0.45 and 0.9 and doesn't
        // vanish between beats.
        roles.alert->SetOpacity(float(0.45 + 0.45 * (0.5 + 0.5 * std::sin(2 * kPi * 2.1 * p.now))));
        r.StrokeShape(rect, radius, notch, roles.alert.Get(), 2);
        roles.alert->SetOpacity(1.0f);
    }
    // 11. Notification flash.
    const NotificationEntry& note = p.snapshot->notification;
    if (p.kind == ActivityKind::Notification && s.notificationFlash && note.flash) {
        const float e = NotificationFlashLevel(p.now - note.startedAt, s.reducedMotion);
        if (e * opacity >= 0.01f) {
            IslandColor c = pal.accent;
            // The accent is moved 20% toward opaque white, so the flash stands out from an
            // accent-coloured contour.
            c = {c.r + (1 - c.r) * 0.2f, c.g + (1 - c.g) * 0.2f, c.b + (1 - c.b) * 0.2f, c.a + (1 - c.a) * 0.2f};
            if (ID2D1SolidColorBrush* brush = r.SolidBrush(c)) {
                struct Ring { float grow, width, alpha; };
                // Widest and faintest first: the overlapping strokes add up to a glow that is
                // brightest next to the pill's edge.
                const Ring rings[4] = {{6.0f, 6.0f, 0.06f}, {3.5f, 4.0f, 0.1f}, {1.5f, 2.5f, 0.17f}, {0.5f, 1.4f, 0.3f}};
                for (const Ring& ring : rings) {
                    brush->SetOpacity(e * opacity * ring.alpha);
                    r.StrokeShape(Grow(rect, ring.grow * s.scale), radius + ring.grow * s.scale, notch, brush,
                                  ring.width * s.scale);
                }
            }
        }
    }

    // 12-14. Layout units about the pill's centre.
    D2D1_MATRIX_3X2_F t0;
    r.Target()->GetTransform(&t0);
    // From here on a view draws in layout units. A pill 300 wide at sc = 1.5 gets W = 200 and L =
    // cx - 100, which this scale about the centre maps back to cx - 150, the real left edge. The
    // caller's transform is applied after it and restored at the end.
    r.Target()->SetTransform(D2D1::Matrix3x2F::Scale(sc, sc, D2D1::Point2F(cx, cy)) * D2D1::Matrix3x2F::ReinterpretBaseType(&t0)[0]);
    // The layer is needed only for a partial fade. At v of 0.995 or more the view is drawn
    // straight to the target, and at 0.01 or less not at all.
    const bool faded = v > 0.01f && v < 0.995f && r.PushLayer(D2D1::InfiniteRect(), nullptr, v);
    if (v > 0.01f) {
        ViewContext view{r, s, *p.snapshot, p.lookupInput ? *p.lookupInput : LookupInput};
        view.now = p.now;
        view.closing = p.closing;
        view.pop = p.pop;
        view.cx = cx;
        view.cy = cy;
        view.W = w / sc;
        view.H = h / sc;
        view.L = cx - view.W / 2;
        view.R = cx + view.W / 2;
        view.T = cy - view.H / 2;
        view.B = cy + view.H / 2;
        const float W = view.W, H = view.H;
        // The size limits are in layout units, so they hold at any scale. While the pill is still
        // growing toward its size, a view that wouldn't fit is left out and only the empty body
        // shows.
        switch (p.kind) {
            case ActivityKind::Media: DrawMediaView(view); break;
            case ActivityKind::Progress: DrawStatusView(view, p.kind); break;
            case ActivityKind::Clipboard: if (H >= 40 && W >= 100) DrawStatusView(view, p.kind); break;
            case ActivityKind::Notification: if (H >= 40 && W >= 120) DrawStatusView(view, p.kind); break;
            case ActivityKind::Volume:
            case ActivityKind::Device: if (H >= 24 && W >= 100) DrawStatusView(view, p.kind); break;
            case ActivityKind::LockKeys:
            case ActivityKind::DoNotDisturb: if (H >= 24 && W >= 110) DrawStatusView(view, p.kind); break;
            case ActivityKind::Brightness:
            case ActivityKind::Battery:
            case ActivityKind::Bluetooth:
            case ActivityKind::Timer: if (H >= 24 && W >= 140) DrawStatusView(view, p.kind); break;
            case ActivityKind::Lookup: if (H >= 24 && W >= 100) DrawLookupView(view); break;
            case ActivityKind::SongRecognition: if (H >= 40 && W >= 200) DrawSongRecognitionView(view); break;
            default:
                if (s.gameOverlay || GameOverlayPinnedFlag) DrawGameOverlay(view);
                else DrawIdleView(view);
                break;
        }
        // 16. Privacy dot; the camera wins over the microphone.
        if (H <= 55) {
            const HardwareStats& sys = p.snapshot->system;
            const bool mic = sys.microphoneInUse && s.privacyDots && s.privacyDotsMic;
            const bool cam = sys.cameraInUse && s.privacyDots && s.privacyDotsCam;
            if (cam || mic) {
                // Each sensor has a brush slot that outlives the frame. The brush is made on first
                // use and recoloured each time, because the setting or the opacity may have
                // changed since.
                ComPtr<ID2D1SolidColorBrush>& slot = cam ? r.camDotBrush : r.micDotBrush;
                const IslandColor c = WithAlpha(cam ? s.camDotColor : s.micDotColor, opacity);
                if (!slot) r.Target()->CreateSolidColorBrush(D2D1::ColorF(c.r, c.g, c.b, c.a), slot.GetAddressOf());
                if (slot) {
                    slot->SetColor(D2D1::ColorF(c.r, c.g, c.b, c.a));
                    r.Target()->FillEllipse(D2D1::Ellipse(D2D1::Point2F(view.R - 20, cy), 4, 4), slot.Get());
                }
            }
        }
    }
    // The layer was pushed under the layout transform and is popped before that transform is taken
    // away.
    if (faded) r.PopLayer();
    r.Target()->SetTransform(t0);
}
