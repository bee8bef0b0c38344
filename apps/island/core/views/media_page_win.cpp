// The expanded media page: cover, texts, progress bar, transport buttons, session chips and the
// lyrics button, in one fade-slide that carries the content from one session to the next.
#include <algorithm>
#include <cmath>

#include "state/island_shared.h"
#include "module_services.h"
#include "render/draw_rules.h"
#include "render/text_fit.h"
#include "settings/translate.h"
#include "views/media_page.h"
#include "views/media_views.h"
#include "views/page_frame.h"
#include "views/pill_frame.h"
#include "views/view_slots.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr size_t kChipBadgeMostUnits = 8;

// The opacity stays on the brush after the call, and the role brushes are shared. Functions below
// therefore put primary back to 0.96 and secondary to 0.75 when they have changed them.
void Opacity(ID2D1SolidColorBrush* b, float o) {
    if (b) b->SetOpacity(o);
}

void Circle(IslandRenderer& r, D2D1_POINT_2F c, float radius, IslandColor colour) {
    if (ID2D1SolidColorBrush* b = r.SolidBrush(colour)) r.Target()->FillEllipse(D2D1::Ellipse(c, radius, radius), b);
}

// Draws the cover and turns it over for 0.62 s when the artwork key changes. The first half shows
// the outgoing bitmap and the second half the current artwork, both squeezed horizontally around
// the middle; outside a flip the artwork is drawn plainly.
void DrawCoverFlip(IslandRenderer& r, MediaPageState& st, const ExpandedPageContext& c, bool transitions, float p) {
    CoverFlipState& C = st.flip;
    const MediaInfo& media = c.live->media;
    const std::uint64_t key = r.ArtworkKey(media);
    const double previous = C.lastDrawn;
    C.lastDrawn = c.now;
    // On the first draw, or after 0.25 s without one, the current key is adopted without a flip
    // and the old bitmap is let go.
    if (!C.initialised || previous < 0 || c.now - previous >= 0.25) {
        C.initialised = true;
        C.key = key;
        C.flipStart = -1;
        C.outgoing.Reset();
    } else if (key != C.key) {
        if (transitions && key != 0 && C.flipStart < 0) {
            // The slot's bitmap is taken before DrawArtwork is called for the new media, so the
            // first half of the flip has the old picture to show.
            C.outgoing = r.artworkSlot.bitmap;
            C.flipStart = c.now;
        }
        // The key is recorded even when no flip starts, because transitions are off, the key is 0
        // or a flip is running; otherwise the same change would start a late flip on a following
        // frame.
        C.key = key;
    }
    const D2D1_RECT_F& rect = c.coverRect;
    const float radius = c.coverRadius;
    if (C.flipStart >= 0) {
        const float u = float((c.now - C.flipStart) / 0.62);
        if (u >= 1) {
            C.flipStart = -1;
            C.outgoing.Reset();
        } else {
            RepaintFlag = true;
            const float e = EaseInOutCubic(u);
            // The width falls from 1 to 0 at e = 0.5 and grows back. At e = 0.25, s is about 0.71,
            // the height factor 0.985 and the shade's alpha 0.10.
            const float s = std::fabs(std::cos(e * kPi));
            // Leaving here is fine for the transform, which has not been changed yet, and
            // RepaintFlag is already set for the next frame.
            if (s < 0.02f) return;  // edge-on
            ID2D1RenderTarget* t = r.Target();
            D2D1_MATRIX_3X2_F saved;
            t->GetTransform(&saved);
            const D2D1_POINT_2F mid = D2D1::Point2F((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
            // The squeeze is multiplied in front of the saved transform, so it acts in page
            // coordinates and a session slide in progress still applies.
            t->SetTransform(D2D1::Matrix3x2F::Scale(s, 1 - 0.05f * (1 - s), mid) * D2D1::Matrix3x2F::ReinterpretBaseType(&saved)[0]);
            if (e < 0.5f) {
                ComPtr<ID2D1Geometry> g = r.ShapeGeometry(rect, radius, false);
                // Without a geometry or layer the picture is clipped to the plain rectangle. The
                // flag remembers which of the two was pushed, as Direct2D needs the matching pop.
                const bool layered = g && r.PushLayer(rect, g.Get(), 1.0f);
                if (!layered) r.Target()->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                if (C.outgoing) {
                    r.Target()->DrawBitmap(C.outgoing.Get(), rect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
                } else if (ID2D1SolidColorBrush* a = r.Roles().accent.Get()) {
                    // With no old bitmap, a faint accent tile turns away instead; the shared
                    // accent brush then goes back to full opacity.
                    a->SetOpacity(0.24f);
                    r.Target()->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), a);
                    a->SetOpacity(1);
                }
                if (layered) r.PopLayer();
                else r.Target()->PopAxisAlignedClip();
            } else {
                r.DrawArtwork(media, rect, radius, p < 0.01f);
            }
            // The shade deepens as the cover narrows, nearing an alpha of 0.35 when it is almost
            // edge-on.
            if (ID2D1SolidColorBrush* shade = r.SolidBrush({0, 0, 0, 0.35f * (1 - s)})) {
                r.Target()->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), shade);
            }
            r.Target()->SetTransform(saved);
            return;
        }
    }
    r.DrawArtwork(media, rect, radius, p < 0.01f);
}

