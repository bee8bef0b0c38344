// Pure rules of the composition layer: key frames, genie, blur, nine-grid plans, gradients,
// rounded outlines and frame pacing over a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "comp/frame_pacer.h"
#include "comp/genie.h"
#include "comp/keyframes.h"
#include "comp/raster.h"

using namespace vm::comp;

namespace {

ScalarKeyFrames pulse_glow(bool reduced) {
    Easing ease = Easing::cubic_bezier({0.42f, 0}, {0.58f, 1});
    ScalarKeyFrames k;
    k.insert(0, 0, ease);
    k.insert(0.5f, reduced ? 0.6f : 0.8f, ease);
    k.insert(1, 0, ease);
    k.duration = from_seconds(reduced ? 1.4 : 0.7);
    k.iteration_count = reduced ? 1 : 2;
    return k;
}

}  // namespace

TEST(CompKeyFrames, PulseGlowSamples) {
    struct Case { double t; float want; };
    const Case cases[] = {{0, 0}, {0.35, 0.8f}, {0.7, 0}, {1.05, 0.8f}, {1.4, 0}, {2.0, 0}, {30, 0}};
    auto k = pulse_glow(false);
    for (auto c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(k.sample(from_seconds(c.t), 0.5f), c.want, 1e-4);
    }
    EXPECT_FALSE(k.finished(from_seconds(1.39)));
    EXPECT_TRUE(k.finished(from_seconds(1.4)));
    // The reduced form: one slower pulse to 0.6.
    auto r = pulse_glow(true);
    EXPECT_NEAR(r.sample(from_seconds(0.7), 0), 0.6f, 1e-4);
    EXPECT_NEAR(r.sample(from_seconds(1.4), 0), 0, 1e-4);
}

TEST(CompKeyFrames, EasingAndMissingFirstKey) {
    Easing ease = Easing::cubic_bezier({0.42f, 0}, {0.58f, 1});
    EXPECT_NEAR(ease.apply(0.5f), 0.5f, 1e-4);    // symmetric curve
    EXPECT_LT(ease.apply(0.25f), 0.25f);          // slow start
    EXPECT_GT(ease.apply(0.75f), 0.75f);          // slow end
    EXPECT_NEAR(Easing::make_linear().apply(0.3f), 0.3f, 1e-6);
    // Without a key at 0 the animation starts from the property's value.
    ScalarKeyFrames k;
    k.insert(1, 10);
    k.duration = from_seconds(1);
    EXPECT_NEAR(k.sample(from_seconds(0.5), 4), 7, 1e-4);
    // Forever (count 0) never finishes and wraps.
    k.iteration_count = 0;
    EXPECT_FALSE(k.finished(from_seconds(1000)));
    EXPECT_NEAR(k.sample(from_seconds(3.25), 0), 2.5f, 1e-3);
}

