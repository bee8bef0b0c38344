// The dock's picture pipeline: compose the slots, compare the key of every input of the
// picture with the last complete run, and only on a change fit the metrics, resolve the
// theme, build the scene, place the windows, place the visuals and reserve the screen strip.
#include "bar/recompose.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "runtime/app.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_graphics.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_shell.h"
#include "runtime/events.h"
#include "bar/item_cache.h"
#include "bar/pin_rules.h"
#include "previews/minimized_thumbnails.h"
#include "runtime/app_rules.h"
#include "runtime/screen_space.h"

namespace vm {

namespace {

// Both casts of configuration to picture values here and in picture_style go by number, so the
// paired enums must keep the same values in the same order. The result goes into the layout key
// and the theme; a field not copied could change without causing a rebuild.
PictureAppearance picture_appearance(const Appearance& a) {
    PictureAppearance p;
    p.palette = static_cast<ThemePalette>(a.palette);
    p.transparency = a.transparency;
    p.opacity = a.opacity;
    p.roundness = a.roundness;
    p.shadow = a.shadow;
    return p;
}

PictureStyle picture_style(const DockStyle& s) {
    PictureStyle p;
    p.tint_color = s.tintColor;
    p.blur = s.blur;
    p.border = static_cast<ThemeBorder>(s.border);
    p.border_color = s.borderColor;
    p.border_width = s.borderWidth;
    p.sheen = s.sheen;
    p.indicator = static_cast<ThemeIndicator>(s.indicator);
    p.indicator_color = s.indicatorColor;
    p.indicator_opacity = s.indicatorOpacity;
    p.icon_gap = s.iconGap;
    return p;
}

DockEdge edge_of(DockPosition p) { return static_cast<DockEdge>(p); }

// The back bar's colour: red in the lowest byte, alpha in the highest.
std::uint32_t back_bar_colour_of(const DockTheme& t) {
    const Argb& c = t.background;
    // Each channel is widened before its shift, so the alpha's shift by 24 stays in unsigned
    // arithmetic. For example r 0x11, g 0x22, b 0x33, a 0xFF gives 0xFF332211.
    return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
           (static_cast<std::uint32_t>(c.b) << 16) | (static_cast<std::uint32_t>(c.a) << 24);
}

// The compositor, its graphics device and the visual window's target, made once.
Status ensure_composition(App& app) {
    // Each object is made only when it is missing, so after a failure halfway the next call
    // resumes at the step that failed, and with everything in place the call costs a few null
    // checks.
    if (!app.graphics) {
        // The devices begun with the dock's start are taken when the first picture needs them.
        auto made = take_graphics();
        if (!made) return made.error();
        app.graphics = std::move(made.value());
    }
    // A successful take can still hand over an empty pointer; this turns it into an error before
    // the dereference below.
    if (!app.graphics) return Err{"el dock no tiene dispositivos gráficos", "", 0};
    GraphicsObjects& g = *app.graphics;
    if (!g.compositor) {
        auto c = comp::Compositor::create();
        if (!c) return c.error();
        g.compositor = std::move(c.value());
    }
    if (!g.device) {
        auto d = g.compositor->create_graphics_device(g.d2d_device);
        if (!d) return d.error();
        g.device = std::move(d.value());
    }
    if (!g.target) {
        auto t = g.compositor->create_desktop_window_target(app.visual_window, true);
        if (!t) return t.error();
        g.target = std::move(t.value());
    }
    return Ok{};
}

// The pictures of minimised windows inside their slots, in visual-window coordinates: no lift,
// the slide applied here because they live outside the tree. Never fails the update.
void place_thumbnails(App& app, ThumbnailApi& api) {
    if (app.minimized_thumbnails.empty()) return;
    // The same cursor and spring values that update_item_visuals feeds to the frame, so the
    // thumbnails keep step with the magnified slots.
    const MagnifiedLayout m = magnify_layout(app.layout, app.cursor_along, app.magnify_spring.value,
                                             app.magnify_range, app.magnify_factor);
    // The slide is the hide spring's value times the full distance, towards the dock's own edge:
    // 0.5 of 80 pixels gives 40 down at the bottom and 40 to the left on the left edge.
    const float d = app.hide_spring.value * app.hide_distance;
    FloatPoint slide;
    switch (app.edge) {
    case DockEdge::Bottom: slide = {0, d}; break;
    case DockEdge::Top: slide = {0, -d}; break;
    case DockEdge::Left: slide = {-d, 0}; break;
    case DockEdge::Right: slide = {d, 0}; break;
    }
    // The slots are installed before the new layout, and a recompose that fails between the two
    // leaves lists of different lengths; the shorter one bounds the loop.
    const std::size_t n = std::min(app.slots.size(), m.rects.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& id = app.slots[i].id;
        if (!id) continue;
        const auto handle = window_slot_handle(*id);
        if (!handle) continue;
        HWND window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(*handle));
        auto thumb = app.minimized_thumbnails.find(window);
        if (thumb == app.minimized_thumbnails.end()) continue;
        // True only when the window is still tracked and its application has an icon in the item
        // cache.
        bool badge_room = false;
        for (const TrackedWindow& w : app.windows)
            if (w.hwnd == window) {
                auto owner = app.item_cache.find(w.app_id);
                badge_room = owner != app.item_cache.end() && owner->second.icon;
                break;
            }
        // Behind a fullscreen window the thumbnail is still placed, but at opacity 0. Otherwise it
        // is opaque unless a flight of this same window is in its animating phase; then the
        // flight's age sets the opacity.
        std::uint8_t opacity = app.fullscreen_front ? 0 : 255;
        if (!app.fullscreen_front)
            for (const Flight& f : app.flights) {
                const auto* animating = std::get_if<FlightAnimating>(&f.phase);
                if (f.window != window || !animating) continue;
                const float seconds = std::chrono::duration<float>(Clock::now() - animating->start).count();
                opacity = thumbnail_flight_opacity(seconds, dock_globals().animation_speed.load(), f.linger);
                break;
            }
        place_minimized_thumbnail(api, thumb->second, thumbnail_box(app, m.rects[i], slide), badge_room,
                                  opacity);
    }
}

}  // namespace