// Draws the texts, the playing visual or paused dots, the source line and the clock, which fade
// out together as p rises towards the lyrics view. The text styles, clip and brush states set here
// are undone again before returning.
void DrawNormalContents(IslandRenderer& r, MediaPageState& st, const ExpandedPageContext& c, float p) {
    const float L = c.pageRect.left, T = c.pageRect.top, R = c.pageRect.right;
    const MediaInfo& media = c.live->media;
    const IslandSettings& s = *c.settings;
    const auto& roles = r.Roles();
    ID2D1SolidColorBrush* primary = roles.primary.Get();
    ID2D1SolidColorBrush* secondary = roles.secondary.Get();
    IDWriteTextFormat* label = r.Format(TextFormatId::Label);
    IDWriteTextFormat* small = r.Format(TextFormatId::Small);
    // One layer fades all the contents as a group, so overlapping parts don't show through each
    // other. It is skipped when p is practically 0, and the flag keeps the pop at the end paired
    // with it.
    const bool layered = 1 - p < 0.999f && r.PushLayer(D2D1::InfiniteRect(), nullptr, std::clamp(1 - p, 0.0f, 1.0f));
    ID2D1RenderTarget* t = r.Target();

    // An empty title is replaced by the translated placeholder, and DrawMediaTitle is told so
    // through its flag.
    const std::wstring title = media.title.empty() ? std::wstring(TranslateText(L"Unknown")) : media.title;
    DrawMediaTitle(r, st.morph, st.title, title, media.title.empty(), D2D1::RectF(L + 106, T + 34, R - 72, T + 54), label,
                   primary, c.now);
    Opacity(secondary, 0.8f);
    DrawChangingText(r, st.artistChange, media.artist, D2D1::RectF(L + 106, T + 54, R - 72, T + 74), small, secondary,
                     c.now, 30, st.artist, 0.06);
    const bool hasAlbum = !media.album.empty();
    if (hasAlbum) {
        Opacity(secondary, 0.7f);
        DrawChangingText(r, st.albumChange, media.album, D2D1::RectF(L + 106, T + 68, R - 72, T + 84), small, secondary,
                         c.now, 28, st.album, 0.12);
    }
    if (media.playing) {
        DrawNowPlayingVisual(r, *c.live, D2D1::RectF(R - 56, T + 42, R - 24, T + 62), s, c.now);
    } else if (secondary) {
        Opacity(secondary, 0.5f);
        // Seven dots and six spaces of 2.5 fill the 32 units the playing visual uses: step = (32 -
        // 15) / 7, about 2.43. They share its vertical middle at T + 52, so pausing keeps the
        // place.
        const float w = 32, step = (w - 15) / 7;
        for (int i = 0; i < 7; ++i) {
            t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(R - 56 + i * (step + 2.5f) + step / 2, T + 52), 1.2f, 1.2f), secondary);
        }
    }
    if (!media.sourceName.empty()) {
        const std::wstring pattern = TranslateText(media.playing ? L"Playing from %s" : L"Paused in %s");
        const IslandColor m = r.palette.mutedTextColor;
        // The brush is created once and kept in the page state, but its colour is set on each
        // frame so that a palette change reaches it. If creation fails it stays null and is tried
        // again on the next frame.
        if (!st.sourceBrush) t->CreateSolidColorBrush(D2D1::ColorF(m.r, m.g, m.b, m.a), st.sourceBrush.GetAddressOf());
        if (st.sourceBrush) st.sourceBrush->SetColor(D2D1::ColorF(m.r, m.g, m.b, m.a));
        const float top = T + SourceLineTop(hasAlbum);
        DrawMarqueeText(r, SourceLineText(pattern, media.sourceName), D2D1::RectF(L + 106, top, R - 72, top + 14), small,
                        st.sourceBrush.Get(), c.now, 26, st.source);
    }
    if (small && secondary) {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        const std::wstring clock = FormatClockTime(local, s.clockFollowsSystem, s.clock24h, s.showSeconds);
        const D2D1_RECT_F box = D2D1::RectF(R - 96, T + 20, R - 24, T + 36);
        Opacity(secondary, 0.85f);
        // The text format is shared with the lines above, so trailing alignment is set just for
        // the clock and put back after it.
        small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
        t->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        t->DrawTextW(clock.c_str(), UINT32(clock.size()), small, box, secondary);
        t->PopAxisAlignedClip();
        small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    }
    Opacity(primary, 0.96f);
    Opacity(secondary, 0.75f);
    if (layered) r.PopLayer();
}

