#pragma once
// What the pill's views say and which glyph they show, decided from the frame's records
// (pure: texts, code points and the game overlay's tile plan).
#include <string>
#include <vector>

#include "state/live_state.h"

struct IslandSettings;

// The icon font's code point: the first with "Segoe Fluent Icons", the second with MDL2.
struct IconPair {
    wchar_t fluent, mdl2;
    wchar_t For(bool hasFluent) const { return hasFluent ? fluent : mdl2; }
};

std::wstring ProgressText(int percent);
std::wstring PercentText(int percent);  // "%d%%"

wchar_t ClipboardGlyph(bool image, bool hasFluent);
std::wstring ClipboardUpperRow(const ClipboardActivity& clip);
std::wstring ClipboardLowerRow(const ClipboardActivity& clip);

wchar_t NotificationGlyph(bool hasFluent);
std::wstring NotificationLowerRow(const NotificationEntry& n);
float NotificationSpan(const NotificationEntry& n);

// The speaker for the volume and its fill fraction.
wchar_t VolumeGlyph(const VolumeActivity& v);
float VolumeFraction(const VolumeActivity& v);

std::wstring BatteryUpperRow(const BatteryActivity& b);
std::wstring BatteryLowerRow(const BatteryActivity& b);

struct LockKeysTexts {
    std::wstring name, letter;
    bool on = false;
};
LockKeysTexts LockKeysView(const LockKeysActivity& k);

wchar_t DeviceGlyph(bool hasFluent);
std::wstring DeviceUpperRow(const DeviceActivity& d);
std::wstring DeviceLowerRow(const DeviceActivity& d);

wchar_t BluetoothGlyph(int kind);
std::wstring BluetoothUpperRow(const BluetoothDeviceInfo& b);
std::wstring BluetoothLowerRow(const BluetoothDeviceInfo& b);
bool BluetoothBatteryShown(const BluetoothDeviceInfo& b, bool showBattery);

// The focus timer: seconds left, progress 0..1 and its texts.
double TimerRemaining(const FocusTimerState& t, double now);
float TimerProgress(const FocusTimerState& t, double now);
std::wstring TimerUpperRow(const FocusTimerState& t);
std::wstring TimerText(double remaining);

wchar_t DoNotDisturbGlyph(bool quietOn);

// Song recognition.
std::wstring SongFoundCaption(const SongRecognitionState& song);
std::wstring SongCaption(const SongRecognitionState& song);
std::wstring SongStatus(const SongRecognitionState& song, double now);
float SongListenFraction(const SongRecognitionState& song, double now);

// The game overlay's tiles for a content rectangle from `left` to `right`.
struct OverlayTile {
    enum class Kind { Fps, Metric } kind = Kind::Metric;
    std::wstring name, value;
    float x = 0, width = 0;
    float fraction = 0;
    bool known = true;
    int glyph = 0;  // GlyphKind
    enum class Tone { Accent, Amber, Red } tone = Tone::Accent;
};
struct OverlayLayout {
    float h = 12, v = 11, radius = 10;
    std::vector<OverlayTile> tiles;
};
OverlayLayout PlanGameOverlay(const IslandSettings& settings, const HardwareStats& stats, float left, float right);
