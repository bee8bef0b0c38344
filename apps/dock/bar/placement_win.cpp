// The dock's windows on the screen: both dock windows, the click-through region of the input
// window, the two back bars, anchors of slots, launch marks, bounces, remembered window
// rectangles and the system's own minimise transitions.
#include <windows.h>
#include <dwmapi.h>

#include <algorithm>
#include <cmath>

#include "runtime/app.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_shell.h"
#include "base/win.h"
#include "bar/placement.h"
#include "bar/recompose.h"
#include "runtime/screen_space.h"

namespace vm {

namespace {

RECT to_rect(const ScreenRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

ScreenRect from_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

PlacementState placement_state(const App& app) {
    PlacementState s;
    s.fullscreen_front = app.fullscreen_front;
    s.dodging = app.dodging;
    s.reveal_at_rest = app.reveal_spring.at_rest();
    s.pointer_inside = app.pointer_inside;
    s.dragging = app.drag.has_value();
    s.auto_hide = app.config.autoHide;
    s.click_through = app.config.clickThrough;
    s.full_bar = app.config.fullBar;
    return s;
}

void set_input_region(const App& app, const PlacementState& s, const ScreenRect& input) {
    auto rects = input_region_rects(app, s, {input.left, input.top});
    if (!rects) {
        SetWindowRgn(app.input_window, nullptr, TRUE);
        return;
    }
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const ScreenRect& r : *rects) {
        HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    // The system owns the region once it takes it.
    if (!SetWindowRgn(app.input_window, region, TRUE)) DeleteObject(region);
}

// How far down from the top of the stacking order the dock's windows are looked for: with more
// windows above them they are put back on top.
constexpr std::size_t kStackLook = 64;

struct StackRead {
    HWND bubble, visual, backdrop, input;
    std::vector<StackedWindow> from_top;
};

BOOL CALLBACK read_stacked(HWND h, LPARAM lp) {
    auto& r = *reinterpret_cast<StackRead*>(lp);
    StackedWindow w;
    w.role = h == r.visual     ? StackedRole::Visual
             : h == r.input    ? StackedRole::Input
             : h == r.bubble   ? StackedRole::Bubble
             : h == r.backdrop ? StackedRole::Backdrop
                               : StackedRole::Other;
    w.visible = IsWindowVisible(h) != FALSE;
    // Only the dock's own windows must be topmost (and another process's would cost a round trip).
    if (w.role != StackedRole::Other) w.topmost = (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    r.from_top.push_back(w);
    return h != r.input && r.from_top.size() < kStackLook;
}

// The top-level windows from the top of the stacking order down to the input window, from one
// reading of the system's list.
std::vector<StackedWindow> stacked_from_top(const App& app, HWND bubble) {
    StackRead r{bubble, app.visual_window, app.backdrop ? app.backdrop->window() : nullptr, app.input_window, {}};
    EnumWindows(read_stacked, reinterpret_cast<LPARAM>(&r));  // a failure finds the order wrong
    return std::move(r.from_top);
}

// The dock's windows at the top of the topmost ones: the shown bubble, the visual window, then
// the input window, so that the picture stays above it (where layered windows are drawn opaquely,
// as under Wine, the input window would otherwise cover the bar; the visual window lets every
// click through, so the order changes nothing for the pointer). Wine shows every change of the
// order at once, and gives X a window's place only when it comes to the top.
Status restack_dock(const App& app) {
    HWND bubble = app.bubble_window ? app.bubble_window->window() : nullptr;
    const bool bubble_shown = bubble && IsWindowVisible(bubble);
    const DockRestack restack = dock_restack(dock_stands_in_order(stacked_from_top(app, bubble), bubble_shown),
                                             bubble_shown, running_under_wine());
    const auto put = [](HWND window, HWND after, UINT more = 0) {
        return SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | more) != FALSE;
    };
    bool ok = true;
    switch (restack) {
    case DockRestack::Keep: break;
    case DockRestack::UnderTheBubble:
        ok = put(bubble, HWND_TOPMOST, SWP_NOOWNERZORDER) && put(app.visual_window, bubble) &&
             put(app.input_window, app.visual_window);
        break;
    case DockRestack::FromTheVisual:
        ok = put(app.visual_window, HWND_TOPMOST) && put(app.input_window, app.visual_window);
        break;
    case DockRestack::FromTheInput:
        // Nothing is drawn between the two calls: the input window stands above the picture in
        // the order for that moment, never on the screen.
        ok = put(app.input_window, HWND_TOPMOST, SWP_NOREDRAW) && put(app.visual_window, HWND_TOPMOST);
        break;
    }
    return ok ? Status{Ok{}} : last_error("SetWindowPos");
}

bool client_animations_on() { return client_area_animation_enabled(); }

bool genie_rules(const App& app) {
    return !is_preview_or_side() && app.config.genie && !app.config.reducedMotion &&
           app.config.position == DockPosition::Bottom && client_animations_on();
}

}  // namespace

Status place_dock_window(App& app) {
    if (!app.layout_key) return Ok{};
    const PlacementState s = placement_state(app);
    const std::optional<MonitorInfo> primary = primary_monitor_info();
    std::optional<ScreenRect> pm, pw;
    if (primary) {
        pm = primary->monitor;
        pw = primary->work;
    }

    // The back bars stand below the input window, the lowest of the dock's windows.
    if (app.full_back_bar) {
        const ScreenRect r = full_back_bar_rect(app, pm, pw);
        paint_back_bar(*app.full_back_bar, to_rect(r), app.back_bar_colour,
                       full_back_bar_shown(s, app.appbar_thickness), app.input_window);
    }
    if (app.taskbar_back_bar) {
        std::optional<ScreenRect> work, bar;
        if (pm && *pm == app.monitor) work = pw;
        if (auto b = taskbar_rect()) bar = from_rect(*b);
        const ScreenRect r = taskbar_back_bar_rect(app.edge, app.monitor, work, bar);
        paint_back_bar(*app.taskbar_back_bar, to_rect(r), app.back_bar_colour,
                       taskbar_back_bar_shown(s, r), app.input_window);
    }

    const ScreenRect v = app.visual_window_rect;
    const UINT show_visual = visual_window_shown(s) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    if (!SetWindowPos(app.visual_window, nullptr, v.left, v.top, v.width(), v.height(),
                      SWP_NOACTIVATE | SWP_NOZORDER | show_visual))
        return last_error("SetWindowPos");
    const ScreenRect in = input_window_rect(app, s);
    const UINT show_input = input_window_shown(s) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    if (!SetWindowPos(app.input_window, nullptr, in.left, in.top, in.width(), in.height(),
                      SWP_NOACTIVATE | SWP_NOZORDER | show_input))
        return last_error("SetWindowPos");
    set_input_region(app, s, in);
    if (Status st = restack_dock(app); !st) return st;
    sync_backdrop(app);
    if (app.graphics && app.graphics->target) {
        // Only Wine shapes a layered window from its alpha; the system composes it as it is.
        std::vector<comp::RectI> floor;
        if (running_under_wine())
            for (const ScreenRect& r : alpha_floor_rects(app, s)) floor.push_back({r.left, r.top, r.right, r.bottom});
        app.graphics->target->set_alpha_floor(std::move(floor));
        app.graphics->target->invalidate();
    }
    return Ok{};
}

void sync_backdrop(App& app) {
    const bool shown = visual_window_shown(placement_state(app));
    if (app.backdrop) app.backdrop->window_changed(app.visual_window, shown, app.visual_window_rect);
    if (app.bubble_window) app.bubble_window->window_changed(app.visual_window, shown, app.visual_window_rect);
}

namespace {

// The visual window's composition target says when a frame is on the screen.
class TargetPresents final : public FramePresents {
public:
    explicit TargetPresents(comp::WindowTarget& target) : target_(target) {}
    void after_next_present(std::function<void()> f, const void* owner) override {
        target_.after_next_present(std::move(f), owner);
    }

private:
    comp::WindowTarget& target_;
};

// The bubble of the frame's label, as the picture would draw it.
void bubble_frame_built(App& app, const ItemFrame* frame) {
    BubbleFrame bubble;
    const SceneLabel* shown = nullptr;
    if (frame && app.layout_key && app.scene.root) {
        const std::size_t n = std::min(frame->slots.size(), app.scene.label_visuals.size());
        for (std::size_t i = 0; i < n && !shown; ++i)
            if (frame->slots[i].label_visible && app.scene.label_visuals[i]) {
                shown = &*app.scene.label_visuals[i];
                bubble.at = {app.bar_offset.x + frame->slots[i].label.x, app.bar_offset.y + frame->slots[i].label.y};
            }
        bubble.slide = frame->root_offset;
        bubble.opacity = frame->root_opacity;
    }
    if (shown) {
        bubble.label = shown->visual.get();
        bubble.width = shown->width;
        bubble.height = shown->height;
    }
    comp::WindowTarget* target = app.graphics ? app.graphics->target.get() : nullptr;
    comp::Compositor* compositor = app.graphics ? app.graphics->compositor.get() : nullptr;
    // A label's picture: its brush drawn alone at the label's size, as the picture draws it.
    auto picture = [&](const void*) -> std::optional<BubblePicture> {
        if (!shown || !compositor) return std::nullopt;
        auto sprite = compositor->create_sprite_visual();
        sprite->set_brush(shown->visual->brush());
        sprite->set_size({shown->width, shown->height});
        const auto w = static_cast<std::uint32_t>(std::ceil(shown->width));
        const auto h = static_cast<std::uint32_t>(std::ceil(shown->height));
        auto pixels = compositor->render_to_pixels(sprite, w, h);
        if (!pixels) return std::nullopt;
        return BubblePicture{static_cast<int>(w), static_cast<int>(h), std::move(pixels.value().bgra)};
    };
    if (!target) {
        app.bubble_window->frame_built(app.visual_window, bubble, nullptr, picture);
        return;
    }
    TargetPresents presents(*target);
    app.bubble_window->frame_built(app.visual_window, bubble, &presents, picture);
}

}  // namespace

void backdrop_frame_built(App& app, const ItemFrame* frame) {
    if (app.bubble_window) bubble_frame_built(app, frame);
    if (!app.backdrop) return;
    BackdropFrame picture;
    if (frame && app.layout_key && app.scene.root) {
        picture.blur = app.scene.backdrop;
        picture.background = frame->background;
        picture.slide = frame->root_offset;
        picture.opacity = frame->root_opacity;
        picture.corner_radius = app.scene.corner_radius;
    }
    comp::WindowTarget* target = app.graphics ? app.graphics->target.get() : nullptr;
    if (!target) {
        app.backdrop->frame_built(app.visual_window, picture, nullptr);
        return;
    }
    TargetPresents presents(*target);
    app.backdrop->frame_built(app.visual_window, picture, &presents);
}

std::optional<ItemAnchor> item_anchor(const App& app, std::size_t slot) {
    if (!app.layout_key) return std::nullopt;
    auto p = item_anchor_point(app, app.cursor_along, app.magnify_spring.value, slot);
    auto button = item_click_rect(app, app.cursor_along, app.magnify_spring.value, slot);
    if (!p || !button) return std::nullopt;
    return ItemAnchor{*p, static_cast<std::uint8_t>(app.config.position), *button};
}

std::optional<PreviewRequest> preview_request_for_item(const App& app, const std::string& app_id) {
    std::vector<HWND> windows = windows_of_app(app, app_id);
    if (!app.layout_key || !app.hovered_slot) return std::nullopt;
    auto anchor = preview_anchor_point(app, app.cursor_along, app.magnify_spring.value,
                                       *app.hovered_slot, app.config.magnification);
    if (!anchor) return std::nullopt;
    PreviewRequest r;
    r.windows = std::move(windows);
    r.anchor_x = anchor->x;
    r.anchor_y = anchor->y;
    GetWindowRect(app.input_window, &r.dock_rect);  // a failure leaves it at zero
    r.owner = app.visual_window;
    r.light = app.item_cache_light ? 1 : 0;
    r.edge = static_cast<std::uint8_t>(app.config.position);
    return r;
}

void note_launch(App& app, const std::string& id) {
    note_launch_mark(app.pending_launches, id, Clock::now(), genie_rules(app));
    start_attention_bounce(app, id, false);
}

void start_attention_bounce(App& app, const std::string& id, bool attention) {
    BounceRules rules;
    rules.reduced_motion = app.config.reducedMotion;
    rules.animations_on = client_animations_on();
    rules.bounce_on_open = app.config.bounceOnOpen;
    if (start_bounce(app.bounces, id, attention, Clock::now(), rules)) app.last_frame = Clock::now();
}

void remember_window_rect(App& app, HWND window) {
    if (app.opening_window && app.opening_window->window == window) return;
    if (IsIconic(window)) return;
    RECT r{};
    if (!GetWindowRect(window, &r)) return;
    remember_rect(app.window_rects, static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window)),
                  from_rect(r), IsZoomed(window) != FALSE);
}

