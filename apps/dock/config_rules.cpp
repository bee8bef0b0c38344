/*
 * Compares configuration values, derives the side dock's configuration from the main one, and
 * reconciles a reloaded configuration with live state. Most functions here are pure and return a
 * new value or a verdict. The exception is apply_pin_moves, which edits the given model and
 * reports whether it did. On reload, pins that moved between docks go through apply_pin_moves,
 * while merged_reload_config keeps the current main pins.
 */
#include "config_rules.h"

#include <algorithm>
#include <cmath>

namespace vm {

bool text_lists_equal(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool ordered_map_equal(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    // Equal sizes are required before the loop, which tests just i against its end and would
    // otherwise run j past b.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || i->second != j->second) return false;
    return true;
}

bool dock_style_equal(const DockStyle& a, const DockStyle& b) {
    // Fields are listed by hand, so a new style field must be added here or changes to it go
    // unnoticed.
    return a.blur == b.blur && a.border_width == b.border_width && a.sheen == b.sheen &&
           a.indicator_opacity == b.indicator_opacity && a.icon_gap == b.icon_gap && a.tint_color == b.tint_color &&
           a.border == b.border && a.border_color == b.border_color && a.indicator == b.indicator &&
           a.indicator_color == b.indicator_color;
}

namespace {
bool appearance_equal(const Appearance& a, const Appearance& b) {
    return a.opacity == b.opacity && a.roundness == b.roundness && a.palette == b.palette &&
           a.transparency == b.transparency && a.shadow == b.shadow;
}
}  // namespace

bool second_dock_equal(const SecondDock& a, const SecondDock& b) {
    return a.enabled == b.enabled && a.side == b.side && a.icon_size == b.icon_size &&
           a.dock_padding == b.dock_padding && a.follow_main == b.follow_main && text_lists_equal(a.pinned, b.pinned) &&
           a.theme == b.theme && appearance_equal(a.appearance, b.appearance) && dock_style_equal(a.style, b.style);
}

bool config_equal(const Config& a, const Config& b) { return a == b; }

bool slot_lists_equal(const std::vector<DockSlot>& a, const std::vector<DockSlot>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const DockSlot &x = a[i], &y = b[i];
        if (x.shape != y.shape || x.running != y.running || x.pulse != y.pulse || x.id != y.id || x.kind != y.kind)
            return false;
    }
    return true;
}

Config side_dock_config(const Config& main) {
    Config side = main;
    DockPosition wanted = main.second_dock.side == DockSide::Right ? DockPosition::Right : DockPosition::Left;
    // The side dock can't share the main dock's edge. With both set to Right, it moves to Left.
    if (main.position == wanted) wanted = wanted == DockPosition::Left ? DockPosition::Right : DockPosition::Left;
    side.position = wanted;
    side.pinned = main.second_dock.pinned;
    side.recent.clear();
    side.auto_hide = false;
    side.genie = false;
    side.show_minimized = false;
    side.menu_bar = false;
    side.show_recents = false;
    // When following, the look and sizes copied from main stay in place.
    if (!main.second_dock.follow_main) {
        side.theme = main.second_dock.theme;
        side.style = main.second_dock.style;
        side.appearance = main.second_dock.appearance;
        side.icon_size = main.second_dock.icon_size;
        side.dock_padding = main.second_dock.dock_padding;
        // Magnification keeps the main dock's proportion: 96 * 32 / 48 = 64 for a main dock of 48
        // magnified to 96 and a side icon of 32. The floor of 1 avoids dividing by zero.
        double ratio = double(main.magnified_size) * double(main.second_dock.icon_size) /
                       double(std::max<std::uint32_t>(main.icon_size, 1));
        double rounded = std::round(ratio);  // halves away from zero
        // Saturate first, since casting an out-of-range double is undefined.
        std::uint32_t size = rounded >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rounded);
        std::uint32_t low = main.second_dock.icon_size;
        // Raising the ceiling to the icon size keeps low <= high, as std::clamp requires; an icon
        // of 200 gives 200 for both.
        std::uint32_t high = std::max<std::uint32_t>(low, 160);
        side.magnified_size = std::clamp(size, low, high);
    }
    return side;
}

bool apply_pin_moves(DockModel& model, const Config& old_config, const Config& loaded) {
    bool changed = false;
    // Iterating over a copy keeps the loop valid when unpin changes model.pinned.
    std::vector<std::string> walk = model.pinned;
    for (const auto& id : walk) {
        if (contains_id(loaded.second_dock.pinned, id)) {
            unpin(model, id);
            changed = true;
        }
    }
    for (const auto& id : loaded.pinned) {
        // An id returns to the main dock just when it left the second dock's list between the old
        // and loaded configurations. One that is merely new in loaded.pinned is not added.
        if (!contains_id(model.pinned, id) && contains_id(old_config.second_dock.pinned, id) &&
            !contains_id(loaded.second_dock.pinned, id)) {
            pin(model, id);
            changed = true;
        }
    }
    return changed;
}

Config merged_reload_config(const Config& loaded, const Config& current) {
    // Everything else, including the second dock's pins, comes from loaded.
    Config merged = loaded;
    merged.pinned = current.pinned;
    merged.recent = current.recent;
    merged.taskbar_pins = current.taskbar_pins;
    return merged;
}

bool genie_allowed(const Config& config) {
    // Configurations from side_dock_config fail this test, having genie off and a left or right
    // position.
    return config.genie && !config.reduced_motion && config.position == DockPosition::Bottom;
}

std::uint8_t ui_language_for(Language language, unsigned user_ui_language) {
    switch (language) {
        case Language::Es: return 1;
        case Language::En: return 2;
        // The low ten bits of a Windows language identifier hold the primary language, so regional
        // variants match: 0x0C0A gives 0x0A and returns 1, while 0x0409 gives 0x09 and returns 2.
        default: return (user_ui_language & 0x3FF) == 0x0A ? 1 : 2;
    }
}

}  // namespace vm
