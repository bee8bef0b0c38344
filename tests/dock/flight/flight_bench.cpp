// Not a test: the closing flight of a real notepad in the real dock, watched from outside, beside
// its floor: a bare program that shows a picture of the same size moving along the same path in
// a layered window for the flight's duration, watched the same way. Run by hand through
// tests/dock/flight/flight_bench.sh (a prefix and a display of its own).
//   flight_bench.exe [runs]   the closing flights and their floor (median of runs, 3)
//   flight_bench.exe strips   frame time of a flight of 400 strips in-process
//   flight_bench.exe window W H   a bare layered window of that size made, shown, presented once
//                                 and destroyed, each step timed
//   flight_bench.exe floor L T R B X Y   (started by the first form) the bare flight
//
// A flight window is there from when it is visible until it is destroyed (FindWindowEx on its
// class). Its frames are the changes of what the screen shows over the path above the dock,
// read through GDI as fast as the screen gives them: the first change after the window shows is
// its first picture, the next one its first moving frame.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bar/scene.h"
#include "base/win.h"
#include "flight/flight.h"
#include "flight/flight_rules.h"
#include "flight/flight_win.h"
#include "runtime/dock_names.h"
#include "support/dock_program.h"
#include "support/dock_windows.h"
#include "support/process.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
using BenchClock = std::chrono::steady_clock;

constexpr wchar_t kFloorClass[] = L"VelmoranFlightBenchFloor";
// The flight's animation at speed 100.
constexpr double kGenieSeconds = 0.42;

