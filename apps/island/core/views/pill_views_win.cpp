// The idle pill (the time and the weather, then the widget carousel that grows out of it) and
// the media pill (cover, clock, lyric or title line, audio visual) with the expanded host that
// cross-fades the media pages against it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "input/pointer_map.h"
#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "render/text_fit.h"
#include "settings/translate.h"
#include "views/media_views.h"
#include "views/page_frame.h"
#include "views/pill_frame.h"
#include "views/view_slots.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// In layout units. The notch setting wins over the other shape; otherwise the radius is half the
// height up to 44, so H = 36 gives a full 18 and H = 200 gives 44.
float ShapeRadius(const IslandSettings& s, float H) { return s.shapeNotch ? 16 : s.shapeW11 ? 8 : std::min(44.0f, H / 2); }

// The bounds are in layout units, so the scale is handed over with them.
void PublishContent(const ViewContext& v) { PublishPillGeometry({v.L, v.T, v.R, v.B, v.s.scale, GetTickCount64()}); }

// The spring's own state and the global animating flag are cleared together, so neither reports a
// motion the other has ended.
void ClearSpring(ViewSlots& slots) {
    slots.spring.running = false;
    PagesAnimating = false;
}

// One frame of the page spring and the page or pages around its position.
template <class DrawOne, class DrawSlide>
void RunCarousel(IslandRenderer& r, ViewSlots& slots, int count, int index, int mode, double now, const DrawOne& one,
                 const DrawSlide& slide) {
    // With no pages there is no valid index to clamp to, so the spring is stopped and nothing is
    // drawn.
    if (count <= 0) {
        ClearSpring(slots);
        return;
    }
    // The spring moves once per frame, before anything is drawn; the slides and the host's strip
    // position then use the same new value.
    const bool running = StepPageSpring(slots.spring, count, index, mode, now);
    PagesAnimating = running;
    if (running) {
        PagesAnimatingAt = now;
        RepaintFlag = true;
    }
    r.host.stripPosition = slots.spring.x;
    r.host.stripVelocity = slots.spring.u;
    r.host.globalAlpha = 1;
    if (running) {
        D2D1_MATRIX_3X2_F saved;
        r.Target()->GetTransform(&saved);
        // The layer is made when a strip first moves and kept on the renderer for later frames.
        if (!r.carouselLayer) r.Target()->CreateLayer(nullptr, r.carouselLayer.GetAddressOf());
        // Two neighbouring pages, the nearer one last so that it covers the other. Both get the
        // same saved transform, so the first slide's placement doesn't leak into the second.
        const auto order = CarouselDrawOrder(slots.spring.x);
        slide(saved, order.first);
        slide(saved, order.second);
        r.Target()->SetTransform(saved);
    } else {
        // At rest only one page is drawn, without slide transforms. The position is rounded, so
        // 0.98 gives page 1, and clamped in case the list has become shorter.
        one(std::clamp(int(std::lround(slots.spring.x)), 0, count - 1));
    }
}

