// The panel window: a layered, topmost, never-activated popup presented from a DIB through
// UpdateLayeredWindow, with a Direct2D DC render target made once per process. Two low-level
// hooks close it on an outside click or Escape; where they cannot be installed the panel works
// without them. When the window or the drawing resources cannot be made, opening answers false
// and the dock opens the Windows flyout instead.
#include "panel/panel_window.h"

#include <windowsx.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "bar/gdi_painters.h"
#include "notifications/notification_centre.h"
#include "panel/panel_commands.h"
#include "panel/panel_paint.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_names.h"
#include "runtime/dock_services.h"
#include "shell/system_info.h"
#include "system/quick_status.h"
#include "system/status_workers.h"

namespace vm {

using Microsoft::WRL::ComPtr;

namespace {

// Ticks only ask for a frame; the animation's progress comes from the clock, so a late tick skips
// ahead instead of slowing the panel down.
constexpr UINT_PTR kAnimationTimer = 7;
constexpr UINT kAnimationPeriod = 15;
// The Direct2D target is a graphics device of its own (over 100 MB under Wine's software
// rendering): it goes when the panel has stayed closed this long, and comes back when it opens.
constexpr UINT_PTR kReleaseTimer = 8;
constexpr UINT kReleaseAfterMs = 30000;

// An empty view means the panel is hidden, while one with closing_since set is still on screen.
// The two hook handles are both set or both null, and a non-null d2d means that dwrite, target and
// brush exist too.
struct PanelState {
    bool window_created = false;
    HWND window = nullptr;
    bool hooks_installed = false;
    HHOOK keyboard_hook = nullptr, mouse_hook = nullptr;
    std::optional<PanelView> view;
    ComPtr<ID2D1Factory> d2d;
    ComPtr<IDWriteFactory> dwrite;
    ComPtr<ID2D1DCRenderTarget> target;
    ComPtr<ID2D1SolidColorBrush> brush;
    std::wstring text_family, icon_family;
    TextLayoutCache layouts;
    RectI window_rect;  // where the window was last put
};

struct StateCell {
    PanelState state;
    bool in_use = false;
};
// Each thread gets its own cell, so a call from a thread other than the panel's finds no view
// there. in_use therefore guards against re-entry on one thread, not against other threads.
StateCell& cell() {
    thread_local StateCell c;
    return c;
}

// Exclusive access to the thread's panel state; empty when it is already in use further up.
class StateBorrow {
public:
    // held_ records whether this borrow took the flag, so a refused inner borrow leaves the outer
    // one's flag alone when it ends. It reads cell_, which must stay declared before it.
    StateBorrow() : cell_(cell()), held_(!cell_.in_use) {
        if (held_) cell_.in_use = true;
    }
    ~StateBorrow() {
        if (held_) cell_.in_use = false;
    }
    StateBorrow(const StateBorrow&) = delete;
    StateBorrow& operator=(const StateBorrow&) = delete;
    explicit operator bool() const { return held_; }
    // Neither accessor checks held_: test the borrow as a bool before using the state.
    PanelState* operator->() { return &cell_.state; }
    PanelState& operator*() { return cell_.state; }

private:
    StateCell& cell_;
    bool held_;
};

std::mutex& platform_lock() {
    static std::mutex lock;
    return lock;
}
PanelPlatform& platform_slot() {
    static PanelPlatform p;
    return p;
}
// The function is copied under the lock and called after it is released, so a replacement clock
// may itself call use_panel_platform without locking the mutex twice.
PanelClock::time_point now() {
    std::function<PanelClock::time_point()> clock;
    {
        std::lock_guard hold(platform_lock());
        clock = platform_slot().now;
    }
    return clock ? clock() : PanelClock::now();
}
// Windows calls a low-level hook on the thread that installed it, through that thread's message
// loop. This is why the hook procedures can read the thread's own panel state.
HHOOK set_hook(int id, HOOKPROC proc) {
    std::function<HHOOK(int, HOOKPROC)> set;
    {
        std::lock_guard hold(platform_lock());
        set = platform_slot().set_hook;
    }
    if (set) return set(id, proc);
    return SetWindowsHookExW(id, proc, GetModuleHandleW(nullptr), 0);
}

// Read by the hooks and workers without the state: the window never changes once made.
std::atomic<HWND>& known_window() {
    static std::atomic<HWND> w{nullptr};
    return w;
}

// Answers the full monitor rectangle, not the work area, in screen pixels. If the monitor cannot
// be queried, placement goes on with a 1920 by 1080 screen at the origin.
RectI monitor_of(PointI anchor) {
    HMONITOR m = MonitorFromPoint(POINT{anchor.x, anchor.y}, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!m || !GetMonitorInfoW(m, &info)) return RectI{0, 0, 1920, 1080};
    return RectI{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
}

std::atomic<std::size_t>& frame_count() {
    static std::atomic<std::size_t> n{0};
    return n;
}

// Right and bottom edges count as outside, so a panel from 100 to 400 contains x 399 but not 400.
bool inside(const RectI& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

LRESULT CALLBACK panel_wnd_proc(HWND, UINT, WPARAM, LPARAM) noexcept;
LRESULT CALLBACK panel_keyboard_hook(int, WPARAM, LPARAM) noexcept;
LRESULT CALLBACK panel_mouse_hook(int, WPARAM, LPARAM) noexcept;

// Posts the request instead of closing here, which keeps the hooks short. While this thread's
// state is borrowed the request is dropped, so callers must end their own borrow first.
void request_panel_close() {
    HWND w = known_window().load();
    if (w && !cell().in_use) PostMessageW(w, WM_PANEL_CLOSE_REQUEST, 0, 0);
}

// Calling it again with the same value does nothing. After a failed install hooks_installed stays
// false, so the next opening tries again.
void set_panel_hooks(PanelState& s, bool on) {
    if (on == s.hooks_installed) return;
    if (!on) {
        if (s.keyboard_hook) UnhookWindowsHookEx(s.keyboard_hook);
        if (s.mouse_hook) UnhookWindowsHookEx(s.mouse_hook);
        s.keyboard_hook = s.mouse_hook = nullptr;
        s.hooks_installed = false;
        return;
    }
    HHOOK keyboard = set_hook(WH_KEYBOARD_LL, panel_keyboard_hook);
    HHOOK mouse = keyboard ? set_hook(WH_MOUSE_LL, panel_mouse_hook) : nullptr;
    if (!keyboard || !mouse) {
        // All or nothing: without both the panel closes only by its button and the dock.
        if (keyboard) UnhookWindowsHookEx(keyboard);
        return;
    }
    s.keyboard_hook = keyboard;
    s.mouse_hook = mouse;
    s.hooks_installed = true;
}

// Once made, the window is reused by each later opening. A failure leaves window_created false, so
// the next opening tries afresh.
bool create_window(PanelState& s) {
    if (s.window_created) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = panel_wnd_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPanelWindowClass;
    RegisterClassExW(&wc);  // a second registration fails harmlessly
    // The window starts hidden and with no size; present gives it both place and size with the
    // first frame. Since it does not take activation, keys go on to the user's program, and Escape
    // has to come through the keyboard hook.
    HWND w = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPanelWindowClass,
                             kDockWindowTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    if (!w) return false;
    s.window = w;
    s.window_created = true;
    known_window() = w;
    return true;
}

// Everything is built in locals and stored only when all of it succeeded. A failure halfway thus
// leaves d2d null, and the check on the first line can stand for the whole set.
bool create_resources(PanelState& s) {
    if (s.d2d) return true;
    ComPtr<ID2D1Factory> d2d;
    ComPtr<IDWriteFactory> dwrite;
    ComPtr<ID2D1DCRenderTarget> target;
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, d2d.GetAddressOf()))) return false;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(dwrite.GetAddressOf()))))
        return false;
    // The default type: the software one fails under Wine, and Windows picks hardware anyway.
    const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96, 96);
    // Premultiplied BGRA is the layout UpdateLayeredWindow expects for per-pixel alpha. At 96 DPI
    // one drawing unit is one pixel, so the display scale must come from the transform in present.
    if (FAILED(d2d->CreateDCRenderTarget(&props, target.GetAddressOf()))) return false;
    // ClearType needs an opaque background, which this transparent surface does not have, so text
    // is smoothed in grayscale.
    target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    if (FAILED(target->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), brush.GetAddressOf()))) return false;
    ComPtr<IDWriteFontCollection> fonts;
    const auto has = [&](const wchar_t* name) {
        UINT32 index = 0;
        BOOL exists = FALSE;
        return fonts && SUCCEEDED(fonts->FindFamilyName(name, &index, &exists)) && exists;
    };
    // The lambda above holds fonts by reference and sees the collection fetched here. If the fetch
    // fails, fonts stays null and each lookup answers false, which selects the fallback families.
    dwrite->GetSystemFontCollection(fonts.GetAddressOf(), FALSE);
    // Without Segoe (as under Wine) the text falls back to an installed UI font; icon-font
    // glyphs then draw nothing.
    s.text_family = has(L"Segoe UI Variable Text") ? L"Segoe UI Variable Text"
                                                   : installed_family(dwrite.Get(), L"Segoe UI");
    s.icon_family = has(L"Segoe Fluent Icons") ? L"Segoe Fluent Icons" : L"Segoe MDL2 Assets";
    s.d2d = d2d;
    s.dwrite = dwrite;
    s.target = target;
    s.brush = brush;
    return true;
}

