// The floors of the dock-wide benchmark's magnifying figure: the least a program must do to show
// a layered picture of the dock's size at the dock's present rate. It keeps one 32-bit DIB of
// the window's size, changes part of it each frame and shows it with UpdateLayeredWindowIndirect
// and that part as the dirty rectangle, paced by a high-resolution waitable timer on a fixed
// grid, waiting in MsgWaitForMultipleObjects.
//   present_floor.exe <left> <top> <width> <height> <presents per s> <stop file> [outline|icons]
//                     [bubble|bubble-window] [input] [hook]
// Shows frames until <stop file> exists (or ten minutes pass), then prints "presents <n>" and
// "seconds <s>". The picture is click-through, so the pointer gives it no input to handle.
// With no mode a band a quarter of the window wide moves along an opaque picture (the outline
// never changes). With "outline" the rest of the picture is transparent, so the outline of what
// it shows moves every frame (Wine then shapes the X window anew each time). With "icons" it
// shows what a magnifying dock shows: a bar along the bottom and a row of rounded 48 px icons
// above it that a bump sweeping from end to end and back every 2 s grows up to twice their size,
// the rest transparent; only the icons (and bar ends) that changed are drawn and presented.
// With "icons bubble" a name bubble (a rounded, partly transparent box with a point below) also
// stands above the icon nearest the bump's peak and moves with it, drawn into the same picture;
// with "icons bubble-window" the bubble is drawn once into a small layered window of its own that
// is moved over the picture each frame.
// Two words add the work the dock cannot leave out while the pointer moves over it. "input": an
// input window under the picture, as the dock's, takes each move through its queue on the
// presenting thread (as in the dock) and leaves it to DefWindowProc; with "icons" it lies where
// the bar is always drawn, so it never shows, and the sweep along the bar's middle stays on it.
// "hook": a second thread holds a low-level mouse hook that only passes each event on, looping
// as the island's hook thread does (the island holds one while it has hidden itself), and every
// move waits until that thread has seen it.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/win.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

double now_s() {
    static const double freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / freq;
}

struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

RECT outer(const Box& b, int width, int height) {
    return RECT{std::max(LONG(std::floor(b.left)), 0L), std::max(LONG(std::floor(b.top)), 0L),
                std::min(LONG(std::ceil(b.right)), LONG(width)), std::min(LONG(std::ceil(b.bottom)), LONG(height))};
}

void unite(RECT& into, const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (into.right <= into.left || into.bottom <= into.top) {
        into = r;
        return;
    }
    into = RECT{std::min(into.left, r.left), std::min(into.top, r.top), std::max(into.right, r.right),
                std::max(into.bottom, r.bottom)};
}

// A rounded rectangle of one premultiplied colour drawn over the pixels inside clip, its edge
// smoothed over one pixel.
void fill_rounded(uint32_t* px, int stride, const RECT& clip, const Box& b, float radius, uint32_t colour) {
    const RECT r = outer(b, stride, clip.bottom);
    const LONG x0 = std::max(r.left, clip.left), x1 = std::min(r.right, clip.right);
    const LONG y0 = std::max(r.top, clip.top), y1 = std::min(r.bottom, clip.bottom);
    const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    const float hx = (b.right - b.left) / 2 - radius, hy = (b.bottom - b.top) / 2 - radius;
    const uint32_t sa = colour >> 24;
    for (LONG y = y0; y < y1; ++y) {
        uint32_t* row = px + size_t(y) * size_t(stride);
        const float qy = std::fabs(float(y) + 0.5f - cy) - hy;
        for (LONG x = x0; x < x1; ++x) {
            const float qx = std::fabs(float(x) + 0.5f - cx) - hx;
            const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover <= 0) continue;
            const uint32_t c = uint32_t(cover * 256.0f);
            const uint32_t a = (sa * c) >> 8, keep = 255 - a;
            const uint32_t d0 = row[x];
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t s = (((colour >> shift) & 0xFF) * c) >> 8, o = ((d0 >> shift) & 0xFF) * keep / 255;
                out |= std::min<uint32_t>(s + o, 255) << shift;
            }
            row[x] = out;
        }
    }
}

