// The Bluetooth watchers' handlers: a silent first enumeration that fills the device table,
// then a banner for every connection and disconnection, with the battery level when known.
#include "bluetooth/bluetooth_devices.h"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "base/detached_thread.h"
#include "state/island_shared.h"
#include "base/text_cut.h"
#include "state/live_state.h"
#include "settings/settings_load.h"

std::mutex BluetoothBatteryCacheMutex;
std::map<std::wstring, int> BluetoothBatteryCache;
std::atomic<std::uint64_t> BluetoothConnectionGeneration{0};

namespace {

constexpr double kBannerSeconds = 4.0;
constexpr DWORD kDevpropTypeByte = 0x00000003;  // DEVPROP_TYPE_BYTE

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towlower(wint_t(c)));
    return text;
}

// Case matters here, so callers pass lower-cased text and lower-case words.
bool Contains(const std::wstring& text, std::initializer_list<const wchar_t*> words) {
    for (const wchar_t* w : words) {
        if (text.find(w) != std::wstring::npos) return true;
    }
    return false;
}

struct BluetoothSwitches {
    bool indicator = false, showBattery = false;
};
// Both switches are copied under one lock, so they come from the same state of the settings.
BluetoothSwitches ReadSwitches() {
    std::lock_guard guard(SettingsMutex);
    const IslandSettings& s = PublishedSettings();
    return {s.bluetoothIndicator, s.bluetoothShowBattery};
}

// Volume follows the default output, which a Bluetooth device may just have become or left.
void NoteAudioDeviceChange() {
    // The flag is set before the message is posted, so it is already up when the window's thread
    // wakes. WM_NULL itself does nothing.
    AudioDeviceChanged = true;
    if (HWND window = IslandWindow.load()) PostMessageW(window, WM_NULL, 0, 0);
}

void Publish(const BluetoothDeviceInfo& info) {
    {
        // The block ends the lock before SurfaceIsland, so that call does not run with
        // LiveStateMutex held by this function.
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().bluetooth = info;
        SharedLiveState().bluetooth.name = vm::cut_for_line(info.name);  // as the system names it
    }
    SurfaceIsland();
}

// The level Windows keeps for a classic device, found by its address in the instance ids.
int ClassicBatteryLevel(BluetoothPlatform& platform, std::uint64_t address) {
    wchar_t text[32];
    // Twelve hex digits with leading zeros: address 0x1A2B3C4D5E becomes "001A2B3C4D5E". Both
    // sides are lower-cased before the comparison.
    std::swprintf(text, 32, L"%012llX", static_cast<unsigned long long>(address));
    const std::wstring needle = Lower(text);
    std::unique_ptr<BluetoothSetupList> list = platform.PresentBluetoothDevices();
    if (!list) return -1;
    for (size_t i = 0; i < list->Count(); ++i) {
        std::wstring id;
        if (!list->InstanceId(i, id)) continue;
        // More than one entry may carry the same address, so a match without a usable level does
        // not end the search.
        if (Lower(id).find(needle) == std::wstring::npos) continue;
        DWORD type = 0;
        BYTE value = 0;
        // 0xFF is treated as no level, and a value above 100 is cut to 100.
        if (list->BatteryProperty(i, type, value) && type == kDevpropTypeByte && value != 0xFF) {
            return std::min<int>(value, 100);
        }
    }
    return -1;
}

}  // namespace

BluetoothContext DefaultBluetoothContext(std::shared_ptr<BluetoothPlatform> platform) {
    BluetoothContext c;
    c.platform = std::move(platform);
    c.sleep = [](unsigned ms) { Sleep(ms); };
    // No thread: the battery is not asked again and the banner shows without it.
    c.startDetached = [](std::function<void()> job) { (void)vm::start_detached_thread(std::move(job)); };
    return c;
}

// The order of the tests matters: "headphone" contains "phone", and "Galaxy Buds" holds a phone
// word too, so headphones must come first. The platform is asked for the device class only when no
// word fits.
int DeviceKindFromName(BluetoothPlatform& platform, const BluetoothDeviceRecord& info) {
    const std::wstring name = Lower(info.name);
    if (Contains(name, {L"headphone", L"headset", L"earbud", L"buds", L"airpods"})) return int(BluetoothDeviceKind::Headphones);
    if (Contains(name, {L"speaker", L"soundbar", L"boombox"})) return int(BluetoothDeviceKind::Speaker);
    if (Contains(name, {L"mouse"})) return int(BluetoothDeviceKind::Mouse);
    if (Contains(name, {L"keyboard"})) return int(BluetoothDeviceKind::Keyboard);
    if (Contains(name, {L"iphone", L"phone", L"galaxy", L"pixel"})) return int(BluetoothDeviceKind::Phone);
    ClassicDeviceInfo device;
    if (!platform.ClassicDevice(info.id, device) || !device.exists || !device.classKnown) {
        return int(BluetoothDeviceKind::Other);
    }
    switch (device.majorClass) {
        case kMajorClassPhone: return int(BluetoothDeviceKind::Phone);
        // The major class does not tell speakers from headphones, so an audio device whose name
        // holds none of the words counts as headphones. In the same way an unnamed kind of
        // peripheral counts as a mouse.
        case kMajorClassAudioVideo: return int(BluetoothDeviceKind::Headphones);
        case kMajorClassPeripheral: return int(BluetoothDeviceKind::Mouse);
        default: return int(BluetoothDeviceKind::Other);
    }
}

