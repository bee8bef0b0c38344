// Not a test: the frame time and the pixels presented per frame of a flight of 400 strips in a
// flight window over the monitor (run by hand: build/wine-run.sh build/bin/flight_bench.exe).
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "bar/scene.h"
#include "flight/flight.h"
#include "flight/flight_rules.h"
#include "flight/flight_win.h"

int wmain(int, wchar_t**) {
    double clock = 0;
    vm::comp::CompositorOptions options;
    options.clock = [&] { return clock; };
    options.schedule_frames = false;
    auto compositor = vm::comp::Compositor::create(std::move(options));
    auto d2d = vm::comp::create_d2d_device();
    if (!compositor || !d2d) {
        std::fprintf(stderr, "no compositor\n");
        return 1;
    }
    auto device = compositor.value()->create_graphics_device(d2d.value());
    if (!device) return 1;
    const vm::ScreenRect monitor{0, 0, 1920, 1080};
    auto surface = vm::create_flight_surface(*compositor.value(), monitor);
    if (!surface) {
        std::fprintf(stderr, "%s\n", surface.error().full().c_str());
        return 1;
    }
    ShowWindow(surface->flight_window, SW_SHOWNOACTIVATE);
    vm::BgraBitmap picture;
    picture.width = 1000;
    picture.height = 1200;
    picture.pixels.resize(std::size_t(1000) * 1200 * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = static_cast<std::uint8_t>(i / 4000);
        picture.pixels[i + 1] = 120;
        picture.pixels[i + 2] = 200;
        picture.pixels[i + 3] = 255;
    }
    const vm::comp::RectF from{400, 20, 1400, 1020};
    const vm::comp::RectF to{936, 1020, 984, 1068};
    vm::clip_visual_bottom(*compositor.value(), *surface->root, to.bottom, monitor.top, monitor.bottom);
    auto strips = vm::build_picture_strips(*compositor.value(), *device.value(), *surface->root, picture, 1200);
    if (!strips) return 1;
    auto genie = vm::attach_genie_expressions(*compositor.value(), from, to, strips.value(), 1000, 1200, false);
    if (!genie) return 1;
    if (!vm::start_genie_animation(*compositor.value(), *genie.value(), from.top, to.bottom, false, 100)) return 1;
    const int frames = 60;
    double total_ms = 0;
    std::uint64_t pixels = 0;
    for (int i = 0; i <= frames; ++i) {
        clock = 0.42 * i / frames;
        const auto t0 = std::chrono::steady_clock::now();
        (void)compositor.value()->commit();
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const vm::comp::RectI b = surface->target->last_bounds();
        pixels += std::uint64_t(std::max(0, b.right - b.left)) * std::uint64_t(std::max(0, b.bottom - b.top));
    }
    std::printf("flight of %zu strips: %.2f ms per frame, %.0f pixels presented per frame (%llu frames)\n",
                strips.value().size(), total_ms / (frames + 1), double(pixels) / (frames + 1),
                static_cast<unsigned long long>(surface->target->presented_frames()));
    surface->target.reset();
    DestroyWindow(surface->flight_window);
    return 0;
}
