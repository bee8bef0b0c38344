// A closing flight's tree drawn offscreen at its start, middle and end (under bare Xvfb a
// layered window shows black where it is transparent, so the tree is read back instead), and
// the arrival of a minimise flight's picture.
#include <gtest/gtest.h>

#include "bar/scene.h"
#include "dock/comp/gfx.h"
#include "flight/flight.h"
#include "flight/flight_rules.h"

namespace {

using vm::comp::RectF;

using comp_test::Gfx;
using comp_test::gfx;

vm::BgraBitmap solid(std::uint32_t w, std::uint32_t h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    vm::BgraBitmap p;
    p.width = w;
    p.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i) p.pixels.insert(p.pixels.end(), {b, g, r, 255});
    return p;
}

struct Count {
    int inside_from = 0, total = 0, below_clip = 0;
};

Count count_red(const vm::comp::Pixels& px, const RectF& from, float clip_bottom) {
    Count c;
    for (std::uint32_t y = 0; y < px.height; ++y)
        for (std::uint32_t x = 0; x < px.width; ++x) {
            const std::uint32_t p = px.at(x, y);
            if ((p >> 24) < 128 || ((p >> 16) & 0xFF) < 128) continue;
            ++c.total;
            if (x >= from.left && x < from.right && y >= from.top && y < from.bottom) ++c.inside_from;
            if (y >= clip_bottom) ++c.below_clip;
        }
    return c;
}

TEST(FlightPixels, AClosingFlightDrainsIntoItsItem) {
    Gfx& g = gfx();
    ASSERT_TRUE(g.comp && g.device);
    g.clock = 10;
    const std::uint32_t W = 240, H = 200;  // the monitor
    const RectF from{20, 20, 140, 110};
    const RectF to{100, 170, 124, 188};
    auto root = g.comp->create_container_visual();
    root->set_size({float(W), float(H)});
    vm::clip_visual_bottom(*g.comp, *root, to.bottom, 0, H);
    const vm::BgraBitmap picture = solid(120, 90, 0, 0, 230);
    auto strips = vm::build_picture_strips(*g.comp, *g.device, *root, picture, picture.height);
    ASSERT_TRUE(strips) << strips.error().full();
    EXPECT_EQ(strips.value().size(), 30u);
    auto genie = vm::attach_genie_expressions(*g.comp, from, to, strips.value(), 120, 90, false);
    ASSERT_TRUE(genie);
    ASSERT_TRUE(vm::start_genie_animation(*g.comp, *genie.value(), from.top, to.bottom, false, 100));

    auto at = [&](double seconds) {
        g.clock = 10 + seconds;
        auto px = g.comp->render_to_pixels(root, W, H);
        EXPECT_TRUE(px) << (px ? "" : px.error().full());
        return px ? count_red(px.value(), from, to.bottom) : Count{};
    };
    const Count start = at(0);
    // At the start the picture covers the window's place, whole.
    EXPECT_GE(start.inside_from, 120 * 88);
    EXPECT_LE(start.total, 120 * 92);
    const Count middle = at(0.21);
    EXPECT_GT(middle.total, 0);
    EXPECT_LT(middle.total, start.total);
    EXPECT_EQ(middle.below_clip, 0);  // nothing shows below the item
    const Count end = at(0.43);
    EXPECT_EQ(end.total, 0);  // all of it has poured into the item
}

TEST(FlightPixels, AMinimiseFlightTakesItsPictureOnceItKnowsWhereToGo) {
    Gfx& g = gfx();
    ASSERT_TRUE(g.comp && g.device);
    auto channel = std::make_shared<vm::CaptureChannel>();
    vm::Flight f;
    vm::FlightCapturing c;
    c.receiver = channel;
    c.thumbnail = 9;
    f.phase = std::move(c);
    f.root = g.comp->create_container_visual();
    f.area = {-100, 50, 1820, 1130};
    f.from = {10.7f, 20.2f, 410.9f, 320.5f};
    f.to = {900, 1040, 948, 1076};
    f.target_known = true;
    f.window = reinterpret_cast<HWND>(0x77);
    vm::FlightStepContext ctx;
    ctx.compositor = g.comp.get();
    ctx.device = g.device.get();
    ctx.now = vm::FlightClock::now();
    EXPECT_TRUE(vm::step_flight(ctx, f));  // nothing yet
    vm::CaptureSender(channel).send(solid(400, 300, 1, 2, 3));
    EXPECT_TRUE(vm::step_flight(ctx, f));
    auto* animating = std::get_if<vm::FlightAnimating>(&f.phase);
    ASSERT_TRUE(animating);
    EXPECT_EQ(animating->thumbnail, 9);  // shown until the strips are on the screen
    EXPECT_EQ(animating->start, ctx.now);
    EXPECT_TRUE(animating->genie);
    EXPECT_EQ(f.root->children().count(), 100u);
    ASSERT_TRUE(f.snapshot);
    EXPECT_EQ(f.snapshot->width, 400u);
    EXPECT_EQ(f.snapshot_rect, (vm::ScreenRect{-90, 70, 310, 370}));
    // A picture of nothing ends the flight.
    auto empty = std::make_shared<vm::CaptureChannel>();
    vm::Flight g2;
    vm::FlightCapturing c2;
    c2.receiver = empty;
    g2.phase = std::move(c2);
    g2.root = g.comp->create_container_visual();
    g2.target_known = true;
    vm::CaptureSender(empty).send(vm::BgraBitmap{});
    EXPECT_FALSE(vm::step_flight(ctx, g2));
}

}  // namespace