// The slots are composed on every call, but an equal key ends it before anything is built. To
// force a rebuild with unchanged inputs, the layout key must be reset first, as clear_layout does.
Status recompose_dock(App& app) {
    // 1. Inputs.
    const std::optional<MonitorInfo> mon = primary_monitor_info();
    // Without a monitor there is neither size nor scale to lay out for, so the present picture is
    // left as it is.
    if (!mon) return Err{"no se pudo consultar el monitor principal", "", 0};
    const bool light = system_uses_light_theme();
    const bool transparency = transparency_enabled();
    const Config& cfg = app.config;
    const float k = magnification_factor(cfg.magnification, cfg.reducedMotion, cfg.iconSize,
                                         cfg.magnifiedSize);
    const DockEdge edge = edge_of(cfg.position);
    const bool side = is_side_mode();

    // 2. Slots.
    SlotInputs in;
    in.side_dock = side;
    in.show_start = cfg.showStart;
    in.show_recents = cfg.showRecents;
    in.show_minimized = cfg.showMinimized;
    in.tray = {cfg.systemTray.overflow, cfg.systemTray.network, cfg.systemTray.volume,
               cfg.systemTray.quickSettings, cfg.systemTray.notifications};
    in.tray_status = {app.tray_volume_percent, app.tray_volume_state, app.tray_network_kind,
                      app.tray_wifi_level, app.tray_notifications_waiting != 0};
    in.notification_pulse = notifications_glowing_now();
    for (HWND h : app.minimized_windows)
        in.minimized_windows.push_back(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(h)));
    // The key holds the composed slots rather than these inputs, so an input that changes without
    // altering a slot costs no rebuild.
    std::vector<DockSlot> slots = compose_slots(app.model, in);

    // 3. Nothing to do when every input of the picture is as it was.
    LayoutKey key;
    // A new setting that the picture reads needs a field in this key; without it a change of that
    // setting alone would return at the comparison below and leave the old picture standing.
    key.style = picture_style(cfg.style);
    key.slots = slots;
    key.monitor = mon->monitor;
    key.appearance = picture_appearance(cfg.appearance);
    key.scale = mon->scale;
    key.system_light = light;
    key.transparency = transparency;
    key.recycle_bin_full = app.recycle_bin_full;
    key.auto_hide = cfg.autoHide;
    key.icon_size = cfg.iconSize;
    key.k = k;
    key.show_indicators = cfg.showIndicators;
    key.edge_gap = cfg.edgeGap;
    key.dock_padding = cfg.dockPadding;
    key.full_bar = cfg.fullBar;
    key.position = edge;
    if (app.layout_key && *app.layout_key == key) return Ok{};

    // 4. Metrics and theme.
    const std::vector<std::uint8_t> shapes = slot_shapes(slots);
    const float w = static_cast<float>(mon->monitor.width());
    const float h = static_cast<float>(mon->monitor.height());
    const DockMetrics wanted = requested_metrics(cfg.iconSize, cfg.style.iconGap, cfg.dockPadding,
                                                 mon->scale);
    // The monitor's extent along the bar comes first, then the one across it: on 1920 by 1080 a
    // bottom dock passes 1920, 1080 and a left one 1080, 1920.
    const DockMetrics fitted = is_vertical(edge)
                                   ? fit_dock_metrics(shapes, wanted, k, h, w, mon->scale)
                                   : fit_dock_metrics(shapes, wanted, k, w, h, mon->scale);
    const DockTheme theme = resolve_theme(key.appearance, key.style, light, transparency);

    // 5, 6. Install the slots, then make the pictures and names of new ones, at the fully
    // magnified size.
    app.slots = slots;
    if (Status st = ensure_composition(app); !st) return st;
    ItemCacheInputs ci;
    ci.scale = mon->scale;
    ci.light_palette = theme.light_palette;
    ci.dark_foreground = theme.dark_foreground;
    // With k 1.5 and a fitted icon of 64 the pictures are 96 pixels. The floor of 1 keeps the
    // conversion to unsigned away from zero and negative sizes.
    ci.icon_px = static_cast<std::uint32_t>(std::max(round_px(k * fitted.icon), 1.0f));
    update_item_cache(app, ci);

    // 7. Geometry, scene, placement.
    GeometryInput gi;
    gi.monitor = mon->monitor;
    gi.scale = mon->scale;
    gi.edge = edge;
    gi.edge_gap = cfg.edgeGap;
    gi.auto_hide = cfg.autoHide;
    gi.k = k;
    gi.metrics = fitted;
    // Kept local until the scene is built, so that a failing build leaves the old geometry
    // together with the old scene.
    DockGeometry geometry = compute_geometry(shapes, gi);

    if (Status st = ensure_composition(app); !st) return st;
    GraphicsObjects& g = *app.graphics;
    SceneParams params;
    params.slots = scene_slots(app);
    params.remove_label = app.remove_label;
    params.bar_offset = geometry.bar_offset;
    params.layout = &geometry.layout;
    params.scale = mon->scale;
    // Roundness is a percentage: 40 becomes a ratio of 0.4.
    params.corner_ratio = static_cast<float>(cfg.appearance.roundness) / 100.0f;
    params.theme = theme;
    params.border_width = static_cast<float>(cfg.style.borderWidth);
    params.border = key.style.border;
    params.indicator = key.style.indicator;
    params.sheen = cfg.style.sheen;
    params.blur = cfg.style.blur;
    params.edge = edge;
    params.reduced_motion = cfg.reducedMotion;
    params.labels_apart = app.bubble_window != nullptr;
    auto scene = build_scene(*g.compositor, *g.device, params);
    if (!scene) return scene.error();
    // The bubble window is handed labels as bare pointers into the scene being replaced, and a
    // label of the new scene may get the same address as an old one.
    if (app.bubble_window) app.bubble_window->forget_pictures();
    // The target moves to the new root before the assignment below lets go of the old scene.
    g.target->set_root(scene->root);

    // Stored only once the scene exists: a failure above keeps the old key, so the next call with
    // the same inputs builds again. It must be set before the placement and the visuals, which do
    // nothing without a key.
    app.layout_key = std::move(key);
    app.scene = std::move(scene.value());
    // Replaces only the geometry base of App and leaves its other members alone. place_dock_window
    // reads the window rectangles from it, so it comes first.
    static_cast<DockGeometry&>(app) = std::move(geometry);
    app.back_bar_colour = back_bar_colour_of(theme);

    if (Status st = place_dock_window(app); !st) return st;
    arm_timer(app.input_window, TIMER_TRIM_MEMORY);
    if (Status st = update_item_visuals(app); !st) return st;

    if (app.appbar.registered) {
        const AppBarEdge ab = appbar_edge_from_dock_edge(static_cast<std::uint32_t>(edge));
        // A reservation that must wait is no error; the timer is armed for it and the recompose
        // still succeeds.
        if (reserve_appbar_space(app.appbar.state, app.visual_window, ab, mon->monitor,
                                 app.appbar_thickness) == Negotiation::RetryLater)
            arm_timer(app.input_window, TIMER_APPBAR);
    }
    return Ok{};
}