// The lyric or title line of the media pill.
void DrawPillLine(const ViewContext& v, float ax, const D2D1_RECT_F& visualBox) {
    const MediaInfo& media = v.live.media;
    // The line fades in as the pill widens from 175 to 235 units; at 205 it has half its strength.
    const float l = Smoothstep(std::clamp((v.W - 175) / 60, 0.0f, 1.0f));
    if (!(v.s.collapsedLyrics && v.s.media && media.active && l > 0.01f)) return;
    // Stored ahead of the width and format checks, so it is renewed even in frames where the line
    // turns out not to fit.
    LyricsViewShownAt.store(v.now, std::memory_order_release);
    // The line starts 10 units after the 32-unit cover and ends 10 before the visual.
    const float xl = ax + 32 + 10, top = v.T + 4, right = visualBox.left - 10, bottom = v.B - 4;
    const float bw = right - xl;
    IDWriteTextFormat* format = v.r.Format(TextFormatId::Label);
    if (!format || !v.r.WriteFactory() || bw < 40) return;
    const LyricsState& ly = v.live.lyrics;
    // Lyrics count only if they were found for the title and artist now playing. After a track
    // change the previous song's lines are ignored at once and the title is shown until matching
    // ones arrive.
    const bool usable = ly.found && ly.synced && ly.lines && !ly.lines->empty() && ly.titleKey == media.title &&
                        ly.artistKey == media.artist;
    // -3 marks title mode. It differs from the indices of real lines, so going from lyrics to
    // title or back counts as a change of line below.
    int n = -3;
    std::int64_t pos = 0;
    if (usable) {
        // The offset depends on the current output, with a separate value for Bluetooth.
        const int offset = OutputIsBluetooth ? EffectiveLyricsOffsetBtMs.load() : EffectiveLyricsOffsetMs.load();
        pos = LyricPositionMs(media.position, media.playing, media.positionSampledAt, GetTickCount64(), offset);
        n = LyricLineIndexAt(*ly.lines, pos);
    }
    std::wstring text;
    if (!usable) {
        // The title, or else the name of the source, or else a translated word, so that the line
        // isn't blank.
        text = CutForLine(!media.title.empty() ? media.title : !media.sourceName.empty() ? media.sourceName
                                                                                         : TranslateText(L"Media"));
    }
    PillLineState& st = Slots(v.r).line;
    const bool trackChanged = media.title != st.title || media.artist != st.artist;
    // The text layout is rebuilt only on a new track, a new line index or a changed title text.
    // Other frames just move and fade the stored layouts.
    if (trackChanged || n != st.index || (!usable && text != st.current.text)) {
        // A lyric line is taken (and cut) only when it changes.
        if (usable) {
            text = n >= 0 ? (*ly.lines)[size_t(n)].text : std::wstring();
            // An empty line, or a position that has no line yet, shows a note sign.
            if (text.empty()) text = L"\u266A";
        }
        if (trackChanged || st.index == -2) {
            st.previousLayout.Reset();
            // A new track appears without a slide: the old layout is dropped and the change dated
            // 10 s back, which puts the 0.3 s animation at its end.
            st.changeTime = v.now - 10;
        } else {
            // The outgoing line keeps its layout, size and mode, which place it for the exit after
            // `current` is overwritten.
            st.previousLayout = st.current.layout;
            st.previousWidth = st.current.width;
            st.previousHeight = st.current.height;
            st.previousTitleMode = st.currentTitleMode;
            st.changeTime = v.now;
        }
        st.title = media.title;
        st.artist = media.artist;
        st.index = n;
        v.r.MakeLyricLineEntry(st.current, text, format);
        st.currentTitleMode = !usable;
    }
    if (!st.current.layout) return;
    ID2D1RenderTarget* t = v.target();
    ID2D1SolidColorBrush* ink = v.r.Roles().primary.Get();
    if (!ink) return;
    t->PushAxisAlignedClip(D2D1::RectF(xl, top, right, bottom), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // k runs to 1 in 0.3 s and e eases out: halfway through, e is already 0.875, so most of the
    // 13-unit rise happens early.
    const float k = float(std::clamp((v.now - st.changeTime) / 0.3, 0.0, 1.0));
    const float e = 1 - std::pow(1 - k, 3.0f);
    const float yc = (top + bottom) / 2;
    if (k < 1 && st.previousLayout) {
        float x = xl;
        // The old line leaves from where it was being read: centred if it fitted, with its right
        // end in view if it was a long lyric, from its left edge if it was a long title.
        if (st.previousWidth <= bw) x += (bw - st.previousWidth) / 2;
        else if (!st.previousTitleMode) x -= st.previousWidth - bw;
        // The factor 1.6 makes the old line disappear at k = 0.625, before the new one has
        // settled.
        ink->SetOpacity((1 - std::min(1.6f * k, 1.0f)) * l * 0.9f);
        t->DrawTextLayout(D2D1::Point2F(x, yc - st.previousHeight / 2 - 13 * e), st.previousLayout.Get(), ink);
    }
    const float w = st.current.width;
    const float y = yc - st.current.height / 2 + 13 * (1 - e);
    ink->SetOpacity(l * e * (st.currentTitleMode ? 0.9f : 0.97f));
    if (w <= bw) {
        t->DrawTextLayout(D2D1::Point2F(xl + (bw - w) / 2, y), st.current.layout.Get(), ink);
    } else if (st.currentTitleMode) {
        // A long title runs at 30 units a second and repeats after its width plus 38: a 262-wide
        // title takes 10 s. The second copy fills the gap behind the first.
        const float x = xl - float(std::fmod(v.now * 30, double(w) + 38));
        for (const float at : {x, x + w + 38}) {
            DrawLayoutSpan(t, st.current.layout.Get(), D2D1::Point2F(at, y), xl, right, ink);
        }
    } else {
        // A long lyric is moved through the box according to the song's position between the
        // line's start and end, not the frame clock. Dividing endTime by 10000 brings it to the
        // milliseconds of startMs.
        const std::int64_t t1 = (*ly.lines)[size_t(n)].startMs;
        const std::int64_t t2 = LyricLineEnd(*ly.lines, n, media.endTime / 10000);
        DrawLayoutSpan(t, st.current.layout.Get(), D2D1::Point2F(LyricLineSlideX(xl, bw, w, pos, t1, t2), y), xl, right, ink);
    }
    t->PopAxisAlignedClip();
    // The ink is shared with other text, so it must not keep the opacity of the fade.
    ink->SetOpacity(0.96f);
}

// `slot` is the width set aside for the clock, 0 when there is none; `ax` is the left edge of the
// cover.
struct MediaPillPlace {
    float slot = 0, ax = 0;
};

// Used both by the pill's content and by the cover, so they agree on where the cover sits. A
// 60-unit clock slot puts it at L + 66, no clock at L + 6. `clock` may be null if the caller needs
// only the place.
MediaPillPlace MediaPillPlacement(const ViewContext& v, MediaPillClockMetrics* clock) {
    MediaPillPlace p;
    if (v.s.mediaPillClock && v.r.Format(TextFormatId::Clock)) {
        const MediaPillClockMetrics k = MeasureMediaPillClock(v.r, v.s);
        if (clock) *clock = k;
        p.slot = k.clockSlotWidth;
    }
    p.ax = v.L + p.slot + 6;
    return p;
}

// Laid out from both ends: the visual at the right, the clock at the left, and the text line in
// what remains. The gap for the cover is left empty here, because DrawMediaCover paints it
// afterwards on top.
void DrawMediaPillContent(const ViewContext& v) {
    ID2D1RenderTarget* t = v.target();
    MediaPillClockMetrics clock;
    const MediaPillPlace place = MediaPillPlacement(v, &clock);
    const bool clockShown = place.slot > 0;
    const HardwareStats& sys = v.live.system;
    // With a sensor in use the visual moves 22 units left. The privacy dot spans R - 24 to R - 16,
    // and the visual then ends at R - 36.
    const float dr = sys.microphoneInUse || sys.cameraInUse ? 22.0f : 0.0f;
    const D2D1_RECT_F box = D2D1::RectF(v.R - 42 - dr, v.cy - 10, v.R - 14 - dr, v.cy + 10);
    if (v.live.media.playing) {
        DrawNowPlayingVisual(v.r, v.live, box, v.s, v.now);
    } else if (ID2D1SolidColorBrush* dots = v.r.Roles().secondary.Get()) {
        dots->SetOpacity(0.5f);
        for (float x : PausedDotCentres(box.left, box.right - box.left))
            t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x, v.cy), 1.2f, 1.2f), dots);
    }
    DrawPillLine(v, place.ax, box);
    if (clockShown) {
        const std::wstring text = PillClockText(v.s);
        IDWriteTextFormat* format = v.r.Format(TextFormatId::Clock);
        ID2D1SolidColorBrush* ink = v.r.Roles().primary.Get();
        if (ink && format) {
            const float tw = clock.clockTextWidth;
            ink->SetOpacity(0.96f);
            t->DrawTextW(text.c_str(), UINT32(text.size()), format, D2D1::RectF(v.L + 14, v.T, v.L + 14 + tw, v.B), ink,
                         D2D1_DRAW_TEXT_OPTIONS_NONE);
            ink->SetOpacity(1.0f);
            IslandColor d = v.r.palette.dividerColor;
            d.a *= v.r.palette.pillOpacity;
            if (ID2D1SolidColorBrush* b = v.r.SolidBrush(d)) {
                // The divider stands 9 units after the measured clock text. The measured width
                // comes from the same format, so the line follows the text.
                const float x = v.L + 14 + tw + 9;
                t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x, v.T + 10, x + 1, v.B - 10), 0.5f, 0.5f), b);
            }
        }
    }
}

