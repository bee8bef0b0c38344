// Benchmark of the composition layer (not a test): a dock-sized tree (651 x 199, 20 icons,
// shadow, clip, border, label) magnifying under a moving pointer, paced by the frame clock.
// Reports the frame build (scene update and commit: composing, and presenting or handing the
// update to the presenting thread) at p50 and p99, how many frames took over 4 ms, this
// process's CPU per second, all threads (its own times: under Wine another process's read far
// too high) and frames that reached the screen per second, then checks that an idle tree
// presents nothing.
// Run under Wine/Xvfb: wine comp_bench.exe [frames]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "base/win.h"
#include "comp/compositor.h"
#include "comp/frame_clock.h"
#include "demo_scene.h"

// User plus kernel time of this process, in seconds.
static double cpu_seconds() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    auto secs = [](FILETIME f) {
        return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
    };
    return secs(kernel) + secs(user);
}

static double seconds() {
    static LARGE_INTEGER f = [] { LARGE_INTEGER v; QueryPerformanceFrequency(&v); return v; }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// CPU time of one UpdateLayeredWindowIndirect of a grey picture over part of the window.
static double present_cost(HWND hwnd, RECT part, int reps) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    SIZE size{wr.right - wr.left, wr.bottom - wr.top};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = vm::create_top_down_dib(dc, size.cx, size.cy, &bits);
    if (!dib) return 0;
    HGDIOBJ old = SelectObject(dc, dib);
    std::fill_n(static_cast<uint32_t*>(bits), size.cx * size.cy, 0x80404040u);
    bool whole = part.left == 0 && part.top == 0 && part.right == size.cx && part.bottom == size.cy;
    double c0 = cpu_seconds();
    for (int i = 0; i < reps; ++i) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        POINT src{0, 0};
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof info;
        info.psize = whole ? &size : nullptr;
        info.hdcSrc = dc;
        info.pptSrc = &src;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = whole ? nullptr : &part;
        UpdateLayeredWindowIndirect(hwnd, &info);
    }
    double cost = (cpu_seconds() - c0) / reps;
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    return cost;
}

