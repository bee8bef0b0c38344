/*
 * Builds the entry lists of the dock's context menus and works out the screen point a menu hangs
 * from. Both builders return entries in display order, and the id given to an entry here is what
 * identifies the choice later. Titles and document names are shortened and then escaped on their
 * way in. The anchor is found in the bar's own coordinates, turned to the dock's edge and shifted
 * by the bar's origin. Nothing is kept between calls.
 */
#include "actions/menu_items.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bar/dock_text.h"
#include "runtime/app_rules.h"

namespace vm {

namespace {

MenuItem entry(std::string_view text, std::uint32_t id, bool enabled = true) {
    MenuItem m;
    m.text = std::string(text);
    m.id = id;
    m.enabled = enabled ? 1 : 0;
    return m;
}

MenuItem separator() { return MenuItem{}; }

std::string trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Halves away from zero, saturating; NaN is 0.
std::int32_t to_screen(float v) {
    if (std::isnan(v)) return 0;
    double r = std::round(double(v));
    // Compared as double, which holds both limits exactly; as float the upper one would round up
    // to 2147483648 and the cast below could overflow.
    if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(r);
}

}  // namespace

std::string escape_menu_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        if (c == '&') out.push_back('&');
    }
    return out;
}

bool is_path_id(std::string_view id) { return !id.starts_with("shell:") && !id.starts_with("::"); }

std::vector<MenuItem> item_menu_items(const ItemMenuInput& in) {
    using namespace menu_command;
    std::vector<MenuItem> items;
    // Only applications go on past this switch; a kind not listed gets an empty menu.
    switch (in.kind) {
        case DockSlotKind::Start: items.push_back(entry(dock_text(0), kOpen)); return items;
        case DockSlotKind::MinimizedWindow:
            items.push_back(entry(dock_text(0), kOpen));
            items.push_back(separator());
            items.push_back(entry(dock_text(13), kCloseMinimized));
            return items;
        case DockSlotKind::Application: break;
        default: return items;
    }
    bool any_title = false;
    // The id carries the window's index, not the entry's position, so a skipped title leaves a
    // gap: "A", "", "C" give 100 and 102. With twelve windows at most the ids end at 111, clear of
    // the documents from 200.
    for (std::size_t i = 0; i < in.window_titles.size() && i < kMaxWindows; ++i) {
        if (in.window_titles[i].empty()) continue;
        // Shortened before escaping, so the cut cannot split a doubled "&".
        items.push_back(entry(escape_menu_text(shorten_label(in.window_titles[i], 60)), kFirstWindow + std::uint32_t(i)));
        any_title = true;
    }
    if (any_title) items.push_back(separator());
    if (!in.recent.empty()) {
        items.push_back(entry(dock_text(47), kHeading, false));
        for (std::size_t i = 0; i < in.recent.size() && i < 8; ++i)
            items.push_back(entry(escape_menu_text(shorten_label(in.recent[i].first, 60)), kFirstDocument + std::uint32_t(i)));
        items.push_back(separator());
    }
    const bool has_windows = !in.window_titles.empty();
    std::string name = trim(in.display_name);
    items.push_back(entry(name.empty() ? std::string(dock_text(has_windows ? 1 : 0)) : escape_menu_text(name), kOpen));
    if (!in.is_explorer) {
        items.push_back(entry(dock_text(in.pinned ? 43 : 42), kPin));
        // File Explorer always stays in the main dock.
        if (in.side_dock) items.push_back(entry(dock_text(4), kMoveToOtherDock));
        else if (in.second_dock_enabled) items.push_back(entry(dock_text(3), kMoveToOtherDock));
    }
    if (is_path_id(in.id)) {
        items.push_back(entry(dock_text(18), kRunAsAdministrator));
        items.push_back(entry(dock_text(5), kShowInExplorer));
    }
    if (has_windows) {
        items.push_back(separator());
        // The count includes untitled windows and those past the twelfth: one listed title beside
        // an untitled window still selects text 45.
        items.push_back(entry(dock_text(in.window_titles.size() == 1 ? 44 : 45), kCloseWindows));
        if (in.endable) items.push_back(entry(dock_text(46), kEndTask));
    }
    return items;
}

std::vector<MenuItem> dock_menu_items(bool auto_hide) {
    using namespace menu_command;
    return {entry(dock_text(auto_hide ? 9 : 8), kToggleHiding),
            entry(dock_text(19), kShowDesktop),
            entry(dock_text(17), kAddTaskbarPins),
            entry(dock_text(14), kSettings),
            separator(),
            entry(dock_text(15), kWebsite),
            entry(dock_text(16), kFeedback),
            separator(),
            entry(dock_text(10), kQuit)};
}

ScreenPoint menu_anchor(DockEdge edge, const std::optional<ItemRect>& item, float thickness, float gap_px,
                        float cursor_along, ScreenPoint bar_origin) {
    const float h = float(std::int32_t(round_px(gap_px / 2)));
    const float T = thickness;
    float x = 0, y = 0;
    if (item) {
        // Here x runs along the bar and y across it, whatever the edge. Top and Left mirror y
        // through the thickness: with T 80, item y 20 and gap 8, h is 4 and t is 16, so Bottom and
        // Right use 16, Top and Left 64.
        const float c = item->x + item->width * 0.5f, t = item->y - h;
        switch (edge) {
            case DockEdge::Bottom: x = c; y = t; break;
            case DockEdge::Top: x = c; y = T - t; break;
            case DockEdge::Left: x = T - t; y = c; break;
            case DockEdge::Right: x = t; y = c; break;
        }
    } else {
        // Without an item the anchor clears the whole bar: with the same numbers it lies at -4 for
        // Bottom and Right, 84 for Top and Left.
        const float p = cursor_along;
        switch (edge) {
            case DockEdge::Bottom: x = p; y = -h; break;
            case DockEdge::Top: x = p; y = T + h; break;
            case DockEdge::Left: x = T + h; y = p; break;
            case DockEdge::Right: x = -h; y = p; break;
        }
    }
    auto add = [](std::int32_t a, std::int32_t b) {
        // Summed in 64 bits, since a saturated coordinate plus the origin could overflow 32.
        std::int64_t v = std::int64_t(a) + b;
        return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
    };
    return ScreenPoint{add(to_screen(x), bar_origin.x), add(to_screen(y), bar_origin.y)};
}

}  // namespace vm