// Replaces the elements from the current status but keeps page, anchor and animation. The visible
// height may change, so callers run place_panel afterwards.
void rebuild(PanelView& view) {
    PanelContent content = build_panel_page(view.page, read_quick_status());
    view.elements = std::move(content.elements);
    view.content_height = content.content_height;
    view.visible_height = visible_height_of(view.page, view.content_height);
    // Shrinking content pulls the scroll back: a notifications page going from 900 to 700 high
    // lowers the limit from 280 to 80. The hover is dropped when its index no longer exists.
    view.scroll = std::clamp(view.scroll, 0.0f, std::max(view.content_height - view.visible_height, 0.0f));
    if (view.hover.kind == PanelHover::Kind::Element && view.hover.index >= view.elements.size()) view.hover = {};
}

// Draws one frame into a new bitmap and hands it to the layered window. The caller must hold the
// state borrow, and without resources, view or window nothing happens.
void present(PanelState& s) {
    const float opacity = transparency_enabled() ? 0.9f : 0.97f;
    const QuickStatus status = read_quick_status();
    if (!s.d2d || !s.view || !s.window) return;
    PanelView& view = *s.view;
    const float v = panel_open_value(view, now());
    // The window is larger than the body by the shadow margin on each side: at scale 1.5 that is
    // 42 pixels, so width and height grow by 84. panel_point takes the same margin off again.
    const int m = panel_px(kPanelShadowMargin * view.scale);
    const int left = view.panel_rect.left - m, top = view.panel_rect.top - m;
    const int width = view.panel_rect.width() + 2 * m, height = view.panel_rect.height() + 2 * m;
    if (width <= 0 || height <= 0) return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    // The negative height makes the bitmap top-down, with its first row at the top.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = memory ? CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (dib) {
        HGDIOBJ old = SelectObject(memory, dib);
        RECT rc{0, 0, width, height};
        // The memory DC and its bitmap are new for each frame, so the target has to be bound again
        // each time.
        if (SUCCEEDED(s.target->BindDC(memory, &rc))) {
            s.target->BeginDraw();
            s.target->Clear(D2D1::ColorF(0, 0, 0, 0));
            // The panel grows from 94% to full size around the anchor, and the offset keeps that
            // point still. With v at 0 and the anchor 200 pixels from the window's left, tx is 12,
            // and 0.94 * 200 + 12 is 200 again.
            const float a = 0.94f + 0.06f * v;
            const float k = view.scale * a;
            const float tx = (1 - a) * static_cast<float>(view.anchor.x - left);
            const float ty = (1 - a) * static_cast<float>(view.anchor.y - top);
            s.target->SetTransform(D2D1::Matrix3x2F(k, 0, 0, k, tx, ty));
            PanelPaintResources r{s.target.Get(), s.d2d.Get(), s.dwrite.Get(), s.brush.Get(), s.text_family,
                                  s.icon_family, &s.layouts};
            paint_panel(r, view, status, opacity);
            s.target->SetTransform(D2D1::Matrix3x2F::Identity());
            s.target->EndDraw();
            // Finishes batched GDI work, so the bitmap is complete before it goes to the window.
            GdiFlush();
            // Moving the window makes Wine send a mouse move, which may change the hover and
            // present again: the window is only put when it shows or its place changes.
            const RectI place{left, top, left + width, top + height};
            if (!view.shown || place != s.window_rect) {
                UINT flags = SWP_NOACTIVATE;
                if (!view.shown) flags |= SWP_SHOWWINDOW;
                view.shown = true;
                s.window_rect = place;
                // This call can send messages to panel_wnd_proc before it returns. The handlers
                // there find the state in use and leave, so they cannot start a second frame
                // inside this one.
                SetWindowPos(s.window, HWND_TOPMOST, left, top, width, height, flags);
            }
            POINT dst{left, top}, src{0, 0};
            SIZE size{width, height};
            // The open value fades the whole frame on top of each pixel's own alpha: v of 0.5
            // gives 128.
            BLENDFUNCTION blend{AC_SRC_OVER, 0,
                                static_cast<BYTE>(std::clamp(panel_px(std::clamp(v, 0.0f, 1.0f) * 255.0f), 0, 255)),
                                AC_SRC_ALPHA};
            UpdateLayeredWindow(s.window, screen, &dst, &size, memory, &src, 0, &blend, ULW_ALPHA);
            ++frame_count();
        }
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
        DeleteObject(dib);
    }
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Drops the view at once and removes the hooks, so no system-wide hook runs while the panel is
// closed. It may be called with nothing open, as open_panel does. The graphics resources stay
// until the release timer fires, which makes a quick reopening cheap.
void hide(PanelState& s) {
    s.view.reset();
    set_panel_hooks(s, false);
    if (s.window) {
        KillTimer(s.window, kAnimationTimer);
        if (GetCapture() == s.window) ReleaseCapture();
        ShowWindow(s.window, SW_HIDE);
        if (s.d2d) SetTimer(s.window, kReleaseTimer, kReleaseAfterMs, nullptr);
    }
}

