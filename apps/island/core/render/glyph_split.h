#pragma once
// Titles cut into letters for the media page's per-letter animations, and the dissolve of one
// letter: the walk over the clusters, the marquee record and the dissolve's copies (pure; the
// layouts are made in glyph_entry_win.cpp).
#include <cstdint>
#include <functional>
#include <string>

// Longer titles are shown without per-letter animations.
constexpr unsigned kGlyphTitleMostUnits = 120;
constexpr float kGlyphMarqueeGap = 38;
constexpr float kGlyphMarqueeSpeed = 42;

struct MarqueeInfo {
    bool overflows = false;
    float width = 0;   // the whole title, trailing whitespace included
    float period = 0;  // width + the gap between repetitions
    float offset = 0;  // the scroll at the split's time; 0 when the title fits
};
MarqueeInfo MeasureMarquee(float width, float available, double now);
// The offset of a scrolling title at `now`; 0 when it fits.
float MarqueeOffsetAt(const MarqueeInfo& info, double now);

// One letter of a title, without its layout.
struct GlyphCell {
    std::uint16_t first = 0, second = 0;  // second: the low surrogate of a pair, else 0
    float x = 0;          // left edge in the layout of the whole title
    float relativeX = 0;  // x minus the marquee offset
    bool visible = false;
    float width = 0, height = 0;  // of the letter's own layout
    float random = 0;
    int match = -1;  // index of the partner in the other title's list
};

// fract(sin(u * 78.233 + i * 12.9898) * 43758.547): a stable 0..1 per letter and place.
float GlyphRandom(std::uint16_t unit, unsigned index);
// Code units the per-letter animation cannot shape: the title is refused as a whole.
bool GlyphSplitRefuses(std::uint16_t unit);
// Spaces make no letter.
bool GlyphSplitSpace(std::uint16_t unit);

// Walks `title` by clusters (a surrogate pair is one). `caret(index, x)` gives the leading edge
// of a unit in the whole title's layout; `keep(cell, start, length)` lays the letter out, fills
// its width and height and stores it, false when it cannot. Only visible letters are kept unless
// `includeAll`. True when the whole title was walked; the caller also needs one letter kept.
bool WalkGlyphClusters(const std::wstring& title, float available, float offset, bool includeAll,
                       const std::function<bool(unsigned index, float& x)>& caret,
                       const std::function<bool(GlyphCell& cell, unsigned start, unsigned length)>& keep);

// The copies of a dissolving letter: the letter itself and three ghosts.
struct DissolveCopy {
    bool drawn = false;
    float opacity = 0;
    float scaleX = 1, scaleY = 1;  // about the pivot
    float angle = 0;               // degrees about the pivot
    float dx = 0, dy = 0;          // after the stretch and the turn
};
struct DissolvePlan {
    enum class Kind { Nothing, Plain, Copies } kind = Kind::Nothing;
    float pivotX = 0, pivotY = 0;
    DissolveCopy copies[4];
};
// c = progress, a = strength, r = the letter's random value, w and h its size, opacity its
// resting opacity; origin is the letter's left and top.
DissolvePlan PlanGlyphDissolve(float c, float a, float r, float w, float h, float originX, float originY, float opacity);
