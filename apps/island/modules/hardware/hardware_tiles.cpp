/*
 * Turns one set of hardware readings into six tiles in display order, left to right and then down.
 * A tile either has a bar with a fraction held within 0 to 1, or only text. The colour follows
 * that fraction, so tiles without a bar keep the accent.
 */
#include "hardware/hardware_tiles.h"

#include <algorithm>
#include <cstdio>

namespace {

std::wstring Format(const wchar_t* pattern, double a, double b = 0) {
    wchar_t buf[64];
    std::swprintf(buf, 64, pattern, a, b);
    return buf;
}

std::wstring Percent(int value) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%d%%", value);
    return buf;
}

HardwareTile Barred(const wchar_t* label, std::wstring value, float fraction, unsigned glyph) {
    return {label, std::move(value), true, std::clamp(fraction, 0.0f, 1.0f), glyph};
}

}  // namespace

std::array<HardwareTile, 6> BuildHardwareTiles(const HardwareStats& s) {
    std::array<HardwareTile, 6> t;
    t[0] = Barred(L"CPU", Percent(s.cpu), float(s.cpu) / 100.0f, 3);
    t[1] = {L"NET UP", Format(L"%.1f Mbps", s.networkSent), false, 0, 6};
    t[2] = {L"RAM", Format(L"%.1f / %.1f GB", s.ramUsed, s.ramTotal), false, 0, 4};
    // Upgrades the text-only tile to a barred one only when the total is known, which avoids
    // dividing by zero.
    if (s.ramTotal > 0.01f) t[2] = Barred(L"RAM", t[2].value, s.ramUsed / s.ramTotal, 4);
    t[3] = {L"NET DOWN", Format(L"%.1f Mbps", s.networkReceived), false, 0, 7};
    // A negative reading means no value and shows dashes.
    t[4] = s.gpu < 0 ? HardwareTile{L"GPU", L"--", false, 0, 5} : Barred(L"GPU", Percent(s.gpu), float(s.gpu) / 100.0f, 5);
    t[5] = Barred(L"DISK", Percent(100 - s.diskFree), float(100 - s.diskFree) / 100.0f, 8);
    return t;
}

IslandColor HardwareTileColour(const HardwareTile& tile, IslandColor accent, float contentOpacity) {
    IslandColor c = accent;
    // The higher threshold is tested first, or 0.95 would stop at amber.
    if (tile.hasBar && tile.fraction >= 0.9f) c = {1.0f, 0.35f, 0.32f, 1};
    else if (tile.hasBar && tile.fraction >= 0.75f) c = {1.0f, 0.69f, 0.13f, 1};
    c.a = std::clamp(contentOpacity * 0.85f, 0.0f, 1.0f);
    return c;
}

float HardwareBarFill(float tileWidth, float fraction) {
    // A tile of 171.5 at half load gives 132.5 * 0.5 = 66.25; half a unit or less draws nothing.
    const float filled = (tileWidth - 39) * fraction;
    return filled > 0.5f ? filled : 0.0f;
}