// Stopping the timer first makes it fire once per hide. KillTimer does not remove a WM_TIMER
// already queued, so a late one may arrive after a reopening; the view check then keeps the
// resources in use from being released.
void on_release_timer(HWND w) {
    KillTimer(w, kReleaseTimer);
    StateBorrow s;
    if (!s || s->view) return;
    s->layouts.clear();
    s->brush.Reset();
    s->target.Reset();
    s->dwrite.Reset();
    s->d2d.Reset();
}

// A second call during closing does nothing, so the animation is not restarted. From here on
// moves, presses and releases are ignored and current_panel_page reports no page, though the view
// lives on until on_timer hides it.
void start_close(PanelState& s) {
    if (!s.view || s.view->closing_since) return;
    PanelView& view = *s.view;
    const auto t = now();
    view.value_at_close = opening_value(t - view.opened_at);
    view.closing_since = t;
    view.dragged_slider = kSliderNone;
    if (s.window) {
        if (GetCapture() == s.window) ReleaseCapture();
        // on_timer stops this timer once the opening is complete, so closing has to start it
        // again. If it still runs, the same id just replaces it.
        SetTimer(s.window, kAnimationTimer, kAnimationPeriod, nullptr);
    }
}

// Turns client pixels into logical body coordinates: at scale 2 a client x of 156 becomes 50. The
// signed macros matter because a captured drag can leave the window and send negative positions.
PointF panel_point(const PanelView& view, LPARAM lp) {
    const float x = static_cast<float>(GET_X_LPARAM(lp)) / view.scale - kPanelShadowMargin;
    const float y = static_cast<float>(GET_Y_LPARAM(lp)) / view.scale - kPanelShadowMargin;
    return PointF{x, y};
}

