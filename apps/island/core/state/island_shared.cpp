// Definitions of the shared flags and the clock.
#include "state/island_shared.h"

#include <chrono>
#include <cwctype>

#include "base/win.h"
#include "island_names.h"

std::atomic<bool> IslandRunning{false};
std::atomic<bool> QuietHoursActive{false};
std::atomic<bool> RepaintFlag{false};
std::atomic<bool> AutoHiddenFlag{false};
std::atomic<bool> ManuallyHiddenFlag{false};
std::atomic<double> VisibleUntil{0.0};
std::atomic<bool> PinnedExpandedFlag{false};
std::atomic<bool> ExpandedByClick{false};
std::atomic<bool> AudioDeviceChanged{true};
std::atomic<bool> TrayDragActive{false};
std::atomic<bool> ClearLyricsCacheRequest{false};
std::atomic<HWND> IslandWindow{nullptr};
std::atomic<bool> SpectrumWanted{false};
std::atomic<bool> LyricsPageAvailable{false};
std::atomic<bool> OutputIsBluetooth{false};
std::atomic<int> CurrentPage{0};
std::atomic<double> LyricsViewShownAt{0.0};
std::atomic<int> EffectiveLyricsOffsetMs{0};
std::atomic<int> EffectiveLyricsOffsetBtMs{0};
std::atomic<int> PillOpacityOverrideValue{-1};
std::atomic<bool> GameOverlayPinnedFlag{false};
std::atomic<bool> SpectrumBandsWanted{false};
std::atomic<bool> FileTrayPagerOn{true};
std::atomic<bool> FileTrayScrollOn{false};
HANDLE StopEvent = nullptr;
HANDLE WeatherWakeEvent = nullptr;
HANDLE MediaWakeEvent = nullptr;
std::atomic<DWORD> KeyboardHookThreadId{0};
std::atomic<DWORD> MouseHookThreadId{0};
CountedMutex SettingsMutex;
CountedMutex LiveStateMutex;
std::mutex TrayFileMutex;
PointerStateWords PointerState;
std::atomic<int> HoveredTransportButton{-1};
std::atomic<int> PressedTransportButton{-1};
std::atomic<std::uint32_t> PreviousClickCount{0};
std::atomic<std::uint32_t> NextClickCount{0};
std::atomic<bool> FullscreenSuppressed{false};
std::atomic<bool> ShownOverFullscreen{false};

namespace {
// The first call fixes the zero point; a function-local static is initialised once even when
// several threads race for it.
std::chrono::steady_clock::time_point StartTime() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}
}  // namespace

double SecondsSinceStart() { return SecondsAt(std::chrono::steady_clock::now()); }

// There is no clamping: a reading older than the zero point gives negative seconds. The very first
// SecondsSinceStart() reads its time before StartTime() runs, so it may come out just below zero.
double SecondsAt(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(t - StartTime()).count();
}

std::uint64_t NextImageId() {
    static std::atomic<std::uint64_t> ImageIdCounter{0};
    // fetch_add returns the old count, so the first caller gets 0 + 1 = 1.
    return ImageIdCounter.fetch_add(1) + 1;
}

void SurfaceIsland() {
    static std::atomic<double> lastPost{0.0};  // LastSurfaceTime
    // Testing and clearing in one step lets just one of several simultaneous callers see the
    // hidden state, and that caller skips the rate limit below.
    const bool wasHidden = AutoHiddenFlag.exchange(false);
    const double now = SecondsSinceStart();
    const double last = lastPost.load();
    // After a post at 10.00 s, a call at 10.30 returns here and one at 10.50 goes on. Two threads
    // may both pass, since load and store are separate; that costs no more than an extra message.
    if (!wasHidden && now - last < 0.45) return;
    lastPost = now;
    if (HWND window = IslandWindow.load()) PostMessageW(window, WM_ISLAND_SHOW, 0, 0);
}

