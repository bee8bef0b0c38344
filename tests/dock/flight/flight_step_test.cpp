// The step of a flight through its phases, what ending one keeps and releases, and the start
// of a minimise flight with a thumbnail interface that fails (as under Wine) or works.
#include <gtest/gtest.h>

#include <chrono>

#include "dock/comp/gfx.h"
#include "flight/flight.h"
#include "flight/flight_win.h"
#include "runtime/app.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_names.h"
#include "support/fake_thumbnails.h"

namespace {

using namespace std::chrono_literals;
using vm::Flight;
using vm::FlightClock;

// The handle is only a number in the shape of an HWND. No window is made for it, so the tests may
// compare it but must not expect the system to know it.
HWND fake_window(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Window, surface and thumbnail interface keep their defaults, so a flight in this phase can be
// stepped without a compositor. A caller that passes its channel pointer by copy can still build a
// sender on the same channel afterwards.
Flight capturing_flight(std::shared_ptr<vm::CaptureChannel> channel, bool target_known) {
    Flight f;
    vm::FlightCapturing c;
    c.receiver = std::move(channel);
    f.phase = std::move(c);
    f.target_known = target_known;
    return f;
}

TEST(FlightStep, CapturingWithoutDestinationEndsAtItsThirdStep) {
    auto channel = std::make_shared<vm::CaptureChannel>();
    // The sender must live until the test ends: were it destroyed earlier, the flight would end
    // because its worker is gone, and the count of steps would prove nothing.
    vm::CaptureSender sender(channel);  // the worker is still busy
    Flight f = capturing_flight(channel, false);
    vm::FlightStepContext ctx;
    ctx.now = FlightClock::now();
    // The time in the context is the same for all three calls, so what runs out here is a number
    // of steps and not a delay: two are granted to find the destination, the third ends the
    // flight.
    EXPECT_TRUE(vm::step_flight(ctx, f));
    EXPECT_TRUE(vm::step_flight(ctx, f));
    EXPECT_FALSE(vm::step_flight(ctx, f));
    EXPECT_FALSE(ctx.activate);
}

// Each case ends at its very first step, even without a destination, where a flight with a busy
// worker would still get two more.
TEST(FlightStep, CapturingEndsWhenNoPictureCanCome) {
    struct Case {
        const char* what;
        bool target_known;
        bool send_failure;  // else the worker goes without sending
    };
    const Case cases[] = {{"worker gone, destination known", true, false},
                          {"worker gone before the destination", false, false},
                          {"capture failed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto channel = std::make_shared<vm::CaptureChannel>();
        Flight f = capturing_flight(channel, c.target_known);
        {
            // The inner block destroys the sender before the flight is stepped, which is how the
            // receiver learns that the worker is gone. In the failure case an empty result has
            // been sent before that.
            vm::CaptureSender sender(channel);
            if (c.send_failure) sender.send(std::nullopt);
        }
        vm::FlightStepContext ctx;
        ctx.now = FlightClock::now();
        EXPECT_FALSE(vm::step_flight(ctx, f));
    }
    // A destination known and a worker still at work: the flight waits.
    auto channel = std::make_shared<vm::CaptureChannel>();
    vm::CaptureSender sender(channel);
    Flight f = capturing_flight(channel, true);
    vm::FlightStepContext ctx;
    // Ten steps go well beyond the three that end a flight without a destination, so a known
    // destination lifts that limit.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(vm::step_flight(ctx, f));
}

TEST(FlightStep, RestoreHandsItsWindowOverAfterTheAnimationAndEndsLater) {
    for (std::uint32_t speed : {100u, 200u}) {
        SCOPED_TRACE(speed);
        const auto start = FlightClock::now();
        // At speed 100 the animation takes 0.42 s, at speed 200 half of that, 0.21 s.
        const auto duration = std::chrono::duration_cast<FlightClock::duration>(
            std::chrono::duration<double>(0.42 * 100 / speed));
        Flight f;
        vm::FlightAnimating a;
        a.start = start;
        f.phase = a;
        f.window = fake_window(0x1234);
        f.target_known = f.linger = f.activate_at_end = true;
        // Every call gets a fresh context, so a window handed over by one step cannot be mistaken
        // for one handed over by the next. The flight itself is shared by the calls and carries
        // the progress.
        auto step = [&](FlightClock::time_point at, std::optional<HWND>& handed) {
            vm::FlightStepContext ctx;
            ctx.now = at;
            ctx.animation_speed = speed;
            bool keep = vm::step_flight(ctx, f);
            handed = ctx.activate;
            return keep;
        };
        std::optional<HWND> handed;
        EXPECT_TRUE(step(start + duration / 2, handed));
        EXPECT_FALSE(handed);
        // One millisecond past the end keeps this instant clearly after the animation, whatever
        // the conversion to clock ticks cut off.
        const auto over = start + duration + 1ms;
        EXPECT_TRUE(step(over, handed));
        EXPECT_EQ(handed, fake_window(0x1234));  // at the first step after the animation
        // The flight lingers after handing its window over: 119 ms after that step it is still
        // kept, at 120 ms it ends.
        EXPECT_TRUE(step(over + 119ms, handed));
        EXPECT_FALSE(handed);  // only once
        EXPECT_FALSE(step(over + 120ms, handed));
        EXPECT_FALSE(handed);
    }
}

// A flight built at once (a closed window's picture) waits hidden for its first step, which
// shows the window with the whole picture and only then starts the motion: none of the
// animation goes by before the picture is on the screen.
TEST(FlightStep, ABuiltFlightShowsItsWholePictureAtItsFirstStepThenMoves) {
    comp_test::Gfx& g = comp_test::gfx();
    ASSERT_TRUE(g.comp && g.device);
    g.clock = 50;
    // The surface is 320 by 300 pixels at (100, 100) on the screen. The flight's rectangles below
    // count from the surface's own corner: the picture is later found at left 20, not 120.
    const vm::ScreenRect area{100, 100, 420, 400};
    auto surface = vm::create_flight_surface(*g.comp, area);
    ASSERT_TRUE(surface) << surface.error().full();
    Flight f;
    f.flight_window = surface->flight_window;
    f.target = std::move(surface->target);
    f.root = std::move(surface->root);
    f.from = {20, 10, 140, 100};
    f.to = {200, 260, 224, 284};
    f.target_known = true;
    // Four bytes per pixel, all 255. The start rectangle is 120 by 90, so the 60 by 45 picture is
    // drawn at twice its size and one picture row covers two pixels.
    vm::BgraBitmap picture{std::vector<std::uint8_t>(60 * 45 * 4, 255), 60, 45};
    auto strips = vm::build_picture_strips(*g.comp, *g.device, *f.root, picture, picture.height);
    ASSERT_TRUE(strips);
    auto genie = vm::attach_genie_expressions(*g.comp, f.from, f.to, strips.value(), 60, 45, false);
    ASSERT_TRUE(genie);
    vm::FlightAnimating a;
    // No start time is given here, because the first step sets it when it starts the motion.
    a.started = false;
    a.genie = genie.value();
    f.phase = a;
    EXPECT_FALSE(IsWindowVisible(f.flight_window));
    EXPECT_FALSE(g.comp->animating());

    vm::FlightStepContext ctx;
    ctx.compositor = g.comp.get();
    ctx.device = g.device.get();
    // Taken before the step, so the check below that the start is not earlier than this proves
    // that the start was set during the step and not when the flight was built.
    ctx.now = FlightClock::now();
    ASSERT_TRUE(vm::step_flight(ctx, f));
    EXPECT_TRUE(IsWindowVisible(f.flight_window));
    EXPECT_EQ(f.target->presented_frames(), 1u);
    // The whole picture, in place (its last strip overlaps one picture row further down).
    const vm::comp::RectI shown = f.target->last_bounds();
    EXPECT_EQ(shown.left, 20);
    EXPECT_EQ(shown.top, 10);
    EXPECT_EQ(shown.right, 140);
    // The tolerance of 2 is the one overlapping picture row at double size.
    EXPECT_NEAR(shown.bottom, 100, 2);
    // This points into the flight's own phase and stays valid only while the flight remains in the
    // animating phase. The checks of the length below read the start through it.
    auto* moving = std::get_if<vm::FlightAnimating>(&f.phase);
    ASSERT_TRUE(moving);
    EXPECT_TRUE(moving->started);
    EXPECT_GE(moving->start, ctx.now);
    EXPECT_TRUE(g.comp->animating());
    // The value -1 differs from the expected 0, so a read that leaves it untouched would be
    // noticed.
    float bend = -1;
    ASSERT_TRUE(moving->genie->try_get_scalar("bend", bend));
    EXPECT_EQ(bend, 0.0f);
    // The motion runs its whole length from there.
    ctx.now = moving->start + 400ms;
    EXPECT_TRUE(vm::step_flight(ctx, f));
    // At the default speed the motion lasts 420 ms: at 400 ms the flight is kept, at 421 ms it
    // ends at once, as it was not told to linger.
    ctx.now = moving->start + 421ms;
    EXPECT_FALSE(vm::step_flight(ctx, f));
}

TEST(FlightStep, EndingKeepsTheHalvedSnapshotAndReleasesTheThumbnail) {
    vm::test::FakeThumbnails thumbs;
    // The list starts with four snapshots, for windows 1 to 4. The flight's own makes a fifth, so
    // the oldest must go to keep the list at four.
    std::vector<vm::WindowSnapshot> kept(4);
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i].window = fake_window(i + 1);
    const auto start = FlightClock::now();
    Flight f;
    vm::FlightAnimating a;
    a.start = start;
    a.thumbnail = 55;
    f.phase = a;
    f.thumbnails = &thumbs;
    f.window = fake_window(0x99);
    // A 4 by 2 picture in a single value: halving gives 2 by 1, and the mean of equal values is
    // again 200, so the result can be compared exactly.
    f.snapshot = vm::BgraBitmap{std::vector<std::uint8_t>(4 * 2 * 4, 200), 4, 2};
    f.snapshot_rect = {10, 20, 410, 220};
    vm::FlightStepContext ctx;
    ctx.kept = &kept;
    ctx.now = start + 10ms;
    // The time stands still over these three steps, so the release of the thumbnail depends on the
    // steps taken and not on the clock. The thumbnail has to stay until the strips cover for it.
    EXPECT_TRUE(vm::step_flight(ctx, f));
    EXPECT_TRUE(vm::step_flight(ctx, f));
    EXPECT_TRUE(thumbs.unregistered.empty());
    EXPECT_TRUE(vm::step_flight(ctx, f));  // the strips have been on the screen two frames
    EXPECT_EQ(thumbs.unregistered, std::vector<std::intptr_t>{55});
    // 500 ms lies past the 420 ms of the animation, so this step ends the flight and stores its
    // snapshot.
    ctx.now = start + 500ms;
    EXPECT_FALSE(vm::step_flight(ctx, f));
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept.front().window, fake_window(2));  // the oldest went
    EXPECT_EQ(kept.back().window, fake_window(0x99));
    EXPECT_EQ(kept.back().width, 2u);
    EXPECT_EQ(kept.back().height, 1u);
    EXPECT_EQ(kept.back().pixels, std::vector<std::uint8_t>(2 * 1 * 4, 200));
    // Only the pixels are halved. The rectangle keeps the full 400 by 200 of the window.
    EXPECT_EQ(kept.back().rect, (vm::ScreenRect{10, 20, 410, 220}));
    EXPECT_FALSE(f.snapshot);
    EXPECT_FALSE(ctx.activate);
}

TEST(FlightStep, DroppingACapturingFlightReleasesItsThumbnailAndChannel) {
    vm::test::FakeThumbnails thumbs;
    auto channel = std::make_shared<vm::CaptureChannel>();
    {
        Flight f = capturing_flight(channel, false);
        std::get<vm::FlightCapturing>(f.phase).thumbnail = 42;
        f.thumbnails = &thumbs;
        // The vector is destroyed before the flight it was filled from. If the moved-from flight
        // still held the thumbnail, 42 would be released a second time and the comparison after
        // the block would fail.
        std::vector<Flight> flights;
        flights.push_back(std::move(f));  // moving hands the thumbnail over, not twice
        EXPECT_TRUE(thumbs.unregistered.empty());
    }
    EXPECT_EQ(thumbs.unregistered, std::vector<std::intptr_t>{42});
    // One owner is left, the test itself, so the flight has let go of its end of the channel.
    EXPECT_EQ(channel.use_count(), 1);
    // The worker's late picture then goes nowhere.
    vm::CaptureSender(channel).send(vm::BgraBitmap{});
}

// --- Starting a minimise flight ---

class FakeServices final : public vm::FlightServices {
public:
    vm::test::FakeThumbnails thumbs;
    bool capture_starts = true;
    // Requests are stored and never carried out, so no picture comes from this fake. The stored
    // requests stay alive until the test clears them.
    std::vector<vm::CaptureRequest> requests;
    vm::ScreenRect rect{100, 100, 500, 400};

