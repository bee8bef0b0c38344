/*
 * Compares configuration records, derives the side dock's record from the main one and decides
 * what a reload may change. Apart from apply_pin_moves, which edits the model it is given, the
 * functions leave their arguments alone and return new values. On a reload, apply_pin_moves needs
 * both the old and the new record to tell a moved pin from one that is merely absent, while
 * merged_reload_config keeps the lists of the running dock.
 */
#include "runtime/config_rules.h"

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
    // Equal sizes let one end test serve both iterators; without this check j could run past the
    // end of b.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || i->second != j->second) return false;
    return true;
}

bool dock_style_equal(const DockStyle& a, const DockStyle& b) {
    return a.blur == b.blur && a.borderWidth == b.borderWidth && a.sheen == b.sheen &&
           a.indicatorOpacity == b.indicatorOpacity && a.iconGap == b.iconGap && a.tintColor == b.tintColor &&
           a.border == b.border && a.borderColor == b.borderColor && a.indicator == b.indicator &&
           a.indicatorColor == b.indicatorColor;
}

namespace {
bool appearance_equal(const Appearance& a, const Appearance& b) {
    return a.opacity == b.opacity && a.roundness == b.roundness && a.palette == b.palette &&
           a.transparency == b.transparency && a.shadow == b.shadow;
}
}  // namespace

bool second_dock_equal(const SecondDock& a, const SecondDock& b) {
    return a.enabled == b.enabled && a.side == b.side && a.iconSize == b.iconSize &&
           a.dockPadding == b.dockPadding && a.followMain == b.followMain && text_lists_equal(a.pinned, b.pinned) &&
           a.theme == b.theme && appearance_equal(a.appearance, b.appearance) && dock_style_equal(a.style, b.style);
}

bool config_equal(const Config& a, const Config& b) { return a == b; }

bool slot_lists_equal(const std::vector<DockSlot>& a, const std::vector<DockSlot>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const DockSlot &x = a[i], &y = b[i];
        // Order counts: the same slots in another sequence are unequal.
        if (x.shape != y.shape || x.running != y.running || x.pulse != y.pulse || x.id != y.id || x.kind != y.kind)
            return false;
    }
    return true;
}

Config side_dock_config(const Config& main) {
    Config side = main;
    DockPosition wanted = main.secondDock.side == DockSide::Right ? DockPosition::Right : DockPosition::Left;
    // The two docks never share an edge. With the main dock on the right and the side dock set to
    // the right too, the side dock goes left.
    if (main.position == wanted) wanted = wanted == DockPosition::Left ? DockPosition::Right : DockPosition::Left;
    side.position = wanted;
    side.pinned = main.secondDock.pinned;
    side.recent.clear();
    side.autoHide = false;
    side.genie = false;
    side.showMinimized = false;
    side.menuBar = false;
    side.showRecents = false;
    if (!main.secondDock.followMain) {
        side.theme = main.secondDock.theme;
        side.style = main.secondDock.style;
        side.appearance = main.secondDock.appearance;
        side.iconSize = main.secondDock.iconSize;
        side.dockPadding = main.secondDock.dockPadding;
        // Keeps the main dock's magnification ratio: 96 magnified over 48 normal gives 64 for side
        // icons of 32. The max avoids a division by zero, and doubles keep the product from
        // wrapping in 32 bits.
        double ratio = double(main.magnifiedSize) * double(main.secondDock.iconSize) /
                       double(std::max<std::uint32_t>(main.iconSize, 1));
        double rounded = std::round(ratio);  // halves away from zero
        // Converting a double that does not fit the target type is undefined, so large results are
        // capped first.
        std::uint32_t size = rounded >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rounded);
        std::uint32_t low = main.secondDock.iconSize;
        // Magnified icons are never smaller than the normal ones. The upper limit rises with them,
        // because std::clamp needs low <= high: icons of 200 give the range 200 to 200.
        std::uint32_t high = std::max<std::uint32_t>(low, 160);
        side.magnifiedSize = std::clamp(size, low, high);
    }
    return side;
}

bool apply_pin_moves(DockModel& model, const Config& old_config, const Config& loaded) {
    bool changed = false;
    // The loop walks a copy, since unpin may change model.pinned and invalidate its iterators.
    std::vector<std::string> walk = model.pinned;
    for (const auto& id : walk) {
        if (contains_id(loaded.secondDock.pinned, id)) {
            model.unpin(id);
            changed = true;
        }
    }
    for (const auto& id : loaded.pinned) {
        // Only a pin that was on the side dock before and has left it comes back. An id that is
        // new in loaded.pinned for another reason is not added here.
        if (!contains_id(model.pinned, id) && contains_id(old_config.secondDock.pinned, id) &&
            !contains_id(loaded.secondDock.pinned, id)) {
            model.pin(id);
            changed = true;
        }
    }
    return changed;
}

Config merged_reload_config(const Config& loaded, const Config& current) {
    // Everything else comes from the file, but these three lists stay as the running dock has
    // them, so a reload cannot undo changes to them in memory.
    Config merged = loaded;
    merged.pinned = current.pinned;
    merged.recent = current.recent;
    merged.taskbarPins = current.taskbarPins;
    return merged;
}

std::vector<std::string> main_dock_pins(const std::string& explorer, const std::vector<std::string>& pinned) {
    // The explorer id is placed first even when it is not in the list, and its other occurrences
    // are skipped, so it appears exactly once.
    std::vector<std::string> pins{explorer};
    for (const auto& id : pinned)
        if (id != explorer) pins.push_back(id);
    return pins;
}

bool genie_allowed(const Config& config) {
    return config.genie && !config.reducedMotion && config.position == DockPosition::Bottom;
}

std::uint8_t ui_language_for(Language language, unsigned user_ui_language) {
    switch (language) {
        case Language::Es: return 1;
        case Language::En: return 2;
        // The low ten bits of a Windows language id are the primary language and 0x0A is Spanish,
        // so every regional form counts: 0x0C0A & 0x3FF = 0x0A.
        default: return (user_ui_language & 0x3FF) == 0x0A ? 1 : 2;
    }
}

}  // namespace vm