TEST(CompGenie, EasesAndStripTransform) {
    EXPECT_FLOAT_EQ(genie_bend_ease(0), 0);
    EXPECT_FLOAT_EQ(genie_bend_ease(0.5f), 1);
    EXPECT_FLOAT_EQ(genie_bend_ease(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(genie_shift_ease(0.15f), 0);
    EXPECT_FLOAT_EQ(genie_shift_ease(1), 1);

    GenieStripParams s;
    s.rects = {{100, 100, 500, 400}, {900, 1000, 960, 1060}};
    s.picture_width = 400;
    s.y0 = 100;
    s.y1 = 103;
    s.rows = 3;
    // At rest the strip sits where the window is, unscaled.
    auto rest = genie_strip_transform(s, 0, 0);
    EXPECT_FLOAT_EQ(rest.offset.x, 100);
    EXPECT_FLOAT_EQ(rest.offset.y, 100);
    EXPECT_FLOAT_EQ(rest.scale.x, 1);
    EXPECT_FLOAT_EQ(rest.scale.y, 1);
    // Fully bent and shifted past the destination's bottom: the strip has drained away.
    float shift = 1060 - 100;
    auto end = genie_strip_transform(s, 1, shift);
    EXPECT_FLOAT_EQ(end.offset.x, 900);
    EXPECT_FLOAT_EQ(end.scale.x, 60.0f / 400);
    EXPECT_FLOAT_EQ(end.scale.y, 0);
    // A strip of no rows or a picture of no width collapses instead of dividing by zero.
    s.rows = 0;
    s.picture_width = 0;
    auto z = genie_strip_transform(s, 0.5f, 10);
    EXPECT_TRUE(std::isfinite(z.scale.x) && std::isfinite(z.scale.y));
    EXPECT_EQ(z.scale.x, 0);
    EXPECT_EQ(z.scale.y, 0);
}

TEST(CompShadow, RadiusMapsToSigmaAndExtent) {
    // Pinned: sigma is half the blur radius, the blur reaches three sigma.
    EXPECT_FLOAT_EQ(shadow_sigma(22), 11);
    EXPECT_EQ(shadow_extent(22), 33);
    EXPECT_EQ(shadow_extent(33), 50);
    EXPECT_EQ(shadow_extent(0), 0);
}

TEST(CompShadow, BlurKeepsMassAndIsSymmetric) {
    AlphaPlane p;
    p.width = 21;
    p.height = 21;
    p.a.assign(21 * 21, 0.0f);
    p.a[10 * 21 + 10] = 1;
    auto b = blur_alpha(p, 3, 9);
    ASSERT_EQ(b.width, 39);
    ASSERT_EQ(b.height, 39);
    double sum = 0;
    for (float v : b.a) sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-3);
    int c = 19;
    for (int d = 1; d <= 9; ++d) {
        SCOPED_TRACE(d);
        EXPECT_NEAR(b.at(c - d, c), b.at(c + d, c), 1e-6);
        EXPECT_NEAR(b.at(c, c - d), b.at(c, c + d), 1e-6);
        EXPECT_LT(b.at(c + d, c), b.at(c + d - 1, c));
    }
}

TEST(CompShadow, NineGridPlan) {
    struct Case { int w, h; bool sx, sy; int small_w, small_h; };
    // Mask insets 12 all round, blur extent 33: stretching needs 12 + 12 + 66 + 1 = 91 pixels.
    const Case cases[] = {
        {651, 199, true, true, 91, 91},
        {651, 70, true, false, 91, 70},
        {90, 300, false, true, 90, 91},
        {91, 91, true, true, 91, 91},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto p = plan_nine_grid_shadow(c.w, c.h, {12, 12, 12, 12}, 33);
        EXPECT_EQ(p.stretch_x, c.sx);
        EXPECT_EQ(p.stretch_y, c.sy);
        EXPECT_EQ(p.small_width, c.small_w);
        EXPECT_EQ(p.small_height, c.small_h);
        if (c.sx) {
            EXPECT_EQ(p.blurred_insets.left, 78);
            // Left and right insets leave exactly one stretchable column of the blurred picture.
            EXPECT_EQ(p.small_width + 66 - p.blurred_insets.left - p.blurred_insets.right, 1);
        }
    }
}

TEST(CompShadow, StretchedSmallBlurEqualsFullBlur) {
    // The stretched small blur must equal blurring the full-size mask.
    const int w = 140, h = 30, inset = 6, e = 9;
    auto mask_at = [&](int width, int height) {
        AlphaPlane m;
        m.width = width;
        m.height = height;
        m.a.assign(static_cast<size_t>(width) * height, 0.0f);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // A shape whose border differs from its middle: a softened edge of the inset.
                bool in_border = x < inset || x >= width - inset || y < inset || y >= height - inset;
                m.a[static_cast<size_t>(y) * width + x] = in_border ? 0.5f : 1.0f;
            }
        return m;
    };
    auto plan = plan_nine_grid_shadow(w, h, {6, 6, 6, 6}, e);
    ASSERT_TRUE(plan.stretch_x);
    ASSERT_FALSE(plan.stretch_y);
    auto full = blur_alpha(mask_at(w, h), 4.5f, e);
    auto small = blur_alpha(mask_at(plan.small_width, plan.small_height), 4.5f, e);
    int li = static_cast<int>(plan.blurred_insets.left), ri = static_cast<int>(plan.blurred_insets.right);
    for (int y = 0; y < full.height; ++y) {
        for (int x = 0; x < full.width; ++x) {
            int sx = x < li ? x : (x >= full.width - ri ? small.width - (full.width - x) : li);
            ASSERT_NEAR(full.at(x, y), small.at(sx, y), 1e-4) << x << "," << y;
        }
    }
}

