// Titles cut into letters and the dissolve of one letter: the walk and the dissolve's copies as
// tables, then the renderer's split and a dissolving letter drawn offscreen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "settings/island_settings.h"
#include "render/glyph_entry.h"
#include "render/island_renderer.h"
#include "support/offscreen_island.h"

namespace {

// Every unit 10 wide, each letter laid out at its advance.
struct FakeSplit {
    std::vector<GlyphCell> cells;
    bool failCaretAt = false;
    unsigned caretFailsAt = 0;
    bool ok = false;
    FakeSplit(const std::wstring& title, float available, float offset, bool includeAll) {
        ok = WalkGlyphClusters(
            title, available, offset, includeAll,
            [&](unsigned i, float& x) {
                x = 10.0f * float(i);
                return true;
            },
            [&](GlyphCell& c, unsigned, unsigned length) {
                c.width = 10.0f * float(length);
                c.height = 20;
                c.visible = c.relativeX + c.width > 0 && c.relativeX < available;
                cells.push_back(c);
                return true;
            });
    }
};

}  // namespace

TEST(GlyphSplit, WalksClustersSpacesAndRefusedScripts) {
    struct Case {
        std::wstring title;
        bool ok;
        size_t letters;
    };
    const Case cases[] = {
        {std::wstring(120, L'a'), true, 120},
        {std::wstring(121, L'a'), false, 0},
        {L"", false, 0},
        {L"a b", true, 2},
        {L"a\tb\u00A0c\u3000d", true, 4},
        {L"x\U0001F600y", true, 3},           // a pair is one letter
        {L"e\u0301", false, 1},                // combining mark: refused, the letter before stays
        {L"a\u200Db", false, 1},               // joiner
        {L"\u05E9\u05DC\u05D5\u05DD", false, 0},  // Hebrew
        {L"\u0E2A\u0E27\u0E31", false, 0},     // Thai
        {L"\u0915", false, 0},                 // Devanagari
    };
    for (const Case& c : cases) {
        FakeSplit s(c.title, 2000, 0, true);
        EXPECT_EQ(s.ok, c.ok) << c.title.size();
        EXPECT_EQ(s.cells.size(), c.letters) << c.title.size();
    }
    // The space makes no letter but counts: the second letter's random value uses index 2.
    FakeSplit spaced(L"a b", 2000, 0, true);
    ASSERT_EQ(spaced.cells.size(), 2u);
    EXPECT_FLOAT_EQ(spaced.cells[1].random, GlyphRandom(L'b', 2));
    EXPECT_FLOAT_EQ(spaced.cells[1].x, 20);
    EXPECT_EQ(spaced.cells[1].match, -1);
    // Both surrogates are kept, the letter after them at unit 3.
    FakeSplit emoji(L"x\U0001F600y", 2000, 0, true);
    ASSERT_EQ(emoji.cells.size(), 3u);
    EXPECT_EQ(emoji.cells[1].first, 0xD83D);
    EXPECT_EQ(emoji.cells[1].second, 0xDE00);
    EXPECT_FLOAT_EQ(emoji.cells[1].width, 20);
    EXPECT_FLOAT_EQ(emoji.cells[2].x, 30);
    EXPECT_EQ(emoji.cells[0].second, 0);
    // Random values are stable and in 0..1.
    for (unsigned i = 0; i < 200; i += 7) {
        const float r = GlyphRandom(std::uint16_t(L'a' + i % 26), i);
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
        EXPECT_EQ(r, GlyphRandom(std::uint16_t(L'a' + i % 26), i));
    }
}

TEST(GlyphSplit, ScrolledTitleKeepsOnlyVisibleLettersAndFailuresRefuse) {
    // Scrolled by 15 in a 25-wide box: "abcdef" at 0..50 stands at -15..35; b (-5..5), c, d show.
    FakeSplit visible(L"abcdef", 25, 15, false);
    EXPECT_TRUE(visible.ok);
    ASSERT_EQ(visible.cells.size(), 3u);
    EXPECT_EQ(visible.cells[0].first, L'b');
    EXPECT_FLOAT_EQ(visible.cells[0].relativeX, -5);
    EXPECT_TRUE(visible.cells[2].visible);
    FakeSplit all(L"abcdef", 25, 15, true);
    ASSERT_EQ(all.cells.size(), 6u);
    EXPECT_FALSE(all.cells[0].visible);
    EXPECT_FALSE(all.cells[5].visible);
    // A position or a letter layout that fails refuses the title.
    const auto caret = [](unsigned i, float& x) {
        x = 10.0f * float(i);
        return i < 2;
    };
    const auto keep = [](GlyphCell&, unsigned, unsigned) { return true; };
    EXPECT_FALSE(WalkGlyphClusters(L"abc", 100, 0, true, caret, keep));
    EXPECT_FALSE(WalkGlyphClusters(L"abc", 100, 0, true, [](unsigned, float& x) { x = 0; return true; },
                                   [](GlyphCell&, unsigned start, unsigned) { return start == 0; }));
}

