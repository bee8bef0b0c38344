/*
 * Creates, paints and places single-colour layered windows, each owned by a move-only BackBar that
 * destroys its window at the end. A bar starts hidden and without size; paint_back_bar then does
 * the rest on each call. It compares size and colour with the values stored in the bar, refills
 * the bitmap only on a difference, and then positions and shows the window.
 */
#include "bar/back_bars.h"

#include <utility>

#include "bar/placement.h"
#include "base/win.h"

namespace vm {

// The members' defaults come first, so the assignment finds a null window and destroys nothing.
BackBar::BackBar(BackBar&& o) noexcept { *this = std::move(o); }

BackBar& BackBar::operator=(BackBar&& o) noexcept {
    if (this != &o) {
        if (window) DestroyWindow(window);
        // Leaves the source without a window, so its destructor cannot destroy the one handed
        // over.
        window = std::exchange(o.window, nullptr);
        painted = o.painted;
        width = o.width;
        height = o.height;
        red = o.red;
        green = o.green;
        blue = o.blue;
        alpha = o.alpha;
        visible = o.visible;
    }
    return *this;
}

BackBar::~BackBar() {
    if (window) DestroyWindow(window);
}

std::optional<BackBar> create_back_bar() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!instance) return std::nullopt;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kBackBarClass;
    RegisterClassExW(&wc);  // already registered by an earlier bar: fine
    HWND hwnd = CreateWindowExW(
        WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
        kBackBarClass, L"Velmoran", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return std::nullopt;
    BackBar bar;
    bar.window = hwnd;
    return bar;
}

namespace {

void paint_pixels(BackBar& bar, std::int32_t w, std::int32_t h, std::uint32_t colour) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = vm::create_top_down_dib(screen, w, h, &bits);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        const std::uint32_t px = back_bar_pixel(colour);
        auto* p = static_cast<std::uint32_t*>(bits);
        const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        for (std::size_t i = 0; i < count; ++i) p[i] = px;
        SIZE size{w, h};
        // The null position argument below leaves the window where it is; paint_back_bar places it
        // afterwards.
        POINT src{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(bar.window, screen, nullptr, &size, mem, &src, 0, &blend, ULW_ALPHA);
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(mem, old);
    }
    if (dib) DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

}  // namespace

void paint_back_bar(BackBar& bar, const RECT& rect, std::uint32_t colour, bool wanted,
                    HWND insert_after) {
    const std::int32_t w = rect.right - rect.left;
    const std::int32_t h = rect.bottom - rect.top;
    // Hiding keeps the stored size and colour, so showing the same bar again needs no new bitmap.
    if (w <= 0 || h <= 0 || !wanted) {
        if (bar.visible) {
            SetWindowPos(bar.window, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
            bar.visible = false;
        }
        return;
    }
    // For 0x80102030 red is 0x30, green 0x20 and blue 0x10; 0x80 goes through back_bar_alpha, and
    // its result is what gets compared and stored.
    const auto r = static_cast<std::uint8_t>(colour & 0xFF);
    const auto g = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    const auto b = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    const std::uint8_t a = back_bar_alpha(static_cast<std::uint8_t>(colour >> 24));
    if (!bar.painted || bar.width != w || bar.height != h || bar.red != r || bar.green != g ||
        bar.blue != b || bar.alpha != a) {
        paint_pixels(bar, w, h, colour);
        bar.painted = true;
        bar.width = w;
        bar.height = h;
        bar.red = r;
        bar.green = g;
        bar.blue = b;
        bar.alpha = a;
    }
    // Runs even when nothing was repainted, so a moved rectangle or a changed insert_after takes
    // effect.
    SetWindowPos(bar.window, insert_after, rect.left, rect.top, w, h,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    bar.visible = true;
}

}  // namespace vm
