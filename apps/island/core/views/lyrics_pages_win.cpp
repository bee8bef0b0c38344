// The lyrics page (synced lines around the current one, karaoke wipe, sheen and letter glow)
// and the media page's lyrics view (a spring-scrolled column on a glow that breathes).
#include <algorithm>
#include <cmath>

#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "render/text_fit.h"
#include "settings/translate.h"
#include "views/media_motion.h"
#include "views/media_page.h"
#include "views/media_views.h"
#include "views/page_frame.h"
#include "views/view_slots.h"

namespace {

// Half turns and quarter turns are written in terms of this below: the pulse of the waiting texts,
// the cosine falloff of the letter glow, and the circles of offset copies.
constexpr float kPi = 3.14159265358979f;

// A null brush is skipped, so callers can pass a role brush unchecked. The opacity stays on the
// brush after the draw, and the role brushes are shared, which is why both views put primary back
// to 0.96 and secondary back to 0.75 before they leave.
void Opacity(ID2D1SolidColorBrush* b, float o) {
    if (b) b->SetOpacity(o);
}

// Both views take their time from here, so they agree on the current line. The offset is chosen
// afresh at each call, so a change of output between Bluetooth and another device takes effect on
// the next frame.
std::int64_t ShownPositionMs(const MediaInfo& media) {
    const int offset = OutputIsBluetooth ? EffectiveLyricsOffsetBtMs.load() : EffectiveLyricsOffsetMs.load();
    return LyricPositionMs(media.position, media.playing, media.positionSampledAt, GetTickCount64(), offset);
}

// Draws nothing when the format or brush is null. Text is clipped to the box, and its alignment is
// whatever the shared format holds at this moment, so callers set that first.
void DrawIn(ID2D1RenderTarget* t, const std::wstring& text, IDWriteTextFormat* f, const D2D1_RECT_F& box, ID2D1Brush* b) {
    if (!f || !b) return;
    t->DrawTextW(text.c_str(), UINT32(text.size()), f, box, b, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

// The line's entry, made when the line is first drawn: its text cut once, no layout yet.
LyricsPageLine& PageLine(LyricsPageState& st, const std::vector<LyricsLine>& lines, int i) {
    // Entries are keyed by the line's index alone; the page empties the map when the lyrics, width
    // or font change. The caller must pass an index inside `lines`.
    if (auto it = st.lineCache.find(i); it != st.lineCache.end()) return it->second;
    // The bound is a full clear, not an eviction: with 17 entries held, asking for an eighteenth
    // line leaves just that one. Clearing destroys the entries, so a reference returned earlier
    // must not be kept across another call.
    if (st.lineCache.size() > 16) {
        st.lineCache.clear();
        st.letters = LetterBoxCache{};  // its layout may be a dropped line's
    }
    LyricsPageLine& e = st.lineCache[i];
    const std::wstring& text = lines[size_t(i)].text;
    // A line without text gets a music note, so an instrumental gap still has something to show
    // when it is current.
    e.text = text.empty() ? std::wstring(L"\u266A") : CutForLine(text);
    return e;
}

// The line in LabelFormat, laid out once per format.
IDWriteTextLayout* PlainLayout(IslandRenderer& r, LyricsPageLine& e, IDWriteTextFormat* label, float W) {
    // The width is not compared, because the page drops the entries when W changes. The format is
    // recorded before the layout is made, so a null result is kept and not tried again on each
    // frame.
    if (e.plainFormat != label) {
        e.plainFormat = label;
        e.plain = r.MakeLineLayout(e.text, label, W, nullptr, false);
    }
    return e.plain.Get();
}

// The line's row drawn once in `colour` at the target's scale, for copies that cost a frame what
// a picture does however many letters the row shows; null when it cannot be made.
ID2D1Bitmap* RingBitmap(ID2D1RenderTarget* t, LyricsPageLine& e, IDWriteTextLayout* layout, float W, float H,
                        D2D1_COLOR_F colour) {
    D2D1_MATRIX_3X2_F m;
    t->GetTransform(&m);
    // The lengths of the matrix rows give the scale even under rotation. A row of 332 by 55.44 at
    // scale 1.5 needs 498 by 84 pixels, the height being rounded up from 83.16. The floor of 1
    // keeps an empty row from asking for a bitmap of no size.
    const float sx = std::hypot(m._11, m._12), sy = std::hypot(m._21, m._22);
    const D2D1_SIZE_U pixels = D2D1::SizeU(UINT32(std::ceil(std::max(W * sx, 1.0f))), UINT32(std::ceil(std::max(H * sy, 1.0f))));
    // Everything that affects the pixels is compared. Brush opacity is not part of GetColor, so a
    // fading line reuses its picture; a change of scale that alters the pixel size draws it again.
    if (e.ring && e.ringLayout == layout && e.ringTarget.Get() == t && e.ringPixels.width == pixels.width &&
        e.ringPixels.height == pixels.height && e.ringColour.r == colour.r && e.ringColour.g == colour.g &&
        e.ringColour.b == colour.b && e.ringColour.a == colour.a) {
        return e.ring.Get();
    }
    // The old picture goes first, so a failure below leaves `ring` null. The check above then
    // fails on the next call and the bitmap is tried again, while the caller draws the text
    // itself.
    e.ring.Reset();
    e.ringLayout = layout;
    e.ringTarget = t;  // held, so another target is never taken for this one
    e.ringColour = colour;
    e.ringPixels = pixels;
    ComPtr<ID2D1BitmapRenderTarget> copy;
    const D2D1_SIZE_F size = D2D1::SizeF(W, H);
    // Giving both the size and the pixel count makes the bitmap sharp at the current scale while
    // its own units still run W by H. Positions in the layout can therefore be used directly as
    // source rectangles.
    if (FAILED(t->CreateCompatibleRenderTarget(&size, &pixels, nullptr, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                               copy.GetAddressOf()))) {
        return nullptr;
    }
    ComPtr<ID2D1SolidColorBrush> brush;
    // A brush of its own at full opacity: the strength is applied when the copy is drawn, and the
    // shared primary brush is left alone.
    if (FAILED(copy->CreateSolidColorBrush(colour, brush.GetAddressOf()))) return nullptr;
    copy->BeginDraw();
    // The background must be clear, or each offset copy would paint a block over the row and not
    // just its letters.
    copy->Clear(D2D1::ColorF(0, 0, 0, 0));
    DrawLayoutSpan(copy.Get(), layout, D2D1::Point2F(0, 0), 0, W, brush.Get());
    // Drawing errors are reported by EndDraw, so a bitmap is kept just when both calls succeed.
    if (FAILED(copy->EndDraw()) || FAILED(copy->GetBitmap(e.ring.GetAddressOf()))) e.ring.Reset();
    return e.ring.Get();
}

// Boxes of the line's clusters, from its layout; rebuilt when the line, format or box changes.
// Boxes come from the renderer's range extent, so they exist where hit-testing is refused too.
void EnsureLetterBoxes(IslandRenderer& r, LetterBoxCache& cache, const std::wstring& text, IDWriteTextFormat* f,
                       IDWriteTextLayout* layout, float W, float H) {
    // The cache holds the layout it was built from, so a new layout cannot turn up at the same
    // address and pass for the old one. A change of up to half a unit in the box is ignored.
    if (cache.layout.Get() == layout && cache.text == text && cache.format == f && std::fabs(cache.width - W) <= 0.5f &&
        std::fabs(cache.height - H) <= 0.5f) {
        return;
    }
    cache.text = text;
    cache.format = f;
    cache.width = W;
    cache.height = H;
    // The early returns below leave this false, and the caller then wipes the line without
    // separate letters. Since the keys are already stored, a failed build is not repeated until
    // one of them changes.
    cache.valid = false;
    cache.boxes.clear();
    cache.layout = layout;
    if (!layout) return;
    UINT32 count = 0;
    // The first call passes no buffer and serves to learn the count; its error result is expected.
    // The second call fills the array.
    layout->GetClusterMetrics(nullptr, 0, &count);
    std::vector<DWRITE_CLUSTER_METRICS> metrics(count);
    if (count == 0 || FAILED(layout->GetClusterMetrics(metrics.data(), count, &count))) return;
    std::vector<LetterCluster> clusters;
    // Clusters, not characters, are the unit, so a base letter with its combining marks, or a
    // surrogate pair, lights up as one. The length counts UTF-16 units, which is what the range
    // calls expect.
    for (const auto& m : metrics) clusters.push_back({m.length, m.isWhitespace != 0});
    DWRITE_TEXT_METRICS tm{};
    const float top = SUCCEEDED(layout->GetMetrics(&tm)) ? tm.top : 0;
    // If the metrics are not available the height is still zero, and the boxes take the row's
    // height and start at 0.
    const float lineHeight = tm.height > 0 ? tm.height : H;
    cache.valid = BuildLetterBoxes(clusters, top, lineHeight,
                                   [&](unsigned p, unsigned n) { return r.TextRangeExtent(layout, p, n); }, cache.boxes);
}

// Each letter glows by its distance from the wipe and is sung or not by its middle. Only the
// letters inside the row are drawn, in runs: one draw for each run of sung or unsung letters.
void DrawLetterGlow(IslandRenderer& r, LyricsPageState& st, LyricsPageLine& line, IDWriteTextLayout* layout,
                    const D2D1_RECT_F& row, float X, float S) {
    // X is the wipe's edge in the target's coordinates, while the letter boxes are measured from
    // the row's left edge. S is the line's strength, the fade by distance times the share of the
    // large style, and scales both the letters and their glow.
    ID2D1RenderTarget* t = r.Target();
    ID2D1SolidColorBrush* primary = r.Roles().primary.Get();
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();
    // The glow copies come from the row drawn once, as the rings do.
    const float W = row.right - row.left, H = row.bottom - row.top;
    ID2D1Bitmap* copy = primary ? RingBitmap(t, line, layout, W, H, primary->GetColor()) : nullptr;
    // The glow copies are shifted by up to 0.85, so without the clip they would spill past the
    // row.
    t->PushAxisAlignedClip(row, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    const D2D1_POINT_2F at = D2D1::Point2F(row.left, row.top);
    // A half-open range of text positions. A skipped box does not end the run; the next letter
    // moves `end` past it, so the words of a sung stretch go out in one draw.
    struct Run {
        unsigned first = 0, end = 0;
        bool sung = false, open = false;
    } run;
    const auto flush = [&] {
        if (!run.open) return;
        // The opacity is set at the moment of drawing, because a glow flushed in between may have
        // left another value on primary.
        Opacity(run.sung ? primary : secondary, run.sung ? S : 0.6f * S);
        DrawLayoutRange(t, layout, at, run.first, run.end - run.first, run.sung ? primary : secondary);
        run.open = false;
    };
    // Neighbouring letters whose glow rounds to the same of 16 steps (an alpha step of about
    // 1/200, below what a pixel shows) glow as one: a frame draws a few glows, not one a letter.
    constexpr float kGlowStep = 0.075f / 16;
    // Holds the same span twice: as text positions for drawing the layout when there is no bitmap,
    // and as left and right edges for cutting the bitmap.
    struct Glow {
        unsigned first = 0, end = 0;
        float left = 0, right = 0;
        int level = 0;
        bool open = false;
    } glow;
    const auto flushGlow = [&] {
        if (!glow.open || !primary) return;
        glow.open = false;
        const float q = float(glow.level) * kGlowStep;
        primary->SetOpacity(q);
        // The source is kept within the bitmap. The target rectangle below is built from the same
        // clamped edges, so the copy stays at its own size and lies exactly on the letters apart
        // from the offset.
        const D2D1_RECT_F part = D2D1::RectF(std::max(glow.left, 0.0f), 0, std::min(glow.right, W), H);
        // Four faint copies, shifted right, down, left and up by 0.85, overlap into a soft halo.
        // The bitmap takes q as an argument; the fallback gets it from the opacity set on primary
        // above.
        for (int j = 0; j < 4; ++j) {
            const float ox = 0.85f * std::cos(j * kPi / 2), oy = 0.85f * std::sin(j * kPi / 2);
            if (copy && part.right > part.left) {
                t->DrawBitmap(copy, D2D1::RectF(row.left + part.left + ox, row.top + oy, row.left + part.right + ox, row.bottom + oy),
                              q, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, part);
            } else if (!copy) {
                DrawLayoutRange(t, layout, D2D1::Point2F(at.x + ox, at.y + oy), glow.first, glow.end - glow.first, primary);
            }
        }
    };
    for (const LetterBox& b : st.letters.boxes) {
        if (b.skip) continue;
        const float gx = row.left + b.left;
        // One unit of slack keeps letters that touch the row's edge. A letter outside ends both
        // runs, so no draw spans hidden text.
        if (b.right < -1 || gx > row.right + 1) {
            flushGlow();
            flush();
            continue;
        }
        const float m = row.left + (b.left + b.right) / 2, dx = m - X;
        // The glow reaches 46 units ahead of the wipe and 150 behind it, so it rises quickly and
        // trails off slowly. A letter 23 ahead and one 75 behind both get f = 0.5 and g = 0.5,
        // which at full strength gives q = 0.0375 and level 8 of 16.
        const float f = dx > 0 ? std::clamp(dx / 46, 0.0f, 1.0f) : std::clamp(dx / -150, 0.0f, 1.0f);
        const float g = (std::cos(f * kPi) + 1) / 2;
        const float q = 0.075f * g * S * st.appear.level;
        const int level = int(std::lround(q / kGlowStep));
        if (st.appear.level > 0.01f && g > 0.02f && q > 0.003f && level > 0) {
            if (glow.open && glow.level != level) flushGlow();
            // A new glow starts with no width at this letter's left edge; the two lines below
            // stretch it over the letter, just as they do when an open glow grows.
            if (!glow.open) glow = {b.position, b.position, b.left, b.left, level, true};
            glow.end = b.position + b.length;
            glow.right = b.right;
        } else {
            flushGlow();
        }
        // The middle decides, so a letter changes colour whole and is never cut by the wipe.
        const bool sung = dx <= 0;
        if (run.open && run.sung != sung) flush();
        if (!run.open) run = {b.position, b.position, sung, true};
        run.end = b.position + b.length;
    }
    // Glows go out before the last run, so its letters land on top of them. Both flushes are
    // needed here, since the loop draws a run when something ends it and the last one has no
    // successor.
    flushGlow();
    flush();
    t->PopAxisAlignedClip();
}

}  // namespace

// Draws in stages: the header with its visual, then one of four bodies: a waiting text, a text for
// no lyrics, a plain list, or the synced lines. Timing is kept in `st` between frames. The body
// paths return separately, so each has to restore the opacities it changed.
void DrawLyricsPage(const ExpandedPageContext& c) {
    IslandRenderer& r = *c.renderer;
    ID2D1RenderTarget* t = r.Target();
    if (!t) return;
    LyricsPageState& st = Slots(r).lyricsPage;
    const IslandSettings& s = *c.settings;
    const MediaInfo& media = c.live->media;
    const LyricsState& ly = c.live->lyrics;
    const double now = c.now;
    // Read before it is overwritten, as the gap between the two draws tells whether the page was
    // away.
    const double previous = st.lastDrawn;
    st.lastDrawn = now;
    LyricsViewShownAt.store(now, std::memory_order_release);
    // A first draw, or a gap of a quarter second or more, counts as a new showing. The negative
    // marks make the scroll and the visual's fade start at their targets and not animate from
    // stale values.
    if (previous < 0 || now - previous >= 0.25) {
        st.scrollStart = -1;
        st.fadeTime = -1;
    }
    // The only frames this page asks for itself: the expanded island repaints continuously
    // while it shows, so fetching, scrolling and a line change need no flag (each flag would
    // also put the window back on top).
    if (StepLyricsAppear(st.appear, now, r.palette.geometrySettled)) RepaintFlag = true;
    const float appear = st.appear.level;

    const float pop = c.popScale;
    const float cx = (c.pageRect.left + c.pageRect.right) / 2, T = c.pageRect.top;
    const float x0 = cx - 190 * pop, x1 = cx + 190 * pop;
    ID2D1SolidColorBrush* primary = r.Roles().primary.Get();
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();
    IDWriteTextFormat* caption = r.Format(TextFormatId::Caption);
    IDWriteTextFormat* label = r.Format(TextFormatId::Label);
    if (caption && primary) {
        Opacity(primary, 0.96f);
        // The format is shared, so its centring is put back after the title. The synced lines may
        // also use Caption further down when the heavy font could not be made.
        caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        DrawIn(t, TranslateText(L"Lyrics"), caption, D2D1::RectF(x0 + 26, T + 14, x1 - 96, T + 36), primary);
        caption->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    }
    const float target = media.playing && s.lyricsVisualizer ? 1.0f : 0.0f;
    if (st.fadeTime >= 0) {
        // Closes a share of the gap that depends on elapsed time, so the fade looks alike at any
        // frame rate: about 12 percent in a frame of 1/60 s, 55 percent in 0.1 s. The step is
        // capped at 0.25 s.
        st.fade += (target - st.fade) * (1 - std::exp(-8 * std::min(std::max(float(now - st.fadeTime), 0.0f), 0.25f)));
    } else {
        st.fade = target;
    }
    st.fadeTime = now;
    const D2D1_RECT_F visualBox = D2D1::RectF(x1 - 80, T + 17, x1 - 24, T + 35);
    if (st.fade > 0.01f && r.PushLayer(visualBox, nullptr, st.fade)) {
        DrawNowPlayingVisual(r, *c.live, visualBox, s, now);
        r.PopLayer();
        // The target is asked for again once the layer is gone, so the rest of the page draws
        // where the renderer now points.
        t = r.Target();
    }
    if (!label) return;
    label->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    label->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    // At a pop scale of 1 this is 332 wide and 126 high, from T + 44 to T + 170. The lines are
    // laid out to this width and centred on its middle height.
    const D2D1_RECT_F A = D2D1::RectF(x0 + 24, T + 44, x1 - 24, T + 184 * pop - 14);
    const float cy = (A.top + A.bottom) / 2;
    if (ly.fetching) {
        // Pulses between 0.3 and 0.8, 0.6 times a second.
        Opacity(secondary, 0.55f + 0.25f * std::sin(2 * kPi * 0.6f * float(now)));
        DrawIn(t, TranslateText(L"Fetching lyrics..."), label, A, secondary);
        Opacity(secondary, 0.75f);
        return;
    }
    // The order matters: the list pointer is tested before it is followed. Below this point there
    // is at least one line.
    if (!ly.found || !ly.lines || ly.lines->empty()) {
        Opacity(secondary, 0.55f);
        DrawIn(t, TranslateText(L"No lyrics found for this track."), label, A, secondary);
        Opacity(secondary, 0.75f);
        return;
    }
    const std::vector<LyricsLine>& lines = *ly.lines;
    const float W = A.right - A.left;
    // A text scale of 1 gives 19.5; the clamp keeps the size between 13.65 and 31.2 whatever the
    // setting says.
    const float size = std::clamp(s.textScale, 0.7f, 1.6f) * 19.5f;
    const std::wstring family = s.fontFamily.empty() ? std::wstring(L"Segoe UI Variable Display") : s.fontFamily;
    // A null format also passes this test, so a font that could not be made is tried again on the
    // next draw. The cached layouts belong to the old font and must go with it.
    if (!st.lyricFormat || std::fabs(st.lyricSize - size) > 0.01f || st.lyricFamily != family) {
        r.CreateHeavyTextFormat(family, size, st.lyricFormat);
        st.lyricSize = size;
        st.lyricFamily = family;
        st.lineCache.clear();
        st.letters = LetterBoxCache{};
    }
    // Layouts belong to these lines at this width.
    if (st.cachedLines != ly.lines || std::fabs(st.cachedWidth - W) > 0.01f) {
        st.cachedLines = ly.lines;
        st.cachedWidth = W;
        st.lineCache.clear();
        st.letters = LetterBoxCache{};
    }
    if (!ly.synced) {
        Opacity(primary, 0.82f);
        // Whole rows of 19 that fit: a height of 126 gives 6. Lyrics without times cannot follow
        // the song, so the list stays at its beginning.
        const int n = std::min(int(lines.size()), int(std::floor((A.bottom - A.top) / 19)));
        for (int i = 0; i < n; ++i) {
            LyricsPageLine& e = PageLine(st, lines, i);
            // A blank line keeps its slot but shows nothing, so the gaps between verses remain;
            // the note that stands for it belongs to the synced lines.
            if (!lines[size_t(i)].text.empty()) {
                DrawLayoutIn(t, PlainLayout(r, e, label, W),
                             D2D1::RectF(A.left, A.top + 19 * i, A.right, A.top + 19 * (i + 1)), primary);
            }
        }
        Opacity(primary, 0.96f);
        return;
    }
    const std::int64_t posMs = ShownPositionMs(media);
    // Before the first line's time the index can be negative; the first line is then treated as
    // current already.
    const int current = std::max(LyricLineIndexAt(lines, posMs), 0);
    const std::wstring key = ly.artistKey + L"|" + ly.titleKey;
    // Jumps straight to the current line for a new song, a new showing, or while the page has not
    // begun to appear, so it never scrolls through lines nobody was following.
    if (key != st.linesKey || st.scrollStart < 0 || appear <= 0) {
        st.position = st.from = st.to = float(current);
        st.scrollStart = now;
        st.linesKey = key;
        st.current = st.previous = current;
        // Dated back by the length of the entrance, so the line stands at full size at once. Its
        // glow is then at the peak and fades from there.
        st.lineChange = now - 0.65;
    } else if (st.to != float(current)) {
        // Starts from where the column stands now, not from the old target, so a line that changes
        // in the middle of a scroll causes no jump.
        st.from = st.position;
        st.to = float(current);
        st.scrollStart = now;
        st.previous = st.current;
        st.current = current;
        st.lineChange = now;
    }
    const float su = std::clamp(float((now - st.scrollStart) / 0.55), 0.0f, 1.0f);
    st.position = st.from + (st.to - st.from) * Smoothstep(su);

    IDWriteTextFormat* lyric = st.lyricFormat ? st.lyricFormat.Get() : caption;
    const bool neighbours = s.lyricsNeighborLinesVisible;
    // With neighbours switched off, the surrounding lines are still drawn, just fainter.
    const float N = neighbours ? 0.55f : 0.22f;
    // The end time is in units of 100 ns; 10,000 of them make a millisecond.
    const std::int64_t durationMs = media.endTime / 10000;
    const int base = int(std::floor(st.position));
    for (int k = -2; k <= 2; ++k) {
        const int i = base + k;
        if (i < 0 || size_t(i) >= lines.size()) continue;
        const float d = float(i) - st.position;
        const float cv = Smoothstep(1 - std::clamp(std::fabs(d) / 2.2f, 0.0f, 1.0f));
        if (cv <= 0.01f) continue;
        const float y = cy + 42 * d;
        LyricsPageLine& line = PageLine(st, lines, i);
        // E is the share of the large style, the rest going to the plain copy below; G is the
        // strength of the glow round the line; K is the sung fraction, where a negative value
        // means no wipe.
        float E = 0, G = 0, K = -1;
        if (i == st.current) {
            const double age = now - st.lineChange;
            const float u = std::clamp(float(age / 0.65), 0.0f, 1.0f);
            E = neighbours ? 1.0f : Smoothstep(u);
            // The glow rises during the entrance, holds from 0.65 to 0.8 s, then falls and is back
            // at 0 at 1.65 s.
            G = age < 0.65 ? u : age < 0.8 ? 1.0f : 1 - Smoothstep(float((age - 0.8) / 0.85));
            if (s.karaokeLyrics) K = KaraokeFraction(lines, i, posMs, durationMs);
        } else if (i == st.previous && !neighbours) {
            // The outgoing line shrinks back into the plain style while the new one grows. The
            // power makes it leave sooner: at G = 0.5, E is already about 0.38. With neighbours
            // shown, the change is immediate and this is not needed.
            const float u = std::clamp(float((now - st.lineChange) / 0.65), 0.0f, 1.0f);
            G = 1 - Smoothstep(u);
            E = std::pow(G, 1.4f);
        }
        if (E > 0.01f && lyric) {
            // The row is 55.44 high while lines stand 42 apart, so the boxes of adjacent lines
            // overlap and leave room for tall letters.
            const D2D1_RECT_F row = D2D1::RectF(A.left, y - 27.72f, A.right, y + 27.72f);
            // Marked before the attempt, so the line is measured once per entry. If no layout
            // results, the width is taken as W and the shrinking below does not start.
            if (!line.measured) {
                line.measured = true;
                DWRITE_TEXT_METRICS m{};
                line.lyric = r.MakeLineLayout(line.text, lyric, W, &m, false);
                line.width = line.lyric ? m.widthIncludingTrailingWhitespace : W;
            }
            const float w = line.width;
            IDWriteTextFormat* F = lyric;
            IDWriteTextLayout* layout = line.lyric.Get();
            bool shrunk = false;
            // The font is scaled by the ratio of the widths, with 4 percent to spare: text 500
            // wide in a row of 332 goes from 19.5 to about 12.4. The size never drops below 9.
            // Without a smaller font, the line stays in its full-size layout.
            if (W < w && w > 0) {
                // Each line keeps its own smaller font: an old and a new long line fading
                // over each other need not make fonts by turns.
                const float size2 = std::max(9.0f, W / w * size * 0.96f);
                if (!line.shrunkFormat || std::fabs(line.shrunkSize - size2) > 0.1f) {
                    r.CreateHeavyTextFormat(family, size2, line.shrunkFormat);
                    line.shrunkSize = size2;
                    line.shrunk = line.shrunkFormat ? r.MakeLineLayout(line.text, line.shrunkFormat.Get(), W, nullptr, false)
                                                    : nullptr;
                }
                if (line.shrunkFormat) {
                    F = line.shrunkFormat.Get();
                    layout = line.shrunk.Get();
                    shrunk = true;
                }
            }
            const float S = cv * E;
            if (layout && K >= 0) {
                const float ww = shrunk ? 0.96f * W : std::min(w, W);
                const float X = A.left + ww * K;
                bool glowed = false;
                // The boxes must match the layout about to be drawn, shrunk or not, so they are
                // brought up to date first. If they cannot be built, the simpler wipe below takes
                // over.
                if (s.karaokeLetterGlow && S > 0.01f && W > 0) {
                    EnsureLetterBoxes(r, st.letters, line.text, F, layout, W, row.bottom - row.top);
                    if (st.letters.valid) {
                        DrawLetterGlow(r, st, line, layout, row, X, S);
                        glowed = true;
                    }
                }
                if (!glowed) {
                    // The whole line goes down dim, then the bright copy is drawn over it, cut at
                    // X. This wipe can pass through the middle of a letter.
                    Opacity(secondary, 0.6f * S);
                    DrawLayoutIn(t, layout, row, secondary);
                    if (row.left < X) {
                        Opacity(primary, S);
                        DrawLayoutIn(t, layout, D2D1::RectF(row.left, row.top, std::min(X, row.right), row.bottom), primary);
                    }
                }
                // A band of light that runs with the wipe: clear 46 behind X, brightest at X,
                // clear again 6 ahead. It ends when the line is fully sung.
                if (K < 1 && appear > 0.01f) {
                    const D2D1_GRADIENT_STOP stops[3] = {{0, D2D1::ColorF(1, 1, 1, 0)},
                                                         {46.0f / 52.0f, D2D1::ColorF(1, 1, 1, 0.3f * E * cv * appear)},
                                                         {1, D2D1::ColorF(1, 1, 1, 0)}};
                    // Clipped to the band: outside it the gradient is clear anyway, and where stop
                    // alpha is ignored the sheen would otherwise cover the whole line.
                    const float from = std::max(X - 46, row.left), to = std::min(X + 6, row.right);
                    auto* g = r.LinearGradient(st.sheen, stops, 3, D2D1::Point2F(X - 46, y), D2D1::Point2F(X + 6, y));
                    if (g && to > from) {
                        t->PushAxisAlignedClip(D2D1::RectF(from, row.top, to, row.bottom), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                        DrawLayoutSpan(t, layout, D2D1::Point2F(row.left, row.top), from, to, g);
                        t->PopAxisAlignedClip();
                    }
                }
            } else if (layout) {
                // Without karaoke, the line is marked by a halo instead: three circles of eight
                // shifted copies, fainter the wider they are.
                const float g = G * cv * appear;
                if (g > 0.02f && primary) {
                    const float rings[3][2] = {{0.9f, 0.05f}, {2.0f, 0.028f}, {4.2f, 0.016f}};
                    ID2D1Bitmap* copy = RingBitmap(t, line, layout, W, row.bottom - row.top, primary->GetColor());
                    for (const auto& ring : rings) {
                        // Copies too faint to notice are left out. At g = 0.1 the circles have
                        // 0.005, 0.0028 and 0.0016, so the widest is skipped.
                        if (ring[1] * g <= 0.002f) continue;
                        primary->SetOpacity(ring[1] * g);
                        for (int j = 0; j < 8; ++j) {
                            const float ox = ring[0] * std::cos(j * kPi / 4), oy = ring[0] * std::sin(j * kPi / 4);
                            const D2D1_RECT_F box = D2D1::RectF(row.left + ox, row.top + oy, row.right + ox, row.bottom + oy);
                            if (copy) t->DrawBitmap(copy, box, ring[1] * g, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
                            else DrawLayoutIn(t, layout, box, primary);
                        }
                    }
                }
                // Has to follow the halo, whose last circle may have left its own faint opacity on
                // the brush.
                Opacity(primary, S);
                DrawLayoutIn(t, layout, row, primary);
            }
        }
        // The small copy fades in as the large one fades out, so a line changing style blends from
        // one to the other. At E = 1 it is not drawn at all.
        const float plain = cv * (1 - E) * N;
        if (plain > 0.01f) {
            Opacity(secondary, plain);
            DrawLayoutIn(t, PlainLayout(r, line, label, W), D2D1::RectF(A.left, y - 21, A.right, y + 21), secondary);
        }
    }
    Opacity(primary, 0.96f);
    Opacity(secondary, 0.75f);
}

// Draws the view from back to front: breathing glow, scrolling title, then either the lyric column
// or a status text. The fade with the view's progress comes from one layer round the whole, so the
// parts inside need not know about it. Pushes and pops have to stay paired down to the end.
void DrawMediaLyricsView(const ExpandedPageContext& c) {
    IslandRenderer& r = *c.renderer;
    IDWriteTextFormat* label = r.Format(TextFormatId::Label);
    IDWriteTextFormat* small = r.Format(TextFormatId::Small);
    if (!label || !small || !r.WriteFactory() || !r.Target()) return;
    MediaLyricsViewState& st = Slots(r).lyricsView;
    const IslandSettings& s = *c.settings;
    const MediaInfo& media = c.live->media;
    const LyricsState& ly = c.live->lyrics;
    const double now = c.now;
    const float p = c.lyricsModeProgress;
    const float L = c.pageRect.left, T = c.pageRect.top, R = c.pageRect.right;
    const float cx = (L + R) / 2, cy = T + 77, Wa = R - L - 68;
    const bool recent = st.lastDrawn >= 0 && now - st.lastDrawn < 0.25;
    // Limits the step to between 1 and 50 ms, so a slow frame cannot throw the spring or the glow
    // far off. After a pause, the time away is not counted and an ordinary frame of 16 ms is
    // assumed.
    const double dt = recent ? std::clamp(now - st.lastDrawn, 0.001, 0.05) : 0.016;
    st.lastDrawn = now;
    LyricsViewShownAt.store(now, std::memory_order_release);
    // The result is kept, as a layer that was not pushed must not be popped. The target is read
    // after this call because the layer may change it.
    const bool layered = r.PushLayer(c.pageRect, nullptr, std::min(p, 1.0f));
    ID2D1RenderTarget* t = r.Target();
    ID2D1SolidColorBrush* primary = r.Roles().primary.Get();
    ID2D1SolidColorBrush* secondary = r.Roles().secondary.Get();

    float level = 0;
    if (media.playing && c.live->audio.count > 0) {
        // The levels form a ring of 48, and the count keeps growing: at a count of 50 the newest
        // sample is at index 1. Nothing playing leaves the level at 0.
        level = std::clamp(c.live->audio.levels[(c.live->audio.count - 1) % 48], 0.0f, 1.0f);
    }
    // Smooths the level with a time constant of 0.12 s; a 16 ms frame covers about an eighth of
    // the difference. This turns jumpy samples into breathing.
    st.level += float(1 - std::exp(-dt / 0.12)) * (level - st.level);
    // A faint glow remains in silence. With a bloom setting of 1 it is 0.1 at level 0 and 0.2 at
    // level 1, before the pill's own opacity is applied.
    const float glowOpacity =
        std::min(0.8f, std::clamp(s.accentBloom, 0.0f, 2.0f) * (0.1f + 0.1f * st.level)) * r.palette.pillOpacity;
    if (glowOpacity > 0.001f) {
        const IslandColor b = r.palette.bloomColor;
        const D2D1_GRADIENT_STOP stops[2] = {{0, D2D1::ColorF(b.r, b.g, b.b, 1)}, {1, D2D1::ColorF(b.r, b.g, b.b, 0)}};
        const D2D1_POINT_2F centre = D2D1::Point2F(cx, cy + 6);
        const float rx = 0.46f * (R - L);
        if (auto* g = r.RadialGradient(st.glow, stops, centre, rx, 66)) {
            g->SetOpacity(glowOpacity);
            t->FillEllipse(D2D1::Ellipse(centre, rx, 66), g);
            // The brush is cached in `st`, so its opacity is put back to full after the fill.
            g->SetOpacity(1);
        }
    }
    // Each part cut first: the line is built every frame.
    std::wstring title = media.title.empty() ? std::wstring(TranslateText(L"Unknown")) : CutForLine(media.title);
    if (!media.artist.empty()) title += L"  \u00B7  " + CutForLine(media.artist);
    Opacity(primary, 0.7f);
    DrawMarqueeText(r, title, D2D1::RectF(L + 74, T + 17, R - 38, T + 33), small, primary, now, 30, st.title);

    const float areaLeft = L + 18, areaRight = R - 18;
    t->PushAxisAlignedClip(D2D1::RectF(areaLeft, T + 42, areaRight, T + 112), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // The keys are compared with the playing track, so after a change of song the old lyrics do
    // not run against the new song's time.
    const bool synced = ly.found && ly.synced && ly.lines && !ly.lines->empty() && ly.titleKey == media.title &&
                        ly.artistKey == media.artist;
    if (synced) {
        r.EnsureLyricsFormat(s);
        const std::vector<LyricsLine>& lines = *ly.lines;
        const std::int64_t posMs = ShownPositionMs(media);
        const int current = LyricLineIndexAt(lines, posMs);
        const std::wstring key = ly.artistKey + L"|" + ly.titleKey;
        // After a pause or a change of song, the column is placed on the current line at rest, and
        // the layouts made for the old lines are dropped.
        if (!recent || key != st.linesKey) {
            st.linesKey = key;
            r.ClearLyricLayouts();
            st.position = float(current);
            st.velocity = 0;
        }
        StepLyricsScroll(st.position, st.velocity, float(current), dt);
        // Asks for another frame until the position equals the target exactly; without this the
        // spring could stop partway.
        if (st.position != float(current)) RepaintFlag = true;
        const float N = s.lyricsNeighborLinesVisible ? 0.62f : 0.4f;
        D2D1_COLOR_F pc = primary ? primary->GetColor() : D2D1::ColorF(1, 1, 1, 1);
        const D2D1_GRADIENT_STOP stops[2] = {{0, D2D1::ColorF(pc.r, pc.g, pc.b, 1)}, {1, D2D1::ColorF(pc.r, pc.g, pc.b, 0)}};
        D2D1_MATRIX_3X2_F saved;
        t->GetTransform(&saved);
        const int base = int(std::floor(st.position));
        for (int i = base - 3; i <= base + 4; ++i) {
            if (i < -1 || i >= int(lines.size())) continue;
            const float d = float(i) - st.position;
            if (std::fabs(d) > 1.6f) continue;
            const float a = LyricLineOpacity(std::fabs(d), N);
            if (a <= 0.01f) continue;
            const LyricLineEntry& e = r.GetLyricLineLayout(&lines, i);
            if (!e.layout || e.width <= 0) continue;
            // Is 1 for a line at the centre and 0 from one line away. It sets the scale and how
            // far the colour has moved from secondary to primary.
            const float f = 1 - Smoothstep(std::min(std::fabs(d), 1.0f));
            const float sc = LyricsViewLineScale(f, e.width, Wa);
            const float y = cy + LyricsViewLineOffset(d);
            // Scales about the line's own centre, then applies the transform that was in force
            // before. Starting from `saved` each time keeps one line's scale from adding to the
            // next.
            t->SetTransform(D2D1::Matrix3x2F::Scale(sc, sc, D2D1::Point2F(cx, y)) * D2D1::Matrix3x2F::ReinterpretBaseType(&saved)[0]);
            const D2D1_POINT_2F at = D2D1::Point2F(cx - e.width / 2, y - e.height / 2);
            // The area's edges where the scaled line meets them: only what lies between is drawn.
            const float left = cx + (areaLeft - cx) / sc, right = cx + (areaRight - cx) / sc;
            const auto draw = [&](ID2D1Brush* brush) { DrawLayoutSpan(t, e.layout.Get(), at, left, right, brush); };
            if (s.karaokeLyrics && current >= 0 && i == current) {
                // At the centre the unsung text has 0.62 of the line's opacity; one line away it
                // has the full value, the same as the other branch gives there. So a line leaves
                // or takes the karaoke style without a jump in brightness.
                Opacity(secondary, ((1 - f) * 0.38f + 0.62f) * a);
                if (secondary) draw(secondary);
                const float K = KaraokeFraction(lines, i, posMs, media.endTime / 10000);
                if (f > 0.01f) {
                    // The edge travels 8 beyond the text on both sides, matching the half width of
                    // the soft gradient. At K = 0 its clear end just touches the first letter, and
                    // at K = 1 its solid end has reached the last.
                    const float xw = cx - e.width / 2 - 8 + (e.width + 16) * K;
                    if (auto* g = r.LinearGradient(st.karaoke, stops, 2, D2D1::Point2F(xw - 8, y), D2D1::Point2F(xw + 8, y))) {
                        // Clipped at the soft edge's end (clear beyond it), for renderers that drop stop alpha.
                        t->PushAxisAlignedClip(D2D1::RectF(at.x - 16, at.y - 8, xw + 8, at.y + e.height + 8),
                                               D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                        g->SetOpacity(f * a);
                        draw(g);
                        g->SetOpacity(1);
                        t->PopAxisAlignedClip();
                    }
                }
            } else {
                // The two colours are blended by drawing the line twice with opposite weights.
                // Near either end one of the draws is skipped.
                if (f < 0.999f && secondary) {
                    Opacity(secondary, (1 - f) * a);
                    draw(secondary);
                }
                if (f > 0.001f && primary) {
                    Opacity(primary, f * a);
                    draw(primary);
                }
            }
        }
        // The last line's scale must not carry over to what is drawn next.
        t->SetTransform(saved);
    } else {
        // With the layouts and the key emptied, lyrics that arrive later are placed at once and do
        // not scroll in from an old position.
        r.ClearLyricLayouts();
        st.linesKey.clear();
        const std::wstring text = TranslateText(ly.fetching ? L"Fetching lyrics..."
                                                : ly.found   ? L"No synced lyrics"
                                                             : L"No lyrics found");
        DWRITE_TEXT_METRICS m{};
        if (ComPtr<IDWriteTextLayout> lay = r.MakeLineLayout(text, label, Wa, &m, true); lay && secondary) {
            Opacity(secondary, ly.fetching ? 0.5f + 0.25f * std::sin(2 * kPi * 0.6f * float(now)) : 0.6f);
            t->DrawTextLayout(D2D1::Point2F(cx - m.width / 2, cy - m.height / 2), lay.Get(), secondary);
            // The pulse needs frames of its own; the fixed messages do not ask for more.
            if (ly.fetching) RepaintFlag = true;
        }
    }
    // The clip was pushed inside the layer, so it has to come off first.
    t->PopAxisAlignedClip();
    if (layered) r.PopLayer();
    Opacity(primary, 0.96f);
    Opacity(secondary, 0.75f);
}
