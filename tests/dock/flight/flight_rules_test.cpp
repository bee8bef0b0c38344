// The flights' rules as tables: strips, durations, the genie's strip transform, the kept
// snapshots and where a minimise flight starts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flight/flight_rules.h"

namespace {

using vm::ScreenRect;
using vm::comp::RectF;

TEST(FlightStrips, CountsAndEdges) {
    struct Case {
        std::uint32_t height, basis, count;
    };
    // The count depends on the basis alone: a third of it in whole numbers, held between 1 and
    // 400. So 40 gives 13, 1 still gives one strip instead of none, and 1300 would give 433 but
    // stops at 400.
    const Case cases[] = {{2, 2, 1}, {1, 1, 1}, {3, 3, 1}, {9, 9, 3}, {300, 300, 100}, {1200, 1200, 400},
                          {3000, 3000, 400}, {100, 40, 13}, {50, 1300, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " rows, basis " + std::to_string(c.basis));
        EXPECT_EQ(vm::strip_count(c.basis), c.count);
        auto rows = vm::strip_rows(c.height, c.basis);
        // Fatal on a mismatch, because the strips are then walked and, further down, read by fixed
        // index.
        ASSERT_EQ(rows.size(), c.count);
        // The strips cover the picture without gaps; with the basis equal to the height, whole rows.
        float next = 0;
        for (const auto& r : rows) {
            // The next edge is rebuilt from the strip's own top and height, so rounding errors do
            // not pile up over 400 strips.
            EXPECT_FLOAT_EQ(r.top, next);
            if (c.basis == c.height) {
                EXPECT_EQ(r.top, std::floor(r.top));
                EXPECT_EQ(r.height, std::floor(r.height));
            }
            next = r.top + r.height;
        }
        // Together with the edge check in the loop this proves full cover: the first strip starts
        // at 0, neighbours meet, and the last one ends at the picture's height even when the edges
        // are fractional.
        EXPECT_NEAR(next, static_cast<float>(c.height), 1e-3);
    }
    // 100 rows in 33 strips: floor(100 i / 33) edges, so heights 3 and 4.
    auto rows = vm::strip_rows(100, 100);
    // 100 / 33 is 3.03 and 200 / 33 is 6.06, so strip 1 runs from row 3 to row 6. The last strip
    // starts at floor(96.97) = 96 and takes the 4 rows left over.
    EXPECT_EQ(rows[1].top, 3);
    EXPECT_EQ(rows[1].height, 3);
    EXPECT_EQ(rows[32].top, 96);
    EXPECT_EQ(rows[32].height, 4);
    // Basis different from the height: fractional edges.
    auto frac = vm::strip_rows(100, 40);
    EXPECT_NEAR(frac[1].top, 100.0f / 13, 1e-4);
}

TEST(FlightStrips, DurationFollowsTheClampedSpeed) {
    struct Case {
        std::uint32_t speed;
        double seconds;
    };
    // The time is 0.42 s times 100 over the speed, with the speed held to 50..200 first. Thus 150
    // gives 0.28, 500 counts as 200, and 0 counts as 50 instead of dividing by zero.
    const Case cases[] = {{50, 0.84}, {100, 0.42}, {200, 0.21}, {0, 0.84}, {20, 0.84}, {500, 0.21}, {150, 0.28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_NEAR(vm::genie_duration_seconds(c.speed), c.seconds, 1e-9);
    }
}

// The strip's offset and scale, written as the expressions read.
struct Expected {
    float ox, oy, sx, sy;
};
Expected by_formula(const RectF& f, const RectF& t, float w, float y0, float y1, float rows, float bend, float shift) {
    // Constants taken from the rectangles are rounded to three decimals before use, so comparing
    // against unrounded values would drift slightly; the 528.0004 edge in the test below exercises
    // this.
    auto r = [](float v) { return std::round(v * 1000.0f) / 1000.0f; };
    // The middle of the strip as it stands after the shift, measured from the window's top. Its
    // lower edge is first cut at the item's bottom, so a partly drained strip bends by what is
    // left of it.
    const float mid = (y0 + std::min(y1, r(t.bottom) - shift)) * 0.5f + shift - r(f.top);
    // How far down the way from the window's top to the item's top the strip is, from 0 to 1. The
    // distance is kept at 1 or more so that an item level with or above the window's top cannot
    // cause a zero or negative divisor.
    const float k = std::clamp(mid / r(std::max(t.top - f.top, 1.0f)), 0.0f, 1.0f);
    // A cosine ease: 0 at the window's top, half the bend midway, the full bend from the item's
    // top downwards.
    const float b = (1 - std::cos(3.14159265f * k)) * 0.5f * bend;
    // With no bend the strip keeps the window's left edge and width; at full bend and full depth
    // it has the item's, here left 480 and a scale of 48 / 800 = 0.06. The vertical scale falls to
    // 0, never below, once the strip's top passes the item's bottom.
    return {r(f.left) + r(t.left - f.left) * b, y0 + shift,
            (r(f.right - f.left) + r((t.right - t.left) - (f.right - f.left)) * b) / r(w),
            std::max(std::min(y1, r(t.bottom) - shift) - y0, 0.0f) / rows};
}

TEST(FlightGenie, StripTransformMatchesTheFormulas) {
    const RectF from{100.25f, 50.5f, 900.75f, 650.125f};
    const RectF to{480.0f, 1010.0f, 528.0004f, 1046.0f};
    const float w = 800, h = 600;
    const auto rows = vm::strip_rows(600, 600);
    const float bends[] = {0.0f, 0.3f, 1.0f};
    // Unmoved, part of the way, and the full way: 995.5 is 1046 - 50.5, which brings the window's
    // top edge onto the item's bottom.
    const float shifts[] = {0.0f, 200.0f, 995.5f};
    // 600 rows make 200 strips of 3 rows; the first, one inside and the last are tried, since they
    // reach the item at different shifts.
    for (std::size_t strip : {std::size_t(0), std::size_t(77), rows.size() - 1}) {
        const auto p = vm::genie_strip_params(from, to, w, h, rows[strip]);
        // Picture rows are mapped to window pixels, as the window's height of 599.625 differs from
        // the picture's 600. Strip 77 starts at row 231, so its top lies at 231 * 0.999375 + 50.5,
        // about 281.36.
        const float k = (from.bottom - from.top) / h;
        EXPECT_FLOAT_EQ(p.y0, rows[strip].top * k + from.top);
        EXPECT_FLOAT_EQ(p.y1, rows[strip].height * k + p.y0);
        for (float bend : bends)
            for (float shift : shifts) {
                SCOPED_TRACE("strip " + std::to_string(strip) + " bend " + std::to_string(bend) + " shift " +
                             std::to_string(shift));
                const auto got = vm::comp::genie_strip_transform(p, bend, shift);
                // The formula is fed the strip's own parameters, which were checked just above, so
                // a failure here points at the transform and not at the parameters.
                const Expected want = by_formula(from, to, w, p.y0, p.y1, p.rows, bend, shift);
                EXPECT_NEAR(got.offset.x, want.ox, 1e-2);
                EXPECT_NEAR(got.offset.y, want.oy, 1e-3);
                EXPECT_NEAR(got.scale.x, want.sx, 1e-4);
                EXPECT_NEAR(got.scale.y, want.sy, 1e-4);
            }
    }
    // At rest the strips sit on the window; fully drained, nothing is left of them.
    const auto top = vm::genie_strip_params(from, to, w, h, rows[0]);
    auto rest = vm::comp::genie_strip_transform(top, 0, 0);
    EXPECT_NEAR(rest.offset.x, 100.25f, 1e-3);
    EXPECT_NEAR(rest.scale.x, (900.75f - 100.25f) / 800, 1e-5);
    auto drained = vm::comp::genie_strip_transform(top, 1, 1046.0f - 50.5f);
    // Exactly zero, not merely close: the strip's lower edge is cut at 1046 - 995.5 = 50.5, which
    // is its own top.
    EXPECT_EQ(drained.scale.y, 0);
}

TEST(FlightGenie, StartValues) {
    auto start = vm::genie_values_at(0, 50, 1046);
    EXPECT_EQ(start.bend, 0);
    EXPECT_EQ(start.shift, 0);
    auto end = vm::genie_values_at(1, 50, 1046);
    EXPECT_EQ(end.bend, 1);
    // The full shift is the distance from the window's top to the item's bottom, 1046 - 50.
    EXPECT_FLOAT_EQ(end.shift, 996);
    // A destination above the window: no shift.
    EXPECT_EQ(vm::genie_values_at(1, 500, 100).shift, 0);
}

TEST(FlightSnapshots, AtMostFourOldestOut) {
    std::vector<int> kept;
    // New entries go to the back and the front one is dropped beyond four, so the order stays
    // oldest first.
    for (int i = 1; i <= 6; ++i) vm::keep_snapshot(kept, i);
    EXPECT_EQ(kept, (std::vector<int>{3, 4, 5, 6}));
    // The window's rectangle of a snapshot: truncated, saturating, on the screen.
    EXPECT_EQ(vm::snapshot_screen_rect({10.9f, -3.7f, 500.2f, 400.99f}, {-1920, 100, 0, 1180}),
              (ScreenRect{-1910, 97, -1420, 500}));
    // Not-a-number counts as 0.
    EXPECT_EQ(vm::snapshot_screen_rect({NAN, 3e10f, 0, 0}, {0, 0, 10, 10}).left, 0);
    // 3e10 is held at the largest int, and adding the origin's 10 must not wrap it round to a
    // negative value.
    EXPECT_EQ(vm::snapshot_screen_rect({0, 3e10f, 0, 0}, {0, 10, 10, 10}).top, 2147483647);
}

TEST(FlightMinimize, Preconditions) {
    struct Case {
        const char* name;
        vm::MinimizeGate gate;
        bool allowed;
    };
    // Starts from a default gate, which allows the flight, and changes one field, so each refusal
    // below is down to that field alone.
    auto with = [](auto change) {
        vm::MinimizeGate g;
        change(g);
        return g;
    };
    const Case cases[] = {
        {"bottom dock", {}, true},
        {"top, left or right dock", with([](auto& g) { g.bottom = false; }), false},
        {"genie off", with([](auto& g) { g.genie = false; }), false},
        {"reduced motion", with([](auto& g) { g.reduced_motion = true; }), false},
        {"client-area animation off", with([](auto& g) { g.client_area_animation = false; }), false},
        {"a flight running", with([](auto& g) { g.flight_running = true; }), false},
        {"preview or side dock", with([](auto& g) { g.preview_or_side = true; }), false},
        {"no primary monitor", with([](auto& g) { g.monitor_known = false; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vm::minimize_animation_allowed(c.gate), c.allowed);
    }
}

TEST(FlightMinimize, SourceRectangles) {
    const ScreenRect primary{0, 0, 1920, 1080};
    const ScreenRect primary_work{0, 40, 1920, 1080};  // a taskbar at the top
    struct Case {
        const char* name;
        vm::MinimizeSource source;
        std::optional<ScreenRect> rect;     // before clipping
        std::optional<ScreenRect> clipped;  // on the primary monitor
    };
    vm::MinimizeSource maximised;
    maximised.restore_maximized = true;
    maximised.nearest_work = primary_work;
    maximised.thick_frame = true;
    maximised.frame = 8;
    // Set although the window is maximised, to show that the work area wins over a remembered
    // rectangle.
    maximised.remembered = ScreenRect{10, 10, 20, 20};
    vm::MinimizeSource maximised_thin = maximised;
    maximised_thin.thick_frame = false;
    vm::MinimizeSource maximised_unknown = maximised;
    // The remembered rectangle is still there, yet the result is nothing: a maximised window does
    // not fall back to it.
    maximised_unknown.nearest_work.reset();
    vm::MinimizeSource remembered;
    remembered.remembered = ScreenRect{100, 120, 900, 700};
    // A placement that differs from the remembered rectangle, so the test can tell which was used;
    // the remembered one comes first.
    remembered.normal = {1, 1, 2, 2};
    vm::MinimizeSource placement;
    // The placement counts from the work area's corner. With the work area 40 below the monitor's
    // top, 100..500 becomes 140..540 on the screen; the move needs both the monitor and its work
    // area.
    placement.normal = {100, 100, 700, 500};
    placement.primary_monitor = primary;
    placement.primary_work = primary_work;
    vm::MinimizeSource placement_unread = placement;
    placement_unread.primary_monitor.reset();
    vm::MinimizeSource empty_placement = placement;
    // Left equals right, so the width is zero.
    empty_placement.normal = {300, 300, 300, 500};
    vm::MinimizeSource secondary;
    secondary.remembered = ScreenRect{2000, 100, 2600, 500};
    vm::MinimizeSource across;
    across.remembered = ScreenRect{1700, -50, 2300, 400};
    const Case cases[] = {
        {"maximised: work area plus the resize frame", maximised, ScreenRect{-8, 32, 1928, 1088},
         ScreenRect{0, 32, 1920, 1080}},
        {"maximised without a resize frame", maximised_thin, primary_work, primary_work},
        {"maximised, monitor unknown: skipped", maximised_unknown, std::nullopt, std::nullopt},
        {"remembered rectangle", remembered, ScreenRect{100, 120, 900, 700}, ScreenRect{100, 120, 900, 700}},
        {"placement moved by the work area's offset", placement, ScreenRect{100, 140, 700, 540},
         ScreenRect{100, 140, 700, 540}},
        {"placement, monitor not read again: not moved", placement_unread, ScreenRect{100, 100, 700, 500},
         ScreenRect{100, 100, 700, 500}},
        {"empty placement: skipped", empty_placement, std::nullopt, std::nullopt},
        {"on another monitor: skipped", secondary, ScreenRect{2000, 100, 2600, 500}, std::nullopt},
        {"across two monitors: clipped", across, ScreenRect{1700, -50, 2300, 400}, ScreenRect{1700, 0, 1920, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rect = vm::minimize_source_rect(c.source);
        EXPECT_EQ(rect, c.rect);
        std::optional<ScreenRect> clipped;
        // Clipping is a second step of its own: a window on another monitor has a source rectangle
        // but loses it here, while a skipped source never gets this far.
        if (rect) clipped = vm::clip_to_monitor(*rect, primary);
        EXPECT_EQ(clipped, c.clipped);
    }
}

// A flight window covers the path of the picture down to the item's bottom, never the whole
// monitor for a window that fills it, and nothing off the monitor.
TEST(FlightPath, FromThePictureDownToTheItemOnTheMonitor) {
    const ScreenRect monitor{0, 0, 1920, 1080};
    const ScreenRect item{936, 1022, 984, 1070};
    struct Case {
        const char* name;
        ScreenRect picture, target;
        std::optional<ScreenRect> path;
    };
    // The path spans the outer left and right edges of picture and item, from the picture's top to
    // the item's bottom, and is then clipped. For the first case that is 200..984 across and
    // 150..1070 down.
    const Case cases[] = {
        {"left of the item", {200, 150, 900, 650}, item, ScreenRect{200, 150, 984, 1070}},
        {"right of the item", {1200, 300, 1800, 700}, item, ScreenRect{936, 300, 1800, 1070}},
        {"over the item: cut at its bottom", {800, 600, 1100, 1080}, item, ScreenRect{800, 600, 1100, 1070}},
        {"filling the monitor: not all of it", monitor, item, ScreenRect{0, 0, 1920, 1070}},
        {"partly off the monitor", {-300, -40, 500, 400}, item, ScreenRect{0, 0, 984, 1070}},
        {"an item off the monitor", {200, 150, 900, 650}, {2000, 1022, 2048, 1070}, ScreenRect{200, 150, 1920, 1070}},
        {"all off the monitor", {2000, 100, 2400, 500}, {2100, 1022, 2148, 1070}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vm::flight_path_rect(c.picture, c.target, monitor), c.path);
    }
}

TEST(FlightOpening, CutToTheVisibleFrameAndTheMonitor) {
    vm::BgraBitmap picture;
    picture.width = 10;
    picture.height = 8;
    picture.pixels.resize(10 * 8 * 4);
    // The first byte of a pixel holds its own position, y * 10 + x, so the cut's bytes tell where
    // they were taken from.
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 10; ++x) picture.pixels[(y * 10 + x) * 4] = static_cast<std::uint8_t>(y * 10 + x);
    const ScreenRect window{95, 100, 105, 108};
    // The frame lies 1 pixel inside the window rectangle; the monitor starts at x = 100.
    auto cut = vm::cut_window_picture(picture, window, {96, 100, 104, 107}, {100, 0, 1000, 1000});
    ASSERT_TRUE(cut);
    // The overlap of frame and monitor: the monitor moves the left edge from 96 to 100, the frame
    // sets the other three.
    EXPECT_EQ(cut->rect, (ScreenRect{100, 100, 104, 107}));
    EXPECT_EQ(cut->picture.width, 4u);
    EXPECT_EQ(cut->picture.height, 7u);
    // The cut starts 100 - 95 = 5 columns into the picture, counted from the window rectangle and
    // not from the frame. Its column 3 in row 1 is therefore source column 8, value 18; the index
    // uses the cut's width of 4.
    EXPECT_EQ(cut->picture.pixels[0], 5);
    EXPECT_EQ(cut->picture.pixels[(1 * 4 + 3) * 4], 18);
    // Nothing of the frame on the monitor, or outside the picture: nothing to fly.
    EXPECT_FALSE(vm::cut_window_picture(picture, window, {96, 100, 104, 107}, {200, 0, 300, 100}));
    // Here the frame is on the monitor but shares nothing with the window rectangle, so there are
    // no pixels to take.
    EXPECT_FALSE(vm::cut_window_picture(picture, window, {300, 300, 304, 307}, {0, 0, 1000, 1000}));
}

}  // namespace