// The art is uploaded once and kept by its id; a missing bitmap or another id makes a new one.
// With no art in the media the result is null even if an older bitmap is still stored.
ID2D1Bitmap* ThumbnailBitmap(IslandRenderer& r, const MediaInfo& media, PillCoverTransition& cover) {
    const BitmapPixels* art = media.thumbnail.get();
    if (art && !art->empty() && (!cover.thumbnail.bitmap || cover.thumbnail.id != art->id)) {
        cover.thumbnail.bitmap.Reset();
        cover.thumbnail.id = art->id;
        // CreateBitmap reads height rows of width * 4 bytes from the raw pointer, so the buffer
        // has to be checked for its full size first.
        if (PixelsComplete(art->width, art->height, art->pixels.size())) {
            const D2D1_BITMAP_PROPERTIES props = D2D1::BitmapProperties(
                D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
            r.Target()->CreateBitmap(D2D1::SizeU(art->width, art->height), art->pixels.data(), art->width * 4, &props,
                                     cover.thumbnail.bitmap.GetAddressOf());
        }
    }
    return art && !art->empty() ? cover.thumbnail.bitmap.Get() : nullptr;
}

// A damped swing for x from 0: it starts at 0, peaks near 0.51 at x = 0.1, crosses zero at about
// 0.29 and dies away.
float Oscillation(float x) { return std::exp(-5.5f * x) * std::sin(11 * x); }

// A single cover travels between the pill and the media page, so opening looks like one moving
// picture. `sc` is the width of the clock slot, not a scale. At full reveal nothing is drawn here.
void DrawMediaCover(const ViewContext& v, float c, float sc, float ax, bool onMediaPage, float reveal,
                    const ExpandedPageContext& page) {
    IslandRenderer& r = v.r;
    ViewSlots& slots = Slots(r);
    PillCoverTransition& cover = slots.cover;
    // Alpha: the collapsed fade, or the media page's own while the cover moves to its place.
    const float base = TrayDragActive ? 0.0f : onMediaPage ? 1.0f : c;
    // The alpha is eased only when the cover was handled less than 0.25 s ago. After a longer gap
    // the stored value is out of date and the target is taken directly.
    const bool timed = cover.alphaTime >= 0 && v.now - cover.alphaTime < 0.25;
    if (onMediaPage && reveal < 1 && timed) {
        const double dt = std::clamp(v.now - cover.alphaTime, 0.001, 0.05);
        // Approaches the target with a 0.06 s time constant, so switching to the media page in
        // mid-motion doesn't make the cover jump in brightness.
        cover.alpha += (base - cover.alpha) * float(1 - std::exp(-dt / 0.06));
    } else {
        cover.alpha = base;
    }
    cover.alphaTime = v.now;
    // While the pill closes, phi shrinks the cover with it. It stays at 1 as long as the pill is
    // 44 units high and wide enough for the clock slot plus 44; with no clock, a pill 22 wide and
    // 44 high gives 0.5.
    const float phi = v.closing ? Smoothstep(std::clamp(std::min(v.W / (sc + 12 + 32), v.H / 44), 0.0f, 1.0f)) : 1.0f;
    D2D1_RECT_F rect = D2D1::RectF(ax, v.T + 6, ax + 32, v.T + 38);
    float radius = 16;
    if (onMediaPage) {
        const D2D1_RECT_F& e = page.coverRect;
        // Each edge moves linearly from the 32-unit place in the pill to the page's cover
        // rectangle, and the radius goes the same way.
        rect = D2D1::RectF(rect.left + (e.left - rect.left) * reveal, rect.top + (e.top - rect.top) * reveal,
                           rect.right + (e.right - rect.right) * reveal, rect.bottom + (e.bottom - rect.bottom) * reveal);
        radius += (page.coverRadius - radius) * reveal;
    }
    if (phi < 1) {
        const float mx = (rect.left + rect.right) / 2, my = (rect.top + rect.bottom) / 2;
        const float hx = (rect.right - rect.left) / 2 * phi, hy = (rect.bottom - rect.top) / 2 * phi;
        // Both the size and the distance from the pill's centre are multiplied by phi, so the
        // cover closes into the centre and stays within the shrinking outline.
        const float nx = v.cx + (mx - v.cx) * phi, ny = v.cy + (my - v.cy) * phi;
        rect = D2D1::RectF(nx - hx, ny - hy, nx + hx, ny + hy);
        radius *= phi;
    }
    const float alpha = phi * cover.alpha;
    // This return comes before StepCover, so a hidden cover doesn't advance its transition.
    if (!(reveal < 1 && alpha > 0.01f)) return;
    const bool layered = alpha < 0.99f && r.PushLayer(D2D1::InfiniteRect(), nullptr, alpha);
    const MediaInfo& media = v.live.media;
    ID2D1Bitmap* bitmap = ThumbnailBitmap(r, media, cover);
    const TransportButtonState& tb = slots.transport;
    const CoverStep step = StepCover(cover.motion, v.now, r.ArtworkKey(media), media.title, v.s.pillCoverSpin,
                                     RecentSkipDirection(tb.lastSkipTime, tb.lastSkipDirection, v.now));
    // `current` still holds the bitmap of the last drawn frame, because it is replaced only at the
    // end of this function. That makes it the outgoing picture here, and moving this below that
    // update would lose it.
    if (step.keepOld) cover.old = cover.current;
    if (step.releaseOld) cover.old.Reset();
    if (step.releaseAll) {
        cover.old.Reset();
        cover.current.Reset();
    }
    if (step.running) RepaintFlag = true;
    const float u = step.progress, d = cover.motion.direction;
    // A negative progress means no transition is under way, and the artwork is drawn plainly.
    if (u < 0) {
        r.DrawArtwork(media, rect, radius, false);
    } else if (cover.motion.kind == 1) {
        // This kind only wobbles the present picture: at its peak the swing shrinks it to about
        // 0.9 and tilts it some 9 degrees. a2 is the same swing 0.04 earlier, and the difference
        // in angle sets the length of the blur.
        const float a = Oscillation(u), a2 = Oscillation(std::max(u - 0.04f, 0.0f));
        DrawCoverSpin(r, bitmap, rect, radius, 1 - 0.2f * a, 18 * d * a, 18 * d * (a - a2), 1);
        DrawCoverSheen(r, rect, radius, (u - 0.08f) / 0.62f, (u - 0.12f) / 0.55f, d);
    } else {
        const float w = std::clamp(u / 0.4f, 0.0f, 1.0f);
        // The old picture leaves in the first 40% of the motion, turning up to 150 degrees and
        // shrinking to 0.74. It is fully faded at w = 0.9, just before it stops being drawn.
        if (w < 1 && cover.old) {
            const float q = w * w * w, q2 = std::pow(std::max(w - 0.058f, 0.0f), 3.0f);
            DrawCoverSpin(r, cover.old.Get(), rect, radius, 1 - 0.26f * q, 150 * d * q, 150 * d * (q - q2),
                          1 - Smoothstep(std::clamp(w / 0.9f, 0.0f, 1.0f)));
        }
        // The new picture starts at 0.14, while the old one is still leaving, so the two overlap.
        // It turns from 220 degrees back to upright and is fully opaque at about u = 0.38.
        if (u > 0.14f) {
            const float w2 = std::clamp((u - 0.14f) / 0.86f, 0.0f, 1.0f);
            const float angle = -220 * d * std::pow(1 - w2, 3.0f);
            // The angle now minus the angle 0.027 earlier: the turn per step, which shrinks to
            // nothing as the picture comes to rest.
            const float sweep = angle + 220 * d * std::pow(1 - std::max(w2 - 0.027f, 0.0f), 3.0f);
            const float opacity = Smoothstep(std::clamp(w2 / 0.28f, 0.0f, 1.0f));
            // Starts 30% too large and settles with a light bounce; the last factor forces the
            // rest of it to zero over the final fifth, so the motion ends exactly at scale 1.
            const float scale = 1 + 0.3f * std::exp(-5.2f * w2) * std::cos(7.5f * w2) *
                                        (1 - Smoothstep(std::clamp((w2 - 0.8f) / 0.2f, 0.0f, 1.0f)));
            DrawCoverSpin(r, bitmap, rect, radius, scale, angle, sweep, opacity);
            DrawCoverSheen(r, rect, radius, (u - 0.32f) / 0.6f, (u - 0.34f) / 0.46f, d);
        }
    }
    // Remembered for the next frame, where it becomes the outgoing picture if the track changes.
    if (bitmap) cover.current = bitmap;
    else cover.current.Reset();
    if (layered) r.PopLayer();
}

}  // namespace

