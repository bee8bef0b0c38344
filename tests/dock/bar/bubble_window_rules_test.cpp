// Where the name bubble's own window goes, from one frame of the bar: a table of frames.
#include <gtest/gtest.h>

#include <optional>

#include "bar/bubble_window_rules.h"
#include "support/print_rect.h"

namespace vm {
namespace {

TEST(BubblePlacement, FromTheBarsFrame) {
    static const int label = 0;
    // A bottom dock's visual window and a 96 x 32 bubble 20 px from its top, 300 px in.
    BubbleFrame base;
    base.visual_shown = true;
    base.visual_window = {100, 900, 1100, 1080};
    base.label = &label;
    base.at = {300, 20};
    base.width = 96;
    base.height = 32;

    struct Case {
        const char* name;
        BubbleFrame frame;
        std::optional<BubblePlacement> want;
    };
    auto with = [&](auto change) {
        BubbleFrame f = base;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"shown", base, BubblePlacement{&label, {400, 920, 496, 952}, {0, 0}, 255}},
        {"no label", with([](BubbleFrame& f) { f.label = nullptr; }), std::nullopt},
        {"visual window hidden", with([](BubbleFrame& f) { f.visual_shown = false; }), std::nullopt},
        {"faded out", with([](BubbleFrame& f) { f.opacity = 0; }), std::nullopt},
        {"almost faded out", with([](BubbleFrame& f) { f.opacity = 0.001f; }), std::nullopt},
        {"fading", with([](BubbleFrame& f) { f.opacity = 0.5f; }),
         BubblePlacement{&label, {400, 920, 496, 952}, {0, 0}, 128}},
        // A fractional slide lands the picture on the nearest whole pixel; a fractional height
        // (a scaled point) takes its last partly covered row.
        {"sliding", with([](BubbleFrame& f) { f.slide = {0, 10.6f}; }),
         BubblePlacement{&label, {400, 931, 496, 963}, {0, 0}, 255}},
        {"scaled", with([](BubbleFrame& f) { f.height = 32.5f; }),
         BubblePlacement{&label, {400, 920, 496, 953}, {0, 0}, 255}},
        // Past the visual window's edges the picture shows nothing, so neither does the window.
        {"past the left edge", with([](BubbleFrame& f) { f.at = {-40, 20}; }),
         BubblePlacement{&label, {100, 920, 156, 952}, {40, 0}, 255}},
        {"past the top edge", with([](BubbleFrame& f) { f.at = {300, -12}; }),
         BubblePlacement{&label, {400, 900, 496, 920}, {0, 12}, 255}},
        {"slid out below", with([](BubbleFrame& f) { f.slide = {0, 170}; }), std::nullopt},
        {"no size", with([](BubbleFrame& f) { f.width = 0; }), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bubble_placement(c.frame), c.want);
    }
}

}  // namespace
}  // namespace vm
