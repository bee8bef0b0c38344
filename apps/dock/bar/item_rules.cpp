/*
 * Decides what a slot shows without drawing anything. A tray id carries its own state in
 * colon-separated parts, which tray_visual splits and turns into a label and a packed glyph code.
 * The other rules are independent calculations: when cached pictures are stale, where the Start
 * glyph's parts go and which user icon applies. Only check_item_cache writes to its arguments,
 * since it has to remember what it last saw.
 */
#include "bar/item_rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bar/dock_slots.h"
#include "bar/dock_text.h"
#include "runtime/app_rules.h"

namespace vm {

namespace {

// Returns at least one part, even for empty text, so callers may read parts[0] unchecked. The
// views point into the caller's text and must not outlive it.
std::vector<std::string_view> split_parts(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t colon = text.find(':');
        parts.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    return parts;
}

// A decimal 0..255 with an optional leading "+".
std::optional<std::uint8_t> parse_byte(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Stopping inside the loop keeps v small, so a long run of digits cannot overflow it:
        // "300" fails at its third digit.
        if (v > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(v);
}

// Wi-Fi at level 4 is glyph(3, 4) = 0x0403.
std::uint16_t glyph(std::uint8_t kind, std::uint8_t level) {
    return static_cast<std::uint16_t>(kind | (level << 8));
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<TrayVisual> tray_visual(std::string_view id, std::uint8_t language) {
    const std::string_view prefix = kTrayIdPrefix;
    // substr shortens itself for an id shorter than the prefix, so the comparison simply fails.
    if (id.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::vector<std::string_view> parts = split_parts(id.substr(prefix.size()));
    const auto text = [language](std::size_t row) { return std::string(dock_text_in(language, row)); };
    const std::string_view kind = parts[0];
    if (kind == "overflow") return TrayVisual{text(kTextHiddenIcons), glyph(2, 0)};
    if (kind == "quick") return TrayVisual{text(kTextQuickSettings), glyph(7, 0)};
    if (kind == "notif") {
        const bool unread = parts.size() > 1 && parts[1] == "1";
        return TrayVisual{text(kTextNotifications), glyph(8, unread ? 1 : 0)};
    }
    if (kind == "net") {
        const std::string head = text(kTextNetwork) + ": ";
        const std::string_view state = parts.size() > 1 ? parts[1] : std::string_view{};
        if (state == "eth") return TrayVisual{head + text(kTextEthernet), glyph(5, 0)};
        if (parts.size() < 2 || state == "off") return TrayVisual{head + text(kTextOffline), glyph(4, 0)};
        std::string_view number = state;
        if (number.substr(0, 4) == "wifi") number.remove_prefix(4);
        // A missing or unreadable number shows full strength, and a readable one is held to 1..4:
        // "net:wifi2" gives 2, "net:wifi" gives 4, "net:0" gives 1.
        std::uint8_t level = 4;
        if (auto n = parse_byte(number)) level = std::clamp<std::uint8_t>(*n, 1, 4);
        return TrayVisual{head + text(kTextWifi), glyph(3, level)};
    }
    if (kind == "vol") {
        const std::string head = text(kTextVolume) + ": ";
        // Volume needs kind, level, mute mark and percentage; with fewer parts it is shown as
        // having no audio. "vol:2:m:35" is muted at level 2, while any other mark gives "35%".
        if (parts.size() < 4) return TrayVisual{head + text(kTextNoAudio), glyph(1, 0)};
        const std::uint8_t level = std::min<std::uint8_t>(parse_byte(parts[1]).value_or(0), 3);
        if (parts[2] == "m") return TrayVisual{head + text(kTextMuted), glyph(1, level)};
        return TrayVisual{head + std::string(parts[3]) + "%", glyph(0, level)};
    }
    return std::nullopt;
}

std::string window_title_label(std::string_view title) { return shorten_label(title, 40); }

// Both stored values are updated as soon as a change is reported, so the caller has to act on the
// result: the next call with the same values reports nothing. A default ItemCacheKey has scale 0,
// which makes the first real scale count as a change.
CacheInvalidation check_item_cache(bool& glyph_light, ItemCacheKey& recorded, bool dark_foreground,
                                   const ItemCacheKey& now) {
    CacheInvalidation out;
    if (dark_foreground != glyph_light) {
        glyph_light = dark_foreground;
        out.clear_items = true;
    }
    if (now.scale != recorded.scale || now.light != recorded.light || now.icon_px != recorded.icon_px) {
        out.clear_items = true;
        out.release_remove_label = true;
        recorded = now;
    }
    return out;
}

std::string program_icon_variant(std::string_view id, bool recycle_bin_full) {
    if (id != kRecycleBinId) return {};
    return recycle_bin_full ? "full" : "empty";
}

// For size 64: margin 5.12, radius 12.096, logo 28, gap 1, pane 13, offset 19.
StartGlyphGeometry start_glyph_geometry(std::uint32_t size) {
    const float s = static_cast<float>(size);
    StartGlyphGeometry g;
    g.margin = 0.08f * s;
    g.radius = 0.225f * (s - 2.0f * g.margin);
    g.logo = static_cast<std::int32_t>(std::lround(0.44f * s));
    // At least one pixel, or the panes of a small glyph would merge.
    g.gap = std::max<std::int32_t>(static_cast<std::int32_t>(std::lround(0.046f * static_cast<float>(g.logo))), 1);
    g.pane = static_cast<std::int32_t>(std::floor(static_cast<float>(g.logo - g.gap) / 2.0f));
    // Centres the width really covered, gap + 2 * pane, since flooring the pane can lose a pixel:
    // 27 instead of 28 at size 64.
    g.offset = static_cast<std::int32_t>(
        std::lround((s - static_cast<float>(g.gap + 2 * g.pane)) / 2.0f));
    return g;
}

// The returned pointer refers into the map and lasts only as long as that entry.
const std::string* find_icon_override(const std::map<std::string, std::string>& overrides,
                                      std::string_view id) {
    if (overrides.empty()) return nullptr;
    if (auto exact = overrides.find(std::string(id)); exact != overrides.end()) return &exact->second;
    for (const auto& [key, path] : overrides) {
        if (key.size() != id.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i)
            same = ascii_lower(key[i]) == ascii_lower(id[i]);
        if (same) return &path;
    }
    return nullptr;
}

}  // namespace vm
