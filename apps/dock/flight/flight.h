#pragma once
// Flights: the genie animation of one application window between its place on the screen and
// its dock item. A flight cuts the window's picture into strips in a layered window over the
// picture's path (over the monitor while a minimising window's picture is taken); the
// composition layer moves them, the dock's loop only watches the time.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/screen_rect.h"
#include "comp/compositor.h"
#include "imaging/image.h"

namespace vm {

class ThumbnailApi;

using FlightClock = std::chrono::steady_clock;

// A picture of an application window with its screen rectangle when it was taken.
struct WindowSnapshot {
    HWND window = nullptr;
    std::vector<std::uint8_t> pixels;  // BGRA
    std::uint32_t width = 0, height = 0;
    ScreenRect rect;
};

// One picture (or the failure to take one) from a capture worker to the UI thread.
struct CaptureChannel {
    std::mutex lock;
    bool sent = false;
    bool sender_gone = false;
    std::optional<BgraBitmap> picture;
};

// The worker's end: dropping it unsent closes the channel.
class CaptureSender {
public:
    explicit CaptureSender(std::shared_ptr<CaptureChannel> c) : channel_(std::move(c)) {}
    CaptureSender(CaptureSender&&) noexcept = default;
    CaptureSender& operator=(CaptureSender&&) noexcept = default;
    ~CaptureSender();
    void send(std::optional<BgraBitmap> picture);

private:
    std::shared_ptr<CaptureChannel> channel_;
};

enum class ChannelState { Empty, Closed, Picture };
struct Received {
    ChannelState state = ChannelState::Empty;
    std::optional<BgraBitmap> picture;  // absent with Picture: the capture failed
};
// Looks into the channel without waiting.
Received try_receive(CaptureChannel& channel);
// The worker is gone without sending: nothing will come.
bool channel_closed(CaptureChannel& channel);

struct FlightCapturing {
    std::shared_ptr<CaptureChannel> receiver;
    std::intptr_t thumbnail = 0;
    std::uint32_t frames = 0;
};
struct FlightAnimating {
    std::intptr_t thumbnail = 0;  // 0: none
    std::uint32_t frames = 0;
    FlightClock::time_point start;
    std::shared_ptr<comp::PropertySet> genie;
    // False for a flight built at once: its window shows, with the whole picture, at its first
    // step, and the motion starts from that picture.
    bool started = true;
    bool reverse = false;  // played from the end state back (restore and opening)
};
struct FlightLingering {
    FlightClock::time_point deadline;
};
using FlightPhase = std::variant<FlightCapturing, FlightAnimating, FlightLingering>;

// One running animation. Dropping it unregisters its thumbnail, destroys its windows and lets
// go of its composition objects and its capture channel.
struct Flight {
    Flight() = default;
    Flight(Flight&& o) noexcept;
    Flight& operator=(Flight&& o) noexcept;
    ~Flight();

    HWND thumbnail_window = nullptr;
    FlightPhase phase;
    std::optional<BgraBitmap> snapshot;
    ScreenRect snapshot_rect;
    std::shared_ptr<comp::WindowTarget> target;
    std::shared_ptr<comp::ContainerVisual> root;
    HWND window = nullptr;
    HWND flight_window = nullptr;
    ScreenRect area;
    comp::RectF from;
    comp::RectF to;
    bool target_known = false;
    bool linger = false;
    bool activate_at_end = false;
    // Where the thumbnail goes back to (the dock's thumbnail interface, or a test's).
    ThumbnailApi* thumbnails = nullptr;

private:
    void release();
};

struct FlightSurface {
    std::shared_ptr<comp::WindowTarget> target;
    HWND flight_window = nullptr;
    std::shared_ptr<comp::ContainerVisual> root;
};

struct PictureStrip {
    std::shared_ptr<comp::SpriteVisual> visual;
    float top = 0;
    float height = 0;
};

// What a step of a flight reads and writes beside the flight.
struct FlightStepContext {
    comp::Compositor* compositor = nullptr;
    comp::GraphicsDevice* device = nullptr;
    FlightClock::time_point now;
    std::optional<HWND> activate;             // a window to bring forward
    std::vector<WindowSnapshot>* kept = nullptr;  // the snapshots of windows the dock minimised
    std::uint32_t animation_speed = 100;
};

// --- Windows and surfaces (flight_win.cpp) ---
std::optional<HWND> create_flight_window(const ScreenRect& rect);
Result<FlightSurface> create_flight_surface(comp::Compositor& compositor, const ScreenRect& rect);

// --- Strips and genie (flight_strips.cpp) ---
Result<std::vector<PictureStrip>> build_picture_strips(comp::Compositor& compositor, comp::GraphicsDevice& device,
                                                       comp::ContainerVisual& root, const BgraBitmap& picture,
                                                       std::uint32_t basis);
Result<std::shared_ptr<comp::PropertySet>> attach_genie_expressions(comp::Compositor& compositor,
                                                                    const comp::RectF& from, const comp::RectF& to,
                                                                    const std::vector<PictureStrip>& strips,
                                                                    float width, float height, bool end_state);
Status start_genie_animation(comp::Compositor& compositor, comp::PropertySet& genie, float from_top,
                             float to_bottom, bool reverse, std::uint32_t animation_speed);
Status animate_scalar_keyframes(comp::Compositor& compositor, comp::Animatable& target, const char* property,
                                float (*curve)(float), float scale, comp::Duration duration, bool reverse);

// --- The step (flight_step.cpp): true keeps the flight, false drops it. ---
bool step_flight(FlightStepContext& context, Flight& flight);

}  // namespace vm
