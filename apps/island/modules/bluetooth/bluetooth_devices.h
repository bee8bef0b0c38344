#pragma once
// Bluetooth connection banners: the device table, battery levels and the watchers' handlers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bluetooth/bluetooth_platform.h"

enum class BluetoothDeviceKind : int { Headphones = 0, Speaker = 1, Mouse = 2, Keyboard = 3, Phone = 4, Other = 5 };

struct BluetoothTableEntry {
    std::wstring name;
    int kind = int(BluetoothDeviceKind::Other);
};

// Devices seen by the watchers of one Bluetooth thread; entries are never removed.
struct BluetoothDeviceTable {
    std::mutex mutex;  // BluetoothDeviceTableMutex
    std::map<std::wstring, BluetoothTableEntry> devices;
};

// The last level read per device id during this run.
extern std::mutex BluetoothBatteryCacheMutex;
extern std::map<std::wstring, int> BluetoothBatteryCache;
// Advanced by every announced connection and every removal; a retry gives up once it moves.
extern std::atomic<std::uint64_t> BluetoothConnectionGeneration;

// What the handlers run with: the platform, and seams for the retry's sleeps and thread.
struct BluetoothContext {
    std::shared_ptr<BluetoothPlatform> platform;
    std::function<void(unsigned milliseconds)> sleep;            // Sleep by default
    std::function<void(std::function<void()>)> startDetached;    // a detached thread by default
};
BluetoothContext DefaultBluetoothContext(std::shared_ptr<BluetoothPlatform> platform);

int DeviceKindFromName(BluetoothPlatform& platform, const BluetoothDeviceRecord& info);
int ReadBluetoothBattery(BluetoothPlatform& platform, const std::wstring& id);
void BatteryRetryThread(const BluetoothContext& context, const std::wstring& id, std::uint64_t generation);

// One watcher's handlers and its enumeration-completed flag.
struct BluetoothWatcherState {
    BluetoothContext context;
    std::shared_ptr<BluetoothDeviceTable> table;  // shared by the thread's watchers
    std::atomic<bool> enumerationCompleted{false};
};
void OnBluetoothEnumerationCompleted(BluetoothWatcherState& watcher);
HRESULT OnBluetoothDeviceAdded(BluetoothWatcherState& watcher, const BluetoothDeviceRecord& info);
HRESULT OnBluetoothDeviceRemoved(BluetoothWatcherState& watcher, const std::wstring& id);

// The Bluetooth thread's watchers, in the order started, with the states their handlers use.
struct BluetoothWatcherList {
    std::vector<std::unique_ptr<BluetoothWatcher>> watchers;
    std::vector<std::shared_ptr<BluetoothWatcherState>> states;
};
// Creates, connects and starts one watcher; a failure leaves the list unchanged.
void StartBluetoothWatcher(const BluetoothContext& context, const std::wstring& selector,
                           const std::shared_ptr<BluetoothDeviceTable>& table,
                           BluetoothWatcherList& list);
// The thread's body over a platform: both watchers, the wait for `stopEvent`, the stops.
void RunBluetoothWatchers(const BluetoothContext& context, HANDLE stopEvent);