    vm::ThumbnailApi& thumbnails() override { return thumbs; }
    bool start_capture(vm::CaptureRequest request) override {
        // The request was taken by value, so on refusal it is destroyed on return with all it
        // holds, and its flight finds no worker behind it.
        if (!capture_starts) return false;
        requests.push_back(std::move(request));
        return true;
    }
    std::optional<WINDOWPLACEMENT> placement(HWND) override {
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        return p;
    }
    // The answer does not depend on the window, so made-up handles get a usable source rectangle
    // of 400 by 300.
    vm::MinimizeSource source_inputs(HWND, const WINDOWPLACEMENT&, const vm::App&) override {
        vm::MinimizeSource s;
        s.remembered = rect;
        return s;
    }
};

// Walks the top-level windows of the flight class, each search going on after the window found
// last. Another process may own windows of the same class, so only those with this process's id
// count.
int flight_windows_of_this_process() {
    int n = 0;
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, vm::kFlightWindowClass, nullptr)) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) ++n;
    }
    return n;
}

// The app may come back without graphics or without a compositor, so a test that draws must check
// both first. The device is made last because it needs the compositor and the Direct2D device.
std::unique_ptr<vm::App> app_with_graphics() {
    auto app = std::make_unique<vm::App>();
    auto graphics = vm::create_graphics();
    if (!graphics) {
        ADD_FAILURE() << graphics.error().full();
        return app;
    }
    app->graphics = std::move(graphics.value());
    vm::comp::CompositorOptions o;
    o.schedule_frames = false;
    auto compositor = vm::comp::Compositor::create(std::move(o));
    if (!compositor) return app;
    app->graphics->compositor = std::move(compositor.value());
    auto device = app->graphics->compositor->create_graphics_device(app->graphics->d2d_device);
    if (device) app->graphics->device = device.value();
    return app;
}

