// The flights' windows and the start of a minimise flight. A flight window is a layered,
// click-through, topmost window that shows the strips (over the monitor for a minimise flight); while the picture of
// a minimising window is being taken, a second one shows the window's live thumbnail at its
// old place. Where the desktop window manager gives no thumbnail (Wine), no minimise flight
// starts: the window simply minimises.
#include "flight/flight_win.h"

#include <algorithm>
#include <memory>

#include "base/detached_thread.h"
#include "flight/flight_rules.h"
#include "previews/thumbnails.h"
#include "runtime/app.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_names.h"
#include "runtime/screen_space.h"
#include "shell/system_info.h"

namespace vm {

namespace {

constexpr DWORD kFlightExStyle = WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP | WS_EX_LAYERED | WS_EX_TOOLWINDOW |
                                 WS_EX_TRANSPARENT | WS_EX_TOPMOST;

// Registered once per process; the outcome is remembered.
bool flight_class_registered(HINSTANCE instance) {
    static const bool registered = [instance] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = instance;
        wc.lpszClassName = kFlightWindowClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

std::optional<ScreenRect> window_work_area(HWND window) {
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    return ScreenRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

// The resize frame at the window's DPI (the system's DPI where the newer calls are missing).
std::int32_t resize_frame(HWND window) {
    using ForDpi = int(WINAPI*)(int, UINT);
    using DpiOf = UINT(WINAPI*)(HWND);
    HMODULE user = GetModuleHandleW(L"user32.dll");
    static const auto for_dpi =
        reinterpret_cast<ForDpi>(reinterpret_cast<void*>(GetProcAddress(user, "GetSystemMetricsForDpi")));
    static const auto dpi_of = reinterpret_cast<DpiOf>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
    if (for_dpi && dpi_of) {
        const UINT dpi = dpi_of(window);
        if (dpi) return for_dpi(SM_CXFRAME, dpi) + for_dpi(SM_CXPADDEDBORDER, dpi);
    }
    return GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
}

class DockFlightServices final : public FlightServices {
public:
    ThumbnailApi& thumbnails() override { return dwm_thumbnails(); }
    bool start_capture(CaptureRequest request) override {
        // The sender moves only; the body holds it through a shared cell. When no thread
        // starts, the body, the request and with it the sender are dropped.
        auto held = std::make_shared<CaptureRequest>(std::move(request));
        return start_detached_thread([held] { capture_minimizing_window(std::move(*held)); });
    }
    std::optional<WINDOWPLACEMENT> placement(HWND window) override {
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        if (!GetWindowPlacement(window, &p)) return std::nullopt;
        return p;
    }
    MinimizeSource source_inputs(HWND window, const WINDOWPLACEMENT& p, const App& app) override {
        MinimizeSource s;
        s.restore_maximized = (p.flags & WPF_RESTORETOMAXIMIZED) != 0;
        if (s.restore_maximized) {
            s.nearest_work = window_work_area(window);
            s.thick_frame = (GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME) != 0;
            s.frame = resize_frame(window);
        }
        auto remembered = app.window_rects.find(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window)));
        if (remembered != app.window_rects.end()) s.remembered = remembered->second;
        s.normal = {p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
                    p.rcNormalPosition.bottom};
        if (auto primary = primary_monitor_info()) {
            s.primary_monitor = primary->monitor;
            s.primary_work = primary->work;
        }
        return s;
    }
};

}  // namespace

std::optional<HWND> create_flight_window(const ScreenRect& rect) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!instance || !flight_class_registered(instance)) return std::nullopt;
    HWND window = CreateWindowExW(kFlightExStyle, kFlightWindowClass, L"", WS_POPUP, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (!window) return std::nullopt;
    return window;
}