// --- Pointer messages ---

void on_mouse_move(HWND window, LPARAM lp) {
    StateBorrow s;
    if (!s || !s->view || s->view->closing_since) return;
    PanelView& view = *s->view;
    const PointF p = panel_point(view, lp);
    // Windows reports a leave once per request. on_mouse_leave clears the flag, and the next move
    // asks again.
    if (!view.leave_tracking) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, window, 0};
        TrackMouseEvent(&t);
        view.leave_tracking = true;
    }
    // During a drag the slider follows x alone, wherever the pointer is, and the hover stays as it
    // was.
    if (view.dragged_slider != kSliderNone) {
        set_slider_value(view.elements, view.dragged_slider, p.x);
        present(*s);
        return;
    }
    const PanelHover hover = hit_test_panel(view, p.x, p.y);
    // Moves within the same element draw nothing, so a still panel costs no frames.
    if (hover == view.hover) return;
    view.hover = hover;
    present(*s);
}

// Handles sliders alone; other actions wait for on_button_up.
void on_button_down(HWND window, LPARAM lp) {
    StateBorrow s;
    if (!s || !s->view || s->view->closing_since) return;
    PanelView& view = *s->view;
    const PointF p = panel_point(view, lp);
    const PanelHover hit = hit_test_panel(view, p.x, p.y);
    if (hit.kind != PanelHover::Kind::Element) return;
    const PanelElement& e = view.elements[hit.index];
    if (!e.action || e.action->kind != PanelActionKind::Slider) return;
    const auto which = static_cast<std::uint8_t>(e.action->value);
    // From x 50 rightwards a press starts a drag, and the capture keeps moves coming when the
    // pointer leaves the window. Left of it, a press on the volume slider toggles mute and other
    // sliders ignore it.
    if (p.x >= 50) {
        view.dragged_slider = which;
        set_slider_value(view.elements, which, p.x);
        SetCapture(window);
        present(*s);
    } else if (which == kSliderVolume) {
        toggle_panel_mute();
        present(*s);
    }
}