double ms_between(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Repeated reads of a few rectangles of the screen into kept DIBs, reduced to one hash: what
// moves in a flight passes through them, and small reads keep up with the frames.
class ScreenSampler {
public:
    explicit ScreenSampler(std::vector<RECT> areas) {
        screen_ = GetDC(nullptr);
        for (const RECT& r : areas) {
            Area a;
            a.rect = r;
            a.dc = CreateCompatibleDC(screen_);
            a.dib = vm::create_top_down_dib(screen_, r.right - r.left, r.bottom - r.top, &a.bits);
            a.old = SelectObject(a.dc, a.dib);
            areas_.push_back(a);
        }
    }
    ~ScreenSampler() {
        for (Area& a : areas_) {
            SelectObject(a.dc, a.old);
            DeleteObject(a.dib);
            DeleteDC(a.dc);
        }
        ReleaseDC(nullptr, screen_);
    }
    ScreenSampler(const ScreenSampler&) = delete;
    ScreenSampler& operator=(const ScreenSampler&) = delete;
    std::uint64_t grab() {
        std::uint64_t h = 1469598103934665603ull;
        for (Area& a : areas_) {
            const int w = a.rect.right - a.rect.left, ht = a.rect.bottom - a.rect.top;
            BitBlt(a.dc, 0, 0, w, ht, screen_, a.rect.left, a.rect.top, SRCCOPY);
            GdiFlush();
            const auto* p = static_cast<const std::uint32_t*>(a.bits);
            for (std::size_t i = 0, n = std::size_t(w) * ht; i < n; ++i) h = (h ^ (p[i] & 0xFFFFFF)) * 1099511628211ull;
        }
        return h;
    }

private:
    struct Area {
        RECT rect{};
        HDC dc = nullptr;
        HBITMAP dib = nullptr;
        HGDIOBJ old = nullptr;
        void* bits = nullptr;
    };
    HDC screen_ = nullptr;
    std::vector<Area> areas_;
};

// A visible top-level window of the class (of the process, when given).
HWND find_shown(const wchar_t* cls, DWORD pid) {
    for (HWND w = FindWindowExW(nullptr, nullptr, cls, nullptr); w; w = FindWindowExW(nullptr, w, cls, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if ((!pid || owner == pid) && IsWindowVisible(w)) return w;
    }
    return nullptr;
}

struct Watched {
    bool seen = false, ended = false;
    double appear_ms = 0;          // from the start of the watch
    double first_picture_ms = -1;  // from the window's appearance
    double first_moving_ms = -1;
    double gone_ms = -1;
    double fps = 0;
    int frames = 0;
    double grab_ms = 0;  // one read of the screen, on average
};

// Watches for a window of the class, then its frames until it is destroyed.
Watched watch_flight(const wchar_t* cls, DWORD pid, const std::vector<RECT>& areas, BenchClock::time_point start) {
    Watched w;
    ScreenSampler sampler(areas);
    HWND window = nullptr;
    std::uint64_t last = sampler.grab();
    while (!(window = find_shown(cls, pid))) {
        if (BenchClock::now() - start > 20s) return w;
        last = sampler.grab();
    }
    const auto appear = BenchClock::now();
    w.seen = true;
    w.appear_ms = ms_between(start, appear);
    std::vector<double> changes;
    long grabs = 0;
    double grabbing = 0;
    while (IsWindow(window)) {
        if (BenchClock::now() - appear > 20s) return w;
        const auto t0 = BenchClock::now();
        const std::uint64_t h = sampler.grab();
        const auto t1 = BenchClock::now();
        ++grabs;
        grabbing += ms_between(t0, t1);
        // What the screen showed sometime during the read.
        if (h != last && IsWindow(window)) changes.push_back(ms_between(appear, t0 + (t1 - t0) / 2));
        last = h;
    }
    w.ended = true;
    w.gone_ms = ms_between(appear, BenchClock::now());
    w.grab_ms = grabs ? grabbing / grabs : 0;
    w.frames = static_cast<int>(changes.size());
    if (!changes.empty()) w.first_picture_ms = changes.front();
    if (changes.size() > 1) {
        w.first_moving_ms = changes[1];
        w.fps = (changes.size() - 1) / std::max((changes.back() - changes.front()) / 1000.0, 1e-3);
    }
    return w;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print_watched(const char* who, int run, double close_ms, const Watched& w) {
    if (!w.seen || !w.ended) {
        std::printf("%s run %d: %s\n", who, run, w.seen ? "window never went" : "no window seen");
        return;
    }
    std::printf(
        "%s run %d: close to window %.0f ms; from the window: first picture %.0f ms, first moving frame %.0f ms, "
        "gone %.0f ms; %d frames, %.1f frames/s (screen read %.1f ms)\n",
        who, run, close_ms, w.first_picture_ms, w.first_moving_ms, w.gone_ms, w.frames, w.fps, w.grab_ms);
}

struct Figures {
    std::vector<double> to_moving, from_close_to_moving, length, fps;
    void add(double close_ms, const Watched& w) {
        if (!w.seen || !w.ended) return;
        to_moving.push_back(w.first_moving_ms);
        from_close_to_moving.push_back(close_ms + w.first_moving_ms);
        length.push_back(w.gone_ms);
        fps.push_back(w.fps);
    }
};

// ---- The floor: one picture moving along the flight's path in a layered window -------------

int run_floor(int argc, wchar_t** argv) {
    if (argc < 8) return 2;
    const RECT from{_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5])};
    const POINT to{_wtoi(argv[6]), _wtoi(argv[7])};
    const int pw = from.right - from.left, ph = from.bottom - from.top;
    // The window covers the path: from the picture's place down to the item.
    const RECT path{std::min<LONG>(from.left, to.x), from.top, std::max<LONG>(from.right, to.x + 1),
                    std::max<LONG>(from.bottom, to.y + 1)};
    const int ww = path.right - path.left, wh = path.bottom - path.top;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kFloorClass;
    RegisterClassExW(&wc);
    // The picture is there before the window (the dock has it from before the close).
    HDC mem = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP dib = vm::create_top_down_dib(mem, ww, wh, &bits);
    SelectObject(mem, dib);
    auto* px = static_cast<std::uint32_t*>(bits);
    std::vector<std::uint32_t> picture(std::size_t(pw) * ph);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) picture[std::size_t(y) * pw + x] = 0xFF000000u | (x * 255 / pw) << 16 | (y * 255 / ph) << 8 | 0x80;
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                                  kFloorClass, L"", WS_POPUP, path.left, path.top, ww, wh, nullptr, nullptr, instance,
                                  nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    LARGE_INTEGER f, c0;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c0);
    RECT last{0, 0, 0, 0};
    bool first = true;
    for (;;) {
        LARGE_INTEGER c;
        QueryPerformanceCounter(&c);
        const double x = std::min(double(c.QuadPart - c0.QuadPart) / f.QuadPart / kGenieSeconds, 1.0);
        // The picture shrinks towards the item as it goes down: drawn here as a shrinking copy.
        const double k = 1 - x;
        const int w = std::max(1, int(pw * k)), h = std::max(1, int(ph * k));
        const int left = int((from.left - path.left) * k + (to.x - path.left) * x);
        const int top = int((from.top - path.top) * k + (to.y - path.top) * x - h * x);
        const RECT now{left, std::max(top, 0), std::min(left + w, ww), std::min(std::max(top, 0) + h, wh)};
        for (LONG y = last.top; y < last.bottom; ++y) std::memset(px + std::size_t(y) * ww + last.left, 0, (last.right - last.left) * 4);
        for (LONG y = now.top; y < now.bottom; ++y)
            for (LONG xx = now.left; xx < now.right; ++xx)
                px[std::size_t(y) * ww + xx] = picture[std::size_t((y - now.top) * ph / h) * pw + (xx - now.left) * pw / w];
        RECT dirty{std::min(last.left, now.left), std::min(last.top, now.top), std::max(last.right, now.right),
                   std::max(last.bottom, now.bottom)};
        if (first) dirty = now;
        POINT src{0, 0};
        SIZE size{ww, wh};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof info;
        info.hdcSrc = mem;
        info.pptSrc = &src;
        info.psize = first ? &size : nullptr;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        info.prcDirty = first ? nullptr : &dirty;
        UpdateLayeredWindowIndirect(window, &info);
        first = false;
        last = now;
        if (x >= 1) break;
        Sleep(16);
    }
    DestroyWindow(window);
    DeleteObject(dib);
    DeleteDC(mem);
    return 0;
}