// Draws the elapsed and remaining times and the bar in the chosen style. Style 0 is a track with a
// ringed knob, 3 is two pills parted by an upright handle, 1 is a wave with a round knob, and
// other values give a flatter wave with an upright handle.
void DrawProgressBar(IslandRenderer& r, MediaPageState& st, const ExpandedPageContext& c) {
    const float L = c.pageRect.left, T = c.pageRect.top, R = c.pageRect.right;
    const float y = T + 114, x0 = L + 72, x1 = R - 72;
    const MediaInfo& media = c.live->media;
    // The drag state is read once, so the times, the knob and the enlarged sizes of one frame
    // agree even if the pointer is released meanwhile.
    const bool dragging = PointerState.seekDragging.load();
    const ProgressTimes pt = ComputeProgressTimes(media.position, media.endTime, media.playing, media.positionSampledAt,
                                                  GetTickCount64(), dragging, PointerState.seekFraction.load());
    ID2D1RenderTarget* t = r.Target();
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();
    if (IDWriteTextFormat* small = r.Format(TextFormatId::Small); small && secondary) {
        Opacity(secondary, 0.8f);
        // The elapsed time is set against the bar's left side and the remaining time against its
        // right. Both alignments go back to leading and near because the format is shared.
        small->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
        t->DrawTextW(pt.elapsedText.c_str(), UINT32(pt.elapsedText.size()), small, D2D1::RectF(L + 24, y - 10, L + 64, y + 10),
                     secondary);
        small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        t->DrawTextW(pt.remainingText.c_str(), UINT32(pt.remainingText.size()), small,
                     D2D1::RectF(R - 64, y - 10, R - 24, y + 10), secondary);
        small->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        Opacity(secondary, 0.75f);
    }
    const float f = pt.fraction, kx = x0 + (x1 - x0) * f;
    const int style = c.settings->progressStyle;
    if (style == 0) {
        const float h = dragging ? 3.5f : 2.5f;
        DrawProgressTrack(r, D2D1::RectF(x0, y - h, x1, y + h), f, h);
        IslandColor K = r.palette.accent;
        // The negated comparison also catches a NaN alpha; an accent without opacity is replaced
        // by a fixed light blue so the knob keeps a visible ring.
        if (!(K.a > 0)) K = {0.298f, 0.7882353f, 0.941f, 1};
        const float radius = dragging ? 6.5f : 4.5f;
        if (dragging) Circle(r, D2D1::Point2F(kx, y), 2.2f * radius, {K.r, K.g, K.b, 0.22f});
        Circle(r, D2D1::Point2F(kx, y), radius, {1, 1, 1, 0.98f});
        if (ID2D1SolidColorBrush* o = r.SolidBrush({K.r, K.g, K.b, 0.85f})) {
            t->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(kx, y), radius, radius), o, 1.6f);
        }
        return;
    }
    // The remaining styles need a bar over 8 units long, which means a page wider than 152. The
    // negation also turns away NaN.
    if (!(x1 - x0 > 8)) return;
    const IslandColor b = r.palette.bloomColor, q = r.palette.tileColor;
    ComPtr<ID2D1SolidColorBrush> P, Q;
    // The filled part is forced opaque, while the rest keeps the alpha of tileColor.
    t->CreateSolidColorBrush(D2D1::ColorF(b.r, b.g, b.b, 1), P.GetAddressOf());
    t->CreateSolidColorBrush(D2D1::ColorF(q.r, q.g, q.b, q.a), Q.GetAddressOf());
    if (!P || !Q) return;
    // This runs for style 3 as well, although it draws no wave, so the energy is already current
    // if the style changes to a wavy one.
    if (StepWaveEnergy(st.wave, media.playing, c.now)) RepaintFlag = true;
    auto pill = [&](float l, float tp, float rt, float bt, float rad, ID2D1Brush* br) {
        t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(l, tp, rt, bt), rad, rad), br);
    };
    if (style == 3) {
        const float h = dragging ? 4.5f : 4.0f, gap = dragging ? 5.0f : 4.0f;
        // A piece of one unit or less is left out, so near either end only the handle and the
        // longer piece remain.
        if (kx - gap - x0 > 1) pill(x0, y - h, kx - gap, y + h, h, P.Get());
        if (x1 - (kx + gap) > 1) {
            pill(kx + gap, y - h, x1, y + h, h, Q.Get());
            r.DrawProgressTipDot(x1 - h, y);
        }
        const float a = dragging ? 2.0f : 1.5f, bb = dragging ? 12.0f : 10.0f;
        pill(kx - a, y - bb, kx + a, y + bb, a, P.Get());
        return;
    }
    const bool wavy = style == 1;
    const float speed = wavy ? 0.9f : 0.45f, amplitude = wavy ? 3.2f : 1.8f;
    // The wave number is in radians per unit: 2 pi / 0.2417 gives a wavelength of about 26 units
    // for style 1, and 2 pi / 0.4189 about 15 for the flatter wave.
    const float number = wavy ? 0.2416609824f : 0.4188790321f, width = wavy ? 3.4f : 3.0f, taperEnd = wavy ? 16.0f : 10.0f;
    const double cycles = c.now * speed;
    // Whole cycles are removed in double before the conversion to float, as a large time value
    // would leave too few digits for a smooth phase.
    const float phase = 2 * kPi * float(cycles - std::floor(cycles));
    ID2D1StrokeStyle* round = r.RoundStrokeStyle();
    if (kx - x0 > 1.5f) {
        ComPtr<ID2D1PathGeometry> path;
        ComPtr<ID2D1GeometrySink> sink;
        if (SUCCEEDED(r.Factory()->CreatePathGeometry(path.GetAddressOf())) && SUCCEEDED(path->Open(sink.GetAddressOf()))) {
            auto point = [&](float x) {
                // The taper brings the wave down to the bar's line at both ends, over 10 units at
                // the start and taperEnd units before the knob. Multiplying by the wave energy
                // flattens it to a straight line when playback pauses.
                const float taper = std::min(Smoothstep((x - x0) / 10), Smoothstep((kx - x) / taperEnd));
                return D2D1::Point2F(x, y + std::sin((x - x0) * number - phase) * taper * amplitude * st.wave.value);
            };
            sink->BeginFigure(point(x0), D2D1_FIGURE_BEGIN_HOLLOW);
            // Points lie 1.25 apart, about 21 to a 26-unit wave. The end point is added separately
            // so the line meets the knob whatever its length.
            for (float x = x0 + 1.25f; x < kx; x += 1.25f) sink->AddLine(point(x));
            sink->AddLine(point(kx));
            sink->EndFigure(D2D1_FIGURE_END_OPEN);
            // A path geometry can be drawn only after its sink has closed, so a failed close
            // leaves out the filled line for this frame.
            if (SUCCEEDED(sink->Close())) t->DrawGeometry(path.Get(), P.Get(), width, round);
        }
    }
    // The rest of the bar starts 3 units beyond the round knob, 8.5 from its centre at normal size
    // and 10 while dragging.
    const float k = dragging ? 7.0f : 5.5f, g = wavy ? k + 3 : 4.0f;
    if (x1 - (kx + g) > 2) {
        // Ending 2 units early leaves room for half the stroke, at most 1.5, within x1.
        t->DrawLine(D2D1::Point2F(kx + g, y), D2D1::Point2F(x1 - 2, y), Q.Get(), wavy ? 3.0f : 2.6f, round);
        if (wavy) r.DrawProgressTipDot(x1 - 1.7f, y);
    }
    if (wavy) {
        if (dragging) Circle(r, D2D1::Point2F(kx, y), 2 * k, {b.r, b.g, b.b, 0.22f});
        t->FillEllipse(D2D1::Ellipse(D2D1::Point2F(kx, y), k, k), P.Get());
    } else {
        const float a = dragging ? 2.0f : 1.5f, bb = dragging ? 11.0f : 9.0f;
        pill(kx - a, y - bb, kx + a, y + bb, a, P.Get());
    }
}

