// The title morph's pure steps: when it starts and stops, the pairing of letters and its timeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/glyph_split.h"
#include "views/title_morph.h"

namespace {

// Letters of `text` at the given places (10 apart when none are given), all visible.
std::vector<GlyphCell> Cells(const std::wstring& text, std::vector<float> xs = {}) {
    // When `xs` is given it must hold a place for each letter, since it is indexed by letter
    // without a check. Without it, "abc" lands at 0, 10 and 20.
    std::vector<GlyphCell> cells;
    for (size_t i = 0; i < text.size(); ++i) {
        GlyphCell c;
        // One cell takes one UTF-16 unit and `second` keeps its default, so a test that needs a
        // surrogate pair has to set both halves itself.
        c.first = std::uint16_t(text[i]);
        c.x = c.relativeX = xs.empty() ? 10.0f * float(i) : xs[i];
        c.visible = true;
        cells.push_back(c);
    }
    return cells;
}

// Gathers the `match` of each cell in order, so a whole pairing can be compared with one list. An
// entry is the index of the partner in the other title, or -1 for a letter without one.
std::vector<int> Matches(const std::vector<GlyphCell>& cells) {
    std::vector<int> m;
    for (const GlyphCell& c : cells) m.push_back(c.match);
    return m;
}

}  // namespace

// Pairs are mutual: when `outMatch` holds j at place i, `inMatch` holds i at place j, and a new
// row has to keep that. Pairs may not cross either: from "ab" to "ba" only one letter can glide,
// and with both moves 10 long the row pins that it is the a.
TEST(TitleMorph, PairsEqualLettersThatMoveLeast) {
    struct Case {
        const char* name;
        std::vector<GlyphCell> out, in;
        std::vector<int> outMatch, inMatch;
    };
    std::vector<GlyphCell> hidden = Cells(L"ab");
    hidden[0].visible = false;
    std::vector<GlyphCell> pairA = Cells(L"x"), pairB = Cells(L"x");
    // Both cells share the high surrogate and differ in the low one, so a comparison of `first`
    // alone would wrongly pair two different characters.
    pairA[0].first = pairB[0].first = 0xD83D;
    pairA[0].second = 0xDE00;
    pairB[0].second = 0xDE01;
    const Case cases[] = {
        // H, e and the first l glide; the second l and the o dissolve; the p arrives.
        {"Hello to Help", Cells(L"Hello"), Cells(L"Help"), {0, 1, 2, -1, -1}, {0, 1, 2, -1}},
        {"nearest of two", Cells(L"a", {50}), Cells(L"aa", {0, 48}), {1}, {-1, 0}},
        {"nearest first", Cells(L"a", {50}), Cells(L"aa", {45, 100}), {0}, {0, -1}},
        {"far apart still pairs", Cells(L"a", {0}), Cells(L"a", {5000}), {0}, {0}},
        {"more pairs beat shorter moves", Cells(L"ab", {0, 10}), Cells(L"ab", {400, 410}), {0, 1}, {0, 1}},
        {"order is kept", Cells(L"ab"), Cells(L"ba"), {1, -1}, {-1, 0}},
        {"hidden letters stay unpaired", hidden, Cells(L"ab"), {-1, 1}, {-1, 1}},
        {"both code units must agree", pairA, pairB, {-1}, {-1}},
        {"empty new title", Cells(L"ab"), {}, {-1, -1}, {}},
    };
    // Each case is copied because MatchTitleGlyphs writes its result into the cells of both lists,
    // while the table itself is const.
    for (Case c : cases) {
        MatchTitleGlyphs(c.out, c.in);
        EXPECT_EQ(Matches(c.out), c.outMatch) << c.name;
        EXPECT_EQ(Matches(c.in), c.inMatch) << c.name;
    }
}

