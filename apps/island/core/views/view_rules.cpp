/*
 * Turns activity records, settings and the current time into the texts, icon codes and fractions
 * that the views show, without drawing and without keeping state. The caller passes in the time,
 * so texts and progress asked for with the same value agree. Missing names and unknown readings
 * get their fallback here. PlanGameOverlay goes further and places a row of tiles between two
 * edges.
 */
#include "views/view_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "settings/island_settings.h"
#include "settings/translate.h"

namespace {

// The buffer holds 127 characters and the terminator, enough for the short number texts here.
// Arguments are not checked against the format, so their types must match it.
std::wstring Printf(const wchar_t* format, auto... args) {
    wchar_t buffer[128];
    std::swprintf(buffer, 128, format, args...);
    return buffer;
}

}  // namespace

std::wstring ProgressText(int percent) { return Printf(L"Progress %d%%", percent); }
std::wstring PercentText(int percent) { return Printf(L"%d%%", percent); }

wchar_t ClipboardGlyph(bool image, bool f) { return image ? IconPair{0xE91B, 0xE114}.For(f) : IconPair{0xF0E3, 0xE8C8}.For(f); }

std::wstring ClipboardUpperRow(const ClipboardActivity& c) {
    // A known source name takes precedence over the kind, so an image with a source does not read
    // as "Image copied".
    if (!c.sourceName.empty()) return c.sourceName + L"  \u00B7  Clipboard";
    return c.kind == 1 ? L"Image copied" : L"Clipboard";
}

std::wstring ClipboardLowerRow(const ClipboardActivity& c) { return c.text.empty() ? TranslateText(L"Copied") : c.text; }

wchar_t NotificationGlyph(bool f) { return IconPair{0xEA8F, 0xE7E7}.For(f); }
std::wstring NotificationLowerRow(const NotificationEntry& n) { return n.text.empty() ? L"Notification" : n.text; }
// Zero or negative seconds mean no duration was given, and 4 s is used.
float NotificationSpan(const NotificationEntry& n) { return n.seconds > 0 ? n.seconds : 4.0f; }

float VolumeFraction(const VolumeActivity& v) { return std::clamp(v.displayedLevel / 100.0f, 0.0f, 1.0f); }

wchar_t VolumeGlyph(const VolumeActivity& v) {
    // Silence is judged by the level itself, while the steps below follow displayedLevel: 50 gives
    // 0.5 and the middle glyph.
    if (v.level == 0 || v.muted) return 0xE74F;
    const float f = VolumeFraction(v);
    return f < 0.34f ? 0xE993 : f < 0.67f ? 0xE994 : 0xE995;
}

std::wstring BatteryUpperRow(const BatteryActivity& b) { return b.onAc ? L"Power Connected" : L"Battery Alert"; }

std::wstring BatteryLowerRow(const BatteryActivity& b) {
    // On mains power, or with -1 for the time left, only the percentage is shown.
    if (b.secondsRemaining == -1 || b.onAc) return PercentText(b.percent);
    // Other negative values become 0 first; cast to unsigned they would turn into a huge time.
    const auto s = static_cast<unsigned long>(std::max(0, b.secondsRemaining));
    // 5430 s gives 1 hour and 90 % 60 = 30 minutes, shown as "1h 30m left".
    return Printf(L"%d%% \u2022 %luh %02lum left", b.percent, s / 3600, (s / 60) % 60);
}

LockKeysTexts LockKeysView(const LockKeysActivity& k) {
    if (k.numKey) return {TranslateText(L"Num Lock"), L"1", k.numOn};
    return {TranslateText(L"Caps Lock"), L"A", k.capsOn};
}

wchar_t DeviceGlyph(bool f) { return IconPair{0xECF0, 0xE88E}.For(f); }
std::wstring DeviceUpperRow(const DeviceActivity& d) { return d.removed ? L"Device Removed" : L"Device Connected"; }
std::wstring DeviceLowerRow(const DeviceActivity& d) {
    if (!d.label.empty()) return d.label;
    return d.otherKind ? L"Bluetooth" : L"USB Device";
}

wchar_t BluetoothGlyph(int kind) {
    switch (kind) {
        case 0: return 0xE7F6;
        case 1: return 0xE7F5;
        case 2: return 0xE962;
        case 3: return 0xE92E;
        case 4: return 0xE8EA;
        default: return 0xE702;
    }
}

std::wstring BluetoothUpperRow(const BluetoothDeviceInfo& b) {
    return std::wstring(TranslateText(L"Bluetooth")) + L" " + TranslateText(b.connected ? L"Connected" : L"Disconnected");
}
std::wstring BluetoothLowerRow(const BluetoothDeviceInfo& b) { return b.name.empty() ? L"Bluetooth Device" : b.name; }
// A negative level hides the battery whatever the setting says; 0 is a real level and is shown.
bool BluetoothBatteryShown(const BluetoothDeviceInfo& b, bool showBattery) { return b.battery >= 0 && showBattery; }

// Done wins over running. A running timer is measured against its end time, any other one returns
// its stored remainder.
double TimerRemaining(const FocusTimerState& t, double now) {
    if (t.done) return 0;
    if (t.running) return std::max(t.endTime - now, 0.0);
    return t.remaining;
}