// Draws the row of session chips with a disc that slides to the selected one. VisibleChips chooses
// up to three places, each holding a session index or -1 for the overflow chip; hover, press and
// icon state are kept by place, not by session.
void DrawSessionChips(IslandRenderer& r, MediaPageState& st, const ExpandedPageContext& c) {
    const auto& sessions = c.live->mediaSessions;
    const float L = c.pageRect.left, T = c.pageRect.top;
    int shown = -1;
    for (size_t i = 0; i < sessions.size(); ++i) {
        if (sessions[i].sourceAppId == c.live->media.sourceAppId) {
            shown = int(i);
            break;
        }
    }
    const std::vector<int> visible = VisibleChips(int(sessions.size()), shown);
    int selected = shown;
    // During a switch the requested session is marked at once, before the live media has changed
    // to it.
    if (st.fade.phase != 0 && !st.fade.pending.empty()) {
        for (size_t i = 0; i < sessions.size(); ++i) {
            if (sessions[i].sourceAppId == st.fade.pending) selected = int(i);
        }
    }
    auto place = [&](int session) {
        const auto it = std::find(visible.begin(), visible.end(), session);
        return it == visible.end() ? -1 : int(it - visible.begin());
    };
    // If the selected session has no chip of its own, the disc falls back to the shown one and
    // then to the first place. With 0, 3, -1 visible and session 4 requested, it stays on session
    // 3 at place 1.
    int sel = place(selected);
    if (sel < 0) sel = place(shown);
    if (sel < 0) sel = 0;
    SessionChipState& S = st.chips;
    const int k = int(visible.size());
    // A different number of chips counts as a fresh start too, since the stored positions and
    // hover values belong to the old row. The disc then jumps to its place and all hover and press
    // values are cleared.
    const bool recent = S.initialised && c.now - S.lastDrawn < 0.25 && S.visibleCount == k;
    const float dt = recent ? float(std::clamp(c.now - S.lastDrawn, 0.001, 0.05)) : 0.016f;
    S.lastDrawn = c.now;
    if (!recent) {
        S.initialised = true;
        S.to = S.from = S.position = float(sel);
        S.start = -1;
        std::fill(std::begin(S.hover), std::end(S.hover), 0.0f);
        std::fill(std::begin(S.press), std::end(S.press), 0.0f);
        S.visibleCount = k;
    } else if (float(sel) != S.to) {
        // A new target starts from where the disc is now, so a change in the middle of a slide
        // causes no jump.
        S.from = S.position;
        S.to = float(sel);
        S.start = c.now;
    }
    if (S.start >= 0) {
        const float u = std::clamp(float((c.now - S.start) / 0.3), 0.0f, 1.0f);
        S.position = S.from + (S.to - S.from) * EaseInOutCubic(u);
        if (u >= 1) S.start = -1;
        else RepaintFlag = true;
    }
    const int hovered = PointerState.hoveredChip.load(), pressed = PointerState.pressedChip.load();
    for (int i = 0; i < k && i < 3; ++i) {
        auto follow = [&](float& v, float target, float tau) {
            // Covers a share of the remaining distance that depends on the frame time: with tau =
            // 0.09, a 0.016 s frame covers about 16 %. The snap at 0.004 ends the approach and
            // with it the repaint requests.
            v += (target - v) * (1 - std::exp(-dt / tau));
            if (std::fabs(target - v) < 0.004f) v = target;
            else RepaintFlag = true;
        };
        follow(S.hover[i], hovered == i ? 1.0f : 0.0f, 0.09f);
        const float pt = pressed == i ? 1.0f : 0.0f;
        // A chip sinks quickly with 0.025 and recovers more slowly with 0.075; comparing the
        // target with the current value tells which way it is going.
        follow(S.press[i], pt, pt > S.press[i] ? 0.025f : 0.075f);
    }
    ID2D1RenderTarget* t = r.Target();
    // Each chip takes 26 units, with 2 between them and 2 at either end, so three chips make 86
    // and two make 58.
    const float W = 26.0f * k + 2.0f * (k - 1) + 4;
    if (ID2D1SolidColorBrush* wash = r.Roles().wash.Get()) {
        t->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(L + 20, T + 133, L + 20 + W, T + 163), 15, 15), wash);
    }
    // The first centre is 20 + 2 + 13 = 35 from the page's left edge, and one place is 26 + 2 = 28
    // further. A fractional position puts the disc between chips.
    const D2D1_POINT_2F disc = D2D1::Point2F(L + 35 + 28 * S.position, T + 148);
    Circle(r, disc, 13, r.palette.tileColor);
    if (ID2D1SolidColorBrush* a = r.Roles().accent.Get()) {
        a->SetOpacity(1);
        t->DrawEllipse(D2D1::Ellipse(disc, 12.25f, 12.25f), a, 1.5f);
    }
    IDWriteTextFormat* caption = r.Format(TextFormatId::Caption);
    D2D1_MATRIX_3X2_F saved;
    t->GetTransform(&saved);
    for (int i = 0; i < k && i < 3; ++i) {
        const float x = L + 35 + 28.0f * i, y = T + 148;
        // A chip brightens by hover or by the disc's nearness, whichever is stronger. At position
        // 0.25, chip 0 gets 0.75 and chip 1 gets 0.25.
        const float h = std::max(S.hover[i], std::clamp(1 - std::fabs(S.position - i), 0.0f, 1.0f));
        const float scale = 1 - 0.1f * S.press[i];
        t->SetTransform(D2D1::Matrix3x2F::Scale(scale, scale, D2D1::Point2F(x, y)) * D2D1::Matrix3x2F::ReinterpretBaseType(&saved)[0]);
        const D2D1_RECT_F square = D2D1::RectF(x - 13, y - 13, x + 13, y + 13);
        // Draws centred text in the chip's square and returns the shared caption format to leading
        // and near alignment.
        auto text = [&](const std::wstring& s, ID2D1SolidColorBrush* b, float o) {
            if (!caption || !b) return;
            b->SetOpacity(o);
            caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
            caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            t->DrawTextW(s.c_str(), UINT32(s.size()), caption, square, b, D2D1_DRAW_TEXT_OPTIONS_CLIP);
            caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            caption->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
        };
        const int session = visible[size_t(i)];
        if (session < 0) {
            // Two sessions have chips of their own, so five sessions show +3 here.
            text(L"+" + std::to_wstring(int(sessions.size()) - 2), r.Roles().secondary.Get(), 0.55f + 0.45f * h);
        } else {
            const MediaSessionEntry& e = sessions[size_t(session)];
            // The icon comes first and the badge letters stand in for it; with neither, only the
            // playing dot can appear.
            if (e.icon && !e.icon->empty()) {
                r.DrawPixelsInCircle(e.icon.get(), D2D1::Point2F(x, y), 8, S.icons[i], 0.5f + 0.5f * h);
            } else if (!e.badge.empty()) {
                // Laid out every frame in a 26-unit square: a few letters are all it can show.
                text(CutForLine(e.badge, kChipBadgeMostUnits), r.Roles().primary.Get(), 0.5f + 0.5f * h);
            }
            if (e.playing) {
                // Blending the wash over the pill colour gives an opaque ring that matches the
                // row's background, so the green dot looks cut out of the chip.
                const IslandColor w = r.palette.washColor, pc = r.palette.pillColor;
                Circle(r, D2D1::Point2F(x + 9.5f, y + 9.5f), 5,
                       {pc.r + (w.r - pc.r) * w.a, pc.g + (w.g - pc.g) * w.a, pc.b + (w.b - pc.b) * w.a, 1});
                Circle(r, D2D1::Point2F(x + 9.5f, y + 9.5f), 3.5f, {0.19f, 0.83f, 0.38f, 1});
            }
        }
        // Restoring after each chip keeps the press scale of one from adding to the next.
        t->SetTransform(saved);
    }
    Opacity(r.Roles().primary.Get(), 0.96f);
    Opacity(r.Roles().secondary.Get(), 0.75f);
}