int wmain(int argc, wchar_t** argv) {
    int frames = argc > 1 ? std::max(10, _wtoi(argv[1])) : 240;
    vm::comp::CompositorOptions opts;
    opts.schedule_frames = false;  // the loop below commits, as the dock's loop does
    auto comp = vm::comp::Compositor::create(std::move(opts));
    auto d2d = comp.ok() ? vm::comp::create_d2d_device() : vm::Result<vm::comp::ComPtr<ID2D1Device>>(comp.error());
    if (!d2d.ok()) return std::fprintf(stderr, "bench: %s\n", d2d.error().full().c_str()), 1;
    auto device = comp.value()->create_graphics_device(d2d.value());
    if (!device.ok()) return std::fprintf(stderr, "bench: %s\n", device.error().full().c_str()), 1;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoranCompBench";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName,
                                L"", WS_POPUP, 100, 100, 651, 199, nullptr, nullptr, wc.hInstance, nullptr);
    auto target = comp.value()->create_desktop_window_target(hwnd, true);
    auto scene = comp_demo::build_demo_scene(*comp.value(), *device.value());
    if (!target.ok() || !scene.ok()) return std::fprintf(stderr, "bench: cannot build the tree\n"), 1;
    // A name bubble per icon, shown only under the pointer, as the dock has them.
    std::vector<std::shared_ptr<vm::comp::SpriteVisual>> bubbles;
    for (int i = 0; i < comp_demo::icon_count; ++i) {
        auto surface = device.value()->create_drawing_surface(96, 30);
        if (!surface.ok()) return std::fprintf(stderr, "bench: %s\n", surface.error().full().c_str()), 1;
        auto d = surface.value()->begin_draw();
        if (!d.ok()) return std::fprintf(stderr, "bench: %s\n", d.error().full().c_str()), 1;
        d->context()->Clear(D2D1::ColorF(0.1f, 0.1f, 0.12f, 0.5f + i / 80.0f));
        if (auto e = d->end_draw(); !e.ok()) return 1;
        auto bubble = comp.value()->create_sprite_visual();
        bubble->set_brush(comp.value()->create_surface_brush(surface.value()));
        bubble->set_size({96, 30});
        bubble->set_offset({comp_demo::bar_left + i * 30.0f, 20, 0});
        bubble->set_is_visible(false);
        if (!scene->root->children().insert_at_top(bubble).ok()) return 1;
        bubbles.push_back(bubble);
    }
    target.value()->set_root(scene->root);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    (void)comp.value()->commit();

    auto clock = vm::comp::FrameClock::create();
    std::vector<double> costs;
    uint64_t first = target.value()->frames_on_screen();
    double start = seconds();
    double cpu_start = cpu_seconds();
    for (int i = 0; i < frames; ++i) {
        float along = comp_demo::bar_left + (comp_demo::bar_right - comp_demo::bar_left) * (i % 120) / 120.0f;
        double t0 = seconds();
        comp_demo::place_demo_scene(*scene, along, 1);
        int under = static_cast<int>((along - comp_demo::bar_left) / (comp_demo::icon_px + comp_demo::icon_gap));
        for (int b = 0; b < comp_demo::icon_count; ++b) bubbles[b]->set_is_visible(b == under);
        auto st = comp.value()->commit();
        costs.push_back(seconds() - t0);
        if (!st.ok()) return std::fprintf(stderr, "bench: %s\n", st.error().full().c_str()), 1;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        clock->wait_for_next_frame();
    }
    double elapsed = seconds() - start;
    double cpu = cpu_seconds() - cpu_start;
    uint64_t animated = target.value()->frames_on_screen() - first;
    const double first_frame = costs.front();
    const auto slow = std::count_if(costs.begin(), costs.end(), [](double c) { return c > 0.004; });
    std::sort(costs.begin(), costs.end());
    double median = costs[costs.size() / 2];
    double p99 = costs[std::min(costs.size() - 1, costs.size() * 99 / 100)];

    uint64_t before_idle = target.value()->presented_frames();
    for (int i = 0; i < 60; ++i) {
        (void)comp.value()->commit();
        clock->wait_for_next_frame();
    }
    uint64_t idle = target.value()->presented_frames() - before_idle;
    // Where a frame's CPU goes, each part alone in a loop (CPU time, so the figures hold on
    // a loaded machine): composing the whole window's picture, and presenting one through
    // UpdateLayeredWindowIndirect, whole and as the bar's part only.
    const int reps = 120;
    std::vector<double> builds;
    double c0 = cpu_seconds();
    for (int i = 0; i < reps; ++i) {
        float along = comp_demo::bar_left + (comp_demo::bar_right - comp_demo::bar_left) * (i % 120) / 120.0f;
        double t0 = seconds();
        comp_demo::place_demo_scene(*scene, along, 1);
        if (!comp.value()->render_to_pixels(scene->root, 651, 199).ok()) return 1;
        builds.push_back(seconds() - t0);
    }
    double compose_cpu = (cpu_seconds() - c0) / reps;
    std::sort(builds.begin(), builds.end());
    double present_whole = present_cost(hwnd, {0, 0, 651, 199}, reps);
    double present_bar = present_cost(hwnd, {0, 80, 651, 199}, reps);

    const char* mode = clock->mode() == vm::comp::PacingMode::Timer ? "timer" : "DwmFlush";
    std::printf("comp_bench: %d frames, pacing %s\n", frames, mode);
    std::printf("  frame build while magnifying: p50 %.2f ms, p99 %.2f ms\n", median * 1000, p99 * 1000);
    std::printf("  frames built in over 4 ms: %d of %d (the first, the whole window: %.2f ms)\n", static_cast<int>(slow),
                frames, first_frame * 1000);
    std::printf("  CPU while magnifying: %.0f ms per s\n", cpu / elapsed * 1000);
    std::printf("  presents per second while magnifying: %.1f\n", animated / elapsed);
    std::printf("  frame build without the present: p50 %.2f ms, p99 %.2f ms\n", builds[builds.size() / 2] * 1000,
                builds[std::min(builds.size() - 1, builds.size() * 99 / 100)] * 1000);
    std::printf("  CPU per frame: compose %.2f ms (whole window), present %.2f ms whole, %.2f ms bar part\n",
                compose_cpu * 1000, present_whole * 1000, present_bar * 1000);
    std::printf("  idle: %llu frames presented in 60 frame waits\n", static_cast<unsigned long long>(idle));
    DestroyWindow(hwnd);
    return idle == 0 ? 0 : 2;
}
