#pragma once
// The media page's title morph: when it starts and stops, how the letters of the old and the
// new title pair up, and the timing of each group of letters (pure).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

constexpr float kTitleMorphSeconds = 1.0f;

struct TitleMorphClock {
    std::wstring stored;       // the title last seen
    bool storedEmpty = false;  // it stood for an empty media title
    bool running = false;
    double lastDrawn = -1;
};
struct TitleMorphChange {
    bool drop = false;   // a running morph ends and its letters go
    bool start = false;  // a morph from `from` to the new title may begin
    std::wstring from;
};
// One frame of the title `title` (the placeholder when `mediaEmpty`).
TitleMorphChange StepTitleMorph(TitleMorphClock& clock, const std::wstring& title, bool mediaEmpty, bool transitions,
                                double now);

// Pairs equal visible letters of `out` and `in` (their match indexes): as many pairs as possible,
// and among as many the ones that move least. G has first, second, relativeX, visible, match.
template <class G>
void MatchTitleGlyphs(std::vector<G>& out, std::vector<G>& in) {
    const size_t n = out.size(), m = in.size();
    for (G& g : out) g.match = -1;
    for (G& g : in) g.match = -1;
    auto same = [&](size_t i, size_t j) {
        return out[i].visible && in[j].visible && out[i].first == in[j].first && out[i].second == in[j].second;
    };
    // Each pair is worth 1000 less how far it moves (at most 900 off).
    auto worth = [&](size_t i, size_t j) { return 1000 - int(std::min(std::fabs(out[i].relativeX - in[j].relativeX), 900.0f)); };
    std::vector<int> S((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> int& { return S[i * (m + 1) + j]; };
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            at(i, j) = std::max(at(i - 1, j), at(i, j - 1));
            if (same(i - 1, j - 1)) {
                const int candidate = at(i - 1, j - 1) + worth(i - 1, j - 1);
                if (candidate >= at(i, j)) at(i, j) = candidate;
            }
        }
    }
    size_t i = n, j = m;
    while (i > 0 && j > 0) {
        if (same(i - 1, j - 1) && at(i, j) == at(i - 1, j - 1) + worth(i - 1, j - 1)) {
            out[i - 1].match = int(j - 1);
            in[j - 1].match = int(i - 1);
            --i;
            --j;
        } else if (at(i, j - 1) <= at(i - 1, j)) {
            --i;
        } else {
            --j;
        }
    }
}

// The timeline, t seconds into the morph. Shared letters glide (eased 0..1) from 0.04 s to 0.59 s
// with a hop of 1.5 units at their middle.
float TitleMorphGlide(float t);
float TitleMorphHop(float glide);
// Where a letter at `x` stands in its title, 0 (left) to 1 (right), for the stagger.
float TitleMorphStagger(float x, float boxWidth, float titleWidth);
// An old letter's dissolve (0..1): 0.6 s each, the rightmost starting 0.22 s after the leftmost.
float TitleMorphLeaving(float t, float stagger);
// A new letter's arrival (0..1): 0.5 s each, from 0.28 s to 0.48 s after the start.
float TitleMorphArriving(float t, float stagger);
