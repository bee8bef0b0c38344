#pragma once
// The hardware monitor page's six tiles from one sample (pure: no windows.h).
#include <array>
#include <string>

#include "settings/colors.h"
#include "state/live_state.h"

struct HardwareTile {
    const wchar_t* label = L"";
    std::wstring value;
    bool hasBar = false;
    float fraction = 0;  // 0..1, with a bar only
    unsigned glyph = 0;  // GlyphKind value
};

// Processor, upload, memory, download, graphics, disk: tile i lies in column i % 2, row i / 2.
std::array<HardwareTile, 6> BuildHardwareTiles(const HardwareStats& stats);
// Accent without a bar or below 0.75, amber from 0.75, red from 0.9; alpha content opacity x 0.85.
IslandColor HardwareTileColour(const HardwareTile& tile, IslandColor accent, float contentOpacity);
// Width of a bar's filled part in a tile w wide; 0 when it would be 0.5 units or less.
float HardwareBarFill(float tileWidth, float fraction);