TEST(CompGradient, LinearRgbStopsBlendInLinearLight) {
    std::vector<GradientStop> in = {{1, Color::argb(255, 255, 255, 255)}, {0, Color::argb(255, 0, 0, 0)}};
    auto out = linear_rgb_stops(in, 4);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out.front().offset, 0);
    EXPECT_EQ(out.back().offset, 1);
    // Half-way in linear light is sRGB 188, not 128.
    EXPECT_FLOAT_EQ(out[2].offset, 0.5f);
    EXPECT_NEAR(out[2].color.r, 188, 1);
    EXPECT_EQ(sample_stops(sorted_stops(in), 0.5f).r, 128);
    EXPECT_NEAR(srgb_to_linear(linear_to_srgb(0.3f)), 0.3f, 1e-5);
}

TEST(CompGeometry, RoundedPathHasNoArcsAndStaysInside) {
    auto p = rounded_rect_path({0, 0, 100, 40}, 20, 20);
    int curves = 0;
    for (auto& s : p.segments) {
        if (s.bezier) ++curves;
        EXPECT_GE(s.end.x, 0);
        EXPECT_LE(s.end.x, 100);
        EXPECT_GE(s.end.y, 0);
        EXPECT_LE(s.end.y, 40);
    }
    EXPECT_EQ(curves, 4);
    EXPECT_EQ(p.segments.back().end, p.start);
    // Radii larger than half the side are cut to it; zero radii make a plain rectangle.
    auto q = rounded_rect_path({0, 0, 10, 10}, 50, 50);
    EXPECT_EQ(q.start, (Vec2{5, 0}));
    auto sq = rounded_rect_path({0, 0, 10, 10}, 0, 0);
    for (auto& s : sq.segments) EXPECT_FALSE(s.bezier);
}

namespace {

// Time moves only when the pacer waits or a flush takes time.
struct FakeTime : FrameTimeSource {
    double t = 100;
    double flush_takes = 0;
    bool flush_ok = true;
    int flushes = 0;
    std::vector<double> waits;
    double now() override { return t; }
    bool flush() override {
        ++flushes;
        t += flush_takes;
        return flush_ok;
    }
    void wait_until(double when) override {
        waits.push_back(when);
        if (when > t) t = when;
    }
    double refresh_period() override { return 1.0 / 60; }
};

}  // namespace

TEST(CompFramePacing, QuickFlushFallsBackToRefreshTimer) {
    struct Case { const char* name; double takes; bool ok; PacingMode want; };
    const Case cases[] = {
        {"flush returns at once", 0, true, PacingMode::Timer},
        {"flush fails", 0.016, false, PacingMode::Timer},
        {"flush waits for the frame", 0.016, true, PacingMode::Flush},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        FakeTime ft;
        ft.flush_takes = c.takes;
        ft.flush_ok = c.ok;
        FramePacer p(ft);
        double last = ft.t;
        for (int i = 0; i < 20; ++i) {
            p.wait_for_next_frame();
            // Never spins: every frame advances time by at least a millisecond.
            EXPECT_GT(ft.t - last, 0.001);
            last = ft.t;
        }
        EXPECT_EQ(p.mode(), c.want);
        if (c.want == PacingMode::Timer) {
            EXPECT_EQ(ft.flushes, FramePacer::probe_frames);
            // Timer waits land on the refresh grid.
            double origin = ft.waits.front() - 1.0 / 60;
            for (double w : ft.waits) {
                double n = (w - origin) * 60;
                EXPECT_NEAR(n, std::round(n), 1e-6);
            }
        } else {
            EXPECT_TRUE(ft.waits.empty());
        }
    }
}

TEST(CompFramePacing, LateFrameSkipsToNextTick) {
    EXPECT_NEAR(next_tick(0, 0.01, 0.0349), 0.04, 1e-9);
    EXPECT_NEAR(next_tick(0, 0.01, 0.04), 0.05, 1e-9);
    EXPECT_NEAR(next_tick(0, 0.01, 0.0398), 0.05, 1e-9);  // too close: the next one
    EXPECT_NEAR(next_tick(0, 0, 0), 1.0 / 60, 1e-9);       // unknown period: 60 Hz
}