Result<FlightSurface> create_flight_surface(comp::Compositor& compositor, const ScreenRect& rect) {
    auto window = create_flight_window(rect);
    if (!window) return Err{"no se pudo crear la ventana del vuelo", "", 0};
    auto target = compositor.create_desktop_window_target(*window, true);
    if (!target) {
        DestroyWindow(*window);
        return target.error();
    }
    auto root = compositor.create_container_visual();
    // The root covers the monitor, so a clip below the destination has a rectangle to cut.
    root->set_size({static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top)});
    target.value()->set_root(root);
    return FlightSurface{std::move(target.value()), *window, std::move(root)};
}

void place_flight_below(Flight& flight, HWND above) {
    constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (flight.flight_window) SetWindowPos(flight.flight_window, above, 0, 0, 0, 0, kFlags);
    if (flight.thumbnail_window) SetWindowPos(flight.thumbnail_window, flight.flight_window, 0, 0, 0, 0, kFlags);
}

void capture_minimizing_window(CaptureRequest request) {
    request.sender.send(capture_screen_area(request.rect));
}

FlightServices& dock_flight_services() {
    static DockFlightServices services;
    return services;
}

void animate_window_minimize(App& app, const std::vector<HWND>& windows) {
    animate_window_minimize(app, windows, dock_flight_services());
}

void animate_window_minimize(App& app, const std::vector<HWND>& windows, FlightServices& services) {
    const std::optional<MonitorInfo> primary = primary_monitor_info();
    MinimizeGate gate;
    gate.preview_or_side = is_preview_or_side();
    gate.genie = app.config.genie;
    gate.reduced_motion = app.config.reducedMotion;
    gate.bottom = app.config.position == DockPosition::Bottom;
    gate.client_area_animation = client_area_animation_enabled();
    gate.flight_running = !app.flights.empty();
    gate.monitor_known = primary.has_value();
    if (!minimize_animation_allowed(gate)) return;
    if (!app.graphics || !app.graphics->compositor) return;
    const ScreenRect monitor = primary->monitor;
    for (HWND window : windows) {
        auto placement = services.placement(window);
        if (!placement) continue;
        auto source = minimize_source_rect(services.source_inputs(window, *placement, app));
        if (!source) continue;
        auto clipped = clip_to_monitor(*source, monitor);
        if (!clipped) continue;
        Flight flight;
        flight.thumbnails = &services.thumbnails();
        auto host = create_flight_window(monitor);
        if (!host) continue;
        flight.thumbnail_window = *host;
        auto surface = create_flight_surface(*app.graphics->compositor, monitor);
        if (!surface) continue;  // the host goes with the flight
        flight.flight_window = surface->flight_window;
        flight.target = std::move(surface->target);
        flight.root = std::move(surface->root);
        auto thumbnail = services.thumbnails().register_thumbnail(*host, window);
        if (!thumbnail) continue;  // both windows, the target and the root go with the flight
        const comp::RectF whole = relative_to(*source, monitor);
        const RECT destination{static_cast<LONG>(whole.left), static_cast<LONG>(whole.top),
                               static_cast<LONG>(whole.right), static_cast<LONG>(whole.bottom)};
        (void)services.thumbnails().update(thumbnail.value(), destination, 255, true);
        ShowWindow(flight.flight_window, SW_SHOWNOACTIVATE);
        SetWindowPos(flight.thumbnail_window, flight.flight_window, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        auto channel = std::make_shared<CaptureChannel>();
        // A worker that cannot start drops its sender: the flight sees a closed channel and ends.
        (void)services.start_capture(CaptureRequest{CaptureSender(channel), *clipped});
        FlightCapturing capturing;
        capturing.receiver = std::move(channel);
        capturing.thumbnail = thumbnail.value();
        flight.phase = std::move(capturing);
        flight.window = window;
        flight.area = monitor;
        flight.from = flight.to = relative_to(*clipped, monitor);
        app.flights.push_back(std::move(flight));
        app.last_frame = Clock::now();
    }
}

}  // namespace vm
