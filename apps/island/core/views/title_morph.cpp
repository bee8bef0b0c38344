/*
 * Decides on each frame whether a changed title may morph, and maps elapsed time to the motion of
 * its letters. StepTitleMorph compares the title with what the clock remembers and only reports;
 * the caller must build the letters and set running itself. The timing functions hold no state.
 */
#include "views/title_morph.h"

#include "render/draw_rules.h"

TitleMorphChange StepTitleMorph(TitleMorphClock& c, const std::wstring& title, bool mediaEmpty, bool transitions,
                                double now) {
    TitleMorphChange change;
    const double previous = c.lastDrawn;
    c.lastDrawn = now;
    // The first frame (lastDrawn is -1) or a gap of 0.25 s or more counts as late, and a late
    // change switches without a morph.
    const bool late = previous < 0 || now - previous >= 0.25;
    if (title == c.stored) {
        if (c.running && (late || !transitions)) {
            c.running = false;
            change.drop = true;
        }
        return change;
    }
    const std::wstring old = c.stored;
    const bool oldEmpty = c.storedEmpty;
    c.stored = title;
    c.storedEmpty = mediaEmpty;
    c.running = false;
    change.drop = true;
    if (!mediaEmpty && transitions && !late && !oldEmpty && !old.empty()) {
        change.start = true;
        change.from = old;
    }
    return change;
}

float TitleMorphGlide(float t) { return EaseInOutCubic(Clamp01((t - 0.04f) / 0.55f)); }

float TitleMorphHop(float glide) { return -1.5f * std::sin(glide * 3.14159265f); }

float TitleMorphStagger(float x, float boxWidth, float titleWidth) {
    // The divisor stays at 1 or more. A 300 wide title in a 200 wide box is staggered over 200, so
    // x = 100 gives 0.5.
    return Clamp01(x / std::max(1.0f, std::min(std::max(1.0f, boxWidth), titleWidth)));
}

float TitleMorphLeaving(float t, float stagger) { return Clamp01((t - 0.22f * stagger) / 0.6f); }

float TitleMorphArriving(float t, float stagger) { return Clamp01(2 * (t - 0.28f - 0.2f * stagger)); }