// The dock's name bubble: a rounded box of 86 % alpha with a point 6 px deep below its middle
// (the box is b less the point), in b's place.
constexpr uint32_t kBubbleColour = 0xDB1C1C1Eu;
constexpr float kBubblePoint = 6;

void draw_bubble(uint32_t* px, int stride, const RECT& clip, const Box& b) {
    const Box box{b.left, b.top, b.right, b.bottom - kBubblePoint};
    fill_rounded(px, stride, clip, box, 7, kBubbleColour);
    const float cx = (b.left + b.right) / 2;
    for (int k = 0; k < int(kBubblePoint); ++k) {
        const float half = kBubblePoint - float(k) - 0.5f;
        fill_rounded(px, stride, clip, Box{cx - half, box.bottom + float(k), cx + half, box.bottom + float(k) + 1}, 0,
                     kBubbleColour);
    }
}

// What a magnifying dock shows, laid out as the dock lays out its bar: each icon grows by the
// bump around the pointer and pushes its neighbours aside, and the bar follows their extent.
class IconRow {
public:
    IconRow(int width, int height) : width_(width), height_(height) {
        const float step = icon_ + gap_;
        count_ = std::max(1, int((float(width) - 2 * pad_ + gap_ - 3.4f * step) / step));
        length_ = 2 * pad_ + float(count_) * icon_ + float(count_ - 1) * gap_;
        origin_ = std::round((float(width) - length_) / 2);
        bar_bottom_ = float(height) - 8;
        range_ = 3 * step;
        icons_.resize(size_t(count_));
    }

    // The middle and top of the icon nearest the bump's peak in the last frame.
    float peak_x() const { return (icons_[peak_].left + icons_[peak_].right) / 2; }
    float peak_top() const { return icons_[peak_].top; }

    // Where every frame draws the bar, away from its rounded ends and smoothed edges: a window
    // under the picture there never shows through it.
    RECT always_covered() const {
        const float top = bar_bottom_ - (icon_ + 2 * pad_);
        return RECT{LONG(std::ceil(origin_)) + 1, LONG(std::ceil(top + bar_radius_)), LONG(std::floor(origin_ + length_)) - 1,
                    LONG(std::floor(bar_bottom_ - bar_radius_))};
    }

