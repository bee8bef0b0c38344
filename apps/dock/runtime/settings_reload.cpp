// The reload on "Velmoran.ConfigChanged": the file is read again, pins that moved between the two
// docks are reconciled, and each changed group of settings is applied.
#include <dwmapi.h>

#include "runtime/cmdline_os.h"
#include "runtime/config_rules.h"
#include "runtime/dock_names.h"
#include "runtime/events.h"

namespace vm {

namespace {

void zero_item_cache_key(App& app) {
    app.item_cache_scale = 0;
    app.item_cache_light = false;
    app.item_cache_icon_px = 0;
}

// Applies the file to the side dock. When the second dock is switched off, the window is only sent
// WM_CLOSE, so closing happens later through the message loop and not inside this reload.
Outcome reload_side(App& app, Config loaded) {
    if (!loaded.secondDock.enabled) {
        if (HWND side = FindWindowW(kSideWindowClass, nullptr)) PostMessageW(side, WM_CLOSE, 0, 0);
        return Ok{};
    }
    Config next = side_dock_config(loaded);
    // Pins are compared with the live model, not with the old configuration, and the model is
    // rebuilt only when they differ.
    if (!text_lists_equal(next.pinned, app.model.pinned)) {
        app.model = DockModel::create(next.pinned, {});
        sync_minimized_thumbnails(app);
    }
    if (!ordered_map_equal(next.iconOverrides, app.config.iconOverrides)) zero_item_cache_key(app);
    if (next.language != app.config.language) {
        set_ui_language(next.language);
        zero_item_cache_key(app);
    }
    app.config = std::move(next);
    clear_layout(app);
    if (auto s = reconcile_windows(app); !s.ok()) return s;
    return recompose_dock(app);
}

Outcome reload_main(App& app, Config loaded) {
    // Pin moves are settled first, since the merge below reads app.config and must already find
    // the new pins there.
    if (apply_pin_moves(app.model, app.config, loaded)) {
        save_dock_pins(app.model, app.config);
        app.config.pinned = app.model.pinned;
    }
    // This stays ahead of the equality test, so the side dock follows its switch even when nothing
    // else has changed.
    sync_side_dock(loaded.secondDock.enabled);
    Config merged = merged_reload_config(loaded, app.config);
    if (config_equal(merged, app.config)) {
        apply_notification_settings(merged, app.visual_window);
        sync_island_settings(merged);
        return Ok{};
    }
    if (!ordered_map_equal(merged.iconOverrides, app.config.iconOverrides)) {
        zero_item_cache_key(app);
        clear_layout(app);
    }
    if (merged.language != app.config.language) {
        set_ui_language(merged.language);
        zero_item_cache_key(app);
        clear_layout(app);
    }
    if (!genie_allowed(merged)) {
        // Transitions are switched back on for each listed window before the list is cleared,
        // because afterwards nothing here would know which windows to restore. A failed call is
        // ignored.
        for (HWND w : app.transitions_disabled) {
            BOOL off = FALSE;
            DwmSetWindowAttribute(w, DWMWA_TRANSITIONS_FORCEDISABLED, &off, sizeof off);
        }
        app.transitions_disabled.clear();
        app.minimized_snapshots.clear();
        app.pending_launches.clear();
        cancel_window_opening(app);
    }
    if (merged.autoHide != app.config.autoHide) {
        // The hide amount runs from 0, shown, to 1, hidden. Only the target changes, so the dock
        // glides there, and the frame clock restarts so that earlier idle time is not counted as
        // part of the movement.
        app.hide_spring.target = merged.autoHide ? 1.0f : 0.0f;
        app.last_frame = Clock::now();
    }
    // Hover, press and drag refer to the layout at the old edge, so they are dropped and
    // magnification starts at rest from zero.
    if (merged.position != app.config.position) {
        app.pointer_inside = false;
        app.hovered_slot.reset();
        app.drag.reset();
        app.press.reset();
        app.magnify_spring = Spring{0, 0, 0, kMagnifyOmega};
    }
    if (!merged.windowPreviews) {
        cancel_window_previews();
        hide_window_previews();
        app.previews_target.reset();
    }
    // The comparisons above need the old configuration, so it is replaced only here. From this
    // point merged has been moved from, and the calls below must read app.config.
    app.config = std::move(merged);
    sync_status_watchers(app);
    sync_minimized_thumbnails(app);
    apply_notification_settings(app.config, app.visual_window);
    sync_island_settings(app.config);
    sync_transitions_disabled(app);
    return recompose_dock(app);
}

}  // namespace

Outcome reload_settings(App& app) {
    // The dock's own pin save must be in the file before it is read back, or the reload would
    // undo it.
    wait_for_pin_saves();
    auto loaded = load_config(config_path());
    // A missing, unreadable or broken file leaves the dock as it is, without a word.
    if (!loaded.ok() || !loaded.value()) return Ok{};
    Config record = std::move(*loaded.value());
    if (is_side_mode()) return reload_side(app, std::move(record));
    return reload_main(app, std::move(record));
}

}  // namespace vm
