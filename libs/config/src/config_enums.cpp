// Spellings of the record's enumerations, in their numbering order.
#include <array>

#include "config/config.h"

namespace vm {
namespace {

// An entry's index is the enumerator's number, so each table must follow the order of its enum;
// swapping two entries would change what both reading and writing mean.
constexpr std::array<std::string_view, 4> kDockPositions{"bottom", "top", "left", "right"};
constexpr std::array<std::string_view, 3> kLanguages{"auto", "es", "en"};
// The size is written out, so an entry left out at the end would compile as an empty view, and
// empty text would then parse as that palette.
constexpr std::array<std::string_view, 12> kPalettes{"system",   "light",    "dark",      "midnight",
                                                     "obsidian", "graphite", "slate",     "nord",
                                                     "evergreen", "espresso", "plum",     "porcelain"};
constexpr std::array<std::string_view, 3> kBorderStyles{"glass", "solid", "none"};
constexpr std::array<std::string_view, 3> kIndicatorStyles{"dot", "bar", "line"};
constexpr std::array<std::string_view, 2> kDockSides{"left", "right"};

// E appears only in the return type, so callers must name it; N comes from the table. The same
// word can mean different numbers: "left" is index 2 among the dock positions but 0 among the dock
// sides.
template <class E, size_t N>
std::optional<E> find_spelling(const std::array<std::string_view, N>& names, std::string_view s) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == s) return static_cast<E>(i);
    return std::nullopt;
}

// The bound check matters because an enum can hold a number without an enumerator: such a value
// gives an empty view instead of a read past the table.
template <size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, size_t i) {
    return i < N ? names[i] : std::string_view{};
}

}  // namespace

// The views point at string literals, so they stay valid for the whole run. Palette::Nord, for
// example, is 7 and gives "nord".
std::string_view spelling(DockPosition v) { return name_of(kDockPositions, static_cast<size_t>(v)); }
std::string_view spelling(Language v) { return name_of(kLanguages, static_cast<size_t>(v)); }
std::string_view spelling(Palette v) { return name_of(kPalettes, static_cast<size_t>(v)); }
std::string_view spelling(BorderStyle v) { return name_of(kBorderStyles, static_cast<size_t>(v)); }
std::string_view spelling(IndicatorStyle v) { return name_of(kIndicatorStyles, static_cast<size_t>(v)); }
std::string_view spelling(DockSide v) { return name_of(kDockSides, static_cast<size_t>(v)); }

// The comparison is exact, so "Bottom" or "bottom " gives nullopt, and the choice of a fallback is
// left to the caller.
std::optional<DockPosition> parse_dock_position(std::string_view s) { return find_spelling<DockPosition>(kDockPositions, s); }
std::optional<Language> parse_language(std::string_view s) { return find_spelling<Language>(kLanguages, s); }
std::optional<Palette> parse_palette(std::string_view s) { return find_spelling<Palette>(kPalettes, s); }
std::optional<BorderStyle> parse_border_style(std::string_view s) { return find_spelling<BorderStyle>(kBorderStyles, s); }
std::optional<IndicatorStyle> parse_indicator_style(std::string_view s) { return find_spelling<IndicatorStyle>(kIndicatorStyles, s); }
std::optional<DockSide> parse_dock_side(std::string_view s) { return find_spelling<DockSide>(kDockSides, s); }

}  // namespace vm
