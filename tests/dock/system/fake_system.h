/*
 * Runs worker code without touching real radios, displays or audio devices. Each call on a fake
 * first adds its step to the shared StepLog, then answers from a scripted field. Hooks are copied
 * under a lock and called after it is released, so a hook may block, typically at a Gate, while
 * the test still changes fields or looks at the log. The fakes keep a reference to the StepLog, so
 * the log must outlive them. The panel counter belongs to the thread that created it.
 */
#pragma once
// A scripted SystemControls and a sleeper that record every call, in order, into one log, and a
// message-only window standing in for the panel that counts the status posts.
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/dock_messages.h"
#include "system/status_workers.h"
#include "system/system_controls.h"

namespace vm::test {

// Worker threads add while the test thread reads, so each method takes the lock, and the reader
// gets a copy instead of a reference.
class StepLog {
public:
    void add(std::string step) {
        std::lock_guard hold(lock_);
        steps_.push_back(std::move(step));
    }
    std::vector<std::string> steps() const {
        std::lock_guard hold(lock_);
        return steps_;
    }
    std::size_t count(const std::string& step) const {
        std::lock_guard hold(lock_);
        std::size_t n = 0;
        // The comparison yields 0 or 1, so n grows by one for each exact match; "sleep 75" would
        // not count a "sleep 750" step.
        for (const auto& s : steps_) n += s == step;
        return n;
    }
    void clear() {
        std::lock_guard hold(lock_);
        steps_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> steps_;
};

// A gate a fake call waits at until the test opens it; entered() tells that a call reached it.
class Gate {
public:
    // Counts the arrival before waiting, so entered() can turn true while the caller is still
    // held. The wait gives up the lock, which lets entered() and open() run meanwhile.
    void pass() {
        std::unique_lock hold(lock_);
        ++waiting_;
        changed_.notify_all();
        // The predicate covers spurious wakeups and a gate opened before anyone arrived. Nothing
        // closes a gate again, so later callers go straight through.
        changed_.wait(hold, [this] { return open_; });
    }
    void open() {
        std::lock_guard hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    bool entered(int n = 1) {
        std::lock_guard hold(lock_);
        return waiting_ >= n;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    // Arrivals so far, not callers still held: it never goes down, so entered() stays true after
    // the gate opens.
    int waiting_ = 0;
    bool open_ = false;
};

// Takes no real time: the delay is only logged, and the call returns at once unless the hook
// blocks.
class FakeSleeper final : public Sleeper {
public:
    explicit FakeSleeper(StepLog& log) : log_(log) {}
    void sleep(std::chrono::milliseconds delay) override {
        log_.add("sleep " + std::to_string(delay.count()));
        // The hook runs on a copy, outside the lock. If the lock were held during the call, one
        // worker waiting at a gate would stop a second one from reaching its own sleep.
        std::function<void()> hook;
        {
            std::lock_guard hold(lock_);
            hook = on_sleep;
        }
        if (hook) hook();
    }
    // Set this before a worker starts: the mutex guarding the copy is private, so a test cannot
    // take it.
    std::function<void()> on_sleep;

private:
    StepLog& log_;
    std::mutex lock_;
};

// Fields are set before a worker starts; hooks may change them while it runs (under `lock`).
class FakeSystemControls final : public SystemControls {
public:
    explicit FakeSystemControls(StepLog& log) : log_(log) {}

    // Public so that tests and hooks can hold it while changing fields. It is not recursive:
    // whoever holds it must not call a fake method that locks it too.
    std::mutex lock;
    std::vector<RadioReading> radios;
    std::vector<RadioAnswer> radio_answers;
    std::optional<WlanReading> wlan;
    std::function<void()> on_read_wlan;
    NetworkState network;
    std::optional<std::uint32_t> wmi;
    std::optional<DdcReading> ddc;
    // False by default, so a brightness worker that does not know its backend yet goes on from WMI
    // to DDC/CI.
    bool wmi_set_ok = false;
    std::function<void(float)> on_set_brightness;
    std::optional<std::vector<std::uint8_t>> night_light;
    std::optional<PowerReading> power;
    TriState focus = kTriUnknown;
    bool toggle_ok = true;
    std::vector<AudioOutput> outputs;
    std::optional<MasterVolume> volume;
    // A function, not a list, so that the answer can change from one read to the next. Left empty,
    // it stands for no devices.
    std::function<std::vector<BluetoothReading>()> classic;
    std::vector<BluetoothReading> low_energy;
    std::optional<std::vector<EndpointFilter>> filters;
    // Filter ids whose request is answered with false; any other id is accepted.
    std::vector<std::wstring> refusing_filters;

    std::vector<RadioReading> list_radios() override {
        log_.add("radios");
        std::lock_guard hold(lock);
        return radios;
    }
    std::vector<RadioAnswer> set_radios(bool only_kind, int kind, bool on) override {
        // The kind appears in the step only when only_kind is set: kind 3 switched on logs "set
        // radios 3 on", all radios log "set all radios on".
        log_.add(only_kind ? "set radios " + std::to_string(kind) + (on ? " on" : " off")
                           : std::string("set all radios") + (on ? " on" : " off"));
        std::lock_guard hold(lock);
        return radio_answers;
    }
    std::optional<WlanReading> read_wlan() override {
        log_.add("wlan");
        std::function<void()> hook;
        {
            std::lock_guard hold(lock);
            hook = on_read_wlan;
        }
        // Runs after the step is logged and before the answer is read, so a test can see that the
        // call began, hold it here, and still change the value it returns.
        if (hook) hook();
        std::lock_guard hold(lock);
        return wlan;
    }
    void wlan_scan() override { log_.add("scan"); }
    void wlan_connect(const std::wstring& profile) override {
        // Copies each wide character into one char, so the log shows a name faithfully only when
        // it is ASCII.
        log_.add("connect " + std::string(profile.begin(), profile.end()));
    }
    NetworkState network_connection_state() override {
        log_.add("network");
        std::lock_guard hold(lock);
        return network;
    }
    std::optional<std::uint32_t> wmi_brightness() override {
        log_.add("wmi brightness");
        std::lock_guard hold(lock);
        return wmi;
    }
    std::optional<DdcReading> ddc_brightness() override {
        log_.add("ddc brightness");
        std::lock_guard hold(lock);
        return ddc;
    }
    bool set_brightness_wmi(float level) override {
        // Logs whole percent. Adding 0.5 before the cut rounds to the nearest: 0.3 becomes about
        // 30.5 and then 30, and a float just under a whole percent does not drop by one.
        log_.add("set wmi " + std::to_string(int(level * 100 + 0.5f)));
        hook_brightness(level);
        std::lock_guard hold(lock);
        return wmi_set_ok;
    }
    void set_monitor_brightness_ddc(float level) override {
        log_.add("set ddc " + std::to_string(int(level * 100 + 0.5f)));
        hook_brightness(level);
    }
    std::optional<std::vector<std::uint8_t>> night_light_value() override {
        log_.add("night light");
        std::lock_guard hold(lock);
        return night_light;
    }
    std::optional<PowerReading> power_status() override {
        log_.add("power");
        std::lock_guard hold(lock);
        return power;
    }
    TriState focus_session_active() override {
        log_.add("focus");
        std::lock_guard hold(lock);
        return focus;
    }
    bool toggle_focus(bool end_session) override {
        log_.add(end_session ? "end focus" : "start focus");
        std::lock_guard hold(lock);
        return toggle_ok;
    }
    std::vector<AudioOutput> audio_output_devices() override {
        log_.add("outputs");
        std::lock_guard hold(lock);
        return outputs;
    }
    std::optional<MasterVolume> master_volume_state() override {
        log_.add("volume");
        std::lock_guard hold(lock);
        return volume;
    }
    void set_default_output(const std::wstring& id) override {
        log_.add("default output " + std::string(id.begin(), id.end()));
    }
    std::vector<BluetoothReading> classic_bluetooth_devices() override {
        log_.add("classic devices");
        std::function<std::vector<BluetoothReading>()> source;
        {
            std::lock_guard hold(lock);
            source = classic;
        }
        // Called without the lock, so the scripted function may take it itself or block.
        return source ? source() : std::vector<BluetoothReading>{};
    }
    std::vector<BluetoothReading> low_energy_bluetooth_devices() override {
        log_.add("le devices");
        std::lock_guard hold(lock);
        return low_energy;
    }
    std::optional<std::vector<EndpointFilter>> audio_endpoint_filters() override {
        log_.add("endpoint filters");
        std::lock_guard hold(lock);
        return filters;
    }
    bool send_bluetooth_audio_request(const std::wstring& filter_id, bool disconnect) override {
        log_.add(std::string(disconnect ? "disconnect " : "reconnect ") + std::string(filter_id.begin(), filter_id.end()));
        std::lock_guard hold(lock);
        // The request is logged whether or not it is refused, so the log shows what was asked, not
        // what succeeded.
        return std::find(refusing_filters.begin(), refusing_filters.end(), filter_id) == refusing_filters.end();
    }

private:
    // Shared by both setters, after their step is logged. A hook that blocks therefore holds the
    // worker in the middle of applying a level.
    void hook_brightness(float level) {
        std::function<void(float)> hook;
        {
            std::lock_guard hold(lock);
            hook = on_set_brightness;
        }
        if (hook) hook(level);
    }
    StepLog& log_;
};

// The panel window: a message-only window of the test thread.
class FakePanel {
public:
    // STATIC is a system window class, so nothing has to be registered. A message-only window is
    // never shown, yet it receives posted messages in the queue of the thread that created it.
    FakePanel() { window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr); }
    ~FakePanel() { DestroyWindow(window_); }
    FakePanel(const FakePanel&) = delete;
    FakePanel& operator=(const FakePanel&) = delete;
    HWND window() const { return window_; }
    // Takes the posts waiting now and answers how many arrived in all.
    int posts() {
        // PeekMessageW sees only windows of the calling thread, so this must run on the thread
        // that built the panel. Using one message as both ends of the filter leaves other messages
        // queued. The total is never reset, so a test waits for growing numbers.
        MSG msg;
        while (PeekMessageW(&msg, window_, WM_QUICK_STATUS_CHANGED, WM_QUICK_STATUS_CHANGED, PM_REMOVE)) ++posts_;
        return posts_;
    }

private:
    HWND window_ = nullptr;
    int posts_ = 0;
};

}  // namespace vm::test
