// The polls' readers and their schedule on the UI thread. Every reading that fails leaves the
// published values as they were.
#include "loop/ui_polls_win.h"

#include <dwmapi.h>
#include <pdh.h>
#include <pdhmsg.h>
#include <winioctl.h>

#include <algorithm>
#include <cmath>

#include "base/text_cut.h"

#include "input/island_wndproc.h"
#include "loop/island_files.h"
#include "loop/island_foreground.h"
#include "state/island_shared.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "testing/test_scene.h"

namespace {

// The outputs are written only after the system call succeeds, so on failure the caller's defaults
// stand. A line status other than 1, unknown included, counts as battery power.
bool ReadPower(PowerReading& r, bool& onAcOnly) {
    SYSTEM_POWER_STATUS st{};
    if (!GetSystemPowerStatus(&st)) return false;
    r.onAc = st.ACLineStatus == 1;
    r.percent = st.BatteryLifePercent == 255 ? 100 : st.BatteryLifePercent;
    r.secondsRemaining = st.BatteryLifeTime == DWORD(-1) ? -1 : int(st.BatteryLifeTime);
    onAcOnly = r.onAc;
    return true;
}

// IOCTL_VIDEO_QUERY_DISPLAY_BRIGHTNESS into DISPLAY_BRIGHTNESS (policy, AC level, DC level).
constexpr DWORD kQueryDisplayBrightness = 0x230498;
bool ReadDisplayBrightness(std::uint8_t out[3]) {
    HANDLE lcd = CreateFileW(L"\\\\.\\LCD", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (lcd == INVALID_HANDLE_VALUE) {
        lcd = CreateFileW(L"\\\\.\\LCD", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    if (lcd == INVALID_HANDLE_VALUE) return false;
    DWORD got = 0;
    // The three bytes come back in the order BrightnessLevel takes them: policy, AC level, DC
    // level. A shorter answer counts as a failure.
    const BOOL ok = DeviceIoControl(lcd, kQueryDisplayBrightness, nullptr, 0, out, 3, &got, nullptr);
    CloseHandle(lcd);
    return ok && got >= 3;
}

std::uint64_t FileTimeValue(const FILETIME& f) { return (std::uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

std::vector<CounterValue> ReadCounterArray(PDH_HCOUNTER counter) {
    std::vector<CounterValue> values;
    DWORD bytes = 0, count = 0;
    // Asked first with no buffer, PDH answers PDH_MORE_DATA and the size needed. Another answer,
    // or no bytes, gives an empty list, which GpuLoad turns into 0.
    if (static_cast<DWORD>(PdhGetFormattedCounterArrayW(counter, PDH_FMT_DOUBLE, &bytes, &count, nullptr)) != PDH_MORE_DATA ||
        bytes == 0) {
        return values;
    }
    // Sized in bytes, not by count, because the name strings lie behind the item array. szName
    // points into this buffer, so each name is copied out before it goes.
    std::vector<std::uint8_t> buffer(bytes);
    auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
    if (PdhGetFormattedCounterArrayW(counter, PDH_FMT_DOUBLE, &bytes, &count, items) != ERROR_SUCCESS) return values;
    for (DWORD i = 0; i < count; ++i) {
        values.push_back({items[i].szName ? items[i].szName : L"", items[i].FmtValue.doubleValue});
    }
    return values;
}

}  // namespace

UiPolls::~UiPolls() {
    if (gpuQuery_) PdhCloseQuery(gpuQuery_);
    if (netQuery_) PdhCloseQuery(netQuery_);
}

// Each timed poll moves its next time on before it reads, so a failing reading waits its full
// interval like a good one. Battery runs even while the island moves; privacy, brightness and
// hardware wait for calm.
void UiPolls::Run(HWND window, const IslandSettings& s, const UiPollFrame& f, double now) {
    // A test scene keeps the records it names.
    const SceneRecords scene = SceneOwnedRecords();
    if (now >= nextBattery_ && !scene.battery) {
        nextBattery_ = now + 15.0;
        PowerReading r;
        bool ac = false;
        if (ReadPower(r, ac)) {
            bool banner;
            {
                // The reading is done before the lock and SurfaceIsland comes after it, so the
                // lock covers only the record's update.
                std::lock_guard guard(LiveStateMutex);
                banner = ApplyBatterySample(SharedLiveState().battery, battery_, r, now);
            }
            if (banner) SurfaceIsland();
        }
    }
    // Under a test scene the scene owns the microphone and camera values.
    if (f.calm && now >= nextPrivacy_ && TestScenePath().empty()) {
        nextPrivacy_ = now + 2.0;
        std::wstring micApp, camApp;
        const bool mic = s.privacyDots && s.privacyDotsMic && QueryCapabilityInUse(L"microphone", micApp);
        const bool cam = s.privacyDots && s.privacyDotsCam && QueryCapabilityInUse(L"webcam", camApp);
        std::lock_guard guard(LiveStateMutex);
        HardwareStats& h = SharedLiveState().system;
        h.microphoneInUse = mic;
        h.cameraInUse = cam;
        h.microphoneUser = mic ? vm::cut_for_line(micApp) : std::wstring();
        h.cameraUser = cam ? vm::cut_for_line(camApp) : std::wstring();
    }
    // Forgetting the baseline makes the first sample after the module is switched on again a
    // silent one, however far the level moved meanwhile.
    if (!s.brightness) brightness_.known = false;
    if (s.brightness && f.calm && now >= nextBrightness_ && !scene.brightness) {
        nextBrightness_ = now + 0.25;
        // The power line only matters for a sample the display gives; while its device is
        // missing it is not read (under Wine each reading walks the power-supply files).
        std::uint8_t b[3] = {};
        if (now >= brightnessRetry_) {
            PowerReading r;
            bool ac = false;
            ReadPower(r, ac);
            if (!ReadDisplayBrightness(b)) {
                brightnessRetry_ = now + 30.0;
            } else {
                const int level = BrightnessLevel(ac, b[0], b[1], b[2]);
                std::lock_guard guard(LiveStateMutex);
                if (ApplyBrightnessSample(SharedLiveState().brightness, brightness_, level, ac, s.brightness, now)) {
                    SurfaceIsland();
                }
            }
        }
    }
    // The counter and disk calls run on the UI thread and would hold up an animation's frames.
    if (f.calm && f.visibleWanted && now >= nextHardware_) {
        nextHardware_ = now + 1.0;
        SampleHardware(f, scene.load);
    }
    if (!(scene.load & kSceneFrameRate)) SampleFrameRate();
    if (now - lastTopmost_ >= 1.0) {
        lastTopmost_ = now;
        if (!FullscreenSuppressed && !ManuallyHiddenFlag && !AutoHiddenFlag) KeepTopmost(window, s, f);
    }
    FollowDpi(f.cursor);
}

void UiPolls::WatchAudio() {
    // The flag is cleared before Bind: a device change during it raises the flag again and the
    // next pass binds once more.
    if (AudioDeviceChanged.exchange(false)) audio_.Bind();
}

void UiPolls::SampleHardware(const UiPollFrame& f, unsigned sceneLoad) {
    // Works on a copy so the lock is not held during the system calls; fields not read anew go
    // back as they were.
    HardwareStats copy;
    {
        std::lock_guard guard(LiveStateMutex);
        copy = SharedLiveState().system;
    }
    if (f.hardwarePageOnShow || f.gameOverlayOnShow) {
        if (!gpuQuery_ && !gpuTried_) {
            // Marked before the attempt, so a machine without these counters is asked once in the
            // object's life, not at every sample.
            gpuTried_ = true;
            if (PdhOpenQueryW(nullptr, 0, &gpuQuery_) == ERROR_SUCCESS &&
                PdhAddEnglishCounterW(gpuQuery_, L"\\GPU Engine(*)\\Utilization Percentage", 0, &gpuCounter_) == ERROR_SUCCESS) {
                // Utilisation is a rate and needs two collections; this one is the first, the one
                // below the second.
                PdhCollectQueryData(gpuQuery_);
            } else if (gpuQuery_) {
                PdhCloseQuery(gpuQuery_);
                gpuQuery_ = nullptr;
            }
        }
        // Set to 0 ahead of the reading, so a missing query or failed collection publishes 0; the
        // network values keep their last.
        copy.gpu = 0;
        if (gpuQuery_ && PdhCollectQueryData(gpuQuery_) == ERROR_SUCCESS) copy.gpu = GpuLoad(ReadCounterArray(gpuCounter_));
    }
    if (f.hardwarePageOnShow) {
        if (!netQuery_ && !netTried_) {
            netTried_ = true;
            if (PdhOpenQueryW(nullptr, 0, &netQuery_) != ERROR_SUCCESS ||
                PdhAddEnglishCounterW(netQuery_, L"\\Network Interface(*)\\Bytes Sent/sec", 0, &sentCounter_) != ERROR_SUCCESS ||
                PdhAddEnglishCounterW(netQuery_, L"\\Network Interface(*)\\Bytes Received/sec", 0, &receivedCounter_) != ERROR_SUCCESS) {
                if (netQuery_) PdhCloseQuery(netQuery_);
                netQuery_ = nullptr;
            } else {
                PdhCollectQueryData(netQuery_);
            }
        }
        if (netQuery_ && PdhCollectQueryData(netQuery_) == ERROR_SUCCESS) {
            // Bytes per second become megabits: 1,250,000 gives 10.
            copy.networkSent = float(SumNetworkCounter(sentCounter_) * 8 / 1000000.0);
            copy.networkReceived = float(SumNetworkCounter(receivedCounter_) * 8 / 1000000.0);
        }
    }
    MEMORYSTATUSEX mem{};
    mem.dwLength = sizeof mem;
    if (GlobalMemoryStatusEx(&mem)) {
        copy.memoryLoad = int(mem.dwMemoryLoad);
        copy.ramTotal = float(double(mem.ullTotalPhys) / double(1ull << 30));
        copy.ramUsed = float(double(mem.ullTotalPhys - mem.ullAvailPhys) / double(1ull << 30));
    }
    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    int disk = 0;
    if (GetDiskFreeSpaceExW(L"C:\\", &freeToCaller, &total, &totalFree) &&
        DiskFreePercent(totalFree.QuadPart, total.QuadPart, disk)) {
        copy.diskFree = disk;
    }
    FILETIME idle, kernel, user;
    if (GetSystemTimes(&idle, &kernel, &user)) {
        const ProcessorTimes now{FileTimeValue(idle), FileTimeValue(kernel), FileTimeValue(user)};
        int cpu = 0;
        // The first sample only becomes the base. After a spell without sampling, such as a hidden
        // island, the share is the average over that whole spell.
        if (haveTimes_ && ProcessorPercent(times_, now, cpu)) copy.cpu = cpu;
        times_ = now;
        haveTimes_ = true;
    }
    {
        std::lock_guard guard(LiveStateMutex);
        HardwareStats& shared = SharedLiveState().system;
        // The volume may have changed while the copy was being filled, so the current values are
        // taken over first. A further field written outside this thread needs the same step, or
        // this store puts its old value back.
        copy.volumeLevel = shared.volumeLevel;
        copy.volumeMuted = shared.volumeMuted;
        KeepSceneLoad(copy, shared, sceneLoad);
        shared = copy;
    }
    // Without a volume client the flag is raised again, so WatchAudio tries to bind once per
    // hardware sample, not every pass.
    if (!audio_.HoldsEndpointVolume()) AudioDeviceChanged = true;
}

void UiPolls::SampleFrameRate() {
    const std::uint64_t tick = GetTickCount64();
    if (frameTick_ != 0 && tick - frameTick_ < 1000) return;
    DWM_TIMING_INFO info{};
    info.cbSize = 292;
    if (FAILED(DwmGetCompositionTimingInfo(nullptr, &info))) {
        frameTick_ = tick;
        return;
    }
    int rate = 0;
    if (frameTick_ != 0 && FrameRateBetween(frames_, frameTick_, info.cFrame, tick, rate)) {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().system.frameRate = rate;
    }
    frames_ = info.cFrame;
    frameTick_ = tick;
}

void UiPolls::KeepTopmost(HWND window, const IslandSettings& s, const UiPollFrame& f) {
    if (!s.alwaysOnTop || !window || !IsWindowVisible(window)) return;
    // A window that has lost its topmost style is left alone; this step only restores the order
    // within the topmost band.
    if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
    RECT wr{};
    GetWindowRect(window, &wr);
    // Cover is judged against the pill: the frame's rectangle if it has an area, then the
    // published hit rectangle, then the whole window.
    PixelRect r = f.pillScreen;
    if (r.right <= r.left || r.bottom <= r.top) {
        const PillHitRectValue pill = ReadPillHitRect();
        if (pill.valid) {
            // The hit rectangle is relative to the window, and its right and bottom round up to
            // keep partly filled pixels: a window at 700 with a pill from 10.4 to 110.2 gives 710
            // to 811.
            r = {wr.left + int(pill.left), wr.top + int(pill.top), wr.left + int(std::ceil(pill.right)),
                 wr.top + int(std::ceil(pill.bottom))};
        }
    }
    if (r.right <= r.left || r.bottom <= r.top) r = {wr.left, wr.top, wr.right, wr.bottom};
    std::vector<WindowAbove> above;
    // Walks upwards from the island, nearest first as IslandCovered expects. The order can change
    // during the walk, so the count is capped at 256 windows.
    for (HWND h = GetWindow(window, GW_HWNDPREV); h && above.size() < 256; h = GetWindow(h, GW_HWNDPREV)) {
        WindowAbove a;
        a.self = h == window;
        a.topmost = (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        a.visible = IsWindowVisible(h) != FALSE;
        a.minimised = IsIconic(h) != FALSE;
        wchar_t cls[128] = {};
        RECT wr{};
        a.readable = GetClassNameW(h, cls, 128) > 0 && GetWindowRect(h, &wr);
        a.className = cls;
        a.left = wr.left;
        a.top = wr.top;
        a.right = wr.right;
        a.bottom = wr.bottom;
        above.push_back(std::move(a));
        // IslandCovered stops at the first window that is not topmost, so nothing above it needs
        // reading.
        if (!above.back().topmost) break;
    }
    // Over a snipping tool's overlay the island keeps its place; asking which program is in
    // front costs five server calls under Wine, so it is asked only when the island would move.
    if (IslandCovered(r, above) && !IsSnippingToolForeground()) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        RestackBackdropWindows(window);
    }
}

void UiPolls::FollowDpi(POINT cursor) {
    int target;
    {
        ReadOnlyHold hold(SettingsMutex);
        target = PublishedSettings().targetMonitor;
    }
    IslandMonitor found;
    const bool known = MonitorFromIndexAt(target, cursor, found);
    HMONITOR m = known ? found.handle : MonitorFromIndex(target);
    const double factor = known ? found.dpiFactor : MonitorDpiFactor(m ? m : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    // The unchanged case must end here: publishing would release SettingsMutex and raise
    // RepaintFlag on every run, and the island would repaint without end and never rest.
    if (dpiKnown_ && m == monitor_ && factor == dpiFactor_) return;
    dpiKnown_ = true;
    monitor_ = m;
    dpiFactor_ = factor;
    {
        std::lock_guard guard(SettingsMutex);
        IslandSettings& p = PublishedSettings();
        // With automatic scaling a size of 1.2 on a 150 % monitor gives 1.8; without it, 1.2.
        p.scale = float(p.sizeScale * (p.autoDpiScale ? factor : 1.0));
    }
    RepaintFlag = true;
}
