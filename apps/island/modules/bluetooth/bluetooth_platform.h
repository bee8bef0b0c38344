#pragma once
// What the Bluetooth module asks of the system: device watchers and their events, the classic
// device lookup, the kept battery property, the Low Energy battery read. The Windows side
// implements it over the Windows Runtime and SetupAPI; tests drive a fake.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A device as a watcher reports it.
struct BluetoothDeviceRecord {
    std::wstring id;    // the system's device-information id
    std::wstring name;
};

// The runtime's BluetoothMajorClass values the kind fallback looks at.
enum BluetoothMajorClassValue : int { kMajorClassPhone = 2, kMajorClassAudioVideo = 4, kMajorClassPeripheral = 5 };

struct ClassicDeviceInfo {
    bool exists = false;         // the lookup gave a device object
    std::uint64_t address = 0;   // BluetoothAddress
    bool classKnown = false;     // ClassOfDevice could be read
    int majorClass = 0;          // ClassOfDevice.MajorClass
};

struct BluetoothWatcherHandlers {
    // Returned to the watcher as its handler's result.
    std::function<HRESULT(const BluetoothDeviceRecord&)> added;
    std::function<HRESULT(const std::wstring& id)> removed;
    std::function<void()> enumerationCompleted;
};

class BluetoothWatcher {
public:
    virtual ~BluetoothWatcher() = default;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
};

// The present devices of the setup class list, by index.
class BluetoothSetupList {
public:
    virtual ~BluetoothSetupList() = default;
    virtual size_t Count() const = 0;
    virtual bool InstanceId(size_t index, std::wstring& id) = 0;
    // The battery level property Windows keeps: its type and first byte.
    virtual bool BatteryProperty(size_t index, DWORD& type, BYTE& value) = 0;
};

class BluetoothPlatform {
public:
    virtual ~BluetoothPlatform() = default;
    // Selectors of connected classic and Low Energy devices; nullopt when none can be had.
    virtual std::optional<std::wstring> ClassicSelector() = 0;
    virtual std::optional<std::wstring> LowEnergySelector() = 0;
    // A watcher connected to the handlers, not started; null when it cannot be made.
    virtual std::unique_ptr<BluetoothWatcher> CreateWatcher(const std::wstring& selector,
                                                            BluetoothWatcherHandlers handlers) = 0;
    // BluetoothDevice.FromIdAsync with its address and class; false when the lookup or the address fails.
    virtual bool ClassicDevice(const std::wstring& id, ClassicDeviceInfo& info) = 0;
    // The present devices of the "BTHENUM" enumerator, else of the Bluetooth class; null when neither opens.
    virtual std::unique_ptr<BluetoothSetupList> PresentBluetoothDevices() = 0;
    // First byte of the Low Energy Battery Level characteristic; -1 when it cannot be read.
    virtual int ReadLowEnergyBatteryByte(const std::wstring& id) = 0;
};