TEST(FlightMinimize, NoThumbnailNoFlightAndNoWindowLeft) {
    auto app = app_with_graphics();
    ASSERT_TRUE(app->graphics && app->graphics->compositor);
    FakeServices services;  // registration fails, as under Wine
    vm::animate_window_minimize(*app, {fake_window(0x10), fake_window(0x20)}, services);
    EXPECT_TRUE(app->flights.empty());
    EXPECT_TRUE(services.requests.empty());
    EXPECT_EQ(flight_windows_of_this_process(), 0);
    EXPECT_TRUE(app->minimized_snapshots.empty());
}

TEST(FlightMinimize, AFlightPerWindowAndAWorkerThatCannotStartEndsItsFlight) {
    // With client-area animation turned off in Windows no flight would start, and the counts below
    // would say nothing about the code.
    if (vm::client_area_animation_enabled() == false) GTEST_SKIP() << "client-area animation is off here";
    auto app = app_with_graphics();
    ASSERT_TRUE(app->graphics && app->graphics->compositor);
    FakeServices services;
    services.thumbs.registration_works = true;
    vm::animate_window_minimize(*app, {fake_window(0x10), fake_window(0x20)}, services);
    ASSERT_EQ(app->flights.size(), 2u);  // several windows in one call are all animated
    // Each flight owns two windows, one for the picture and one for the thumbnail, so two flights
    // make four.
    EXPECT_EQ(flight_windows_of_this_process(), 4);
    const Flight& f = app->flights[0];
    EXPECT_EQ(f.window, fake_window(0x10));
    EXPECT_FALSE(f.target_known);
    // Start and destination are equal until the dock knows where the window goes, so the flight
    // has nowhere to move yet.
    EXPECT_EQ(f.from, f.to);
    ASSERT_EQ(services.thumbs.updates.size(), 2u);
    EXPECT_EQ(services.thumbs.updates[0].opacity, 255);
    EXPECT_TRUE(services.thumbs.updates[0].visible);
    ASSERT_EQ(services.requests.size(), 2u);
    EXPECT_EQ(services.thumbs.registered[0].first, f.thumbnail_window);
    // While a flight runs, no other starts.
    vm::animate_window_minimize(*app, {fake_window(0x30)}, services);
    EXPECT_EQ(app->flights.size(), 2u);
    // This destroys the flight that f refers to, so f must not be used from here on. Windows and
    // thumbnails have to go with the flights, without a further step.
    app->flights.clear();
    services.requests.clear();
    EXPECT_EQ(flight_windows_of_this_process(), 0);
    EXPECT_EQ(services.thumbs.unregistered.size(), 2u);

    services.capture_starts = false;
    // The flight is still added to the list although its worker could not start. Its first step
    // then ends it, as in the capturing tests above.
    vm::animate_window_minimize(*app, {fake_window(0x40)}, services);
    ASSERT_EQ(app->flights.size(), 1u);
    vm::FlightStepContext ctx;
    ctx.now = FlightClock::now();
    EXPECT_FALSE(vm::step_flight(ctx, app->flights[0]));
}