// Returns 0 to 100, or -1 when no level is known. The level kept for classic devices comes first,
// the low energy read second. A failed ClassicDevice call ends the search, while a device marked
// as not existing still gets the second read.
int ReadBluetoothBattery(BluetoothPlatform& platform, const std::wstring& id) {
    ClassicDeviceInfo device;
    if (!platform.ClassicDevice(id, device)) return -1;
    int level = -1;
    if (device.exists && device.address != 0) level = ClassicBatteryLevel(platform, device.address);
    if (level < 0) {
        const int byte = platform.ReadLowEnergyBatteryByte(id);
        if (byte >= 0) level = std::min(byte, 100);
    }
    if (level >= 0) {
        std::lock_guard guard(BluetoothBatteryCacheMutex);
        // Only real levels are stored, so a failed read does not wipe the one a later
        // disconnection banner shows.
        BluetoothBatteryCache[id] = level;
    }
    return level;
}

// Makes up to six attempts with 1.5 seconds of sleep before each, 9 seconds of sleep at most, and
// stops at the first level read. It runs on its own thread, so it initialises COM for itself.
void BatteryRetryThread(const BluetoothContext& context, const std::wstring& id, std::uint64_t generation) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (int attempt = 0; attempt < 6; ++attempt) {
        context.sleep(1500);
        if (BluetoothConnectionGeneration.load() != generation) break;
        const int level = ReadBluetoothBattery(*context.platform, id);
        if (level < 0) continue;
        {
            std::lock_guard guard(LiveStateMutex);
            BluetoothDeviceInfo& slot = SharedLiveState().bluetooth;
            // Checked again under the lock, because a new connection or a removal may have come
            // during the read. The slot may by then belong to another device or to a disconnection
            // banner.
            if (BluetoothConnectionGeneration.load() == generation && slot.connected) slot.battery = level;
        }
        SurfaceIsland();
        break;
    }
    // A call that finds COM already initialised also succeeds and must be balanced; a failed one
    // must not be.
    if (SUCCEEDED(com)) CoUninitialize();
}

void OnBluetoothEnumerationCompleted(BluetoothWatcherState& watcher) { watcher.enumerationCompleted = true; }

// The completed flag divides two phases. Before it, a device only enters the table; after it, an
// added device counts as a new connection and may raise a banner. Devices without a name are
// ignored in both.
HRESULT OnBluetoothDeviceAdded(BluetoothWatcherState& watcher, const BluetoothDeviceRecord& info) {
    BluetoothPlatform& platform = *watcher.context.platform;
    BluetoothDeviceTable& table = *watcher.table;
    if (!watcher.enumerationCompleted) {
        if (info.name.empty()) return S_OK;
        std::lock_guard guard(table.mutex);
        table.devices[info.id] = {info.name, DeviceKindFromName(platform, info)};
        return S_OK;
    }
    if (info.name.empty()) return S_OK;
    // Done before the indicator switch is read, as is the table update: volume must follow the
    // device even with banners off, and a later removal still finds its name.
    NoteAudioDeviceChange();
    const int kind = DeviceKindFromName(platform, info);
    {
        std::lock_guard guard(table.mutex);
        table.devices[info.id] = {info.name, kind};
    }
    const BluetoothSwitches on = ReadSwitches();
    if (!on.indicator) return S_OK;
    // Moving the generation on makes the retry of an earlier connection give up. The new value
    // goes to this connection's own retry.
    const std::uint64_t generation = ++BluetoothConnectionGeneration;
    BluetoothDeviceInfo slot;
    slot.active = true;
    slot.connected = true;
    slot.name = info.name;
    slot.kind = kind;
    slot.battery = -1;
    slot.endTime = SecondsSinceStart() + kBannerSeconds;  // before the read: the banner lasts 4 s from the event
    if (on.showBattery) slot.battery = ReadBluetoothBattery(platform, info.id);
    // Published even when the level is still -1, so the banner does not wait for the retry.
    Publish(slot);
    if (on.showBattery && slot.battery < 0) {
        // The job owns copies of the context and the id. The context shares ownership of the
        // platform, so the retry can outlive this call and the watcher's state.
        BluetoothContext context = watcher.context;
        const std::wstring id = info.id;
        watcher.context.startDetached([context, id, generation] { BatteryRetryThread(context, id, generation); });
    }
    return S_OK;
}