    // The picture at t seconds into place; returns the rectangle of pixels that changed. A bubble
    // given is drawn above the peak's icon.
    RECT frame(uint32_t* px, double t, const Box* bubble_size = nullptr) {
        // Along the bar from end to end and back every 2 s, as the benchmark sweeps the pointer.
        const double phase = std::fmod(t, 2.0);
        const float along = float(phase < 1 ? phase : 2 - phase);
        const float cursor = 12 + (length_ - 24) * along;
        const float b = 1.0f, v = b * range_;
        auto dist = [&](float x) { return std::min(std::fabs((x - cursor) / range_), 1.0f); };
        auto sign = [&](float x) { return x > cursor ? 1.0f : (x < cursor ? -1.0f : 0.0f); };
        auto bump = [](float d) { return 2 * d * d * d - 3 * d * d + 1; };
        auto push = [](float d) { return d * d * d * d / 2 + d - d * d * d; };
        const float s0 = sign(0) * push(dist(0)) * v, sl = sign(length_) * push(dist(length_)) * v;
        const float shift = -(s0 + sl) / 2;
        RECT dirty{};
        std::vector<Box> now(icons_.size());
        for (int i = 0; i < count_; ++i) {
            const float cx = pad_ + float(i) * (icon_ + gap_) + icon_ / 2;
            const float size = icon_ * (1 + b * bump(dist(cx)));
            const float centre = origin_ + cx + sign(cx) * push(dist(cx)) * v + shift;
            const float bottom = bar_bottom_ - pad_;
            now[size_t(i)] = Box{centre - size / 2, bottom - size, centre + size / 2, bottom};
        }
        const Box bar{origin_ + s0 + shift, bar_bottom_ - (icon_ + 2 * pad_), origin_ + length_ + sl + shift, bar_bottom_};
        const bool first = !drawn_;
        for (size_t i = 0; i < now.size(); ++i) {
            if (!first && now[i] == icons_[i]) continue;
            unite(dirty, outer(icons_[i], width_, height_));
            unite(dirty, outer(now[i], width_, height_));
        }
        if (first || !(bar == bar_)) {
            // Only the bar's ends move; its middle stays as it was.
            const float reach = 2 * bar_radius_;
            for (const Box& end : {Box{std::min(bar.left, bar_.left) - 1, bar.top, std::max(bar.left, bar_.left) + reach, bar.bottom},
                                   Box{std::min(bar.right, bar_.right) - reach, bar.top, std::max(bar.right, bar_.right) + 1, bar.bottom}})
                unite(dirty, outer(end, width_, height_));
            if (first) unite(dirty, outer(bar, width_, height_));
        }
        icons_ = std::move(now);
        bar_ = bar;
        drawn_ = true;
        peak_ = 0;
        for (size_t i = 0; i < icons_.size(); ++i)
            if (icons_[i].right - icons_[i].left > icons_[peak_].right - icons_[peak_].left) peak_ = i;
        Box bubble{};
        if (bubble_size) {
            const float w = bubble_size->right, h = bubble_size->bottom;
            const float x = std::round(peak_x() - w / 2), y = std::round(peak_top() - 8 - h);
            bubble = Box{x, y, x + w, y + h};
            if (!(bubble == bubble_)) {
                unite(dirty, outer(bubble_, width_, height_));
                unite(dirty, outer(bubble, width_, height_));
            }
        }
        if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return dirty;
        for (LONG y = dirty.top; y < dirty.bottom; ++y)
            std::memset(px + size_t(y) * size_t(width_) + size_t(dirty.left), 0, size_t(dirty.right - dirty.left) * 4);
        RECT clip = dirty;
        fill_rounded(px, width_, clip, bar_, bar_radius_, 0xC0181818u);
        for (size_t i = 0; i < icons_.size(); ++i) {
            static const uint32_t colours[] = {0xFF2D7FD8u, 0xFFE0533Au, 0xFF3FB15Cu, 0xFFE8B22Eu, 0xFF8E5BD6u, 0xFF21A7A0u};
            const Box& c = icons_[i];
            fill_rounded(px, width_, clip, c, 0.225f * (c.right - c.left), colours[i % 6]);
        }
        if (bubble_size) {
            draw_bubble(px, width_, clip, bubble);
            bubble_ = bubble;
        }
        return dirty;
    }

private:
    int width_, height_;
    const float icon_ = 48, gap_ = 8, pad_ = 8, bar_radius_ = 16;
    int count_ = 1;
    float length_ = 0, origin_ = 0, bar_bottom_ = 0, range_ = 1;
    std::vector<Box> icons_;
    Box bar_, bubble_;
    size_t peak_ = 0;
    bool drawn_ = false;
};