TEST(FlightMinimize, NotWithTheDockElsewhereOrMotionReduced) {
    auto app = app_with_graphics();
    FakeServices services;
    services.thumbs.registration_works = true;
    struct Case {
        const char* what;
        void (*change)(vm::Config&);
    };
    const Case cases[] = {
        {"top", [](vm::Config& c) { c.position = vm::DockPosition::Top; }},
        {"left", [](vm::Config& c) { c.position = vm::DockPosition::Left; }},
        {"right", [](vm::Config& c) { c.position = vm::DockPosition::Right; }},
        {"genie off", [](vm::Config& c) { c.genie = false; }},
        {"reduced motion", [](vm::Config& c) { c.reducedMotion = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from the defaults each time leaves exactly one setting changed per case, so a
        // refusal can only come from that one.
        app->config = vm::Config::defaults();
        c.change(app->config);
        vm::animate_window_minimize(*app, {fake_window(0x10)}, services);
        EXPECT_TRUE(app->flights.empty());
    }
    // The refusal comes before any thumbnail is registered, unlike a failed registration, which is
    // tried first.
    EXPECT_TRUE(services.thumbs.registered.empty());
}

TEST(FlightRetarget, NothingChangesWhileTheDockHasNoLayout) {
    vm::App app;
    for (std::uintptr_t w : {0x10u, 0x20u}) {
        Flight f;
        f.window = fake_window(w);
        f.from = f.to = {10, 20, 410, 320};
        app.flights.push_back(std::move(f));
    }
    // The first flight has no destination yet, the second has one that differs from its start, so
    // both kinds are seen to keep theirs.
    app.flights[1].target_known = true;
    app.flights[1].to = {1, 2, 3, 4};
    vm::retarget_flights(app);
    EXPECT_FALSE(app.flights[0].target_known);
    EXPECT_EQ(app.flights[0].to, (vm::comp::RectF{10, 20, 410, 320}));
    EXPECT_EQ(app.flights[1].to, (vm::comp::RectF{1, 2, 3, 4}));
    // Without a layout the slot of a window is not known either.
    EXPECT_EQ(vm::window_slot_point(app, fake_window(0x10), 1.0f).kind, vm::SlotPoint::Kind::NoLayout);
}

}  // namespace
