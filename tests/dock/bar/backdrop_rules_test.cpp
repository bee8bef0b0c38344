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

// The bar magnifies, slides and is laid out anew over six frames while each frame reaches the
// screen one or two frames after it was built: the blur stays where the frame on the screen
// draws the bar, and moves only when that frame's present says so.
TEST(BackdropFollower, FollowsThePresentedFrameWhilePresentsLag) {
    const ScreenRect window{100, 900, 1100, 1080};
    auto frame = [](float x, float width, float slide_y) {
        BackdropFrame f;
        f.blur = true;
        f.background = {x, 60, width, 70};
        f.slide = {0, slide_y};
        f.corner_radius = 25;
        return f;
    };
    auto placed = [&](const BackdropFrame& picture) {
        BackdropFrame f = picture;
        f.visual_shown = true;
        f.visual_window = window;
        return backdrop_placement(f);
    };
    const BackdropFrame rest = frame(44, 600, 0);
    const BackdropFrame grown = frame(30, 628, 0);
    const BackdropFrame wider = frame(20, 648.3f, 0);
    const BackdropFrame sliding = frame(20, 648.3f, 30);
    const BackdropFrame relaid = frame(60, 568, 30);  // an item left: laid out anew

    BackdropFollower follower;
    follower.window_changed(true, window);
    EXPECT_TRUE(follower.built(rest));  // the first blur comes with the first picture
    EXPECT_EQ(follower.placement(), std::nullopt);
    follower.presented();
    ASSERT_EQ(follower.placement(), placed(rest));

    // Each step: the frame built, whether presents are still awaited, then the presents that
    // reached the screen, and the frame whose bar the blur must show.
    struct Step {
        const char* name;
        const BackdropFrame* built;
        bool presented;  // the last frame built reached the screen after it was built
        const BackdropFrame* on_screen;
    };
    const Step steps[] = {
        {"magnifying, not yet shown", &grown, false, &rest},
        {"magnifying further, the first still on its way", &wider, false, &rest},
        {"the newest frame shown", nullptr, true, &wider},
        {"sliding, not yet shown", &sliding, false, &wider},
        {"sliding, shown", nullptr, true, &sliding},
        {"laid out anew, not yet shown", &relaid, false, &sliding},
        {"laid out anew, shown", nullptr, true, &relaid},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.built) { EXPECT_TRUE(follower.built(*s.built)); }
        if (s.presented) follower.presented();
        EXPECT_EQ(follower.placement(), placed(*s.on_screen));
    }

    // A frame that leaves the bar where it is (icons bouncing) waits for no present.
    BackdropFrame same = relaid;
    same.background.width += 0.2f;
    EXPECT_FALSE(follower.built(same));
    EXPECT_EQ(follower.placement(), placed(relaid));

    // The visual window moved: it carries the picture on the screen, so the blur follows at
    // once with that picture even while a newer frame is on its way.
    EXPECT_TRUE(follower.built(rest));
    const ScreenRect moved{100, 800, 1100, 980};
    follower.window_changed(true, moved);
    BackdropFrame at_moved = relaid;
    at_moved.visual_shown = true;
    at_moved.visual_window = moved;
    EXPECT_EQ(follower.placement(), backdrop_placement(at_moved));
    follower.window_changed(false, moved);  // hidden: no blur, at once
    EXPECT_EQ(follower.placement(), std::nullopt);
    follower.window_changed(true, moved);
    follower.presented();
    BackdropFrame rest_at_moved = rest;
    rest_at_moved.visual_shown = true;
    rest_at_moved.visual_window = moved;
    EXPECT_EQ(follower.placement(), backdrop_placement(rest_at_moved));
}

}  // namespace
}  // namespace vm
