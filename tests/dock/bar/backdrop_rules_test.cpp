// Where the bar's blur window goes, from one frame of the bar: a table of frames.
#include <gtest/gtest.h>

#include <optional>

#include "bar/backdrop_rules.h"
#include "support/print_rect.h"

namespace vm {
namespace {

TEST(BackdropPlacement, FromTheBarsFrame) {
    // A bottom dock's visual window and its bar 60 px in from its top, 44 px in from its left.
    BackdropFrame base;
    base.blur = true;
    base.visual_shown = true;
    base.visual_window = {100, 900, 1100, 1080};
    base.background = {44, 60, 600, 70};
    base.corner_radius = 25.2f;

    struct Case {
        const char* name;
        BackdropFrame frame;
        std::optional<BackdropPlacement> want;
    };
    auto with = [&](auto change) {
        BackdropFrame f = base;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"at rest", base, BackdropPlacement{{144, 960, 744, 1030}, {0, 0, 600, 70}, 25}},
        {"no blur layer", with([](BackdropFrame& f) { f.blur = false; }), std::nullopt},
        {"visual window hidden", with([](BackdropFrame& f) { f.visual_shown = false; }), std::nullopt},
        {"fading side dock", with([](BackdropFrame& f) { f.opacity = 0.99f; }), std::nullopt},
        // Magnified: fractional ends round to the nearest pixel.
        {"magnifying", with([](BackdropFrame& f) { f.background = {20.4f, 60, 648.3f, 70}; }),
         BackdropPlacement{{120, 960, 769, 1030}, {0, 0, 649, 70}, 25}},
        // The radius never exceeds half the bar's thickness (a pill), nor goes below 0.
        {"pill", with([](BackdropFrame& f) { f.corner_radius = 70; }),
         BackdropPlacement{{144, 960, 744, 1030}, {0, 0, 600, 70}, 35}},
        {"square", with([](BackdropFrame& f) { f.corner_radius = -3; }),
         BackdropPlacement{{144, 960, 744, 1030}, {0, 0, 600, 70}, 0}},
        // Sliding out while hiding: the window is cut at the visual window's edge and the clip
        // keeps the bar's whole rounded shape.
        {"half hidden", with([](BackdropFrame& f) { f.slide = {0, 80}; }),
         BackdropPlacement{{144, 1040, 744, 1080}, {0, 0, 600, 70}, 25}},
        {"hidden", with([](BackdropFrame& f) { f.slide = {0, 120}; }), std::nullopt},
        // A left dock slides to the left, out past the visual window's left side.
        {"left dock half hidden",
         with([](BackdropFrame& f) {
             f.visual_window = {0, 100, 400, 1000};
             f.background = {8, 44, 70, 600};
             f.slide = {-40, 0};
         }),
         BackdropPlacement{{0, 144, 38, 744}, {-32, 0, 38, 600}, 25}},
        {"empty bar", with([](BackdropFrame& f) { f.background = {44, 60, 0, 70}; }), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = backdrop_placement(c.frame);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got) continue;
        EXPECT_EQ(got->window, c.want->window);
        EXPECT_EQ(got->clip, c.want->clip);
        EXPECT_EQ(got->radius, c.want->radius);
    }
}

}  // namespace
}  // namespace vm