float TimerProgress(const FocusTimerState& t, double now) {
    if (t.done) return 1;
    // A total of zero or less counts as 1 s, which avoids a division by zero.
    const double total = t.totalSeconds > 0 ? double(t.totalSeconds) : 1.0;
    // With 1500 s in total and 375 s left this gives 0.75; the clamp covers a remainder larger
    // than the total.
    return float(std::clamp(1 - TimerRemaining(t, now) / total, 0.0, 1.0));
}

std::wstring TimerUpperRow(const FocusTimerState& t) {
    if (t.done) return t.isBreak ? L"Break Complete" : L"Focus Complete";
    return t.isBreak ? L"Break Timer" : L"Focus Timer";
}

std::wstring TimerText(double remaining) {
    // Rounding up keeps 0:00 for when no time is left: 59.2 s shows as 1:00 and 0.3 s as 0:01.
    const int m = int(std::ceil(std::max(remaining, 0.0)));
    return Printf(L"%d:%02d", m / 60, m % 60);
}

wchar_t DoNotDisturbGlyph(bool quietOn) { return quietOn ? 0xE7ED : 0xEA8F; }

std::wstring SongFoundCaption(const SongRecognitionState& s) {
    return s.shareLink.empty() ? L"Shazam" : L"Shazam  \u00B7  Tap to open";
}

std::wstring SongCaption(const SongRecognitionState& s) {
    std::wstring caption = L"Song recognition";
    if (s.state == 0 || s.state == 1) caption += s.fromMicrophone ? L"  \u00B7  Microphone" : L"  \u00B7  System audio";
    return caption;
}

std::wstring SongStatus(const SongRecognitionState& s, double now) {
    if (s.state >= 3) return s.message;
    if (s.state == 1) return L"Matching\u2026";
    // Rounded up: 8 s of listening with 2.5 s gone leaves 5.5 and shows 6s. From the end on, the
    // number is dropped, so neither 0 nor a negative count appears.
    const int n = int(std::ceil(double(s.listenSeconds) - (now - s.startedAt)));
    if (n < 1) return L"Listening\u2026";
    return L"Listening\u2026  " + std::to_wstring(n) + L"s";
}

float SongListenFraction(const SongRecognitionState& s, double now) {
    // Very short or zero spans report no progress, which also keeps the division below away from
    // zero.
    if (s.listenSeconds <= 0.1f) return 0;
    return float(std::clamp((now - s.startedAt) / double(s.listenSeconds), 0.0, 1.0));
}

OverlayLayout PlanGameOverlay(const IslandSettings& s, const HardwareStats& stats, float left, float right) {
    OverlayLayout out;
    const bool compact = s.gameOverlayCompact;
    out.h = compact ? 10.0f : 12.0f;
    out.v = compact ? 9.0f : 11.0f;
    out.radius = compact ? 9.0f : 10.0f;
    const float fpsWidth = compact ? 74.0f : 88.0f, gap = compact ? 7.0f : 8.0f;
    // The pitch is the tile width plus the space after it: 6 units when compact, 7 otherwise.
    const float metricWidth = compact ? 62.0f : 74.0f, pitch = compact ? 68.0f : 81.0f;
    float x = left + out.h;
    // Half a unit of tolerance lets a tile that just fits survive rounding.
    const float limit = right - out.h + 0.5f;
    if (s.gameOverlayShowFps) {
        OverlayTile fps;
        fps.kind = OverlayTile::Kind::Fps;
        fps.name = L"FPS";
        fps.value = std::to_wstring(stats.frameRate);
        fps.x = x;
        fps.width = fpsWidth;
        fps.glyph = 9;
        out.tiles.push_back(fps);
        x += fpsWidth + gap;
    }
    struct Metric {
        const wchar_t* name;
        int value;
        int glyph;
        bool on;
    };
    // The order here is the order on screen and decides who loses out when space is short. Disk
    // shows used space, so 30 free becomes 70, and a negative reading stays unknown as -1.
    const Metric metrics[] = {
        {L"CPU", stats.cpu, 3, s.gameOverlayShowCpu},
        {L"RAM", stats.memoryLoad, 4, s.gameOverlayShowRam},
        {L"GPU", stats.gpu, 5, s.gameOverlayShowGpu},
        {L"DISK", stats.diskFree < 0 ? -1 : 100 - stats.diskFree, 8, s.gameOverlayShowDisk},
    };
    for (const Metric& m : metrics) {
        if (!m.on) continue;
        // The first metric that does not fit ends the row. Compact from 0 to 300 with everything
        // on, the limit is 290.5: GPU ends at 289 and fits, DISK would start at 295 and is
        // dropped.
        if (x + metricWidth > limit) break;
        OverlayTile t;
        t.name = m.name;
        t.x = x;
        t.width = metricWidth;
        t.glyph = m.glyph;
        t.known = m.value >= 0;
        t.fraction = t.known ? std::clamp(float(m.value) / 100, 0.0f, 1.0f) : 0;
        // Unknown is tested first, so a missing reading keeps the accent tone. A value of 80 turns
        // amber and 92 red.
        t.tone = !t.known ? OverlayTile::Tone::Accent
                 : t.fraction >= 0.9f ? OverlayTile::Tone::Red
                 : t.fraction >= 0.75f ? OverlayTile::Tone::Amber
                                       : OverlayTile::Tone::Accent;
        t.value = t.known ? PercentText(m.value) : L"--";
        out.tiles.push_back(t);
        x += pitch;
    }
    return out;
}
