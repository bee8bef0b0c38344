/*
 * Reads and changes quick-settings state on detached threads. A starter takes the panel window,
 * refuses without one, and hands a closure to start_detached; on the new thread run_worker joins
 * the COM apartment and runs the body. Bodies read the system into locals first and enter
 * store_quick_status only to swap or copy the results, and after a change they pause before
 * reading back. The message is posted after run_worker, so the panel is woken even when the body
 * threw. Brightness differs: the panel and one worker share a request slot and a running flag, and
 * no message is posted.
 */
#include "system/status_workers.h"

#include <objbase.h>

#include <algorithm>
#include <mutex>

#include "base/detached_thread.h"
#include "base/text.h"
#include "base/text_cut.h"
#include "runtime/diag.h"
#include "runtime/dock_messages.h"
#include "runtime/dock_services.h"
#include "shell/lower_case.h"

namespace vm {
namespace {

using std::chrono::milliseconds;

// Function-local statics are built on first use, and by one thread only, so a caller need not care
// about initialisation order.
std::mutex& environment_lock() {
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared slot, so the caller must hold environment_lock for as long
// as it uses the result.
StatusEnvironment& environment_slot() {
    static StatusEnvironment env = windows_status_environment();
    return env;
}

// The environment copy dies at the end of the statement, but the reference stays good because
// controls is a plain pointer the environment does not own. Whoever installs an environment must
// keep its controls and sleeper alive while a worker may still use them. The lookup is repeated on
// each call, so a swap also reaches workers already running.
SystemControls& controls() { return *current_status_environment().controls; }
void pause(milliseconds delay) { current_status_environment().sleeper->sleep(delay); }

// The worker's own apartment, left only when it was joined.
class MultithreadedApartment {
public:
    // S_FALSE, for a thread already in this apartment, also counts as joined and needs its own
    // CoUninitialize. A thread in a different apartment kind gets a failure code and must not be
    // uninitialised here.
    MultithreadedApartment() : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~MultithreadedApartment() {
        if (joined_) CoUninitialize();
    }
    MultithreadedApartment(const MultithreadedApartment&) = delete;
    MultithreadedApartment& operator=(const MultithreadedApartment&) = delete;

private:
    bool joined_;
};

// PostMessageW only queues, so a worker does not wait for the UI thread. The message carries no
// data; the results are already in the store when it is sent.
void post_changed(HWND panel) {
    if (panel) PostMessageW(panel, WM_QUICK_STATUS_CHANGED, 0, 0);
}

// Works on a copy, so the callback runs without environment_lock held.
HWND current_panel_window() {
    auto env = current_status_environment();
    return env.panel_window ? env.panel_window() : nullptr;
}

// Nothing may throw out of a thread entry: a failure here is a line on standard error.
template <class F>
void run_worker(const char* name, F&& body) noexcept {
    try {
        // Declared before the body runs, so COM pointers held by the body are released before
        // CoUninitialize, on a throw as well.
        MultithreadedApartment apartment;
        body();
    } catch (const std::exception& e) {
        write_stderr_line(std::string("velmoran: ") + name + ": " + e.what());
    }
}

// Runs the job through the environment's own starter when one is set, else on a detached thread.
// The callable goes into a std::function, so whatever it captures must be copyable.
template <class F>
bool start_detached(F&& body) {
    std::function<void()> job(std::forward<F>(body));
    if (auto start = current_status_environment().start_thread) return start(std::move(job));
    return start_detached_thread(std::move(job));
}

// A worker that takes the panel window: nothing starts before the panel exists.
template <class F>
bool start_with_panel(F&& body) {
    // Read on the caller's thread and captured, so the worker posts to the window that was current
    // at the start, even if the environment is replaced meanwhile.
    HWND panel = current_panel_window();
    if (!panel) return false;
    return start_detached([panel, body = std::forward<F>(body)]() mutable { body(panel); });
}

struct AudioReading {
    std::vector<AudioOutput> outputs;
    std::optional<MasterVolume> volume;
};

AudioReading read_audio() {
    AudioReading reading{controls().audio_output_devices(), controls().master_volume_state()};
    // A device's friendly name is the driver's text: cut as it enters.
    for (AudioOutput& output : reading.outputs) output.name = cut_for_line_utf8(output.name);
    return reading;
}

// The swap leaves the old device list in the parameter, which is freed after the store call has
// returned. Without a volume reading the level becomes 0 and muted false. With mark_loaded false
// the loaded flag keeps its value instead of being cleared.
void store_audio(AudioReading reading, bool mark_loaded) {
    store_quick_status([&](QuickStatus& s) {
        s.audio_outputs.swap(reading.outputs);
        s.volume = reading.volume ? reading.volume->level : 0.0f;
        s.muted = reading.volume ? reading.volume->muted : false;
        if (mark_loaded) s.audio_loaded = true;
    });
}

void store_radios(QuickStatus& s, const RadioStates& radios) {
    s.airplane_mode = radios.airplane_mode;
    s.wifi_radio = radios.wifi;
    s.bluetooth_radio = radios.bluetooth;
}

}  // namespace

// start_thread stays empty here, which makes start_detached fall back to a detached thread.
StatusEnvironment windows_status_environment() {
    return StatusEnvironment{&windows_system_controls(), &thread_sleeper(), [] { return panel_window(); }};
}

StatusEnvironment current_status_environment() {
    std::lock_guard hold(environment_lock());
    return environment_slot();
}

// After the swap the parameter holds the former environment, which a caller can pass back later to
// restore it.
StatusEnvironment use_status_environment(StatusEnvironment environment) {
    std::lock_guard hold(environment_lock());
    std::swap(environment_slot(), environment);
    return environment;
}

// --- Reads and changes ---

RadioStates radio_states() {
    auto radios = controls().list_radios();
    bool requested = airplane_requested().load();
    RadioStates states = infer_radio_states(radios, requested);
    // This can clear the shared request but never set it; setting it is left to other code.
    if (!requested) airplane_requested() = false;
    return states;
}

// Refusals are logged and Failed answers pass silently. Nothing is returned, so the workers learn
// the outcome by reading the radio states again.
void set_radio_state(bool only_kind, int kind, bool on) {
    for (RadioAnswer answer : controls().set_radios(only_kind, kind, on))
        if (answer == RadioAnswer::Refused) write_stderr_line("velmoran: radio change not allowed");
}

// None means there was no usable Wi-Fi to read, which stays distinct from an empty list of
// networks.
std::optional<std::vector<WifiNetwork>> wlan_networks() {
    auto reading = controls().read_wlan();
    if (!reading) return std::nullopt;
    return build_wifi_list(*reading);
}

void wlan_scan() { controls().wlan_scan(); }

// The recorded backend decides how brightness_worker sets the level later. When neither way gives
// a level, the backend recorded earlier is left as it was.
std::optional<float> read_brightness() {
    if (auto value = controls().wmi_brightness()) {
        set_brightness_backend(BrightnessBackend::Wmi);
        return wmi_level(*value);
    }
    if (auto m = controls().ddc_brightness()) {
        if (auto level = ddc_level(m->minimum, m->current, m->maximum)) {
            set_brightness_backend(BrightnessBackend::Ddc);
            return level;
        }
    }
    return std::nullopt;
}

std::vector<BluetoothDeviceEntry> query_bluetooth_devices() {
    auto classic = controls().classic_bluetooth_devices();
    auto low_energy = controls().low_energy_bluetooth_devices();
    return build_bluetooth_list(classic, low_energy);
}

// --- Status access ---

void refresh_wifi_status(bool scan) {
    RadioStates radios = radio_states();
    NetworkState network = controls().network_connection_state();
    auto networks = wlan_networks();
    store_quick_status([&](QuickStatus& s) {
        store_radios(s, radios);
        s.wired_connected = network.kind == 1;
        s.wifi_networks.swap(networks);
        s.wifi_loaded = true;
    });
    // Asked for after the store and not waited for, so the networks it finds show up only in a
    // later read.
    if (scan) wlan_scan();
}

void refresh_bluetooth_devices() {
    auto devices = query_bluetooth_devices();
    store_quick_status([&](QuickStatus& s) {
        s.bluetooth_devices.swap(devices);
        s.devices_loaded = true;
    });
}

// Runs on the calling thread and blocks it for the reads. Unlike the workers it joins no apartment
// and catches nothing.
void refresh_panel_audio() {
    store_audio(read_audio(), true);
    post_changed(current_panel_window());
}

bool start_display_status_worker() { return start_with_panel([](HWND panel) { read_display_status(panel); }); }

bool start_network_status_worker(bool scan) {
    return start_with_panel([scan](HWND panel) { network_status_worker(panel, scan); });
}

bool request_panel_brightness(float level) {
    // A level of 1.3 is stored and requested as 1.0, and -0.2 as 0.0.
    level = std::clamp(level, 0.0f, 1.0f);
    store_quick_status([level](QuickStatus& s) { s.brightness = level; });
    if (!request_brightness(level)) return true;  // the running worker takes it
    if (start_detached([] { brightness_worker(); })) return true;
    brightness_worker_running() = false;  // no worker: the next move tries again
    return false;
}

// --- Spawners and starters ---

bool spawn_focus_worker(TriState current) {
    return start_with_panel([current](HWND panel) { focus_worker(panel, current); });
}

bool spawn_wifi_connect_worker(std::string profile) {
    return start_with_panel([profile = std::move(profile)](HWND panel) { wifi_connect_worker(panel, profile); });
}

bool spawn_bluetooth_device_worker(std::string name, std::uint64_t address, bool connected) {
    return start_with_panel([name = std::move(name), address, connected](HWND panel) {
        bluetooth_device_worker(panel, name, address, connected);
    });
}

bool start_bluetooth_radio_worker(bool on) {
    return start_with_panel([on](HWND panel) { bluetooth_radio_worker(panel, on); });
}

bool start_airplane_mode_worker(bool radios_on) {
    return start_with_panel([radios_on](HWND panel) { airplane_mode_worker(panel, radios_on); });
}

bool start_wifi_radio_worker(bool on) {
    return start_with_panel([on](HWND panel) { wifi_radio_worker(panel, on); });
}

bool start_audio_output_worker(std::string endpoint_id) {
    return start_with_panel([id = std::move(endpoint_id)](HWND panel) { audio_output_worker(panel, id); });
}

bool start_bluetooth_devices_worker() {
    return start_with_panel([](HWND panel) { bluetooth_devices_worker(panel); });
}

// --- Workers ---

void focus_worker(HWND panel, TriState current) {
    run_worker("focus", [&] {
        // Only a known running session is ended; both off and unknown lead to an attempt to start
        // one.
        if (!controls().toggle_focus(current == kTriOn)) write_stderr_line("velmoran: Focus could not be changed");
        pause(milliseconds(400));
        TriState focus = controls().focus_session_active();
        store_quick_status([focus](QuickStatus& s) { s.focus = focus; });
    });
    post_changed(panel);
}

void bluetooth_radio_worker(HWND panel, bool on) {
    run_worker("bluetooth radio", [&] {
        set_radio_state(true, kRadioKindBluetooth, on);
        pause(milliseconds(500));
        refresh_wifi_status(false);
        // Switching on waits 500 + 1500 = 2000 ms before the device list is read, switching off
        // only 500 ms.
        if (on) pause(milliseconds(1500));
        refresh_bluetooth_devices();
    });
    post_changed(panel);
}

void airplane_mode_worker(HWND panel, bool radios_on) {
    run_worker("airplane mode", [&] {
        // With only_kind false the kind is ignored and all radios are switched. radios_on true
        // therefore means leaving airplane mode, the one case where a scan follows.
        set_radio_state(false, 0, radios_on);
        pause(milliseconds(800));
        refresh_wifi_status(radios_on);
    });
    post_changed(panel);
}

void wifi_radio_worker(HWND panel, bool on) {
    run_worker("wi-fi radio", [&] {
        set_radio_state(true, kRadioKindWifi, on);
        pause(milliseconds(600));
        refresh_wifi_status(on);
    });
    post_changed(panel);
}

void wifi_connect_worker(HWND panel, std::string profile) {
    run_worker("wi-fi connect", [&] {
        controls().wlan_connect(utf8_to_wide(profile));
        pause(milliseconds(2500));
        refresh_wifi_status(false);
    });
    post_changed(panel);
}

// connected is the state before the command, and the worker asks for the opposite: true sends a
// disconnect request, and the watch ends once the entry reads as not connected.
void bluetooth_device_worker(HWND panel, std::string name, std::uint64_t address, bool connected) {
    run_worker("bluetooth device", [&] {
        const std::string address_text = bluetooth_address_text(address);
        const std::string name_lower = unicode_lower(name);
        bool found = false;
        if (auto filters = controls().audio_endpoint_filters()) {
            std::vector<std::string> asked;
            for (const auto& f : *filters) {
                std::string id_lower = unicode_lower(wide_to_utf8(f.filter_id));
                if (!endpoint_belongs(id_lower, address_text, name_lower, unicode_lower(f.endpoint_name))) continue;
                // Several endpoints can belong to one filter, so the ids already asked are
                // remembered and each filter gets a single request.
                if (std::find(asked.begin(), asked.end(), id_lower) != asked.end()) continue;
                asked.push_back(id_lower);
                if (controls().send_bluetooth_audio_request(f.filter_id, connected)) found = true;
            }
        }
        if (!found) write_stderr_line("velmoran: the Bluetooth device did not answer");
        // Watch the list until the device changes state, or give up after eight looks.
        for (int look = 0; look < 8; ++look) {
            pause(milliseconds(750));
            auto devices = query_bluetooth_devices();
            auto it = std::find_if(devices.begin(), devices.end(),
                                   [&](const BluetoothDeviceEntry& e) { return e.address == address; });
            // A device that has left the list counts as changed. This must be worked out before
            // the move below, because the iterator points into that list.
            bool changed = it == devices.end() || it->connected != connected;
            store_bluetooth_devices(std::move(devices));
            if (changed) break;
        }
    });
    // Outside run_worker, so the pending mark goes away even if the body threw, and before the
    // post, so the panel does not find it still set.
    store_quick_status([](QuickStatus& s) { s.pending_bluetooth_device.reset(); });
    post_changed(panel);
}

void audio_output_worker(HWND panel, std::string endpoint_id) {
    run_worker("audio output", [&] {
        controls().set_default_output(utf8_to_wide(endpoint_id));
        pause(milliseconds(250));
        store_audio(read_audio(), false);
    });
    post_changed(panel);
}

void bluetooth_devices_worker(HWND panel) {
    run_worker("bluetooth devices", [] { refresh_bluetooth_devices(); });
    post_changed(panel);
}

void read_display_status(HWND panel) {
    run_worker("display status", [&] {
        RadioStates radios = radio_states();
        auto networks = wlan_networks();
        NetworkState network = controls().network_connection_state();
        TriState focus = controls().focus_session_active();
        TriState night = night_light_from_value(controls().night_light_value());
        PowerStatus power = power_from_reading(controls().power_status());
        store_quick_status([&](QuickStatus& s) {
            store_radios(s, radios);
            s.wifi_networks.swap(networks);
            s.wired_connected = network.kind == 1;
            s.focus = focus;
            s.night_light = night;
            s.power_source = power.power_source;
            s.battery_saver = power.battery_saver;
            s.battery_percent = power.battery_percent;
            s.display_loaded = true;
        });
        // Shows the first results before the brightness read, which may have to wait for WMI or a
        // monitor. If that read fails, brightness is stored as none and the rest stands.
        post_changed(panel);
        std::optional<float> level = read_brightness();
        store_quick_status([level](QuickStatus& s) { s.brightness = level; });
    });
    post_changed(panel);
}

void network_status_worker(HWND panel, bool scan) {
    run_worker("network status", [&] {
        RadioStates radios = radio_states();
        auto networks = wlan_networks();
        NetworkState network = controls().network_connection_state();
        store_quick_status([&](QuickStatus& s) {
            store_radios(s, radios);
            s.wired_connected = network.kind == 1;
            s.wifi_networks.swap(networks);
            s.wifi_loaded = true;
        });
        // Leaves only the lambda; the post at the end of the function still happens.
        if (!scan) return;
        post_changed(panel);
        wlan_scan();
        pause(milliseconds(2500));
        auto rescanned = wlan_networks();
        // Replaces the list alone; radio and cable states stay as read before the scan.
        store_quick_status([&](QuickStatus& s) { s.wifi_networks.swap(rescanned); });
    });
    post_changed(panel);
}

void brightness_worker() {
    run_worker("brightness", [] {
        for (;;) {
            if (auto level = take_brightness_request()) {
                switch (brightness_backend()) {
                    case BrightnessBackend::Wmi: controls().set_brightness_wmi(*level); break;
                    case BrightnessBackend::Ddc: controls().set_monitor_brightness_ddc(*level); break;
                    case BrightnessBackend::Unknown:
                        // No read has recorded a backend yet, so WMI is tried and DDC/CI is used
                        // only when WMI reports failure.
                        if (!controls().set_brightness_wmi(*level)) controls().set_monitor_brightness_ddc(*level);
                        break;
                }
                continue;
            }
            // The flag is cleared before the slot is checked. The other way round, a request
            // arriving between the two steps would see a running worker, start none, and stay in
            // the slot after this one had left.
            brightness_worker_running() = false;
            if (!brightness_request_pending()) return;
            // A request came in between: run on unless another worker took it.
            if (brightness_worker_running().exchange(true)) return;
        }
    });
}

}  // namespace vm