HRESULT OnBluetoothDeviceRemoved(BluetoothWatcherState& watcher, const std::wstring& id) {
    // Comes before the switch is read, so a pending retry ends even when no banner is shown.
    ++BluetoothConnectionGeneration;
    NoteAudioDeviceChange();
    if (!ReadSwitches().indicator) return S_OK;
    BluetoothDeviceInfo slot;
    {
        std::lock_guard guard(watcher.table->mutex);
        // A removal brings only the id; name and kind come from what the table stored when the
        // device was added.
        auto it = watcher.table->devices.find(id);
        if (it != watcher.table->devices.end()) {
            slot.name = it->second.name;
            slot.kind = it->second.kind;
        } else {
            slot.kind = int(BluetoothDeviceKind::Other);
        }
    }
    if (slot.name.empty()) slot.name = L"Bluetooth Device";
    {
        std::lock_guard guard(BluetoothBatteryCacheMutex);
        // The device has gone, so the level is not read again: the last one stored in this run is
        // shown, or -1 for none.
        auto it = BluetoothBatteryCache.find(id);
        slot.battery = it != BluetoothBatteryCache.end() ? it->second : -1;
    }
    slot.active = true;
    slot.connected = false;
    slot.endTime = SecondsSinceStart() + kBannerSeconds;
    Publish(slot);
    return S_OK;
}

void StartBluetoothWatcher(const BluetoothContext& context, const std::wstring& selector,
                           const std::shared_ptr<BluetoothDeviceTable>& table,
                           BluetoothWatcherList& list) {
    try {
        auto state = std::make_shared<BluetoothWatcherState>();
        state->context = context;
        state->table = table;
        BluetoothWatcherHandlers handlers;
        // The handlers hold the state weakly, and the list keeps it alive. A callback that comes
        // after the state has gone, or after a failed start, finds nothing and returns S_OK.
        std::weak_ptr<BluetoothWatcherState> weak = state;
        handlers.enumerationCompleted = [weak] {
            if (auto s = weak.lock()) OnBluetoothEnumerationCompleted(*s);
        };
        handlers.added = [weak](const BluetoothDeviceRecord& info) -> HRESULT {
            auto s = weak.lock();
            if (!s) return S_OK;
            // An exception must not pass into the platform code that called the handler, so it
            // becomes E_FAIL. The removal handler does the same.
            try {
                return OnBluetoothDeviceAdded(*s, info);
            } catch (...) {
                return E_FAIL;
            }
        };
        handlers.removed = [weak](const std::wstring& id) -> HRESULT {
            auto s = weak.lock();
            if (!s) return S_OK;
            try {
                return OnBluetoothDeviceRemoved(*s, id);
            } catch (...) {
                return E_FAIL;
            }
        };
        std::unique_ptr<BluetoothWatcher> watcher = context.platform->CreateWatcher(selector, std::move(handlers));
        // Handlers may run as soon as Start is called; until the list takes over, the local
        // `state` keeps their target alive.
        if (!watcher || !watcher->Start()) return;
        list.states.push_back(std::move(state));
        list.watchers.push_back(std::move(watcher));
    } catch (...) {
    }
}

// Both watchers share one table, so a device seen by either can be named on removal. A missing
// selector skips only its own watcher.
void RunBluetoothWatchers(const BluetoothContext& context, HANDLE stopEvent) {
    auto table = std::make_shared<BluetoothDeviceTable>();
    BluetoothWatcherList list;
    if (std::optional<std::wstring> classic = context.platform->ClassicSelector()) {
        StartBluetoothWatcher(context, *classic, table, list);
    }
    if (std::optional<std::wstring> lowEnergy = context.platform->LowEnergySelector()) {
        StartBluetoothWatcher(context, *lowEnergy, table, list);
    }
    // Waits in steps of one second. Any result but a timeout ends the loop, so a failed wait leads
    // to the stops as well as the event does.
    while (WaitForSingleObject(stopEvent, 1000) == WAIT_TIMEOUT) {
    }
    // The watchers are stopped while `list` still holds their states. Each stop has its own try,
    // so one that throws does not keep the next from stopping.
    for (auto& watcher : list.watchers) {
        try {
            watcher->Stop();
        } catch (...) {
        }
    }
}