TEST(GlyphSplit, MarqueeOverflowPeriodAndOffset) {
    struct Case {
        float width, available;
        double now;
        bool overflows;
        float offset;
    };
    const Case cases[] = {
        {150, 200, 3, false, 0},
        {200, 200, 3, false, 0},
        {300, 200, 1, true, 42},
        {300, 200, 2, true, 84},
        {300, 200, 338.0 / 42 + 0.5, true, 21},  // wraps at width + 38
    };
    for (const Case& c : cases) {
        const MarqueeInfo m = MeasureMarquee(c.width, c.available, c.now);
        EXPECT_EQ(m.overflows, c.overflows) << c.width << " " << c.now;
        EXPECT_FLOAT_EQ(m.period, c.width + 38);
        EXPECT_NEAR(m.offset, c.offset, 1e-3) << c.now;
        EXPECT_NEAR(MarqueeOffsetAt(m, c.now), c.offset, 1e-3);
    }
}

TEST(GlyphSplit, DissolveEndsAndCopies) {
    EXPECT_EQ(PlanGlyphDissolve(0.9995f, 1, 0.3f, 10, 20, 0, 0, 0.96f).kind, DissolvePlan::Kind::Nothing);
    EXPECT_EQ(PlanGlyphDissolve(1.0f, 1, 0.3f, 10, 20, 0, 0, 0.96f).kind, DissolvePlan::Kind::Nothing);
    const DissolvePlan rest = PlanGlyphDissolve(0, 1, 0.3f, 10, 20, 5, 7, 0.96f);
    EXPECT_EQ(rest.kind, DissolvePlan::Kind::Plain);
    EXPECT_FLOAT_EQ(rest.copies[0].opacity, 0.96f);
    EXPECT_FALSE(rest.copies[1].drawn);
    // Midway, random 0.5: no tilt; everything scales with the strength.
    const float c = 0.5f;
    const DissolvePlan mid = PlanGlyphDissolve(c, 1, 0.5f, 10, 20, 100, 50, 1);
    ASSERT_EQ(mid.kind, DissolvePlan::Kind::Copies);
    EXPECT_FLOAT_EQ(mid.pivotX, 105);
    EXPECT_FLOAT_EQ(mid.pivotY, 50 + 0.82f * 20);
    const float rise = 16 * std::pow(c, 1.15f), spread = 3.2f * c;
    const float wobble = 4.5f * std::sqrt(c) * std::sin(6.0f * c + 6.2832f * 0.5f);
    const float fade = std::pow(1 - c, 1.6f);  // smoothstep(4c) is 1 here
    EXPECT_NEAR(mid.copies[0].opacity, fade * 0.45f, 1e-5);
    EXPECT_NEAR(mid.copies[2].opacity, fade * 0.28f, 1e-5);
    EXPECT_NEAR(mid.copies[0].dy, -rise, 1e-4);
    EXPECT_NEAR(mid.copies[3].dy, -rise - 2.1f * spread, 1e-4);
    EXPECT_NEAR(mid.copies[1].dx, wobble - 0.9f * spread, 1e-4);
    EXPECT_NEAR(mid.copies[3].dx, wobble + 0.9f * spread, 1e-4);
    EXPECT_NEAR(mid.copies[2].dx, wobble, 1e-4);
    EXPECT_FLOAT_EQ(mid.copies[0].scaleX, 1 + 0.55f * c);
    EXPECT_FLOAT_EQ(mid.copies[0].scaleY, 1 + 1.4f * c);
    EXPECT_NEAR(mid.copies[1].angle, 0, 1e-6);
    // The tilt grows by a quarter per copy; a strength of 0.45 scales rise and tilt.
    const DissolvePlan tilted = PlanGlyphDissolve(c, 0.45f, 1.0f, 10, 20, 0, 0, 1);
    EXPECT_NEAR(tilted.copies[0].angle, 50 * 0.5f * c * 0.45f, 1e-4);
    EXPECT_NEAR(tilted.copies[2].angle, 1.5f * 50 * 0.5f * c * 0.45f, 1e-4);
    EXPECT_NEAR(tilted.copies[0].dy, -16 * 0.45f * std::pow(c, 1.15f), 1e-4);
    // Just begun: the ghosts are too faint to draw.
    const DissolvePlan early = PlanGlyphDissolve(0.001f, 1, 0.3f, 10, 20, 0, 0, 1);
    EXPECT_TRUE(early.copies[0].drawn);
    EXPECT_FALSE(early.copies[1].drawn);
    EXPECT_FALSE(early.copies[3].drawn);
}