void on_button_up(HWND window, LPARAM lp) {
    std::optional<PanelAction> action;
    bool close = false;
    {
        StateBorrow s;
        if (!s || !s->view || s->view->closing_since) return;
        PanelView& view = *s->view;
        // The release that ends a drag is not a click as well, so it returns before the hit test.
        if (view.dragged_slider != kSliderNone) {
            view.dragged_slider = kSliderNone;
            if (GetCapture() == window) ReleaseCapture();
            return;
        }
        const PointF p = panel_point(view, lp);
        const PanelHover hit = hit_test_panel(view, p.x, p.y);
        if (hit.kind == PanelHover::Kind::Close) close = true;
        else if (hit.kind == PanelHover::Kind::Element) action = click_action(view, hit.index, p.x, p.y);
    }
    // The commands reopen, refresh or close the panel, so the state is free again here.
    if (close) close_panel();
    else if (action) panel_command(window, *action);
}

void on_mouse_leave() {
    StateBorrow s;
    if (!s || !s->view) return;
    s->view->leave_tracking = false;
    if (s->view->hover.kind == PanelHover::Kind::None) return;
    s->view->hover = {};
    present(*s);
}

void on_timer() {
    StateBorrow s;
    if (!s) return;
    // A tick with no view left is answered by hide, which also stops the timer.
    if (!s->view) {
        hide(*s);
        return;
    }
    PanelView& view = *s->view;
    const auto t = now();
    if (view.closing_since) {
        // This limit and the 180 ms below must match the durations in panel_open_value and
        // opening_value. A shorter limit would cut the animation off, a longer one would keep
        // drawing finished frames.
        if (t - *view.closing_since >= std::chrono::milliseconds(140)) hide(*s);
        else present(*s);
        return;
    }
    // present reads the clock after t was taken. When t has reached 180 ms, the frame just drawn
    // therefore shows the fully open panel, and the timer can stop without leaving it slightly
    // small.
    present(*s);
    if (t - view.opened_at >= std::chrono::milliseconds(180)) KillTimer(s->window, kAnimationTimer);
}

void on_close_request() {
    {
        StateBorrow s;
        if (!s || !s->view) return;
        // Requests in the first 300 ms after opening are dropped, not delayed: Escape pressed
        // after 200 ms has to be pressed again. The borrow ends with this block because
        // close_panel takes its own.
        if (now() - s->view->opened_at < std::chrono::milliseconds(300)) return;
    }
    close_panel();
}