void DrawCoverSpin(IslandRenderer& r, ID2D1Bitmap* bitmap, const D2D1_RECT_F& rect, float radius, float scale,
                   float angle, float sweep, float opacity) {
    if (scale <= 0.02f || opacity <= 0.004f || !r.Target()) return;
    ID2D1RenderTarget* t = r.Target();
    D2D1_MATRIX_3X2_F saved;
    t->GetTransform(&saved);
    const D2D1::Matrix3x2F base = D2D1::Matrix3x2F::ReinterpretBaseType(&saved)[0];
    const D2D1_POINT_2F c = D2D1::Point2F((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    const D2D1::Matrix3x2F scaled = D2D1::Matrix3x2F::Scale(scale, scale, c) * base;
    // The outline is scaled but not rotated. The clip is opened under this transform, so the
    // picture turns inside a frame that stays upright.
    t->SetTransform(scaled);
    ComPtr<ID2D1Geometry> shape = r.ShapeGeometry(rect, radius, false);
    const bool layered = shape && r.PushLayer(rect, shape.Get(), std::min(opacity, 1.0f));
    // If there is no layer, a plain rectangular clip still bounds the rotated picture; that path
    // has neither the rounded corners nor the opacity.
    if (!layered) t->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    ID2D1RenderTarget* lt = r.Target();
    if (bitmap) {
        // Motion blur from up to three trailing copies. A turn of 16 degrees or more per step
        // gives full strength, with copies at 0.3, 0.21 and 0.12; at 0.8 degrees or less only the
        // picture itself is drawn.
        const float B = std::min(std::fabs(sweep) * 0.0625f, 1.0f);
        for (int i = 0; i < 4; ++i) {
            if (i > 0 && B <= 0.05f) break;
            const float o = i == 0 ? 1.0f : B * 0.3f * (1 - 0.3f * float(i - 1));
            // Copy i lies i sweeps behind the present angle.
            lt->SetTransform(D2D1::Matrix3x2F::Rotation(angle - float(i) * sweep, c) * scaled);
            lt->DrawBitmap(bitmap, rect, o, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
    } else if (ID2D1SolidColorBrush* accent = r.Roles().accent.Get()) {
        // Without a bitmap a faint accent tile keeps the cover's place, under the same clip and
        // scale.
        accent->SetOpacity(0.24f);
        lt->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), accent);
        accent->SetOpacity(1.0f);
    }
    // The layer or clip is closed under the transform it was opened with, and only then does the
    // caller's come back.
    lt->SetTransform(scaled);
    if (layered) r.PopLayer();
    else t->PopAxisAlignedClip();
    t->SetTransform(saved);
}

// Both progress values may lie outside 0..1, where their effect isn't drawn, so callers can pass a
// shifted and stretched time without clamping. `d` mirrors the path of the light band.
void DrawCoverSheen(IslandRenderer& r, const D2D1_RECT_F& rect, float radius, float ripple, float sheen, float d) {
    ID2D1RenderTarget* t = r.Target();
    if (!t) return;
    const float g = std::min(rect.right - rect.left, rect.bottom - rect.top) / 2;
    const float cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    if (sheen > 0 && sheen < 1) {
        const float m = EaseInOutCubic(sheen);
        // The band's middle travels from -1.3 g to 1.3 g along a slanted line, so it starts and
        // ends beyond the cover's inscribed circle. For a 32-unit cover g is 16, the path runs
        // from -20.8 to 20.8, and the band reaches 8.8 to either side.
        const float tt = (2 * m - 1) * 1.3f * g;
        const D2D1_GRADIENT_STOP stops[3] = {{0, D2D1::ColorF(1, 1, 1, 0)},
                                             {0.5f, D2D1::ColorF(1, 1, 1, 0.34f * std::sin(kPi * sheen))},
                                             {1, D2D1::ColorF(1, 1, 1, 0)}};
        ComPtr<ID2D1GradientStopCollection> collection;
        ComPtr<ID2D1LinearGradientBrush> band;
        if (SUCCEEDED(t->CreateGradientStopCollection(stops, 3, collection.GetAddressOf())) &&
            SUCCEEDED(t->CreateLinearGradientBrush(
                D2D1::LinearGradientBrushProperties(
                    D2D1::Point2F(cx + 0.82f * d * (tt - 0.55f * g), cy - 0.57f * (tt - 0.55f * g)),
                    D2D1::Point2F(cx + 0.82f * d * (tt + 0.55f * g), cy - 0.57f * (tt + 0.55f * g))),
                collection.Get(), band.GetAddressOf()))) {
            if (ComPtr<ID2D1Geometry> shape = r.ShapeGeometry(rect, radius, false)) t->FillGeometry(shape.Get(), band.Get());
            else t->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), band.Get());
        }
    }
    ID2D1SolidColorBrush* accent = r.Roles().accent.Get();
    if (!accent) return;
    for (int i = 0; i < 2; ++i) {
        // The second ring starts when the ripple reaches 0.16 and is stretched to finish together
        // with the first: a ripple of 0.58 puts it at 0.5.
        const float rr = (ripple - 0.16f * float(i)) / (1 - 0.16f * float(i));
        if (!(rr > 0 && rr < 1)) continue;
        const float k = 1 - rr;
        accent->SetOpacity((i == 0 ? 0.6f : 0.28f) * k * k);
        // The ring grows from 0.8 to 5 units outside the cover while its line thins from 2 to 0.6
        // and its opacity falls with the square of the time left.
        const float ring = g + 0.8f + (1 - k * k * k) * 4.2f;
        t->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), ring, ring), accent, 1.4f * k + 0.6f);
    }
    accent->SetOpacity(1.0f);
}