// ---- The real dock with notepads -----------------------------------------------------------

int run_flights(int runs) {
    vm::test::FolderDock dock(R"({"islandEnabled": false})");
    if (!vm::test::wait_until([&] {
            auto w = vm::test::find_dock_window_set(dock.process().pid());
            return w.visual && IsWindowVisible(w.visual);
        })) {
        std::fprintf(stderr, "flight_bench: the dock did not show\n%s", dock.err().c_str());
        return 1;
    }
    const RECT dock_rect = vm::test::window_rect_of(vm::test::find_dock_window_set(dock.process().pid()).visual);
    const RECT place{200, 150, 900, 650};
    // Above the dock (its items move when the closed app's one goes): a band along the picture's
    // left edge, which moves towards the item from the first frame, and one over the path's
    // width just above the dock, which all of the picture passes through.
    const LONG right = std::max<LONG>(place.right, (dock_rect.left + dock_rect.right) / 2 + 200);
    const std::vector<RECT> area{{place.left, place.top, place.left + 64, dock_rect.top},
                                 {place.left, dock_rect.top - 48, right, dock_rect.top}};
    Figures dock_figures, floor_figures;
    for (int run = 1; run <= runs; ++run) {
        vm::test::Child notepad = vm::test::Child::start(vm::test::system_program(L"notepad.exe"), L"");
        HWND window = nullptr;
        if (!vm::test::wait_until([&] { return (window = vm::test::find_window_of_process(notepad.pid())) != nullptr; })) {
            std::fprintf(stderr, "flight_bench: no notepad window\n");
            return 1;
        }
        SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER);
        vm::test::wait_until([&] {
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        });
        // The dock takes the picture of the window in front every 2 s.
        std::this_thread::sleep_for(5s);
        const auto close = BenchClock::now();
        PostMessageW(window, WM_CLOSE, 0, 0);
        const Watched w = watch_flight(vm::kFlightWindowClass, dock.process().pid(), area, close);
        notepad.wait_exit(30s);
        print_watched("dock ", run, w.appear_ms, w);
        dock_figures.add(w.appear_ms, w);

        // The floor, along the same path to the middle of the dock.
        std::this_thread::sleep_for(1s);
        const auto start = BenchClock::now();
        const POINT item{(dock_rect.left + dock_rect.right) / 2, dock_rect.bottom - 8};
        std::wstring args = std::to_wstring(place.left) + L" " + std::to_wstring(place.top) + L" " +
                            std::to_wstring(place.right) + L" " + std::to_wstring(place.bottom) + L" " +
                            std::to_wstring(item.x) + L" " + std::to_wstring(item.y);
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        vm::test::Child floor = vm::test::Child::start(self, L"floor " + args);
        const Watched f = watch_flight(kFloorClass, floor.pid(), area, start);
        floor.wait_exit(30s);
        print_watched("floor", run, 0, f);
        floor_figures.add(0, f);
    }
    if (dock_figures.length.size() != std::size_t(runs)) std::fprintf(stderr, "%s", dock.err().c_str());
    const double length = median(dock_figures.length), floor_length = median(floor_figures.length);
    std::printf("median of %d: close to first moving frame %.0f ms (window to first moving frame %.0f ms), "
                "%.1f frames/s, flight %.0f ms from its window; floor: first moving frame %.0f ms, %.1f frames/s, "
                "%.0f ms; length ratio %.2f\n",
                runs, median(dock_figures.from_close_to_moving), median(dock_figures.to_moving),
                median(dock_figures.fps), length, median(floor_figures.to_moving), median(floor_figures.fps),
                floor_length, floor_length > 0 ? length / floor_length : 0.0);
    return dock_figures.length.size() == std::size_t(runs) ? 0 : 1;
}