// The bubble in a layered window of its own above the picture: drawn once, then only moved.
class BubbleWindow {
public:
    ~BubbleWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    bool create(const wchar_t* cls, const Box& size, float peak_x, float peak_top) {
        w_ = int(size.right), h_ = int(size.bottom);
        at_ = place(peak_x, peak_top);
        hwnd_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, cls,
                                L"bubble", WS_POPUP, at_.x, at_.y, w_, h_, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!hwnd_) return false;
        HDC dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP dib = vm::create_top_down_dib(dc, w_, h_, &bits);
        if (!dib || !bits) return false;
        HGDIOBJ old = SelectObject(dc, dib);
        std::memset(bits, 0, size_t(w_) * size_t(h_) * 4);
        draw_bubble(static_cast<uint32_t*>(bits), w_, RECT{0, 0, w_, h_}, size);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        POINT origin{0, 0};
        SIZE sz{w_, h_};
        const bool ok = UpdateLayeredWindow(hwnd_, nullptr, &at_, &sz, dc, &origin, 0, &blend, ULW_ALPHA) != FALSE;
        SelectObject(dc, old);
        DeleteObject(dib);
        DeleteDC(dc);
        if (ok) ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        return ok;
    }
    void follow(float peak_x, float peak_top) {
        const POINT p = place(peak_x, peak_top);
        if (p.x == at_.x && p.y == at_.y) return;
        at_ = p;
        SetWindowPos(hwnd_, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    POINT place(float peak_x, float peak_top) const {
        return POINT{LONG(std::round(peak_x - float(w_) / 2)), LONG(std::round(peak_top - 8 - float(h_)))};
    }
    HWND hwnd_ = nullptr;
    int w_ = 0, h_ = 0;
    POINT at_{};
};

// The island's hook thread with nothing of its own: a queue, the hook, a loop that takes what
// comes and looks at its stop event at least once a second.
struct HookThread {
    HANDLE stop = nullptr, ready = nullptr, thread = nullptr;
    bool installed = false;

    static LRESULT CALLBACK pass_on(int code, WPARAM wp, LPARAM lp) { return CallNextHookEx(nullptr, code, wp, lp); }

    static DWORD WINAPI run(void* arg) {
        auto* self = static_cast<HookThread*>(arg);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, pass_on, nullptr, 0);
        self->installed = hook != nullptr;
        SetEvent(self->ready);
        while (WaitForSingleObject(self->stop, 0) != WAIT_OBJECT_0) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            MsgWaitForMultipleObjects(1, &self->stop, FALSE, 1000, QS_ALLINPUT);
        }
        if (hook) UnhookWindowsHookEx(hook);
        return 0;
    }

    bool start() {
        stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stop || !ready) return false;
        thread = CreateThread(nullptr, 0, run, this, 0, nullptr);
        if (!thread) return false;
        WaitForSingleObject(ready, INFINITE);
        return installed;
    }

    ~HookThread() {
        if (thread) {
            SetEvent(stop);
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        if (stop) CloseHandle(stop);
        if (ready) CloseHandle(ready);
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: present_floor <left> <top> <width> <height> <presents per s> <stop file> [outline|icons] "
                     "[bubble|bubble-window] [input] [hook]\n");
        return 2;
    }
    const int left = _wtoi(argv[1]), top = _wtoi(argv[2]);
    const int width = std::max(_wtoi(argv[3]), 4), height = std::max(_wtoi(argv[4]), 4);
    const double rate = std::max(_wtof(argv[5]), 1.0);
    const std::wstring stop_file = argv[6];
    const std::wstring mode = argc > 7 ? argv[7] : L"";
    const bool outline = mode == L"outline", icons = mode == L"icons";
    bool bubble_here = false, bubble_own = false, input = false, hook = false;
    for (int i = 8; i < argc; ++i) {
        const std::wstring word = argv[i];
        bubble_here |= icons && word == L"bubble";
        bubble_own |= icons && word == L"bubble-window";
        input |= word == L"input";
        hook |= word == L"hook";
    }
    // A short name's bubble at the dock's size: 13 px text with its margins (26 rows), and the point.
    const Box bubble_size{0, 0, 96, 26 + kBubblePoint};

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoranPresentFloor";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    IconRow row(width, height);
    HookThread hook_thread;
    if (hook && !hook_thread.start()) return 1;
    // Shown once the picture is, just below it, as the dock's visual window stands above its own.
    HWND input_window = nullptr;
    if (input) {
        const RECT in = icons ? row.always_covered() : RECT{0, 0, width, height};
        input_window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                                       wc.lpszClassName, L"floor input", WS_POPUP, left + in.left, top + in.top,
                                       in.right - in.left, in.bottom - in.top, nullptr, nullptr, wc.hInstance, nullptr);
        if (!input_window) return 1;
    }
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT,
                                wc.lpszClassName, L"floor", WS_POPUP, left, top, width, height, nullptr, nullptr,
                                wc.hInstance, nullptr);
    if (!hwnd) return 1;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP dib = vm::create_top_down_dib(dc, width, height, &bits);
    if (!dib || !bits) return 1;
    SelectObject(dc, dib);
    auto* px = static_cast<uint32_t*>(bits);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) px[i] = outline || icons ? 0 : 0xC0202020u;
    if (icons) row.frame(px, 0, bubble_here ? &bubble_size : nullptr);

    // The whole picture once, with its size and place; then only what changed.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    POINT origin{0, 0}, at{left, top};
    SIZE size{width, height};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof info;
    info.hdcSrc = dc;
    info.pptSrc = &origin;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.pptDst = &at;
    info.psize = &size;
    if (!UpdateLayeredWindowIndirect(hwnd, &info)) return 1;
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    if (input_window)
        SetWindowPos(input_window, hwnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    BubbleWindow bubble;
    if (bubble_own && !bubble.create(wc.lpszClassName, bubble_size, left + row.peak_x(), top + row.peak_top())) return 1;
    info.pptDst = nullptr;
    info.psize = nullptr;

    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (!timer) return 1;
    const double period = 1.0 / rate, start = now_s();
    const int band = std::max(width / 4, 1);
    long long presents = 0, frame = 0;
    int last_x0 = -1;
    for (;;) {
        // The stop file is looked at twice a second: the loop itself is what is measured.
        if (frame % int(std::ceil(rate / 2)) == 0 && GetFileAttributesW(stop_file.c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        if (now_s() - start > 600) break;
        GdiFlush();
        RECT dirty{};
        if (icons) {
            dirty = row.frame(px, now_s() - start, bubble_here ? &bubble_size : nullptr);
            if (bubble_own) bubble.follow(left + row.peak_x(), top + row.peak_top());
        } else {
            const int x0 = int((frame * 7) % std::max(width - band, 1));
            const uint32_t colour = 0xFF000000u | uint32_t(frame * 2654435761u & 0x00FFFFFFu);
            dirty = RECT{x0, 0, x0 + band, height};
            if (outline && last_x0 >= 0) {
                // The band moves on: where it was turns transparent again.
                for (int y = 0; y < height; ++y)
                    std::memset(px + size_t(y) * size_t(width) + size_t(last_x0), 0, size_t(band) * 4);
                dirty.left = std::min(dirty.left, LONG(last_x0));
                dirty.right = std::max(dirty.right, LONG(last_x0 + band));
            }
            for (int y = 0; y < height; ++y) {
                uint32_t* line = px + size_t(y) * size_t(width) + size_t(x0);
                for (int x = 0; x < band; ++x) line[x] = colour;
            }
            last_x0 = x0;
        }
        if (dirty.right > dirty.left && dirty.bottom > dirty.top) {
            info.prcDirty = &dirty;
            if (UpdateLayeredWindowIndirect(hwnd, &info)) ++presents;
        }
        ++frame;
        // The next tick of a fixed grid, as the dock's frame clock waits for it.
        // Messages and the window system's events that come meanwhile are taken as they come.
        const double next = start + double(frame) * period;
        for (double wait = next - now_s(); wait > 0; wait = next - now_s()) {
            LARGE_INTEGER due;
            due.QuadPart = -static_cast<LONGLONG>(std::ceil(wait * 1e7));
            SetWaitableTimerEx(timer, &due, 0, nullptr, nullptr, nullptr, 0);
            const DWORD woke = MsgWaitForMultipleObjects(1, &timer, FALSE, DWORD(wait * 1000) + 100, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            if (woke != WAIT_OBJECT_0 + 1) break;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    const double seconds = now_s() - start;
    std::printf("presents %lld\nseconds %.3f\n", presents, seconds);
    std::fflush(stdout);
    CloseHandle(timer);
    DestroyWindow(hwnd);
    if (input_window) DestroyWindow(input_window);
    DeleteDC(dc);
    DeleteObject(dib);
    return 0;
}