// The height alone decides what is seen. The clock row fades out between 40 and 70 units and the
// widget pages fade in between 56 and 120, so both are drawn for a short stretch. Both are cut to
// the pill's outline.
void DrawIdleView(const ViewContext& v) {
    IslandRenderer& r = v.r;
    if (!r.Format(TextFormatId::Heading)) return;
    ID2D1RenderTarget* t = v.target();
    PublishContent(v);
    const D2D1_RECT_F content = D2D1::RectF(v.L, v.T, v.R, v.B);
    ComPtr<ID2D1Geometry> clip = r.ShapeGeometry(content, ShapeRadius(v.s, v.H), v.s.shapeNotch);
    const bool clipLayer = clip && r.PushLayer(content, clip.Get(), 1.0f);
    if (!clipLayer) t->PushAxisAlignedClip(content, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // The target is fetched again after the push and used for what is drawn inside it.
    t = r.Target();
    WidgetPageContext page;
    page.renderer = &r;
    page.live = &v.live;
    page.settings = &v.s;
    page.now = v.now;
    GetLocalTime(&page.localTime);
    const WeatherInfo& weather = v.live.weather;
    page.weatherFresh = WeatherFresh(weather, v.now);
    page.weatherText = page.weatherFresh ? weather.condition : std::wstring(TranslateText(L"Loading..."));
    page.weatherGlyph = page.weatherFresh ? WeatherCodeGlyph(weather.weatherCode) : L"\U0001F321\uFE0F";
    const float a = Smoothstep(std::clamp((70 - v.H) / 30, 0.0f, 1.0f));
    if (a > 0.01f) {
        const bool faded = a < 0.995f && r.PushLayer(D2D1::InfiniteRect(), nullptr, a);
        ID2D1RenderTarget* ft = r.Target();
        const IdlePillMetrics m = MeasureIdlePill(r, v.live, v.s, v.now);
        IDWriteTextFormat* format = r.Format(TextFormatId::Clock);
        if (!format) format = r.Format(TextFormatId::Small);
        ID2D1SolidColorBrush* ink = r.Roles().primary.Get();
        if (format && ink) {
            // The boosted clock is drawn small: at full strength, so it stays legible.
            ink->SetOpacity(r.TextBoost() > 1.001f ? 1.0f : 0.96f);
            // The 19 units between clock and weather are 9 of space, the 1-unit divider and 9 more
            // of space.
            const float g = m.weatherShown ? m.clockWidth + 19 + m.weatherWidth : m.clockWidth;
            // f is the free width between the 14-unit margins, less 18 for a privacy dot. With W =
            // 200, a clock of 60 and weather of 50, g is 129 and f is 43, so the group starts 21.5
            // after the margin; with the dot, 12.5. If the text is too wide, f is negative and the
            // group starts at the margin.
            const float f = (v.R - 14) - (m.privacyDotShown ? 18.0f : 0.0f) - (v.L + 14) - g;
            const float x0 = v.L + 14 + std::max(f, 0.0f) / 2;
            const std::wstring clock = FormatClockTime(page.localTime, v.s.clockFollowsSystem, v.s.clock24h, v.s.showSeconds);
            ft->DrawTextW(clock.c_str(), UINT32(clock.size()), format, D2D1::RectF(x0, v.T, x0 + m.clockWidth, v.B), ink,
                          D2D1_DRAW_TEXT_OPTIONS_NONE);
            if (m.weatherShown) {
                IslandColor d = r.palette.dividerColor;
                d.a *= r.palette.pillOpacity;
                if (ID2D1SolidColorBrush* b = r.SolidBrush(d)) {
                    const float x = x0 + m.clockWidth + 9;
                    ft->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x, v.T + 9, x + 1, v.B - 9), 0.5f, 0.5f), b);
                }
                const std::wstring text = PillWeatherText(weather, v.now);
                const float x = x0 + m.clockWidth + 19;
                ft->DrawTextW(text.c_str(), UINT32(text.size()), format, D2D1::RectF(x, v.T, x + m.weatherWidth, v.B), ink,
                              D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
            }
            ink->SetOpacity(1.0f);
        }
        if (faded) r.PopLayer();
    }
    // The widget carousel.
    ViewSlots& slots = Slots(r);
    const float rv = Smoothstep(std::clamp((v.H - 56) / 64, 0.0f, 1.0f));
    if (rv > 0.01f) {
        const bool faded = rv < 0.995f && r.PushLayer(D2D1::InfiniteRect(), nullptr, rv);
        const std::vector<std::uint32_t> list = WidgetPageList(v.s);
        // Pages are laid out for at least 380 by 184 even in a smaller pill. While the pill grows,
        // the clip uncovers a page whose layout stays put.
        const float pw = std::max(v.W, 380.0f), ph = std::max(v.H, 184.0f);
        page.rect = D2D1::RectF(v.cx - pw / 2, v.T, v.cx + pw / 2, v.T + ph);
        WidgetPageSlide slide;
        slide.kinds = list;
        slide.renderer = &r;
        slide.centre = D2D1::Point2F(v.cx, v.T + ph / 2);
        slide.layerBounds = page.rect;
        slide.context = &page;
        RunCarousel(
            r, slots, int(list.size()), CurrentPageIndex(v.s), 1, v.now, [&](int i) { DrawWidgetPage(page, list[size_t(i)]); },
            [&](const D2D1_MATRIX_3X2_F& saved, int i) {
                // Read inside the callback because RunCarousel steps the spring first; a position
                // copied when the slide was set up would be one frame old.
                slide.position = slots.spring.x;
                slide.callerTransform = saved;
                slide.layer = r.carouselLayer.Get();
                DrawWidgetPageSlide(slide, i);
            });
        r.DrawPageIndicator(page.rect, int(list.size()));
        if (faded) r.PopLayer();
    } else if (!TrayDragActive) {
        // Once the pages have faded out, the page index and the spring are reset, so the next
        // opening starts at the first page. During a tray drag both are kept.
        CurrentPage.exchange(0);
        ClearSpring(slots);
    }
    // Closes whichever of the two clips was opened at the top.
    if (clipLayer) r.PopLayer();
    else r.Target()->PopAxisAlignedClip();
}

