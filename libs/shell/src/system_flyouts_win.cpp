// The system flyouts and window helpers over user32, dwmapi and the shell. Windows without these
// flyouts (Windows 10 lacks the Control Center, Wine has none) are found missing and left alone.
#include "shell/system_flyouts.h"

#include <dwmapi.h>
#include <shellapi.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "base/detached_thread.h"
#include "shell/monitor.h"
#include "shell/shell_open.h"
#include "shell/system_info.h"

namespace vm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

float seconds_since(Clock::time_point start) {
    return std::chrono::duration<float>(Clock::now() - start).count();
}

// Checks just the first window FindWindowW returns for the class; a hidden one counts as absent.
HWND visible_window_of_class(const wchar_t* cls) {
    HWND w = FindWindowW(cls, nullptr);
    return w && IsWindowVisible(w) ? w : nullptr;
}

// SetLayeredWindowAttributes fails on a window without this style, so set_alpha calls this first.
// The style is written only when missing.
void ensure_layered(HWND window) {
    LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrW(window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
}

void set_alpha(HWND window, std::uint8_t alpha) {
    ensure_layered(window);
    SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
}

std::int32_t system_dpi() {
    using GetDpiForSystemFn = UINT(WINAPI*)();
    // Looked up at run time because user32 may not export it, and kept in a static so the lookup
    // happens once. Without it the DPI comes from the screen DC, or is 96 (100 % scale) if there
    // is no DC.
    static GetDpiForSystemFn get = reinterpret_cast<GetDpiForSystemFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
    if (get) return std::int32_t(get());
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi;
}

std::optional<ScreenRect> window_rect(HWND window) {
    RECT r{};
    if (!GetWindowRect(window, &r)) return std::nullopt;
    return ScreenRect{r.left, r.top, r.right, r.bottom};
}

// Blocks the calling thread for the whole fade, so it belongs on a helper thread. Progress follows
// the clock, not a step count: a slow step makes the fade coarser, not longer. The end is tested
// after the alpha is set, so the final value is applied too. duration_s is a divisor and must be
// above zero.
void fade_window_alpha(HWND window, float from, float to, float duration_s) {
    const auto start = Clock::now();
    for (;;) {
        const float e = ease_out_cubic(std::min(seconds_since(start) / duration_s, 1.0f));
        set_alpha(window, alpha_byte(from + (to - from) * e));
        if (e >= 1.0f) return;
        std::this_thread::sleep_for(milliseconds(8));
    }
}

// `window` can be set while `open` is false, since the classic overflow window may exist hidden.
// Test `open`, not the handle.
struct OverflowWindow {
    bool open = false;
    HWND window = nullptr;
};

// The XAML window wins when visible; otherwise the classic one is reported, shown or not.
OverflowWindow tray_overflow_window() {
    if (HWND w = visible_window_of_class(kOverflowXamlClass)) return {true, w};
    HWND w = FindWindowW(kOverflowClass, nullptr);
    return {w && IsWindowVisible(w), w};
}

// Polls every 2 ms, for at most 3 seconds, so the window is made transparent soon after it appears
// and then faded in. The flag is cleared on timeout as well as after the fade.
void control_center_fade_in_worker() {
    const auto start = Clock::now();
    while (seconds_since(start) < 3.0f) {
        if (HWND w = visible_window_of_class(kControlCenterClass)) {
            set_alpha(w, 0);
            fade_window_alpha(w, 0, 1, 0.18f);
            break;
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    flyout_flags().control_center_animating = false;
}

// Call this before the chord or URI that opens the Control Center, because the worker has to be
// waiting when the window appears. One already visible is left alone, or it would blink out and
// fade in again.
void begin_control_center_fade_in() {
    if (visible_window_of_class(kControlCenterClass)) return;
    start_guarded_helper(flyout_flags().control_center_animating, start_detached_helper, control_center_fade_in_worker);
}

void fade_out_and_hide_flyout(HWND window) {
    fade_window_alpha(window, 1, 0, 0.15f);
    // Hidden before the alpha goes back to 255: the other order would flash the flyout at full
    // opacity, and skipping the reset would leave it transparent the next time it is shown.
    ShowWindow(window, SW_HIDE);
    set_alpha(window, 255);
    flyout_flags().control_center_animating = false;
}

// Slides the overflow by `offset_of(e)` along the edge while fading it, until the step with e = 1.
template <class Offset, class Alpha>
void slide_overflow(HWND window, ScreenPoint anchor, std::uint8_t edge, float duration_s, Offset offset_of,
                    Alpha alpha_of, bool stop_when_closed) {
    const auto start = Clock::now();
    for (;;) {
        const float e = ease_out_cubic(std::min(seconds_since(start) / duration_s, 1.0f));
        // The displacement is the whole offset for this e, not an increment on the previous step,
        // so late steps don't add up to an error.
        const ScreenPoint d = slide_displacement(offset_of(e), edge);
        place_flyout(window, anchor, edge, d.x, d.y);
        set_alpha(window, alpha_byte(alpha_of(e)));
        if (e >= 1.0f) return;
        // Lets a slide-in end early when the overflow is dismissed halfway; the slide-out passes
        // false and runs to its end.
        if (stop_when_closed && !tray_overflow_window().open) return;
        std::this_thread::sleep_for(milliseconds(8));
    }
}

// Runs one overflow session on a helper thread: opens it by keyboard, slides it in, holds it in
// place until it closes or a close is requested, then slides it out. tray_overflow_running stays
// set for the whole session and must be cleared on every exit, since toggle_tray_overflow starts
// nothing while it is set.
void tray_overflow_worker(ScreenPoint anchor, std::uint8_t edge) {
    auto& flags = flyout_flags();
    send_key_chord(chord::kFocusNotificationArea);
    // The confirm key goes to whatever has the focus, so the notification area gets time to take
    // it first.
    std::this_thread::sleep_for(milliseconds(250));
    send_key_chord(chord::kConfirm);
    const auto start = Clock::now();
    OverflowWindow overflow = tray_overflow_window();
    while (!overflow.open) {
        if (seconds_since(start) > 1.5f) {
            flags.tray_overflow_running = false;
            return;
        }
        std::this_thread::sleep_for(milliseconds(2));
        overflow = tray_overflow_window();
    }
    HWND window = overflow.window;
    set_alpha(window, 0);
    // Scaled by DPI once and used by both slides. If d were 40, the slide-in offset would go 40,
    // 20, 0 as e goes 0, 0.5, 1, and the slide-out would end at 40 * 0.6 = 24.
    const std::int32_t d = slide_distance(system_dpi());
    slide_overflow(
        window, anchor, edge, 0.18f, [&](float e) { return std::int32_t(std::lround((1.0f - e) * float(d))); },
        [](float e) { return e; }, true);
    while (tray_overflow_window().open) {
        if (flags.tray_overflow_close_requested) {
            slide_overflow(
                window, anchor, edge, 0.15f,
                [&](float e) { return std::int32_t(std::lround(e * float(d) * 0.6f)); },
                [](float e) { return 1.0f - e; }, false);
            // Sent after the fade, so the shell closes a window that is already transparent. The
            // wait of up to 0.6 s keeps the alpha reset below from showing it again while it is
            // still closing.
            send_key_chord(chord::kDismiss);
            const auto closing = Clock::now();
            while (tray_overflow_window().open && seconds_since(closing) < 0.6f)
                std::this_thread::sleep_for(milliseconds(5));
            break;
        }
        // Puts the overflow back if it has moved or changed size; place_flyout does nothing when
        // the position already matches.
        place_flyout(window, anchor, edge, 0, 0);
        std::this_thread::sleep_for(milliseconds(16));
    }
    // Also reached when the overflow closed by itself. The window can outlive the session, and a
    // leftover alpha of 0 would make its next opening invisible.
    set_alpha(window, 255);
    flags.tray_overflow_running = false;
}

// A zeroed mouse event moves nothing and presses nothing; it only gives Windows a fresh input
// event, which can lift a refusal to change the foreground.
void send_mouse_nudge() {
    INPUT nudge{};
    nudge.type = INPUT_MOUSE;
    SendInput(1, &nudge, sizeof nudge);
}

// Brings the window to the foreground; a refusal is retried once after a zero mouse input.
template <class Set, class Foreground, class Nudge>
void force_foreground(HWND window, Set set, Foreground foreground, Nudge nudge) {
    // A successful return is not enough; the foreground is read back as well. The result of the
    // second try is ignored.
    if (!set(window) || foreground() != window) {
        nudge();
        set(window);
    }
}

// send_key_chord reaches windows, elevation and input only through this interface, so its logic
// can run against another ChordPlatform.
class SystemChordPlatform final : public ChordPlatform {
public:
    HWND foreground() override { return GetForegroundWindow(); }
    // An empty result means the elevation could not be determined, for instance because the
    // process or its token refused to open. It is kept apart from false so the caller can decide
    // what unknown means.
    std::optional<bool> elevated(HWND window) override {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (!pid) return std::nullopt;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process) return std::nullopt;
        std::optional<bool> out;
        HANDLE token = nullptr;
        if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
            TOKEN_ELEVATION elevation{};
            DWORD size = 0;
            if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                size == sizeof elevation)
                out = elevation.TokenIsElevated != 0;
            CloseHandle(token);
        }
        CloseHandle(process);
        return out;
    }
    HWND dock_window() override { return FindWindowW(kDockWindowClassForChords, nullptr); }
    bool set_foreground(HWND window) override { return SetForegroundWindow(window) != FALSE; }
    void nudge() override { send_mouse_nudge(); }
    // The whole chord goes out in one SendInput call, which keeps other keyboard input from
    // landing between its presses and releases.
    void send(const std::vector<KeyStroke>& strokes) override {
        std::vector<INPUT> inputs;
        for (const auto& s : strokes) {
            INPUT in{};
            in.type = INPUT_KEYBOARD;
            in.ki.wVk = s.vk;
            in.ki.dwFlags = s.up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(in);
        }
        if (!inputs.empty()) SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
    }
};

}  // namespace

