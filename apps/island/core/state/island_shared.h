#pragma once
// The one header the island's core and modules share: the records, flags, events, locks and
// private messages they meet at. The core's names are the names; the modules' other names for
// the same things are aliases in the table at the end, so there is one object behind each.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "island_kinds.h"
#include "state/counted_mutex.h"

// Private messages of the island window.
inline constexpr UINT WM_ISLAND_REPAINT = 0x8442;   // only sets RepaintFlag
inline constexpr UINT WM_ISLAND_SHOW = 0x8443;      // taken out of the queue by the render loop
inline constexpr UINT WM_ISLAND_LOCKKEYS = 0x8444;
inline constexpr UINT WM_ISLAND_UNHIDE = 0x8446;    // 0x8445 is not used
inline constexpr UINT WM_ISLAND_HOTKEYS = 0x8447;
inline constexpr UINT WM_ISLAND_BACKDROP = 0x8448;

// Seconds of the steady clock since its first call; the time base of every expiry.
double SecondsSinceStart();
// The same time base at a steady-clock reading the caller already holds.
double SecondsAt(std::chrono::steady_clock::time_point t);

// Running state and quiet hours.
extern std::atomic<bool> IslandRunning;
extern std::atomic<bool> QuietHoursActive;

// Values other threads hand to the UI thread, each followed by a wake-up.
extern std::atomic<bool> RepaintFlag;
extern std::atomic<bool> AutoHiddenFlag;
extern std::atomic<bool> ManuallyHiddenFlag;
extern std::atomic<double> VisibleUntil;
extern std::atomic<bool> PinnedExpandedFlag;
extern std::atomic<bool> ExpandedByClick;
extern std::atomic<bool> AudioDeviceChanged;
extern std::atomic<bool> TrayDragActive;  // a drag is over the island: counts as hover

// Published by the UI thread.
extern std::atomic<HWND> IslandWindow;
extern std::atomic<bool> SpectrumWanted;
extern std::atomic<bool> LyricsPageAvailable;
extern std::atomic<bool> OutputIsBluetooth;
extern std::atomic<int> CurrentPage;
extern std::atomic<double> LyricsViewShownAt;

// The drawn island in window pixels, for hit testing; written after each successful present.
struct PillHitRectValue {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool valid = false;
};
void PublishPillHitRect(const PillHitRectValue& rect);
PillHitRectValue ReadPillHitRect();
// The pill's content rectangle (layout units, before the painter's scale about its centre) and
// that scale, published by the frame painter each frame under a sequence counter (odd while
// writing), with the tick of the publication; input reads it without a lock.
struct PillGeometryValue {
    float left = 0, top = 0, right = 0, bottom = 0;
    float scale = 1;
    std::uint64_t tick = 0;
};
struct PillGeometryWords {
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<float> left{0}, top{0}, right{0}, bottom{0};
    std::atomic<float> scale{1};
    std::atomic<std::uint64_t> tick{0};
};
extern PillGeometryWords PillGeometry;
void PublishPillGeometry(const PillGeometryValue& value);
// A consistent copy, or none when a writer kept interfering for `tries` attempts.
bool ReadPillGeometry(PillGeometryValue& out, int tries = 8);
// 0 (media page) .. 1 (lyrics mode) of the expanded host's blend, published by the painter.
extern std::atomic<float> LyricsModeProgress;
// The page carousel moves, and when it last did (SecondsSinceStart); read by the frame pacing.
extern std::atomic<bool> PagesAnimating;
extern std::atomic<double> PagesAnimatingAt;
// Successful presents of the island window, for the frame benchmark.
extern std::atomic<std::uint64_t> PresentCount;
// Waits the render loop has come back from, for the benchmark.
extern std::atomic<std::uint64_t> LoopWakeCount;
// Steady-clock nanoseconds the render loop spent outside its waits, for the benchmark.
extern std::atomic<std::uint64_t> LoopBusyNs;
// Steady-clock time in nanoseconds of the recent presents, at PresentCount modulo the slots
// (the frame benchmark reads the intervals).
inline constexpr std::size_t kPresentTimeSlots = 4096;
extern std::atomic<std::int64_t> PresentTimesNs[kPresentTimeSlots];
// Above 0: stands in for the monitor's refresh rate (the frame benchmark; Wine reports 60 Hz).
extern std::atomic<int> RefreshRateOverrideHz;

// Published by every settings load.
extern std::atomic<int> EffectiveLyricsOffsetMs;
extern std::atomic<int> EffectiveLyricsOffsetBtMs;
extern std::atomic<int> PillOpacityOverrideValue;
extern std::atomic<bool> GameOverlayPinnedFlag;
extern std::atomic<bool> SpectrumBandsWanted;
extern std::atomic<bool> FileTrayPagerOn;
extern std::atomic<bool> FileTrayScrollOn;
// UiLanguageIndex lives in translate.h.

// Events made by StartIsland (null when missing).
extern HANDLE StopEvent;        // manual reset; every thread ends when it is set
extern HANDLE WeatherWakeEvent; // auto reset
extern HANDLE MediaWakeEvent;   // auto reset
extern std::atomic<DWORD> KeyboardHookThreadId;
extern std::atomic<DWORD> MouseHookThreadId;

// Locks: never held together by the UI thread; TrayFileMutex is taken before LiveStateMutex.
// The settings and the live state count their releases: the UI thread copies each only after
// someone else held it.
extern CountedMutex SettingsMutex;
extern CountedMutex LiveStateMutex;
extern std::mutex TrayFileMutex;

// Quick-lookup text entry is on.
extern std::atomic<bool> TextEntryActive;