// Steps the blends first, then paints the pages, the collapsed content and last the travelling
// cover on top. The page context is filled before any of them, so the pages and the cover share
// one reveal and one cover rectangle.
void DrawMediaView(const ViewContext& v) {
    IslandRenderer& r = v.r;
    ViewSlots& slots = Slots(r);
    const IslandSettings& s = v.s;
    r.palette.geometrySettled = WatchSize(slots.size, v.W, v.H, v.now);
    r.host.expandedMediaTransitions = s.expandedMediaTransitions;
    const bool shown = PointerState.mediaTabLyricsShown.load();
    // Turning the setting off also clears the remembered choice, so the lyrics view doesn't
    // reappear by itself when the setting comes back on.
    if (!s.mediaTabLyrics && shown) PointerState.mediaTabLyricsShown.store(false, std::memory_order_release);
    if (StepLyricsBlend(slots.lyricsBlend, s.mediaTabLyrics, shown, v.H, v.now)) RepaintFlag = true;
    const float p = Smoothstep(std::clamp(slots.lyricsBlend.value, 0.0f, 1.0f));
    LyricsModeProgress = p;
    PublishContent(v);
    const D2D1_RECT_F content = D2D1::RectF(v.L, v.T, v.R, v.B);
    ComPtr<ID2D1Geometry> clip = r.ShapeGeometry(content, ShapeRadius(s, v.H), s.shapeNotch);
    // The raw opening progress from the height alone: 0 up to 44 units, 0.5 at 82 and 1 from 120.
    const float e = std::clamp((v.H - 44) / 76, 0.0f, 1.0f);
    const bool lyricsAvailable = LyricsPageAvailable.load();
    const int current = CurrentPageIndex(s);
    const bool onMediaPage = current == MediaPageIndex(s, lyricsAvailable);
    // Taken before StepMediaReveal gets the same record, so that it tells whether the frame before
    // this one was recent.
    const bool timed = slots.mediaReveal.previous >= 0 && v.now - slots.mediaReveal.previous < 0.25;
    if (StepMediaReveal(slots.mediaReveal, e, onMediaPage, v.now)) RepaintFlag = true;
    const float reveal = Smoothstep(std::clamp(slots.mediaReveal.value, 0.0f, 1.0f));
    if (StepFullReveal(slots.fullReveal, reveal, timed, v.now)) RepaintFlag = true;
    r.host.globalAlpha = 1;
    ExpandedPageContext page;
    page.pageRect = content;
    page.renderer = &r;
    page.live = &v.live;
    page.now = v.now;
    page.mediaReveal = reveal;
    page.popScale = v.pop;
    page.settings = &s;
    // Must follow pageRect, from which the cover's place is measured, and come before the pages
    // and the cover are drawn.
    PlaceCover(page, p);
    // The pages fade in between 60 and 120 units of height, and the whole strip shares this one
    // clipped layer.
    const float o = std::clamp((v.H - 60) / 60, 0.0f, 1.0f);
    if (o > 0.01f && clip && r.PushLayer(content, clip.Get(), o)) {
        const std::vector<std::uint32_t> list = MediaPageList(s, lyricsAvailable);
        ExpandedPageSlide slide;
        slide.kinds = list;
        slide.renderer = &r;
        slide.centre = D2D1::Point2F(v.cx, v.cy);
        slide.layerBounds = content;
        slide.context = &page;
        RunCarousel(
            r, slots, int(list.size()), current, 0, v.now, [&](int i) { DrawExpandedPage(page, list[size_t(i)]); },
            [&](const D2D1_MATRIX_3X2_F& saved, int i) {
                // Set at draw time, after RunCarousel has stepped the spring.
                slide.position = slots.spring.x;
                slide.callerTransform = saved;
                DrawExpandedPageSlide(slide, i);
            });
        r.DrawPageIndicator(content, int(list.size()));
        r.PopLayer();
    }
    // The collapsed content is full up to 50 units and gone at 80, so between 60 and 80 it
    // cross-fades with the pages.
    const float c = std::clamp((80 - v.H) / 30, 0.0f, 1.0f);
    if (c > 0.01f && clip && !TrayDragActive) {
        // As soon as the collapsed content starts to show, the strip returns to its first page. A
        // tray drag suspends this.
        CurrentPage.exchange(0);
        ClearSpring(slots);
        if (r.PushLayer(content, clip.Get(), c)) {
            DrawMediaPillContent(v);
            r.PopLayer();
        }
    }
    const MediaPillPlace place = MediaPillPlacement(v, nullptr);
    // The page index is read again instead of using `current`, because the reset above may have
    // changed it in this frame. The cover's place in the pill is needed even when the pill's
    // content wasn't drawn, as it is the starting point of the move.
    DrawMediaCover(v, c, place.slot, place.ax, CurrentPageIndex(s) == MediaPageIndex(s, lyricsAvailable), reveal, page);
}