namespace {

class GlyphPaintTest : public vm::test::OffscreenIslandTest {
protected:
    void SetUp() override {
        OpenRenderer(200, 100);
    }
    int Ink(int x0, int y0, int x1, int y1, unsigned above = 60) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += (r_.Pixels()[y * r_.CapacityWidth() + x] >> 24) > above;
        return n;
    }
};

}  // namespace

TEST_F(GlyphPaintTest, SplitsTitlesAndDrawsDissolvingLetters) {
    std::vector<GlyphEntry> glyphs;
    MarqueeInfo info;
    ASSERT_TRUE(SplitTextIntoGlyphs(r_, L"Hello there", 20, 400, 5, true, glyphs, info));
    ASSERT_EQ(glyphs.size(), 10u);
    EXPECT_FALSE(info.overflows);
    EXPECT_GT(info.width, 20);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_TRUE(glyphs[i].layout) << i;
        EXPECT_GT(glyphs[i].width, 0) << i;
        EXPECT_TRUE(glyphs[i].visible) << i;
        if (i > 0) { EXPECT_GT(glyphs[i].x, glyphs[i - 1].x) << i; }  // positions even where hit tests are refused
    }
    EXPECT_GT(glyphs[5].x, glyphs[4].x + glyphs[4].width);  // the space between
    // Too narrow a box: it scrolls, and with includeAll false only the letters in view are laid out.
    ASSERT_TRUE(SplitTextIntoGlyphs(r_, L"Hello there", 20, 30, 0.25, false, glyphs, info));
    EXPECT_TRUE(info.overflows);
    EXPECT_NEAR(info.offset, 10.5f, 1e-3);
    EXPECT_LT(glyphs.size(), 10u);
    for (const GlyphEntry& g : glyphs) EXPECT_TRUE(g.visible);
    EXPECT_FALSE(SplitTextIntoGlyphs(r_, L"Cafe\u0301", 20, 400, 0, true, glyphs, info));
    EXPECT_FALSE(SplitTextIntoGlyphs(r_, std::wstring(121, L'x'), 20, 4000, 0, true, glyphs, info));

    // One letter: drawn plainly at 0, rising and fading midway, gone at the end; the brush keeps
    // its resting opacity.
    ASSERT_TRUE(SplitTextIntoGlyphs(r_, L"W", 20, 400, 0, true, glyphs, info));
    ASSERT_EQ(glyphs.size(), 1u);
    ComPtr<ID2D1SolidColorBrush> brush;
    auto draw = [&](float progress) {
        const IslandRectI all{0, 0, 200, 100};
        if (!r_.BeginFrame(all)) return false;
        if (!brush) r_.Target()->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), brush.GetAddressOf());
        DrawGlyphDissolve(r_, glyphs[0], D2D1::Point2F(80, 40), progress, 1.0f, brush.Get(), 0.9f);
        return r_.EndFrame(POINT{0, 0}, 255, all, all, true, 0);
    };
    ASSERT_TRUE(draw(0));
    const int plain = Ink(70, 30, 120, 70);
    EXPECT_GT(plain, 10);
    EXPECT_EQ(Ink(70, 10, 120, 40), 0);  // nothing above the letter's box
    EXPECT_FLOAT_EQ(brush->GetOpacity(), 0.9f);
    ASSERT_TRUE(draw(0.5f));
    EXPECT_GT(Ink(60, 10, 130, 40, 8), 0);  // risen, faint
    EXPECT_FLOAT_EQ(brush->GetOpacity(), 0.9f);
    ASSERT_TRUE(draw(0.9995f));
    EXPECT_EQ(Ink(0, 0, 200, 100, 0), 0);
}