// Draws a speech bubble with two text lines on a round background. As p goes from 0 to 1 the
// background turns from white to the accent colour and the bubble gains a fill.
void DrawLyricsButton(IslandRenderer& r, const ExpandedPageContext& c, float p) {
    const bool hovered = PointerState.lyricsToggleHovered.load();
    const float bx = c.pageRect.right - 38, by = c.pageRect.top + 148;
    const IslandColor a = r.palette.accent;
    // The background's alpha rises from 0.04 to 0.24, or from 0.09 to 0.32 while hovered.
    const float alpha = (hovered ? 0.09f : 0.04f) + (hovered ? 0.23f : 0.2f) * p;
    Circle(r, D2D1::Point2F(bx, by), 14, {1 + (a.r - 1) * p, 1 + (a.g - 1) * p, 1 + (a.b - 1) * p, alpha});
    ID2D1SolidColorBrush* accent = r.Roles().accent.Get();
    if (!accent) return;
    ID2D1RenderTarget* t = r.Target();
    const D2D1_ROUNDED_RECT body = D2D1::RoundedRect(D2D1::RectF(bx - 7, by - 7.2f, bx + 7, by + 3.8f), 3, 3);
    if (p > 0.01f) {
        accent->SetOpacity(0.3f * p);
        t->FillRoundedRectangle(body, accent);
    }
    // The outline starts at 0.62, or 0.92 when hovered, and reaches full opacity at p = 1 in both
    // cases.
    const float base = hovered ? 0.92f : 0.62f;
    accent->SetOpacity(std::clamp(base + (1 - base) * p, 0.0f, 1.0f));
    t->DrawRoundedRectangle(body, accent, 1.4f);
    ID2D1StrokeStyle* round = r.RoundStrokeStyle();
    t->DrawLine(D2D1::Point2F(bx - 4.5f, by + 3.8f), D2D1::Point2F(bx - 4.5f, by + 7.2f), accent, 1.4f, round);
    t->DrawLine(D2D1::Point2F(bx - 4.5f, by + 7.2f), D2D1::Point2F(bx - 0.8f, by + 3.8f), accent, 1.4f, round);
    t->DrawLine(D2D1::Point2F(bx - 3.8f, by - 3.4f), D2D1::Point2F(bx + 3.8f, by - 3.4f), accent, 1.2f, round);
    t->DrawLine(D2D1::Point2F(bx - 3.8f, by - 0.2f), D2D1::Point2F(bx + 1.4f, by - 0.2f), accent, 1.2f, round);
    accent->SetOpacity(1);
}

}  // namespace

