// The title morph drawn: old letters dissolve, shared ones glide to their new place, new ones
// materialise; the plain marquee takes over when it ends or cannot run.
#include <algorithm>
#include <cmath>

#include "state/island_shared.h"
#include "render/glyph_entry.h"
#include "views/media_views.h"
#include "views/page_frame.h"
#include "views/view_slots.h"

namespace {

// False when the morph has ended (or was never running): the plain title is drawn instead.
bool DrawRunningMorph(IslandRenderer& r, TitleMorphState& M, const D2D1_RECT_F& box, ID2D1Brush* brush, double now) {
    if (!M.clock.running) return false;
    const float t = float(now - M.start);
    // Stopping here and returning false lets the caller draw the plain marquee in the same frame,
    // so the title is not missing for one.
    if (t >= M.duration) {
        M.Stop();
        return false;
    }
    ID2D1RenderTarget* target = r.Target();
    const float xb = box.left, yb = box.top, W = box.right - box.left;
    // Stagger and culling use the box width stored when the morph began, while the clip below
    // follows the current box.
    const float w = std::max(1.0f, M.boxWidth);
    // The brush belongs to the caller, so its opacity is kept and put back after each pass of
    // dissolving letters.
    const float o = brush->GetOpacity();
    // The new title keeps scrolling while it arrives.
    const float scroll = MarqueeOffsetAt(M.incomingInfo, now);
    target->PushAxisAlignedClip(D2D1::RectF(xb - 4, yb - 20, xb + W + 4, yb + 26), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    for (const GlyphEntry& g : M.outgoing) {
        if (!g.visible || g.match >= 0) continue;
        const float c = TitleMorphLeaving(t, TitleMorphStagger(g.relativeX, w, M.outgoingInfo.width));
        DrawGlyphDissolve(r, g, D2D1::Point2F(xb + g.relativeX, yb), c, 1.0f, brush, o);
    }
    brush->SetOpacity(o);
    const float e = TitleMorphGlide(t);
    for (const GlyphEntry& g : M.outgoing) {
        if (g.match < 0 || size_t(g.match) >= M.incoming.size() || !g.layout) continue;
        // The start is fixed and the end follows the scroll. With a = 10, b = 50 and e = 0.5 the
        // letter is at 30, lifted by the full 1.5 units.
        const float a = g.relativeX, b = M.incoming[size_t(g.match)].x - scroll;
        target->DrawTextLayout(D2D1::Point2F(xb + a + (b - a) * e, yb + TitleMorphHop(e)), g.layout.Get(), brush);
    }
    for (const GlyphEntry& g : M.incoming) {
        // A matched new letter is already on screen as its gliding old partner; drawing it here
        // would double it.
        if (g.match >= 0) continue;
        const float x = g.x - scroll;
        const float c = TitleMorphArriving(t, TitleMorphStagger(x, w, M.incomingInfo.width));
        auto draw = [&](float at) {
            // Copies outside the box are left out. The dissolve amount is the inverse of the
            // arrival, so c = 0 is fully dissolved and c = 1 fully formed.
            if (at + g.width > 0 && at < w) DrawGlyphDissolve(r, g, D2D1::Point2F(xb + at, yb), 1 - c, 0.45f, brush, o);
        };
        draw(x);
        if (M.incomingInfo.overflows) draw(x + M.incomingInfo.period);  // the next repetition
    }
    brush->SetOpacity(o);
    target->PopAxisAlignedClip();
    // Time alone moves the letters, so every frame of a running morph asks for a repaint.
    RepaintFlag = true;
    return true;
}

}  // namespace

void DrawMediaTitle(IslandRenderer& r, TitleMorphState& M, MarqueeTextState& plain, const std::wstring& title,
                    bool mediaEmpty, const D2D1_RECT_F& box, IDWriteTextFormat* format, ID2D1Brush* brush, double now) {
    const float W = box.right - box.left, h = box.bottom - box.top;
    const TitleMorphChange change = StepTitleMorph(M.clock, title, mediaEmpty, r.host.expandedMediaTransitions, now);
    // Stop has to come before the split, which writes the new letters into the same M.
    if (change.drop) M.Stop();
    if (change.start) {
        // If the old title cannot be split, the new one is not tried; either failure clears M and
        // leaves the plain marquee.
        if (SplitTextIntoGlyphs(r, change.from, h, W, now, false, M.outgoing, M.outgoingInfo) &&
            SplitTextIntoGlyphs(r, title, h, W, now, true, M.incoming, M.incomingInfo)) {
            MatchTitleGlyphs(M.outgoing, M.incoming);
            M.boxWidth = W;
            M.start = now;
            M.duration = kTitleMorphSeconds;
            // StepTitleMorph left this false. It is set only after both titles are split and
            // paired, so DrawRunningMorph does not see half-built letters.
            M.clock.running = true;
        } else {
            M.Stop();
        }
    }
    if (brush && DrawRunningMorph(r, M, box, brush, now)) return;
    DrawMarqueeText(r, title, box, format, brush, now, 42, plain);
}