void on_scroll(int delta) {
    StateBorrow s;
    if (!s || !s->view || s->view->page != PanelPage::Notifications) return;
    PanelView& view = *s->view;
    const float next = scrolled(view.scroll, delta, view.content_height, view.visible_height);
    // Other elements lie under the pointer after a scroll, so the hover is cleared until the next
    // move finds it again.
    view.hover = {};
    if (next == view.scroll) return;
    view.scroll = next;
    present(*s);
}

// Handlers borrow the state themselves, so a message that arrives while it is in use changes
// nothing.
LRESULT CALLBACK panel_wnd_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    switch (msg) {
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        // The whole window counts as client area, so pointer input arrives as the client messages
        // handled below.
        case WM_NCHITTEST: return HTCLIENT;
        case WM_TIMER:
            if (wp == kReleaseTimer) {
                on_release_timer(w);
                return 0;
            }
            if (wp != kAnimationTimer) break;
            on_timer();
            return 0;
        case WM_MOUSEMOVE: on_mouse_move(w, lp); return 0;
        case WM_LBUTTONDOWN: on_button_down(w, lp); return 0;
        case WM_LBUTTONUP: on_button_up(w, lp); return 0;
        case WM_MOUSELEAVE: on_mouse_leave(); return 0;
        default:
            if (msg == WM_QUICK_STATUS_CHANGED) {
                refresh_panel(w);
                return 0;
            }
            if (msg == WM_PANEL_CLOSE_REQUEST) {
                on_close_request();
                return 0;
            }
            if (msg == WM_PANEL_SCROLL) {
                // The hook sent the signed delta through intptr_t, so -120 comes back as -120.
                on_scroll(static_cast<int>(static_cast<std::intptr_t>(wp)));
                return 0;
            }
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// Watches for Escape without swallowing it: the key still goes to the next hook and the active
// program. A closing panel reports no page, so it gets no further request.
LRESULT CALLBACK panel_keyboard_hook(int code, WPARAM wp, LPARAM lp) noexcept {
    if (code == HC_ACTION && (wp == WM_KEYDOWN || wp == WM_SYSKEYDOWN)) {
        const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
        if (k->vkCode == VK_ESCAPE && current_panel_page() != kNoPanelPage) request_panel_close();
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// Sees pointer input across the whole desktop, in screen coordinates like panel_rect. Presses
// inside anchor_rect are left to the tray button, whose toggle would otherwise reopen a panel just
// closed. The wheel is passed on only when the notifications page has more content than it shows.
LRESULT CALLBACK panel_mouse_hook(int code, WPARAM wp, LPARAM lp) noexcept {
    if (code == HC_ACTION) {
        bool close = false;
        std::optional<int> scroll;
        HWND window = nullptr;
        {
            StateBorrow s;
            if (s && s->view) {
                const auto* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(lp);
                const PanelView& view = *s->view;
                window = s->window;
                if ((wp == WM_LBUTTONDOWN || wp == WM_RBUTTONDOWN) && !view.closing_since &&
                    !inside(view.panel_rect, m->pt.x, m->pt.y) && !inside(view.anchor_rect, m->pt.x, m->pt.y))
                    close = true;
                if (wp == WM_MOUSEWHEEL && view.page == PanelPage::Notifications && window &&
                    inside(view.panel_rect, m->pt.x, m->pt.y) && view.content_height > view.visible_height)
                    scroll = static_cast<short>(HIWORD(m->mouseData));
            }
        }
        // The borrow above has ended by now; inside it, request_panel_close would see the state in
        // use and drop the request.
        if (close) request_panel_close();
        if (scroll && window) PostMessageW(window, WM_PANEL_SCROLL, static_cast<WPARAM>(static_cast<std::intptr_t>(*scroll)), 0);
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

// --- The dock's entry points ---

bool open_panel(PanelPage page, PointI anchor, std::uint8_t edge, bool light, RectI button) {
    {
        StateBorrow s;
        if (!s) return false;
        // Drops any open panel without its closing animation, so the new view starts from a clean
        // slate. This also sets the release timer when resources exist, which is why that timer is
        // stopped below.
        hide(*s);
        create_window(*s);
        if (s->window) KillTimer(s->window, kReleaseTimer);
        create_resources(*s);
        if (!s->window_created || !s->d2d) return false;
        PanelView view;
        view.page = page;
        view.anchor = anchor;
        view.button_rect = button;
        view.edge = edge;
        view.light = light;
        view.scale = static_cast<float>(GetDpiForSystem()) / 96.0f;
        view.opened_at = now();
        // Placement depends on the visible height found by rebuild, so this order matters.
        rebuild(view);
        view.scroll = 0;
        place_panel(view, monitor_of(anchor));
        s->view = std::move(view);
        set_panel_hooks(*s, true);
        SetTimer(s->window, kAnimationTimer, kAnimationPeriod, nullptr);
        // Shows the first frame at once instead of waiting 15 ms for the first tick.
        present(*s);
    }
    // Runs after the borrow has ended, so calls that reach back into the panel state are not
    // refused. The first frame shows the status as already known, and WM_QUICK_STATUS_CHANGED
    // redraws the page later.
    switch (page) {
        case PanelPage::Network: start_network_status_worker(true); break;
        case PanelPage::Sound: refresh_panel_audio(); break;
        case PanelPage::QuickSettings:
            refresh_panel_audio();
            start_display_status_worker();
            break;
        case PanelPage::Notifications: mark_notifications_seen(); break;
        case PanelPage::Bluetooth:
            start_network_status_worker(false);
            start_bluetooth_devices_worker();
            break;
    }
    return true;
}

// The same page closes the panel, another page replaces it. While closing, current_panel_page
// reports no page, so a click then opens the panel again. The range check must come before the
// cast to PanelPage.
bool toggle_panel(std::uint8_t page, PointI anchor, std::uint8_t edge, std::uint8_t light, RectI button) {
    if (page > 4) return false;
    if (current_panel_page() == page) {
        close_panel();
        return true;
    }
    return open_panel(static_cast<PanelPage>(page), anchor, edge, light != 0, button);
}

void close_panel() {
    StateBorrow s;
    if (s) start_close(*s);
}

void hide_panel() {
    StateBorrow s;
    if (s) hide(*s);
}

// Still true during the closing animation, when current_panel_page already reports no page.
bool is_panel_open() {
    StateBorrow s;
    return s && s->view.has_value();
}

std::uint8_t current_panel_page() {
    StateBorrow s;
    if (!s || !s->view || s->view->closing_since) return kNoPanelPage;
    return static_cast<std::uint8_t>(s->view->page);
}

// Keeps the scroll, within its new limits, and the animation. The rectangles are computed again
// because a new height moves the panel: on the bottom edge its top shifts while its foot stays by
// the anchor.
void refresh_panel(HWND window) {
    StateBorrow s;
    if (!s || !s->view) return;
    rebuild(*s->view);
    place_panel(*s->view, monitor_of(s->view->anchor));
    (void)window;
    present(*s);
}

void present_panel(HWND) {
    StateBorrow s;
    if (s) present(*s);
}

// Null until the first successful creation, and readable from other threads because the handle is
// atomic.
HWND panel_window() { return known_window().load(); }

// Works from a copy because open_panel takes its own borrow and clears the old view. A panel that
// is still closing has a view too, so it opens again on the new page.
void switch_panel_page(PanelPage page) {
    std::optional<PanelView> view = panel_view_copy();
    if (view) open_panel(page, view->anchor, view->edge, view->light, view->button_rect);
}

void refresh_network_page() {
    if (current_panel_page() == static_cast<std::uint8_t>(PanelPage::Network)) start_network_status_worker(false);
}

void refresh_quick_settings_page() {
    if (current_panel_page() != static_cast<std::uint8_t>(PanelPage::QuickSettings)) return;
    refresh_panel_audio();
    start_display_status_worker();
}

std::optional<PanelView> panel_view_copy() {
    StateBorrow s;
    if (!s) return std::nullopt;
    return s->view;
}

bool panel_hooks_installed() {
    StateBorrow s;
    return s && s->hooks_installed;
}

std::size_t panel_frames_presented() { return frame_count().load(); }

// The swap returns the previous platform, so a test can put it back. Empty functions mean the real
// hook call and clock.
PanelPlatform use_panel_platform(PanelPlatform platform) {
    std::lock_guard hold(platform_lock());
    std::swap(platform_slot(), platform);
    return platform;
}

}  // namespace vm