// With the key gone, placing and updating do nothing until the next recompose, which then builds
// in full. The root is detached before the scene is dropped, and the null frame gives the backdrop
// and the bubble an empty picture.
void clear_layout(App& app) {
    app.layout_key.reset();
    if (app.graphics && app.graphics->target) app.graphics->target->set_root(nullptr);
    app.scene = DockScene{};
    static_cast<DockGeometry&>(app) = DockGeometry{};
    backdrop_frame_built(app, nullptr);
}

// Moves the existing scene without building one: it gathers the state of springs, pointer, bounces
// and drag, computes one frame from it and gives that same frame to the scene, the backdrop and
// the bubble.
Status update_item_visuals(App& app) {
    if (!app.layout_key || !app.scene.root) return Ok{};
    VisualInputs in;
    in.cursor_along = app.cursor_along;
    in.magnify = app.magnify_spring.value;
    in.pointer_inside = app.pointer_inside;
    in.hide = app.hide_spring.value;
    in.hide_at_rest = app.hide_spring.at_rest();
    in.reveal = app.reveal_spring.value;
    in.side_dock = is_side_mode();
    in.bounces_empty = app.bounces.empty();
    const auto now = Clock::now();
    in.lifts.assign(app.slots.size(), 0.0f);
    for (std::size_t i = 0; i < app.slots.size(); ++i) {
        const auto& id = app.slots[i].id;
        if (!id) continue;
        auto it = app.bounces.find(*id);
        if (it == app.bounces.end()) continue;
        const float age = std::chrono::duration<float>(now - it->second.start).count();
        // The absolute sine makes one hop every 0.7 s, up to half an icon high: with 64 pixel
        // icons the lift is 32 at 0.35 s and 0 again at 0.7 s.
        in.lifts[i] = app.icon_px * 0.5f * std::fabs(std::sin(age * 3.14159265f / 0.7f));
    }
    if (app.drag) {
        // The dragged slot is looked up by id each time, since its index can change with the
        // slots; without a match the frame has no drag.
        for (std::size_t i = 0; i < app.slots.size(); ++i)
            if (app.slots[i].id == app.drag->id) {
                in.drag = VisualDrag{i, app.drag->point, app.drag->remove_on_drop};
                break;
            }
    }
    in.label_hidden_slot = app.label_hidden_slot;
    in.previews_target = app.previews_target.has_value();
    in.previews_shown = previews_visible();
    fill_visual_inputs(app.scene, in);
    const ItemFrame frame = compute_item_frame(app, in);
    app.hovered_slot = frame.hovered;
    // The label stays hidden only while the pointer remains on that slot: hidden for slot 3, it is
    // released when slot 4 or none is hovered. This frame was already computed with the old value,
    // so the release shows from the next one.
    if (app.label_hidden_slot && app.label_hidden_slot != frame.hovered) app.label_hidden_slot.reset();
    apply_item_frame(app.scene, frame);
    backdrop_frame_built(app, &frame);
    place_thumbnails(app, dwm_thumbnails());
    return Ok{};
}