// Being shown is judged by the time since the previous step: 0.1 s apart still counts as shown,
// while gaps of 0.25 s and 0.3 s count as hidden. A start also needs transitions on and a real
// title on both sides of the change, and it comes together with a drop of the old morph.
TEST(TitleMorph, StartsOnlyForAShownChangeAndStops) {
    struct Step {
        const wchar_t* title;
        bool mediaEmpty, transitions;
        double now;
        bool running;  // set before the step, as a successful split would have
        bool start, drop;
        const wchar_t* from;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"change while shown", {{L"Hello", false, true, 1.0, false, false, true, L""},
                                {L"Hello", false, true, 1.1, false, false, false, L""},
                                {L"Help", false, true, 1.2, false, true, true, L"Hello"}}},
        {"change while hidden", {{L"Hello", false, true, 1.0, false, false, true, L""},
                                 {L"Help", false, true, 1.3, false, false, true, L""}}},
        {"from the placeholder", {{L"Unknown", true, true, 1.0, false, false, true, L""},
                                  {L"Help", false, true, 1.1, false, false, true, L""}}},
        {"to the placeholder", {{L"Hello", false, true, 1.0, false, false, true, L""},
                                {L"Unknown", true, true, 1.1, false, false, true, L""}}},
        {"transitions off", {{L"Hello", false, false, 1.0, false, false, true, L""},
                             {L"Help", false, false, 1.1, false, false, true, L""}}},
        {"a new title while running starts from the arriving one",
         {{L"One", false, true, 1.0, false, false, true, L""},
          {L"Two", false, true, 1.1, false, true, true, L"One"},
          {L"Three", false, true, 1.2, true, true, true, L"Two"}}},
        {"hidden while running stops", {{L"One", false, true, 1.0, false, false, true, L""},
                                        {L"Two", false, true, 1.1, false, true, true, L"One"},
                                        {L"Two", false, true, 1.35, true, false, true, L""}}},
        {"switched off while running stops", {{L"One", false, true, 1.0, false, false, true, L""},
                                              {L"Two", false, true, 1.1, false, true, true, L"One"},
                                              {L"Two", false, false, 1.2, true, false, true, L""}}},
        {"same title running on", {{L"One", false, true, 1.0, false, false, true, L""},
                                   {L"Two", false, true, 1.1, false, true, true, L"One"},
                                   {L"Two", false, true, 1.2, true, false, false, L""}}},
    };
    for (const Case& c : cases) {
        // The clock carries the stored title and the last time from step to step, so each case
        // needs a fresh one and its steps must run in order.
        TitleMorphClock clock;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // Overwrites what the step before left, so a row that expects a running morph has to
            // say so, even right after a row that started one.
            clock.running = s.running;
            const TitleMorphChange change = StepTitleMorph(clock, s.title, s.mediaEmpty, s.transitions, s.now);
            EXPECT_EQ(change.start, s.start) << c.name << " step " << i;
            EXPECT_EQ(change.drop, s.drop) << c.name << " step " << i;
            // `from` counts only with a start; in the other rows the empty text is just a filler.
            if (s.start) { EXPECT_EQ(change.from, s.from) << c.name; }
            // The title is stored on every step, also for the placeholder and with transitions
            // off, or the next step would compare against a stale one.
            EXPECT_EQ(clock.stored, s.title) << c.name;
            if (change.drop) { EXPECT_FALSE(clock.running) << c.name; }
        }
    }
}

// The rows pin both ends of each ramp. A glide runs from 0.04 to 0.59 s, so its middle is 0.315 s.
// Leaving takes 0.6 s and starts up to 0.22 s late at the right; arriving takes 0.5 s and starts
// between 0.28 and 0.48 s. The stagger divides by the smaller of the two widths: 50 of 100 gives
// 0.5 in both orders.
TEST(TitleMorph, Timeline) {
    struct Case {
        const char* what;
        float value, expected;
    };
    const Case cases[] = {
        {"glide waits", TitleMorphGlide(0.04f), 0},
        {"glide midway", TitleMorphGlide(0.315f), 0.5f},
        {"glide done", TitleMorphGlide(0.59f), 1},
        {"hop at the middle", TitleMorphHop(0.5f), -1.5f},
        {"no hop at rest", TitleMorphHop(1.0f), 0},
        {"leftmost leaves at once", TitleMorphLeaving(0.0f, 0), 0},
        {"leftmost gone", TitleMorphLeaving(0.6f, 0), 1},
        {"rightmost starts late", TitleMorphLeaving(0.22f, 1), 0},
        {"rightmost gone by 0.82 s", TitleMorphLeaving(0.82f, 1), 1},
        {"leftmost arrives from 0.28 s", TitleMorphArriving(0.28f, 0), 0},
        {"leftmost arrived", TitleMorphArriving(0.78f, 0), 1},
        {"rightmost from 0.48 s", TitleMorphArriving(0.48f, 1), 0},
        {"rightmost by 0.98 s", TitleMorphArriving(0.98f, 1), 1},
        {"stagger over the title", TitleMorphStagger(50, 200, 100), 0.5f},
        {"stagger over the box", TitleMorphStagger(50, 100, 300), 0.5f},
        {"stagger clamped", TitleMorphStagger(-5, 100, 300), 0},
        {"stagger of an empty box", TitleMorphStagger(3, 0, 0), 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-4) << c.what;
}