// One instance for the process, shared by the callers and the helper threads.
FlyoutFlags& flyout_flags() {
    static FlyoutFlags flags;
    return flags;
}

ChordPlatform& system_chord_platform() {
    static SystemChordPlatform platform;
    return platform;
}

bool start_detached_helper(std::function<void()> body) { return start_detached_thread(std::move(body)); }

// Windows blocks injected keys from reaching a window of higher integrity, so the foreground's
// elevation is checked and the dock may be brought forward first. Without a dock window the chord
// is sent anyway.
void send_key_chord(ChordPlatform& platform, const KeyChord& keys) {
    HWND fg = platform.foreground();
    if (chord_needs_dock_foreground(fg != nullptr, fg ? platform.elevated(fg) : std::nullopt)) {
        if (HWND dock = platform.dock_window()) {
            force_foreground(
                dock, [&](HWND w) { return platform.set_foreground(w); }, [&] { return platform.foreground(); },
                [&] { platform.nudge(); });
        }
    }
    platform.send(chord_strokes(keys));
}

void send_key_chord(const KeyChord& keys) { send_key_chord(system_chord_platform(), keys); }

// The fade-in helper starts first so it is already polling when the chord takes effect. Where
// windows_build is false, the sound settings page opens instead.
void open_sound_flyout() {
    begin_control_center_fade_in();
    if (windows_build()) {
        send_key_chord(chord::kSoundOutput);
        // The first chord is sometimes lost while the shell wakes up.
        start_detached_helper([] {
            // Waits on its own thread so the caller is not held up, and repeats the chord only if
            // the Control Center is still not visible.
            std::this_thread::sleep_for(milliseconds(900));
            if (!visible_window_of_class(kControlCenterClass)) send_key_chord(chord::kSoundOutput);
        });
        return;
    }
    (void)shell_execute(L"open", "ms-settings:sound");
}