DWORD GetParentProcessId() {
    wchar_t buf[32] = {};
    DWORD n = GetEnvironmentVariableW(kParentPidVariable, buf, 32);
    // On success n leaves out the terminator, so 31 characters fit. For a longer value the call
    // returns the size it needs, 32 or more, and buf holds nothing usable.
    if (n == 0 || n >= 32) return 0;
    DWORD i = 0;
    while (i < n && std::iswspace(wint_t(buf[i]))) ++i;
    bool negative = false;
    if (i < n && (buf[i] == L'+' || buf[i] == L'-')) negative = buf[i++] == L'-';
    unsigned long long v = 0;
    for (; i < n && buf[i] >= L'0' && buf[i] <= L'9'; ++i) {
        v = v * 10 + (buf[i] - L'0');
        // Checking after each digit keeps v within 32 bits before the next multiplication, so it
        // cannot wrap: 4294967295 passes, 4294967296 returns 0. Text after the digits is ignored,
        // so 12ab gives 12.
        if (v > 0xFFFFFFFFull) return 0;  // out of range: no parent rather than a wrong one
    }
    // wcstoul negates a signed number in the unsigned range.
    return negative ? DWORD(0u - DWORD(v)) : DWORD(v);
}

std::atomic<std::uint64_t> PresentCount{0};
std::atomic<std::uint64_t> LoopWakeCount{0};
std::atomic<std::uint64_t> LoopBusyNs{0};
std::atomic<std::int64_t> PresentTimesNs[kPresentTimeSlots];
std::atomic<int> RefreshRateOverrideHz{0};

namespace {
// The lock keeps the four edges and the valid flag together, so a reader never mixes two
// publications.
std::mutex HitRectMutex;
PillHitRectValue HitRect;
std::mutex CacheStatsMutex;
LyricsCacheStatsValue CacheStats;
}  // namespace

void PublishLyricsCacheStats(const LyricsCacheStatsValue& stats) {
    std::lock_guard guard(CacheStatsMutex);
    CacheStats = stats;
}

LyricsCacheStatsValue LyricsCacheStats() {
    std::lock_guard guard(CacheStatsMutex);
    return CacheStats;
}

void PublishPillHitRect(const PillHitRectValue& rect) {
    std::lock_guard guard(HitRectMutex);
    HitRect = rect;
}

PillHitRectValue ReadPillHitRect() {
    std::lock_guard guard(HitRectMutex);
    return HitRect;
}

PillGeometryWords PillGeometry;
std::atomic<float> LyricsModeProgress{0.0f};
std::atomic<bool> PagesAnimating{false};
std::atomic<double> PagesAnimatingAt{-1.0};

// The count goes from 6 to 7 before the fields and to 8 after them. Each field store is a release,
// so a reader that sees a new field also sees that the count has moved. This holds for one writer
// at a time: a second one would make the count even in mid-write.
void PublishPillGeometry(const PillGeometryValue& v) {
    PillGeometry.sequence.fetch_add(1, std::memory_order_acq_rel);
    PillGeometry.left.store(v.left, std::memory_order_release);
    PillGeometry.top.store(v.top, std::memory_order_release);
    PillGeometry.right.store(v.right, std::memory_order_release);
    PillGeometry.bottom.store(v.bottom, std::memory_order_release);
    PillGeometry.scale.store(v.scale, std::memory_order_release);
    PillGeometry.tick.store(v.tick, std::memory_order_release);
    PillGeometry.sequence.fetch_add(1, std::memory_order_acq_rel);
}

// An odd count uses up an attempt without waiting. The fields are gathered in a local and handed
// over only if the count is unchanged, so out keeps its old value on failure; with tries at 0 or
// below the result is false.
bool ReadPillGeometry(PillGeometryValue& out, int tries) {
    for (int i = 0; i < tries; ++i) {
        const std::uint32_t before = PillGeometry.sequence.load(std::memory_order_acquire);
        if (before & 1u) continue;
        PillGeometryValue v;
        v.left = PillGeometry.left.load(std::memory_order_acquire);
        v.top = PillGeometry.top.load(std::memory_order_acquire);
        v.right = PillGeometry.right.load(std::memory_order_acquire);
        v.bottom = PillGeometry.bottom.load(std::memory_order_acquire);
        v.scale = PillGeometry.scale.load(std::memory_order_acquire);
        v.tick = PillGeometry.tick.load(std::memory_order_acquire);
        if (PillGeometry.sequence.load(std::memory_order_acquire) == before) {
            out = v;
            return true;
        }
    }
    return false;
}
