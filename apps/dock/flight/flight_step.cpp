// The per-frame step of a flight, its capture channel and what dropping it releases. The step
// reads the clock, takes in the captured picture and shows a flight built at once; the strips
// move on their own.
#include <algorithm>

#include "flight/flight.h"
#include "flight/flight_rules.h"
#include "imaging/halve.h"
#include "previews/thumbnails.h"

namespace vm {

CaptureSender::~CaptureSender() {
    if (!channel_) return;
    std::lock_guard lock(channel_->lock);
    channel_->sender_gone = true;
}

void CaptureSender::send(std::optional<BgraBitmap> picture) {
    if (!channel_) return;
    {
        std::lock_guard lock(channel_->lock);
        if (!channel_->sent && !channel_->sender_gone) {
            channel_->picture = std::move(picture);
            channel_->sent = true;
        }
        channel_->sender_gone = true;
    }
    channel_.reset();
}

Received try_receive(CaptureChannel& channel) {
    std::lock_guard lock(channel.lock);
    Received r;
    if (channel.sent) {
        r.state = ChannelState::Picture;
        r.picture = std::move(channel.picture);
        channel.picture.reset();
        channel.sent = false;
    } else if (channel.sender_gone) {
        r.state = ChannelState::Closed;
    }
    return r;
}

Flight::Flight(Flight&& o) noexcept { *this = std::move(o); }

Flight& Flight::operator=(Flight&& o) noexcept {
    if (this == &o) return *this;
    release();
    thumbnail_window = std::exchange(o.thumbnail_window, nullptr);
    phase = std::move(o.phase);
    o.phase = FlightLingering{};
    snapshot = std::move(o.snapshot);
    o.snapshot.reset();
    snapshot_rect = o.snapshot_rect;
    target = std::move(o.target);
    root = std::move(o.root);
    window = o.window;
    flight_window = std::exchange(o.flight_window, nullptr);
    area = o.area;
    from = o.from;
    to = o.to;
    target_known = o.target_known;
    linger = o.linger;
    activate_at_end = o.activate_at_end;
    thumbnails = o.thumbnails;
    return *this;
}

Flight::~Flight() { release(); }

void Flight::release() {
    std::intptr_t thumb = 0;
    if (auto* c = std::get_if<FlightCapturing>(&phase)) {
        thumb = std::exchange(c->thumbnail, 0);
        c->receiver.reset();  // the worker's picture then goes nowhere
    } else if (auto* a = std::get_if<FlightAnimating>(&phase)) {
        thumb = std::exchange(a->thumbnail, 0);
    }
    if (thumb && thumbnails) thumbnails->unregister_thumbnail(thumb);
    if (thumbnail_window) DestroyWindow(std::exchange(thumbnail_window, nullptr));
    if (flight_window) DestroyWindow(std::exchange(flight_window, nullptr));
    target.reset();
    root.reset();
    snapshot.reset();
}

bool channel_closed(CaptureChannel& channel) {
    std::lock_guard lock(channel.lock);
    return channel.sender_gone && !channel.sent;
}

namespace {

// The end of a flight: the window to restore is handed over and the picture kept, halved.
bool end_flight(FlightStepContext& ctx, Flight& f) {
    if (f.activate_at_end) {
        f.activate_at_end = false;
        ctx.activate = f.window;
    }
    if (f.snapshot && ctx.kept) {
        RgbaImage full{std::move(f.snapshot->pixels), f.snapshot->width, f.snapshot->height};
        f.snapshot.reset();
        RgbaImage half = halve_rgba(full);
        WindowSnapshot kept;
        kept.window = f.window;
        kept.pixels = std::move(half.pixels);
        kept.width = half.width;
        kept.height = half.height;
        kept.rect = f.snapshot_rect;
        if (!kept.pixels.empty()) keep_snapshot(*ctx.kept, std::move(kept));
    }
    return false;
}

double seconds_between(FlightClock::time_point a, FlightClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

bool step_lingering(FlightStepContext& ctx, Flight& f, FlightClock::time_point deadline) {
    if (f.activate_at_end) {
        f.activate_at_end = false;
        ctx.activate = f.window;
    }
    if (ctx.now < deadline) return true;
    return end_flight(ctx, f);
}

// The picture arrived: strips, genie and the animation; any failure ends the flight.
bool take_picture(FlightStepContext& ctx, Flight& f, FlightCapturing& capturing, BgraBitmap picture) {
    if (!ctx.compositor || !ctx.device || !f.root) return end_flight(ctx, f);
    auto strips = build_picture_strips(*ctx.compositor, *ctx.device, *f.root, picture, picture.height);
    if (!strips) return end_flight(ctx, f);
    auto genie = attach_genie_expressions(*ctx.compositor, f.from, f.to, strips.value(),
                                          static_cast<float>(picture.width), static_cast<float>(picture.height), false);
    if (!genie) return end_flight(ctx, f);
    if (!start_genie_animation(*ctx.compositor, *genie.value(), f.from.top, f.to.bottom, false, ctx.animation_speed))
        return end_flight(ctx, f);
    f.snapshot = std::move(picture);
    f.snapshot_rect = snapshot_screen_rect(f.from, f.area);
    FlightAnimating animating;
    animating.thumbnail = std::exchange(capturing.thumbnail, 0);
    animating.frames = 0;
    animating.start = ctx.now;
    animating.genie = std::move(genie.value());
    f.phase = std::move(animating);
    return true;
}

// A flight built at once shows its window with the whole picture and only then starts to move,
// so none of the motion is spent while the dock finishes what it was doing (or while the first
// picture of the window is presented).
bool start_motion(FlightStepContext& ctx, Flight& f, FlightAnimating& a) {
    if (!ctx.compositor || !a.genie) return end_flight(ctx, f);
    if (f.flight_window) ShowWindow(f.flight_window, SW_SHOWNOACTIVATE);
    (void)ctx.compositor->commit();
    if (!start_genie_animation(*ctx.compositor, *a.genie, f.from.top, f.to.bottom, a.reverse, ctx.animation_speed))
        return end_flight(ctx, f);
    a.started = true;
    a.start = std::max(ctx.now, FlightClock::now());
    return true;
}

}  // namespace

bool step_flight(FlightStepContext& ctx, Flight& f) {
    if (auto* c = std::get_if<FlightCapturing>(&f.phase)) {
        c->frames += 1;
        if (!c->receiver) return end_flight(ctx, f);
        // A worker that is gone without a picture will never send one, destination or not.
        if (channel_closed(*c->receiver)) return end_flight(ctx, f);
        if (!f.target_known) {
            if (c->frames >= 3) return end_flight(ctx, f);
            return true;
        }
        Received got = try_receive(*c->receiver);
        if (got.state == ChannelState::Empty) return true;
        if (!got.picture) return end_flight(ctx, f);
        return take_picture(ctx, f, *c, std::move(*got.picture));
    }
    if (auto* a = std::get_if<FlightAnimating>(&f.phase)) {
        if (!a->started) return start_motion(ctx, f, *a);
        if (a->thumbnail) {
            a->frames += 1;
            // The strips have been on the screen for two frames: the live picture can go.
            if (a->frames > 2) {
                if (f.thumbnails) f.thumbnails->unregister_thumbnail(a->thumbnail);
                a->thumbnail = 0;
            }
        }
        const double p = seconds_between(a->start, ctx.now) / genie_duration_seconds(ctx.animation_speed);
        if (p < 1) return true;
        if (!f.linger) return end_flight(ctx, f);
        const FlightClock::time_point deadline = ctx.now + std::chrono::milliseconds(120);
        f.phase = FlightLingering{deadline};
        return step_lingering(ctx, f, deadline);
    }
    const auto deadline = std::get<FlightLingering>(f.phase).deadline;
    return step_lingering(ctx, f, deadline);
}

}  // namespace vm
