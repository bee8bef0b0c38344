// Sanitising after every load and before every locked save, and moving pins between the docks.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "config/config.h"

namespace vm {
namespace {

// std::clamp requires lo <= hi, so a bound that is itself computed must be settled before the
// call.
uint32_t clamp_u32(uint32_t v, uint32_t lo, uint32_t hi) { return std::clamp(v, lo, hi); }

// Exact match, so "Dark" is not "dark" and falls back like any unknown text.
template <size_t N>
bool one_of(const std::string& s, const std::array<std::string_view, N>& allowed) {
    return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
}

constexpr std::array<std::string_view, 6> kIslandPositions{"top-left",    "top-center",    "top-right",
                                                           "bottom-left", "bottom-center", "bottom-right"};
constexpr std::array<std::string_view, 3> kSettingsThemes{"dark", "light", "system"};

// Upper limits only; 0 is kept for both.
void normalize_appearance(Appearance& a) {
    a.opacity = std::min<uint32_t>(a.opacity, 100);
    a.roundness = std::min<uint32_t>(a.roundness, 50);
}

// A bad optional colour is cleared, while borderColor must always hold one and so gets its
// default. The border width ends in 1 to 4: 0 becomes 1 and 9 becomes 4.
void normalize_style(DockStyle& s) {
    if (s.tintColor && !is_hex_color(*s.tintColor)) s.tintColor.reset();
    if (s.indicatorColor && !is_hex_color(*s.indicatorColor)) s.indicatorColor.reset();
    if (!is_hex_color(s.borderColor)) s.borderColor = DockStyle::defaults().borderColor;
    if (s.borderWidth == 0) s.borderWidth = 1;
    s.borderWidth = std::min<uint32_t>(s.borderWidth, 4);
    s.iconGap = std::min<uint32_t>(s.iconGap, 32);
    s.indicatorOpacity = clamp_u32(s.indicatorOpacity, 10, 100);
}

// The id must not view an element of this list, since std::remove moves elements while it still
// compares against the id.
void remove_all(AppIdList& list, std::string_view id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

bool contains(const AppIdList& list, std::string_view id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// Accepts # with six or eight hex digits, such as #1a2b3c or #1a2b3c80; the short form #fff is
// refused. The size test comes first, so an empty text never reaches text[0].
bool is_hex_color(std::string_view text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Repairs instead of failing, and a second pass changes nothing. save_config does not call it, so
// a direct caller of that must do so itself.
Config normalize_config(Config c) {
    normalize_appearance(c.appearance);
    // Out of range clears the value instead of clamping it: 95000 becomes empty, not 90000.
    if (c.weatherLatitude && (*c.weatherLatitude < -90000 || *c.weatherLatitude > 90000)) c.weatherLatitude.reset();
    if (c.weatherLongitude && (*c.weatherLongitude < -180000 || *c.weatherLongitude > 180000))
        c.weatherLongitude.reset();
    c.islandScale = clamp_u32(c.islandScale, 70, 160);
    if (!one_of(c.islandPosition, kIslandPositions)) c.islandPosition = "top-center";
    // Set whatever the file or a change callback asked for, as are the three switches below.
    c.language = Language::En;
    if (!one_of(c.settingsTheme, kSettingsThemes)) c.settingsTheme = "system";
    c.menuBar = false;
    c.aiUsage = false;
    c.checkUpdates = false;
    c.notificationSeconds = clamp_u32(c.notificationSeconds, 3, 15);
    c.iconSize = clamp_u32(c.iconSize, 24, 128);
    // Must follow the iconSize line: that caps the lower bound at 128, below 160. With iconSize
    // 200 and magnifiedSize 100, both end at 128.
    c.magnifiedSize = clamp_u32(c.magnifiedSize, c.iconSize, 160);
    c.edgeGap = std::min<uint32_t>(c.edgeGap, 48);
    c.dockPadding = clamp_u32(c.dockPadding, 2, 32);
    c.animationSpeed = clamp_u32(c.animationSpeed, 50, 200);
    normalize_style(c.style);
    std::erase_if(c.iconOverrides, [](const auto& entry) { return entry.first.empty() || entry.second.empty(); });

    // The side dock keeps the first of repeated ids and never an id the main dock pins.
    std::unordered_set<std::string> main_pins(c.pinned.begin(), c.pinned.end());
    // insert().second is false for an id already kept. With a pinned on the main dock, a side list
    // of b, a, b and an empty id becomes just b.
    std::unordered_set<std::string> kept;
    AppIdList side;
    for (std::string& id : c.secondDock.pinned) {
        if (id.empty() || main_pins.count(id) || !kept.insert(id).second) continue;
        side.push_back(std::move(id));
    }
    c.secondDock.pinned = std::move(side);

    normalize_appearance(c.secondDock.appearance);
    c.secondDock.iconSize = clamp_u32(c.secondDock.iconSize, 24, 128);
    c.secondDock.dockPadding = clamp_u32(c.secondDock.dockPadding, 2, 32);
    normalize_style(c.secondDock.style);
    return c;
}

// An id already on the main dock keeps its place. The app_id must not view an element of the side
// list, because the erase would change that text before it is copied.
void move_app_to_main(Config& config, std::string_view app_id) {
    remove_all(config.secondDock.pinned, app_id);
    if (!contains(config.pinned, app_id)) config.pinned.emplace_back(app_id);
}

// The mirror case. Without the removal first, normalize_config would drop the id from the side
// dock again, because a main pin wins.
void move_app_to_second(Config& config, std::string_view app_id) {
    remove_all(config.pinned, app_id);
    if (!contains(config.secondDock.pinned, app_id)) config.secondDock.pinned.emplace_back(app_id);
}

}  // namespace vm
