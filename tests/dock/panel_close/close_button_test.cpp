// The flyout close button's rules: its place at 96 and 144 DPI, its pixels, and the timer
// steps (fade, fast and slow periods, the 3.5 s wait for a flyout).
#include <gtest/gtest.h>

#include "panel_close/close_button.h"

namespace vm {
namespace {

TEST(CloseButton, PlacementAboveTheFlyoutCorner) {
    const ScreenRect flyout{1500, 600, 1900, 1040};
    struct Case {
        unsigned dpi;
        float current;
        ScreenRect want;
    } cases[] = {
        {96, 1, {1874, 568, 1900, 594}},   // bottom edge 6 px above the flyout
        {96, 0, {1874, 574, 1900, 600}},   // rises 6 px while fading in
        {96, 0.5f, {1874, 571, 1900, 597}},
        {144, 1, {1861, 552, 1900, 591}},  // 39 px, 9 px gap
        {48, 1, {1884, 581, 1900, 597}},   // never below 16 px
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.current);
        EXPECT_EQ(close_button_rect(flyout, c.dpi, c.current), c.want);
    }
    // Over a flyout at the top of the screen the button stays on screen.
    EXPECT_EQ(close_button_rect({1500, 10, 1900, 400}, 96, 1).top, 0);
}

struct Pixel {
    int b, g, r, a;
    bool operator==(const Pixel&) const = default;
};
Pixel at(const std::vector<std::uint8_t>& p, int size, int x, int y) {
    const std::uint8_t* q = &p[(std::size_t(y) * size + x) * 4];
    return {q[0], q[1], q[2], q[3]};
}

TEST(CloseButton, PixelsOfBothColourSetsAndHover) {
    struct Case {
        const char* name;
        bool light, hovered;
        Pixel fill, centre;
    } cases[] = {
        {"light", true, false, {226, 226, 226, 235}, {42, 42, 42, 254}},
        {"light hovered", true, true, {205, 205, 205, 245}, {41, 41, 41, 254}},
        {"dark", false, false, {31, 31, 31, 230}, {234, 234, 234, 254}},
        {"dark hovered", false, true, {75, 75, 75, 245}, {236, 236, 236, 254}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pixels = paint_close_button(26, c.light, c.hovered);
        ASSERT_EQ(pixels.size(), 26u * 26 * 4);
        EXPECT_EQ(at(pixels, 26, 13, 4), c.fill);     // inside the disc, off the cross
        EXPECT_EQ(at(pixels, 26, 13, 13), c.centre);  // on the cross
        EXPECT_EQ(at(pixels, 26, 0, 0), (Pixel{0, 0, 0, 0}));
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            for (int k = 0; k < 3; ++k) ASSERT_LE(pixels[i + k], pixels[i + 3]) << "not premultiplied at " << i / 4;
    }
    // The one-pixel ring darkens the light disc's edge.
    const auto light = paint_close_button(26, true, false);
    EXPECT_EQ(at(light, 26, 13, 0), (Pixel{103, 103, 103, 125}));
}

TEST(CloseButton, StepsFadeFollowTheFlyoutAndEnd) {
    const ScreenRect flyout{100, 100, 300, 300};
    struct Step {
        double t;
        bool flyout_open;
        bool close;  // the user asks to close before this step
        float current;
        bool paint, finished;
        std::optional<unsigned> rearm;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"no flyout within 3.5 s ends",
         {{0.016, false, false, 0, false, false, 60u},
          {3.4, false, false, 0, false, false, std::nullopt},
          {3.51, false, false, 0, false, true, std::nullopt}}},
        {"a flyout fades in within 0.17 s, then the slow period",
         {{0.016, false, false, 0, false, false, 60u},
          {1.0, true, false, 0, false, false, 16u},
          {1.085, true, false, 0.875f, true, false, std::nullopt},
          {1.2, true, false, 1, true, false, 60u},
          {9.0, true, false, 1, true, false, std::nullopt}}},
        {"a close request fades out and ends once the flyout is gone",
         {{0.5, true, false, 0, false, false, std::nullopt},  // already at the fast period
          {0.7, true, false, 1, true, false, 60u},
          {0.8, true, true, 1, true, false, 16u},
          {0.885, false, false, 0.125f, true, false, std::nullopt},
          {1.0, false, false, 0, false, false, 60u},
          {3.6, false, false, 0, false, true, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloseButtonAnimation a;
        a.shown_at = 0;
        a.animating = true;
        for (const auto& s : c.steps) {
            SCOPED_TRACE(s.t);
            if (s.close) a.closing = true;
            const auto out = step_close_button(a, s.flyout_open ? std::optional(flyout) : std::nullopt, s.t);
            EXPECT_NEAR(a.current, s.current, 1e-4f);
            EXPECT_EQ(out.paint, s.paint);
            EXPECT_EQ(out.finished, s.finished);
            EXPECT_EQ(out.rearm_ms, s.rearm);
        }
    }
}

TEST(CloseButton, ADismissWithoutAShowEndsOnceTheFlyoutIsGone) {
    CloseButtonAnimation a;  // no show instant
    a.closing = true;
    EXPECT_FALSE(step_close_button(a, ScreenRect{0, 0, 10, 10}, 5.0).finished);
    EXPECT_TRUE(step_close_button(a, std::nullopt, 5.1).finished);
}

TEST(CloseButton, AClosedFlyoutClearsTheCloseRequest) {
    CloseButtonAnimation a;
    a.shown_at = 0;
    (void)step_close_button(a, ScreenRect{0, 0, 10, 10}, 0.1);
    a.closing = true;
    (void)step_close_button(a, std::nullopt, 0.2);
    EXPECT_FALSE(a.closing);
    EXPECT_TRUE(a.visible);  // it fades out where the flyout was
}

}  // namespace
}  // namespace vm