// ---- In-process: the frame time of 400 strips ------------------------------------------------

int run_strips() {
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
        clock = kGenieSeconds * i / frames;
        const auto t0 = BenchClock::now();
        (void)compositor.value()->commit();
        total_ms += ms_between(t0, BenchClock::now());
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

}  // namespace

// A bare layered window of the given size, three times: made, shown, one whole picture
// presented and destroyed, each step timed (a window over the whole monitor is one Wine hands to
// the window manager; without one, destroying it waits two seconds).
int run_window(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const int ww = _wtoi(argv[2]), wh = _wtoi(argv[3]);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kFloorClass;
    RegisterClassExW(&wc);
    HDC mem = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP dib = vm::create_top_down_dib(mem, ww, wh, &bits);
    SelectObject(mem, dib);
    for (int i = 0; i < 3; ++i) {
        const auto t0 = BenchClock::now();
        HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT |
                                          WS_EX_TOPMOST,
                                      kFloorClass, L"", WS_POPUP, 0, 0, ww, wh, nullptr, nullptr, instance, nullptr);
        const auto t1 = BenchClock::now();
        ShowWindow(window, SW_SHOWNOACTIVATE);
        const auto t2 = BenchClock::now();
        POINT src{0, 0};
        SIZE size{ww, wh};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UPDATELAYEREDWINDOWINFO info{};
        info.cbSize = sizeof info;
        info.hdcSrc = mem;
        info.pptSrc = &src;
        info.psize = &size;
        info.pblend = &blend;
        info.dwFlags = ULW_ALPHA;
        UpdateLayeredWindowIndirect(window, &info);
        const auto t3 = BenchClock::now();
        DestroyWindow(window);
        const auto t4 = BenchClock::now();
        std::printf("window %dx%d: made %.1f ms, shown %.1f ms, whole picture %.1f ms, destroyed %.1f ms\n", ww, wh,
                    ms_between(t0, t1), ms_between(t1, t2), ms_between(t2, t3), ms_between(t3, t4));
    }
    DeleteObject(dib);
    DeleteDC(mem);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"window") return run_window(argc, argv);
    if (mode == L"floor") return run_floor(argc, argv);
    if (mode == L"strips") return run_strips();
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 3;
    return run_flights(runs);
}
