#pragma once
// The renderer's shared text formats, and the names the module page painters know them by.

enum class TextFormatId : int {
    Label, Small, Caption, Large, Heading, Icon, IconLarge, IconSmall, Clock, Huge, Grid, Hero, Title, Count
};

// The page painters' names: caption 11 regular, value 13.5 semibold, label 12 bold centred,
// large number 42, big number 63, cell 14.4, and the 16 px icon glyph format.
inline constexpr TextFormatId PageCaptionFormat = TextFormatId::Small;
inline constexpr TextFormatId PageValueFormat = TextFormatId::Label;
inline constexpr TextFormatId PageLabelFormat = TextFormatId::Caption;
inline constexpr TextFormatId PageLargeNumberFormat = TextFormatId::Large;
inline constexpr TextFormatId PageBigNumberFormat = TextFormatId::Huge;
inline constexpr TextFormatId PageCellFormat = TextFormatId::Grid;
inline constexpr TextFormatId PageIconFormat = TextFormatId::Icon;