// Draws one frame of the media page. The session switch is stepped first, because its result can
// reset the cover and text animations used below and gives the opacity and offset of the contents.
// The bar, transport buttons, chips and lyrics button follow outside that slide. The context's
// renderer, live state and settings must be set, as they are used without a check.
void DrawMediaPage(const ExpandedPageContext& c) {
    IslandRenderer& r = *c.renderer;
    ID2D1RenderTarget* t = r.Target();
    if (!t) return;
    ViewSlots& slots = Slots(r);
    MediaPageState& st = slots.mediaPage;
    const float p = c.lyricsModeProgress;
    const float L = c.pageRect.left, T = c.pageRect.top, R = c.pageRect.right, cx = (L + R) / 2;
    const bool transitions = r.host.expandedMediaTransitions;

    const SessionSwitchRequestView request = CurrentSessionSwitchRequest();
    SessionSwitchInput in{transitions, request.serial, request.direction, request.appId, c.live->media.sourceAppId};
    const SessionSwitchStep fade = StepSessionSwitch(st.fade, in, c.now, [](const std::wstring& id) { PickMediaSession(id); });
    // The new session's content should come in with the page's own fade. For the cover, lastDrawn
    // = -1 makes the next DrawCoverFlip treat it as a first draw and adopt the new key without a
    // flip.
    if (fade.forget) {
        st.morph.Stop();
        st.morph.clock.lastDrawn = -1;
        st.flip.lastDrawn = st.flip.flipStart = -1;
        st.flip.outgoing.Reset();
        st.artistChange.changeStart = st.artistChange.lastDrawn = -1;
        st.albumChange.changeStart = st.albumChange.lastDrawn = -1;
        slots.visual.lastFrame = -1;
        slots.visual.changeStart = -1;
    }
    if (fade.animating) RepaintFlag = true;

    const bool slid = BeginFadeSlide(r, fade.opacity, fade.offset);
    // While the switch waits at opacity 0 the contents are not drawn at all.
    if (fade.opacity > 0.003f) {
        if (c.mediaReveal >= 1) DrawCoverFlip(r, st, c, transitions, p);
        // In the middle of the change both views are drawn, the normal contents fading by 1 - p.
        // Near either end only one is, which spares the other's work.
        if (p < 0.999f) DrawNormalContents(r, st, c, p);
        if (p > 0.003f) DrawMediaLyricsView(c);
    }
    if (slid) EndFadeSlide(r);

    D2D1_MATRIX_3X2_F saved;
    r.Target()->GetTransform(&saved);
    if (p > 0.001f) {
        // The controls shrink by up to 10 % around a point at T + 176, so they also sink a little:
        // at p = 1 the bar's line moves from T + 114 to about T + 120.
        const float k = 1 - 0.1f * p;
        r.Target()->SetTransform(D2D1::Matrix3x2F::Scale(k, k, D2D1::Point2F(cx, T + 176)) *
                                 D2D1::Matrix3x2F::ReinterpretBaseType(&saved)[0]);
    }
    // The bar fades with the session but stays in place, hence the offset of 0. The buttons and
    // chips after it take no part in the fade.
    const bool barSlid = BeginFadeSlide(r, fade.opacity, 0);
    DrawProgressBar(r, st, c);
    if (barSlid) EndFadeSlide(r);
    const bool playing = c.live->media.playing;
    // The shared transport animations are advanced once per frame, ahead of the three buttons.
    AdvanceTransportAnimations(r, playing, *c.settings, c.now);
    DrawTransportButton(r, D2D1::Point2F(cx - 64, T + 148), 16, 0, false);
    DrawTransportButton(r, D2D1::Point2F(cx, T + 148), 22, playing ? 1 : 2, true);
    DrawTransportButton(r, D2D1::Point2F(cx + 64, T + 148), 16, 3, false);
    // With a single session there is nothing to choose, so the row is left out.
    if (c.live->mediaSessions.size() >= 2) DrawSessionChips(r, st, c);
    if (c.settings->mediaTabLyrics) DrawLyricsButton(r, c, p);
    r.Target()->SetTransform(saved);
}