// If the opened URI brings up no Control Center window, the fade-in helper gives up after 3
// seconds.
void open_network_flyout(bool available_networks) {
    AllowSetForegroundWindow(ASFW_ANY);
    begin_control_center_fade_in();
    (void)shell_execute(L"open", available_networks ? "ms-availablenetworks:"
                                                    : "ms-actioncenter:controlcenter/&showFooter=true");
}

void toggle_tray_overflow(ScreenPoint anchor, std::uint8_t edge, const HelperStarter& start) {
    if (tray_overflow_window().open) {
        close_system_flyout();
        return;
    }
    auto& flags = flyout_flags();
    // The exchange claims the session in one step, so of two quick toggles only one starts a
    // worker.
    if (flags.tray_overflow_running.exchange(true)) return;
    // Cleared after the claim and before the start; a request left from an earlier session would
    // otherwise close the new one at once.
    flags.tray_overflow_close_requested = false;
    // A failed start must release the claim, or later toggles would return at the exchange.
    if (!start([anchor, edge] { tray_overflow_worker(anchor, edge); })) flags.tray_overflow_running = false;
}

void toggle_tray_overflow(ScreenPoint anchor, std::uint8_t edge) {
    toggle_tray_overflow(anchor, edge, start_detached_helper);
}

// Leaves the window where it is when the monitor or its rectangle can't be read. Size, stacking
// order and activation are kept.
void place_flyout(HWND window, ScreenPoint anchor, std::uint8_t edge, std::int32_t dx, std::int32_t dy) {
    auto monitor = primary_monitor_info();
    if (!monitor) return;
    auto rect = window_rect(window);
    if (!rect) return;
    const ScreenPoint p = flyout_position(monitor->monitor, *rect, anchor, edge, dx, dy);
    if (p.x == rect->left && p.y == rect->top) return;
    SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An open overflow with a running worker is only asked to close, because that worker does the
// slide-out and sends the dismiss chord. A visible Control Center is faded out by a helper under
// the same flag as the fade-in. Anything else gets the dismiss chord directly.
void close_system_flyout() {
    auto& flags = flyout_flags();
    if (flags.tray_overflow_running && tray_overflow_window().open) {
        flags.tray_overflow_close_requested = true;
        return;
    }
    if (HWND cc = visible_window_of_class(kControlCenterClass)) {
        start_guarded_helper(flags.control_center_animating, start_detached_helper,
                             [cc] { fade_out_and_hide_flyout(cc); });
        return;
    }
    send_key_chord(chord::kDismiss);
}

std::optional<ScreenRect> system_flyout_rect() {
    if (HWND cc = visible_window_of_class(kControlCenterClass)) {
        auto rect = window_rect(cc);
        if (!rect) return std::nullopt;
        std::optional<ScreenRect> box;
        // GetWindowRgn copies into an existing region, so an empty one is created first and
        // deleted afterwards. The box is relative to the window's corner, not the screen; without
        // a window region it stays empty.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        if (region) {
            RECT b{};
            if (GetWindowRgn(cc, region) != ERROR && GetRgnBox(region, &b) != ERROR)
                box = ScreenRect{b.left, b.top, b.right, b.bottom};
            DeleteObject(region);
        }
        return control_center_visible_rect(*rect, box, system_dpi());
    }
    OverflowWindow overflow = tray_overflow_window();
    if (!overflow.open) return std::nullopt;
    RECT frame{};
    std::optional<ScreenRect> bounds;
    // The extended frame bounds leave out the invisible borders that GetWindowRect can include.
    if (SUCCEEDED(DwmGetWindowAttribute(overflow.window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame)))
        bounds = ScreenRect{frame.left, frame.top, frame.right, frame.bottom};
    else
        bounds = window_rect(overflow.window);  // DWM refuses without composition
    if (!bounds) return std::nullopt;
    wchar_t cls[64] = {};
    GetClassNameW(overflow.window, cls, 64);
    return overflow_visible_rect(*bounds, std::wstring_view(cls) == kOverflowXamlClass, system_dpi());
}

void activate_window(const std::vector<HWND>& windows) {
    std::vector<bool> minimized;
    // Kept in the order of `windows`, because the plan's indices are used on that list.
    for (HWND w : windows) minimized.push_back(IsIconic(w) != FALSE);
    const ActivationPlan plan = plan_activation(minimized);
    // Raised without activation, so the focus changes once, for the target below.
    for (std::size_t i : plan.raise)
        SetWindowPos(windows[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!plan.target) return;
    HWND target = windows[*plan.target];
    if (IsIconic(target)) {
        ShowWindow(target, SW_RESTORE);
        // Fallback for a window that is still minimized after SW_RESTORE.
        if (IsIconic(target)) SwitchToThisWindow(target, TRUE);
    }
    force_foreground(
        target, [](HWND w) { return SetForegroundWindow(w) != FALSE; }, [] { return GetForegroundWindow(); },
        send_mouse_nudge);
}

// Posted, not sent, so a hung window can't block the caller; each window may still ask the user or
// refuse.
void close_windows(const std::vector<HWND>& windows) {
    for (HWND w : windows) PostMessageW(w, WM_CLOSE, 0, 0);
}

}  // namespace vm