void sync_transitions_disabled(App& app) {
    if (!genie_rules(app)) return;
    std::erase_if(app.transitions_disabled, [&](HWND h) {
        return std::none_of(app.windows.begin(), app.windows.end(),
                            [h](const TrackedWindow& w) { return w.hwnd == h; });
    });
    for (const TrackedWindow& w : app.windows) {
        if (std::find(app.transitions_disabled.begin(), app.transitions_disabled.end(), w.hwnd) !=
            app.transitions_disabled.end())
            continue;
        set_window_transitions(w.hwnd, false);
        app.transitions_disabled.push_back(w.hwnd);
    }
}

SlotPoint window_slot_point(const App& app, HWND window, float aspect) {
    if (!app.layout_key) return {};
    std::optional<std::string> id;
    if (app.config.showMinimized) {
        id = window_slot_id(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window)));
    } else {
        for (const TrackedWindow& w : app.windows)
            if (w.hwnd == window) {
                id = w.app_id;
                break;
            }
    }
    if (!id) return {SlotPoint::Kind::NoSlot, {}};
    auto rect = item_screen_point(app, *id, aspect);
    if (!rect) return {SlotPoint::Kind::NoSlot, {}};
    return {SlotPoint::Kind::Found, *rect};
}

namespace {

bool minimized_by_dock(const App& app, HWND h) {
    return std::find(app.minimized_windows.begin(), app.minimized_windows.end(), h) != app.minimized_windows.end();
}

// The flight brings the window back and activates it when it lands.
bool start_genie_restore(App& app, const std::vector<HWND>& windows) {
    if (!genie_rules(app) || windows.empty() || !app.flights.empty()) return false;
    if (!std::all_of(windows.begin(), windows.end(), [&](HWND h) { return minimized_by_dock(app, h); }))
        return false;
    auto kept = std::find_if(app.minimized_snapshots.begin(), app.minimized_snapshots.end(),
                             [&](const WindowSnapshot& s) { return s.window == windows.front(); });
    if (kept == app.minimized_snapshots.end()) return false;
    auto monitor = primary_monitor_info();
    if (!monitor) return false;
    auto flight = start_restore_flight(app, windows.front(), *kept, monitor->monitor);
    if (!flight) return false;
    if (!app.config.showMinimized) place_flight_below(*flight, app.visual_window);
    remove_snapshot_at(app.minimized_snapshots,
                       static_cast<std::size_t>(kept - app.minimized_snapshots.begin()));
    app.flights.push_back(std::move(*flight));
    app.last_frame = Clock::now();
    return true;
}

}  // namespace

std::optional<DockAction> activation_action(App& app, const std::vector<HWND>& windows) {
    if (start_genie_restore(app, windows)) return std::nullopt;
    for (HWND h : windows) {
        if (!minimized_by_dock(app, h)) continue;
        set_window_transitions(h, true);
        std::erase(app.transitions_disabled, h);
    }
    DockAction a;
    a.kind = DockAction::Kind::Activate;
    a.windows = windows;
    return a;
}

std::optional<DockAction> activation_action_for_window(App& app, HWND window) {
    return activation_action(app, std::vector<HWND>{window});
}

DockAction open_item_action(bool with_app, const std::string& app_id, const std::string& path) {
    DockAction a;
    if (with_app) {
        a.kind = DockAction::Kind::OpenWithFiles;
        a.app_id = app_id;
        a.files = {path};
    } else {
        a.kind = DockAction::Kind::Open;
        a.app_id = path;
    }
    return a;
}

}  // namespace vm
