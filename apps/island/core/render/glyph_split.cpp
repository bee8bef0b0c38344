/*
 * Holds the device-free half of the letter effect: marquee timing, the walk that cuts a title into
 * letters, and the plan for dissolving one of them. The walk learns positions and hands over
 * letters through callbacks, so it needs no text library itself. No state is kept between calls;
 * time, progress and randomness all come from the arguments.
 */
#include "render/glyph_split.h"

#include <algorithm>
#include <cmath>

#include "render/draw_rules.h"

MarqueeInfo MeasureMarquee(float width, float available, double now) {
    MarqueeInfo m;
    m.width = width;
    m.period = width + kGlyphMarqueeGap;
    m.overflows = width > available;
    // Must come last, as it reads the period and overflow flag set above.
    m.offset = MarqueeOffsetAt(m, now);
    return m;
}

float MarqueeOffsetAt(const MarqueeInfo& info, double now) {
    if (!info.overflows || !(info.period > 0)) return 0;
    return float(std::fmod(now * double(kGlyphMarqueeSpeed), double(info.period)));
}

// Repeatable on purpose: the same unit at the same index gives the same value each frame, so a
// letter keeps its tilt and wobble while it dissolves.
float GlyphRandom(std::uint16_t unit, unsigned index) {
    const double v = std::sin(double(unit) * 78.233 + double(index) * 12.9898) * 43758.547;
    const double f = v - std::floor(v);
    return float(std::clamp(f, 0.0, 1.0));
}

bool GlyphSplitRefuses(std::uint16_t u) {
    return u == 0x200D || (u >= 0x0300 && u <= 0x036F) || (u >= 0x0590 && u <= 0x0DFF) || (u >= 0x0E00 && u <= 0x0EFF);
}

bool GlyphSplitSpace(std::uint16_t u) { return u == 0x0009 || u == 0x0020 || u == 0x00A0 || u == 0x3000; }

bool WalkGlyphClusters(const std::wstring& title, float available, float offset, bool includeAll,
                       const std::function<bool(unsigned, float&)>& caret,
                       const std::function<bool(GlyphCell&, unsigned, unsigned)>& keep) {
    if (title.empty() || title.size() > kGlyphTitleMostUnits) return false;
    const unsigned n = unsigned(title.size());
    for (unsigned i = 0; i < n;) {
        const std::uint16_t u = std::uint16_t(title[i]);
        unsigned length = 1;
        // A valid surrogate pair is one letter of two units; a lone half is walked as a single
        // unit.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const std::uint16_t low = std::uint16_t(title[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) length = 2;
        }
        // One such character refuses the whole title, since its marks or joined forms cannot be
        // drawn apart.
        if (GlyphSplitRefuses(u)) return false;
        if (GlyphSplitSpace(u)) {
            i += length;
            continue;
        }
        GlyphCell cell;
        cell.first = u;
        cell.second = length == 2 ? std::uint16_t(title[i + 1]) : 0;
        float end = 0;
        // For the last letter this asks for the caret at the title's end, index n, which the
        // callback must accept.
        if (!caret(i, cell.x) || !caret(i + length, end)) return false;
        cell.relativeX = cell.x - offset;
        // Before the letter is laid out its advance in the whole title decides whether it shows.
        const float advance = std::max(0.0f, end - cell.x);
        const bool shows = cell.relativeX + advance > 0 && cell.relativeX < available;
        if (includeAll || shows) {
            cell.random = GlyphRandom(u, i);
            cell.match = -1;
            if (!keep(cell, i, length)) return false;
        }
        i += length;
    }
    return true;
}

DissolvePlan PlanGlyphDissolve(float c, float a, float r, float w, float h, float ox, float oy, float opacity) {
    DissolvePlan plan;
    if (c >= 0.999f) return plan;
    if (c <= 0) {
        plan.kind = DissolvePlan::Kind::Plain;
        plan.copies[0].drawn = true;
        plan.copies[0].opacity = opacity;
        return plan;
    }
    plan.kind = DissolvePlan::Kind::Copies;
    plan.pivotX = ox + 0.5f * w;
    // The pivot is low in the letter, at 82% of its height, so stretching pushes it mostly
    // upwards.
    plan.pivotY = oy + 0.82f * h;
    const float rise = 16 * a * std::pow(c, 1.15f);
    const float wobble = 4.5f * a * std::sqrt(c) * std::sin((3 * r + 4.5f) * c + 6.2832f * r);
    const float tilt = 50 * (r - 0.5f) * c * a;
    const float spread = 3.2f * a * c;
    const float sx = 1 + 0.55f * a * c, sy = 1 + 1.4f * a * c;
    const float fade = std::pow(1 - c, 1.6f) * opacity;
    // Reaches 1 at c = 0.25. At c near 0 the main copy has nearly full opacity and the ghosts
    // none, so leaving the plain state shows no jump; from 0.25 on they have 0.45 and 0.28 of the
    // fade.
    const float u = Smoothstep(4 * c);
    const float main = fade * (1 - 0.55f * u), ghost = 0.28f * fade * u;
    for (int i = 0; i < 4; ++i) {
        DissolveCopy& k = plan.copies[i];
        const float o = i == 0 ? main : ghost;
        k.drawn = o > 0.003f;
        k.opacity = std::min(o, 1.0f);
        k.scaleX = sx;
        k.scaleY = sy;
        k.angle = (1 + 0.25f * float(i)) * tilt;
        // Copies 1 and 3 drift left and right while 0 and 2 stay centred, and each copy sits 0.7
        // of the spread above the one before. With strength 0 they coincide and the letter only
        // fades.
        k.dx = wobble + (i == 1 ? -0.9f * spread : i == 3 ? 0.9f * spread : 0.0f);
        k.dy = -rise - 0.7f * spread * float(i);
    }
    return plan;
}
