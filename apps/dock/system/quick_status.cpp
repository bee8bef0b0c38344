/*
 * Holds process-wide status in function-local statics, created on first use: the panel's record,
 * the brightness backend and the brightness request, each under its own mutex, plus two atomic
 * flags. Changes to the record pass through store_quick_status, and readers get a copy. A
 * brightness level goes through request_brightness into a one-place slot, and
 * take_brightness_request empties it; the running flag decides who starts a worker.
 */
#include "system/quick_status.h"

#include <mutex>

namespace vm {
namespace {

struct Guarded {
    std::mutex lock;
    QuickStatus status;
};

Guarded& quick() {
    static Guarded g;
    return g;
}

struct BackendSlot {
    std::mutex lock;
    BrightnessBackend value = BrightnessBackend::Unknown;
};

BackendSlot& backend_slot() {
    static BackendSlot s;
    return s;
}

struct RequestSlot {
    std::mutex lock;
    BrightnessRequest request;
};

RequestSlot& request_slot() {
    static RequestSlot s;
    return s;
}

}  // namespace

QuickStatus read_quick_status() {
    std::lock_guard hold(quick().lock);
    return quick().status;
}

// The mutex is not recursive: a change that calls read_quick_status or another store would lock it
// a second time.
void store_quick_status(const std::function<void(QuickStatus&)>& change) {
    std::lock_guard hold(quick().lock);
    change(quick().status);
}

// Unknown counts as not on, so both 0 and 2 become 1, and only 1 becomes 0.
void mark_focus_toggled(TriState current) {
    store_quick_status([current](QuickStatus& s) { s.focus = current == kTriOn ? kTriOff : kTriOn; });
}

void set_pending_bluetooth_device(std::uint64_t address) {
    store_quick_status([address](QuickStatus& s) { s.pending_bluetooth_device = address; });
}

void store_bluetooth_devices(std::vector<BluetoothDeviceEntry> list) {
    // The old list is freed outside the lock.
    store_quick_status([&list](QuickStatus& s) { s.bluetooth_devices.swap(list); });
}

std::atomic<bool>& airplane_requested() {
    static std::atomic<bool> flag{false};
    return flag;
}

BrightnessBackend brightness_backend() {
    std::lock_guard hold(backend_slot().lock);
    return backend_slot().value;
}

void set_brightness_backend(BrightnessBackend backend) {
    std::lock_guard hold(backend_slot().lock);
    backend_slot().value = backend;
}

std::atomic<bool>& brightness_worker_running() {
    static std::atomic<bool> flag{false};
    return flag;
}

// The slot keeps the newest level: 0.3 followed by 0.7 before a take leaves only 0.7. The level is
// stored before the flag is set, so a worker started on true finds it. On false the running worker
// has to pick it up, which means looking at the slot again after clearing its flag.
bool request_brightness(float level) {
    {
        std::lock_guard hold(request_slot().lock);
        request_slot().request = BrightnessRequest{true, level};
    }
    return !brightness_worker_running().exchange(true);
}

std::optional<float> take_brightness_request() {
    std::lock_guard hold(request_slot().lock);
    if (!request_slot().request.pending) return std::nullopt;
    request_slot().request.pending = false;
    return request_slot().request.level;
}

bool brightness_request_pending() {
    std::lock_guard hold(request_slot().lock);
    return request_slot().request.pending;
}

void reset_quick_status_for_tests() {
    store_quick_status([](QuickStatus& s) { s = QuickStatus{}; });
    airplane_requested() = false;
    set_brightness_backend(BrightnessBackend::Unknown);
    {
        std::lock_guard hold(request_slot().lock);
        request_slot().request = BrightnessRequest{};
    }
    brightness_worker_running() = false;
}

}  // namespace vm
