// The close button's window: a per-pixel-alpha layered popup that never takes the focus, a
// timer that follows the flyout, and two low-level hooks (only while the button shows) that
// turn Escape or a click outside into a close request. The hooks never swallow input.
// Where Windows has no such flyout (as under Wine) the button never finds one and goes idle.
#include "panel_close/close_button_win.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/win.h"
#include "panel_close/close_button.h"
#include "runtime/dock_services.h"
#include "shell/system_flyouts.h"

namespace vm {

namespace {

constexpr wchar_t kCloseButtonClass[] = L"VelmoranPanelClose";
constexpr wchar_t kCloseButtonTitle[] = L"Velmoran";
constexpr UINT_PTR kStepTimer = 1;
constexpr UINT WM_CLOSE_REQUEST = WM_APP + 1;

// A steady clock, so a change of the system time can't stretch or skip a fade or the opening wait.
double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct CloseButtonState {
    HWND window = nullptr;
    // Set before the first attempt, so a failed creation isn't repeated on each show.
    bool window_tried = false;
    bool light = false;
    bool hovered = false;
    CloseButtonAnimation anim;
    std::optional<ScreenRect> button_rect;
    bool hidden = true;
    std::int32_t painted_size = 0;
    bool painted_light = false, painted_hovered = false;
    HHOOK keyboard_hook = nullptr, mouse_hook = nullptr;
    bool hooks_installed = false;
    bool changing = false;  // the hooks leave the state alone meanwhile
};

// One state per thread. Low-level hooks are called on the thread that installed them, so they see
// the same state as the window and its timer, and that thread has to keep pumping messages.
thread_local CloseButtonState t_button;

void request_flyout_close();

// Right and bottom edges are exclusive. The button itself counts as inside, because its own
// button-up message handles that click.
bool outside_click(POINT p) {
    const CloseButtonState& s = t_button;
    auto in = [&p](const ScreenRect& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
    if (in(s.anim.flyout)) return false;
    return !(s.button_rect && in(*s.button_rect));
}

// The hook only posts a message, because Windows holds up keyboard input until it returns. Escape
// with Alt held arrives as WM_SYSKEYDOWN, so both messages are checked.
LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam) noexcept {
    if (code == HC_ACTION && (wparam == WM_KEYDOWN || wparam == WM_SYSKEYDOWN)) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
        const CloseButtonState& s = t_button;
        if (key->vkCode == VK_ESCAPE && s.window && !s.changing) PostMessageW(s.window, WM_CLOSE_REQUEST, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK mouse_hook(int code, WPARAM wparam, LPARAM lparam) noexcept {
    if (code == HC_ACTION && (wparam == WM_LBUTTONDOWN || wparam == WM_RBUTTONDOWN)) {
        const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
        const CloseButtonState& s = t_button;
        // Until a flyout has been found its rectangle means nothing, so clicks are ignored.
        if (s.window && !s.changing && s.anim.visible && outside_click(mouse->pt))
            PostMessageW(s.window, WM_CLOSE_REQUEST, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

void install_hooks() {
    CloseButtonState& s = t_button;
    if (s.hooks_installed) return;
    HINSTANCE module = GetModuleHandleW(nullptr);
    s.keyboard_hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, module, 0);
    s.mouse_hook = SetWindowsHookExW(WH_MOUSE_LL, mouse_hook, module, 0);
    // One working hook is enough to count as installed. If both fail, the next step with a visible
    // button tries again.
    s.hooks_installed = s.keyboard_hook || s.mouse_hook;
}

void remove_hooks() {
    CloseButtonState& s = t_button;
    if (s.keyboard_hook) UnhookWindowsHookEx(s.keyboard_hook);
    if (s.mouse_hook) UnhookWindowsHookEx(s.mouse_hook);
    s.keyboard_hook = s.mouse_hook = nullptr;
    s.hooks_installed = false;
}

// SetTimer with the same id replaces the running timer. Marking the state as animating makes the
// next step that finds no fade in progress return to the slow period.
void arm_fast(HWND window) {
    SetTimer(window, kStepTimer, kCloseButtonFastMs, nullptr);
    t_button.anim.animating = true;
}

void paint(HWND window, const ScreenRect& rect) {
    CloseButtonState& s = t_button;
    const std::int32_t size = rect.width();
    if (s.hidden)
        SetWindowPos(window, HWND_TOPMOST, rect.left, rect.top, size, size, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    const std::vector<std::uint8_t> pixels = paint_close_button(size, s.light, s.hovered);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = memory ? vm::create_top_down_dib(screen, size, size, &bits) : nullptr;
    if (dib && bits) {
        // Rows are top-down on both sides and 32-bit rows need no padding, so the pixels copy over
        // in one block.
        std::copy(pixels.begin(), pixels.end(), static_cast<std::uint8_t*>(bits));
        HGDIOBJ old = SelectObject(memory, dib);
        POINT at{rect.left, rect.top}, source{0, 0};
        SIZE extent{size, size};
        // This alpha scales the whole window on top of the per-pixel alpha, so a fade value of
        // 0.875 becomes 223 and the pixels themselves need no fading.
        const long alpha = std::lround(255.0f * s.anim.current);
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(alpha, 0L, 255L)), AC_SRC_ALPHA};
        UpdateLayeredWindow(window, screen, &at, &extent, memory, &source, 0, &blend, ULW_ALPHA);
        // A bitmap can't be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        s.painted_size = size;
        s.painted_light = s.light;
        s.painted_hovered = s.hovered;
        s.hidden = false;
    }
    if (dib) DeleteObject(dib);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// One timer tick: find the flyout, advance the fade, then bring the window, the hooks and the
// timer into line with the result.
void animation_step(HWND window) {
    CloseButtonState& s = t_button;
    // Holds back close requests from the hooks until the rectangles and flags agree again.
    s.changing = true;
    const std::optional<ScreenRect> found = system_flyout_rect();
    const CloseButtonStep step = step_close_button(s.anim, found, now_seconds());
    if (step.paint) {
        paint(window, close_button_rect(s.anim.flyout, GetDpiForSystem(), s.anim.current));
    } else if (!s.hidden) {
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        s.hidden = true;
    }
    RECT r{};
    // Read after painting has moved the window, so the click test uses the place where the button
    // now is.
    if (GetWindowRect(window, &r)) s.button_rect = ScreenRect{r.left, r.top, r.right, r.bottom};
    else s.button_rect.reset();
    // Hooks wait for the first flyout found, so input isn't watched while a flyout is still
    // opening.
    if (s.anim.visible && !step.finished) install_hooks();
    else remove_hooks();
    if (step.finished) {
        KillTimer(window, kStepTimer);
        remove_hooks();
    } else if (step.rearm_ms) {
        SetTimer(window, kStepTimer, *step.rearm_ms, nullptr);
    }
    s.changing = false;
}

// Closing is marked first, so the next step fades out even if the flyout is still on screen. The
// timer keeps running until the flyout is really gone.
void request_flyout_close() {
    CloseButtonState& s = t_button;
    s.anim.closing = true;
    s.hovered = false;
    close_system_flyout();
    if (s.window) arm_fast(s.window);
}

LRESULT CALLBACK close_button_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    CloseButtonState& s = t_button;
    switch (message) {
        // A click on the button must not activate it, or the focus would move away from the
        // flyout.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_NCHITTEST: return HTCLIENT;
        case WM_MOUSEMOVE:
            if (!s.hovered) {
                s.hovered = true;
                // Windows sends one leave message per request, so tracking is asked for again on
                // each new entry.
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
                TrackMouseEvent(&track);
                // Hover changes are painted by the next timer step; the fast period brings that
                // within about 16 ms instead of 60.
                arm_fast(window);
            }
            return 0;
        case WM_MOUSELEAVE:
            s.hovered = false;
            arm_fast(window);
            return 0;
        case WM_LBUTTONUP: request_flyout_close(); return 0;
        case WM_CLOSE_REQUEST:
            // Requests are posted and may arrive late or twice, as when Escape and a click come
            // together. The second finds closing already set and does nothing.
            if (s.anim.visible && s.anim.target > 0 && !s.anim.closing) request_flyout_close();
            return 0;
        case WM_TIMER:
            if (wparam == kStepTimer) {
                animation_step(window);
                return 0;
            }
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND close_button_window() {
    CloseButtonState& s = t_button;
    if (s.window || s.window_tried) return s.window;
    s.window_tried = true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = close_button_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kCloseButtonClass;
    // The class belongs to the process, so finding it already registered is no failure.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    // Created hidden and with no size; painting gives it both place and extent. The tool window
    // style keeps it off the taskbar and out of Alt+Tab.
    s.window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kCloseButtonClass,
                               kCloseButtonTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    return s.window;
}

}  // namespace

void show_panel_close_button(std::uint8_t light) {
    CloseButtonState& s = t_button;
    s.light = light != 0;
    s.anim.seen = false;
    s.anim.closing = false;
    // Starts the 3.5-second wait, during which the timer keeps polling even though nothing is
    // found yet. The fade value is left alone, so a show during a fade-out carries on from there.
    s.anim.shown_at = now_seconds();
    HWND window = close_button_window();
    if (!window) return;
    arm_fast(window);
}

// With a window the button fades along with the flyout; without one there is nothing to animate
// and the flyout is closed directly.
void dismiss_open_flyout() {
    if (!system_flyout_rect()) return;
    if (t_button.window) request_flyout_close();
    else close_system_flyout();
}

HWND panel_close_window() { return t_button.window; }

// True from a show until the finishing step clears the time. A dismissal without a show doesn't
// count, though its timer may run.
bool panel_close_polling() { return t_button.anim.shown_at.has_value(); }

}  // namespace vm
