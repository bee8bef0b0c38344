#pragma once
// The rules behind each slot's picture and name: tray labels and glyph codes, window titles,
// when the item cache is rebuilt, the icon variant of the Recycle Bin, the default Start glyph's
// geometry and the lookup of a user's icon file. Pure, no windows.h.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

struct TrayVisual {
    std::string label;
    std::uint16_t glyph = 0;  // kind in the low byte, level in the high byte
};
// The label (in the given language) and glyph of a tray id; none for another id.
std::optional<TrayVisual> tray_visual(std::string_view id, std::uint8_t language);

// A window title as its slot's name: at most 40 characters.
std::string window_title_label(std::string_view title);

// What the item cache was made with.
struct ItemCacheKey {
    float scale = 0;
    bool light = false;
    std::uint32_t icon_px = 0;
};
struct CacheInvalidation {
    bool clear_items = false;
    bool release_remove_label = false;
};
// Records the new values and says what must be made again: the tray glyphs follow the dark
// foreground; every picture follows the scale, the palette's lightness and the icon size.
CacheInvalidation check_item_cache(bool& glyph_light, ItemCacheKey& recorded, bool dark_foreground,
                                   const ItemCacheKey& now);

// The program-icon variant of an id: "full" or "empty" for the Recycle Bin, else empty.
std::string program_icon_variant(std::string_view id, bool recycle_bin_full);

// The default Start glyph of an s x s icon: a rounded gradient tile and four panes.
struct StartGlyphGeometry {
    float margin = 0, radius = 0;
    std::int32_t logo = 0, gap = 0, pane = 0, offset = 0;
};
StartGlyphGeometry start_glyph_geometry(std::uint32_t size);

// The override entry of an app id: the exact key, else the first key in byte order that
// matches with ASCII letters compared without case.
const std::string* find_icon_override(const std::map<std::string, std::string>& overrides,
                                      std::string_view id);

}  // namespace vm