// Hover, press and drag state of the island window: written by the window procedure, read by
// the painters. Indices are -1 for none; every change sets RepaintFlag.
struct PointerStateWords {
    std::atomic<int> hoveredChip{-1};
    std::atomic<bool> lyricsToggleHovered{false};
    std::atomic<int> hoveredTrayRow{-1};
    // A row's remove button (0 and up), -2 clear all, -3 paste, -4 previous, -5 next page.
    std::atomic<int> hoveredTrayControl{-1};
    std::atomic<int> pressedChip{-1};
    std::atomic<bool> seekDragging{false};
    std::atomic<float> seekFraction{0};
    std::atomic<double> lastSeekTime{0};
    std::atomic<int> trayScroll{0};  // first listed tray row; readers clamp it
    std::atomic<bool> mediaTabLyricsShown{false};
};
extern PointerStateWords PointerState;
// Transport buttons: 0 previous, 1 play/pause, 2 next, -1 none.
extern std::atomic<int> HoveredTransportButton;
extern std::atomic<int> PressedTransportButton;
extern std::atomic<std::uint32_t> PreviousClickCount;
extern std::atomic<std::uint32_t> NextClickCount;

// The foreground covers its monitor and "Behavior.AutoHideFullscreen" is on; the user showed
// the island over it anyway.
extern std::atomic<bool> FullscreenSuppressed;
extern std::atomic<bool> ShownOverFullscreen;

// Ends the transient banners and writes ProgressPercent = -1 (the caller repaints).
void DismissActivities();
// Leaves quick-lookup text entry.
void EndTextEntry(HWND islandWindow);
struct IslandSettings;
int CurrentPageIndex(const IslandSettings& settings);
void SwitchPage(int delta);

// Asks for the island to be shown; never blocks, takes no lock.
void SurfaceIsland();

// The process id in VELMORAN_PARENT_PID, read like wcstoul (leading blanks and a sign
// accepted); 0 when missing, empty, longer than 31 characters or not a number that fits.
DWORD GetParentProcessId();

// The island's immutable shared image: premultiplied B8G8R8A8, rows top-down, stride width * 4.
// Filled completely before it is shared; a changed picture is a new record with a new id.
inline constexpr float DefaultAccent[4] = {76 / 255.0f, 201 / 255.0f, 240 / 255.0f, 1.0f};
// The next image id of the process: 1 for the first image, never repeated.
std::uint64_t NextImageId();
struct BitmapPixels {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t id = 0;  // 0 only in an empty record
    float accent[4] = {DefaultAccent[0], DefaultAccent[1], DefaultAccent[2], DefaultAccent[3]};

    bool empty() const { return pixels.empty(); }
};

// Thread procedures started by StartIsland, in their start order.
DWORD WINAPI UiThreadProc(void*);
DWORD WINAPI MediaThreadProc(void*);
DWORD WINAPI AudioCaptureThreadProc(void*);
DWORD WINAPI WeatherThreadProc(void*);
DWORD WINAPI LyricsThreadProc(void*);
DWORD WINAPI KeyboardHookThreadProc(void*);
DWORD WINAPI MouseHookThreadProc(void*);
DWORD WINAPI BluetoothThreadProc(void*);

// The quiet-hours state subscription's callback (runs on a system thread).
using WnfStateName = std::uint64_t;
inline constexpr WnfStateName WNF_QUIET_HOURS_STATE = 0x0D83063EA3BF1C75ull;
LONG NTAPI QuietHoursCallback(WnfStateName stateName, ULONG changeStamp, void* typeId, void* context,
                              const void* buffer, ULONG bufferSize);

// The lyrics disk cache as the lyrics thread last counted it; the island menu shows it.
struct LyricsCacheStatsValue {
    bool known = false;
    std::int32_t songs = 0;
    std::uint64_t bytes = 0;
};
void PublishLyricsCacheStats(const LyricsCacheStatsValue& stats);
LyricsCacheStatsValue LyricsCacheStats();
// Raised by the island menu; the lyrics thread takes it (exchange with false) on its next pass.
extern std::atomic<bool> ClearLyricsCacheRequest;

// What a settings load asks of the live state when a module is switched off.
void EndVolumeActivity();
void EndBrightnessActivityAndForgetReading();

// The modules' names for the core's objects (one object each).
inline std::atomic<bool>& AudioDeviceChangedFlag = AudioDeviceChanged;
inline std::atomic<bool>& AudioOutputIsBluetooth = OutputIsBluetooth;
inline std::atomic<bool>& ClickExpandedFlag = ExpandedByClick;
inline std::atomic<bool>& LyricsCacheClearRequest = ClearLyricsCacheRequest;
inline std::atomic<bool>& DragHoverFlag = TrayDragActive;
inline std::atomic<int>& ExpandedPageIndex = CurrentPage;
inline std::atomic<double>& LyricsShownAt = LyricsViewShownAt;
inline std::atomic<bool>& ManuallyHidden = ManuallyHiddenFlag;
inline std::atomic<bool>& SpectrumCaptureWanted = SpectrumWanted;
inline std::atomic<bool>& QuietState = QuietHoursActive;
// NotificationEntry: until = endTime, shown at = startedAt, glow = flash;
// ClipboardActivity: app name = sourceName, app icon = sourceIcon, until = endTime.
inline std::mutex& TrayFileLock = TrayFileMutex;
inline std::atomic<int>& TrayHoverRow = PointerState.hoveredTrayRow;
inline std::atomic<int>& TrayHoverControl = PointerState.hoveredTrayControl;
inline std::atomic<int>& TrayFirstVisible = PointerState.trayScroll;