bool prune_missing_pins(App& app) {
    // The ids are collected first and unpinned afterwards, because unpin changes the model the
    // list was taken from. Saving is left to the caller.
    const std::vector<std::string> gone = pins_to_prune(app.model.pinned, check_pin_target);
    for (const auto& id : gone) unpin(app.model, id);
    return !gone.empty();
}

// Compares the taskbar's pins with those recorded at the last reading and carries the difference
// into the dock's own. A side dock leaves both untouched.
Status sync_taskbar_pins(App& app) {
    if (is_side_mode()) return Ok{};
    const bool pruned = prune_missing_pins(app);
    std::optional<std::vector<std::string>> read = read_taskbar_pins();
    if (!read) {
        // When the taskbar cannot be read, its recorded pins stay as they were; only pins pruned
        // above are saved and redrawn.
        if (pruned) {
            save_dock_pins(app.model, app.config);
            return recompose_dock(app);
        }
        return Ok{};
    }
    // Copied before the next line overwrites it, as the mirroring needs the old reading beside the
    // new one.
    const std::optional<std::vector<std::string>> recorded = app.config.taskbarPins;
    app.config.taskbarPins = *read;
    if (!recorded) {
        // The first reading ever only records the taskbar's pins.
        save_dock_pins(app.model, app.config);
        return Ok{};
    }
    if (!mirror_taskbar_pins(app.model, recorded, *read)) {
        if (pruned) {
            save_dock_pins(app.model, app.config);
            return recompose_dock(app);
        }
        return Ok{};
    }
    save_dock_pins(app.model, app.config);
    return recompose_dock(app);
}

}  // namespace vm
