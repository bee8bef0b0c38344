// The quick-settings workers against the scripted system: their steps, waits, stores and posts.
#include <gtest/gtest.h>

#include "base/text.h"
#include "base/text_cut.h"
#include "dock/long_texts.h"
#include "shell/lower_case.h"
#include "support/stderr_capture.h"
#include "support/wait.h"
#include "dock/system/fake_system.h"
#include "system/quick_status.h"
#include "system/status_workers.h"
#include "system/system_rules.h"

namespace vm {
namespace {

using Steps = std::vector<std::string>;
using vm::test::wait_until;

// Gives each test fresh fakes that write to one log. The member order matters: log_ is built
// before the fakes that refer to it and destroyed after them.
class SystemWorkers : public ::testing::Test {
protected:
    void SetUp() override {
        // The status record outlives a single test, so it is reset before and after each one;
        // otherwise a loaded flag or a level would leak into the next test.
        reset_quick_status_for_tests();
        HWND panel = panel_.window();
        previous_ = use_status_environment(StatusEnvironment{&fake_, &sleeper_, [panel] { return panel; }});
    }
    void TearDown() override {
        // Puts the earlier environment back before the fixture's members are destroyed, since the
        // current one points at them.
        use_status_environment(previous_);
        reset_quick_status_for_tests();
    }
    // Polls on the test thread, which owns the panel window. It returns as soon as n posts have
    // arrived, so a test that cares about extra posts must compare the total itself.
    bool wait_posts(int n) {
        return wait_until([&] { return panel_.posts() >= n; });
    }
    test::StepLog log_;
    test::FakeSystemControls fake_{log_};
    test::FakeSleeper sleeper_{log_};
    test::FakePanel panel_;
    StatusEnvironment previous_;
};

TEST_F(SystemWorkers, BeforeAnyWorkerEverythingIsUnknown) {
    QuickStatus s = read_quick_status();
    EXPECT_EQ(s.wifi_radio, kTriUnknown);
    EXPECT_EQ(s.bluetooth_radio, kTriUnknown);
    EXPECT_EQ(s.focus, kTriUnknown);
    EXPECT_EQ(s.night_light, kTriUnknown);
    EXPECT_EQ(s.power_source, 2);
    EXPECT_FALSE(s.wifi_networks);
    EXPECT_FALSE(s.brightness);
    EXPECT_FALSE(s.pending_bluetooth_device);
    EXPECT_FALSE(s.wifi_loaded || s.audio_loaded || s.display_loaded || s.devices_loaded);
}

// Each row gives the exact steps of one worker. The focus worker takes the state before the tap,
// so kTriOn ends a session. The airplane worker takes the wanted radio state, so true switches the
// radios on, which means airplane mode off.
TEST_F(SystemWorkers, EachWorkerTakesItsStepsWaitsAndPosts) {
    struct Case {
        const char* name;
        std::function<bool()> start;
        Steps want;
        int posts;
    };
    // The order of reads after a radio change or a connect. The display and network list workers
    // read the WLAN before the network state, so their rows spell the steps out.
    const Steps wifi_read = {"radios", "network", "wlan"};
    // Takes the first list by value and appends the second, so wifi_read stays unchanged for the
    // other rows.
    auto with = [](Steps a, const Steps& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Two differences between on and off are deliberate: Bluetooth switched on waits another 1500
    // ms before the devices are listed, and a Wi-Fi scan follows only when the radios were
    // switched on.
    const Case cases[] = {
        {"focus on", [] { return spawn_focus_worker(kTriOn); }, {"end focus", "sleep 400", "focus"}, 1},
        {"focus off", [] { return spawn_focus_worker(kTriOff); }, {"start focus", "sleep 400", "focus"}, 1},
        {"bluetooth radio on", [] { return start_bluetooth_radio_worker(true); },
         with(with({"set radios 3 on", "sleep 500"}, wifi_read), {"sleep 1500", "classic devices", "le devices"}), 1},
        {"bluetooth radio off", [] { return start_bluetooth_radio_worker(false); },
         with(with({"set radios 3 off", "sleep 500"}, wifi_read), {"classic devices", "le devices"}), 1},
        {"airplane off: radios on, then a scan", [] { return start_airplane_mode_worker(true); },
         with(with({"set all radios on", "sleep 800"}, wifi_read), {"scan"}), 1},
        {"airplane on: radios off", [] { return start_airplane_mode_worker(false); },
         with({"set all radios off", "sleep 800"}, wifi_read), 1},
        {"wi-fi on", [] { return start_wifi_radio_worker(true); },
         with(with({"set radios 1 on", "sleep 600"}, wifi_read), {"scan"}), 1},
        {"wi-fi off", [] { return start_wifi_radio_worker(false); }, with({"set radios 1 off", "sleep 600"}, wifi_read), 1},
        {"wi-fi connect", [] { return spawn_wifi_connect_worker("home net"); },
         with({"connect home net", "sleep 2500"}, wifi_read), 1},
        {"audio output", [] { return start_audio_output_worker("{0.0.0}.{abc}"); },
         {"default output {0.0.0}.{abc}", "sleep 250", "outputs", "volume"}, 1},
        {"bluetooth devices", [] { return start_bluetooth_devices_worker(); }, {"classic devices", "le devices"}, 1},
        {"display status", [] { return start_display_status_worker(); },
         {"radios", "wlan", "network", "focus", "night light", "power", "wmi brightness", "ddc brightness"}, 2},
        {"network list", [] { return start_network_status_worker(false); }, {"radios", "wlan", "network"}, 1},
        {"network list with a scan", [] { return start_network_status_worker(true); },
         {"radios", "wlan", "network", "scan", "sleep 2500", "wlan"}, 2},
    };
    // The panel's count runs on through all rows, so the expected number adds up: the two focus
    // rows bring it to 2, the next row to 3.
    int posts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        ASSERT_TRUE(c.start());
        posts += c.posts;
        // The log is compared as soon as the posts are in, so a worker has to log its last step
        // before its last post. A step moved behind that post would make this test unsteady.
        ASSERT_TRUE(wait_posts(posts));
        EXPECT_EQ(log_.steps(), c.want);
        EXPECT_EQ(panel_.posts(), posts);
    }
}

TEST_F(SystemWorkers, StartersStartNothingWithoutAPanelWindow) {
    // The environment is complete except for the window: the callback answers null, and each
    // starter must then return false before it does anything.
    use_status_environment(StatusEnvironment{&fake_, &sleeper_, [] { return HWND(nullptr); }});
    EXPECT_FALSE(spawn_focus_worker(kTriOff));
    EXPECT_FALSE(spawn_wifi_connect_worker("x"));
    EXPECT_FALSE(spawn_bluetooth_device_worker("x", 1, false));
    EXPECT_FALSE(start_bluetooth_radio_worker(true));
    EXPECT_FALSE(start_airplane_mode_worker(true));
    EXPECT_FALSE(start_wifi_radio_worker(true));
    EXPECT_FALSE(start_audio_output_worker("x"));
    EXPECT_FALSE(start_bluetooth_devices_worker());
    EXPECT_FALSE(start_display_status_worker());
    EXPECT_FALSE(start_network_status_worker(true));
    EXPECT_TRUE(log_.steps().empty());  // no thread was started that could log
}

TEST_F(SystemWorkers, AWorkerThatCannotStartIsReportedAndBrightnessTriesAgain) {
    HWND panel = panel_.window();
    // The fourth member starts the worker. Returning false without running the function plays a
    // thread that could not be created.
    use_status_environment(StatusEnvironment{&fake_, &sleeper_, [panel] { return panel; },
                                             [](std::function<void()>) { return false; }});
    EXPECT_FALSE(start_wifi_radio_worker(true));
    EXPECT_FALSE(spawn_focus_worker(kTriOff));
    // The slider's level is stored, but without a worker the flag must not stay set.
    EXPECT_FALSE(request_panel_brightness(0.6f));
    // The level is stored before the worker is started, so the slider keeps its position although
    // the request reports failure.
    EXPECT_FLOAT_EQ(*read_quick_status().brightness, 0.6f);
    EXPECT_FALSE(brightness_worker_running().load());
    // Without the fourth member workers start normally again.
    use_status_environment(StatusEnvironment{&fake_, &sleeper_, [panel] { return panel; }});
    ASSERT_TRUE(request_panel_brightness(0.7f));
    // Brightness workers post nothing to the panel, so the running flag is the only sign that one
    // has finished.
    ASSERT_TRUE(wait_until([] { return !brightness_worker_running().load(); }));
    // Only the new level is applied; the 60 from the failed start is not caught up on. WMI answers
    // false here, so DDC/CI follows.
    EXPECT_EQ(log_.steps(), (Steps{"set wmi 70", "set ddc 70"}));
}

TEST_F(SystemWorkers, DisplayStatusStoresWhatItReadThenTheBrightness) {
    fake_.radios = {{kRadioKindWifi, kRadioStateOn}, {kRadioKindBluetooth, kRadioStateOff}};
    fake_.wlan = WlanReading{std::string("home"), true, {WlanEntry{"home", L"home", 55, true}}};
    fake_.network = NetworkState{1, 0};
    fake_.focus = kTriOff;
    std::vector<std::uint8_t> night(24, 0);
    night[18] = 0x15;
    fake_.night_light = night;
    fake_.power = PowerReading{0, 1, 42, 1};
    // A current value of 30 in a range from 0 to 100 becomes the level 0.3 checked below.
    fake_.ddc = DdcReading{0, 30, 100};
    // Starts from a different level, so the 0.3 found later must come from this read.
    store_quick_status([](QuickStatus& s) { s.brightness = 0.9f; });
    ASSERT_TRUE(start_display_status_worker());
    // The worker posts twice: once for the quick reads and again for the brightness, which it
    // reads last.
    ASSERT_TRUE(wait_posts(2));
    QuickStatus s = read_quick_status();
    EXPECT_EQ(s.wifi_radio, kTriOn);
    EXPECT_EQ(s.bluetooth_radio, kTriOff);
    EXPECT_EQ(s.airplane_mode, 0);
    ASSERT_TRUE(s.wifi_networks);
    EXPECT_EQ(*s.wifi_networks, (std::vector<WifiNetwork>{{"home", std::string("home"), 55, true, true}}));
    EXPECT_TRUE(s.wired_connected);
    EXPECT_EQ(s.focus, kTriOff);
    EXPECT_EQ(s.night_light, kTriOn);
    EXPECT_EQ(s.power_source, 0);
    EXPECT_TRUE(s.battery_saver);
    EXPECT_EQ(s.battery_percent, 42);
    EXPECT_TRUE(s.display_loaded);
    ASSERT_TRUE(s.brightness);
    EXPECT_FLOAT_EQ(*s.brightness, 0.3f);
    EXPECT_EQ(brightness_backend(), BrightnessBackend::Ddc);

    // A later read that finds no level stores none, and the backend keeps what it learnt.
    fake_.ddc.reset();
    fake_.wlan.reset();
    ASSERT_TRUE(start_display_status_worker());
    // Four in all: two posts from the first worker and two from this one.
    ASSERT_TRUE(wait_posts(4));
    s = read_quick_status();
    // A failed read clears the old 0.3 instead of leaving a stale level, and the network list goes
    // back to no value as well.
    EXPECT_FALSE(s.brightness);
    EXPECT_FALSE(s.wifi_networks);
    EXPECT_EQ(brightness_backend(), BrightnessBackend::Ddc);
}

// The refreshers run on the calling thread, so their stores and posts can be checked right after
// the call, without waiting.
TEST_F(SystemWorkers, RefreshersStoreAndMarkTheirPart) {
    fake_.outputs = {AudioOutput{"a", "Speakers", true}};
    fake_.volume = MasterVolume{0.25f, true};
    refresh_panel_audio();
    EXPECT_EQ(panel_.posts(), 1);
    QuickStatus s = read_quick_status();
    EXPECT_TRUE(s.audio_loaded);
    ASSERT_EQ(s.audio_outputs.size(), 1u);
    EXPECT_EQ(s.audio_outputs[0].name, "Speakers");
    EXPECT_FLOAT_EQ(s.volume, 0.25f);
    EXPECT_TRUE(s.muted);

    fake_.volume.reset();  // unreadable: volume 0, not muted
    refresh_panel_audio();
    s = read_quick_status();
    EXPECT_FLOAT_EQ(s.volume, 0.0f);
    EXPECT_FALSE(s.muted);

    log_.clear();
    airplane_requested() = true;
    // A reading that is present but has no entries gives an empty list. That differs from no
    // reading at all, which leaves the list without a value.
    fake_.wlan = WlanReading{};
    refresh_wifi_status(true);
    EXPECT_EQ(log_.steps(), (Steps{"radios", "network", "wlan", "scan"}));
    s = read_quick_status();
    EXPECT_TRUE(s.wifi_loaded);
    EXPECT_EQ(s.airplane_mode, 1);  // no radios: the request alone decides
    ASSERT_TRUE(s.wifi_networks);
    EXPECT_TRUE(s.wifi_networks->empty());

    fake_.classic = [] { return std::vector<BluetoothReading>{{"Phones", 7, true, kMajorClassAudioVideo}}; };
    refresh_bluetooth_devices();
    s = read_quick_status();
    EXPECT_TRUE(s.devices_loaded);
    ASSERT_EQ(s.bluetooth_devices.size(), 1u);
    EXPECT_TRUE(s.bluetooth_devices[0].audio_device);
}

// Holds two workers in their sleeps and lets them go one at a time, with a different radio state
// for each, so that it is clear whose read is in the record.
TEST_F(SystemWorkers, TwoQuickTapsEndOnTheLaterRead) {
    test::Gate first, second;
    int sleeps = 0;
    std::mutex sleeps_lock;
    sleeper_.on_sleep = [&] {
        int n;
        {
            // Both workers can sleep at the same time, so the number is drawn under a lock. The
            // lock is released before the gate; otherwise the second worker would hang on it and
            // never reach its own gate.
            std::lock_guard hold(sleeps_lock);
            n = ++sleeps;
        }
        (n == 1 ? first : second).pass();
    };
    ASSERT_TRUE(start_wifi_radio_worker(false));
    // The second tap has to wait until the first worker has drawn number 1, or the two could swap
    // gates.
    ASSERT_TRUE(wait_until([&] { return first.entered(); }));
    ASSERT_TRUE(start_wifi_radio_worker(true));
    ASSERT_TRUE(wait_until([&] { return second.entered(); }));
    {
        // Workers are alive from here on, so the scripted radios are changed under the fake's
        // lock.
        std::lock_guard hold(fake_.lock);
        fake_.radios = {{kRadioKindWifi, kRadioStateOff}};
    }
    first.open();
    ASSERT_TRUE(wait_posts(1));
    EXPECT_EQ(read_quick_status().wifi_radio, kTriOff);
    {
        std::lock_guard hold(fake_.lock);
        fake_.radios = {{kRadioKindWifi, kRadioStateOn}};
    }
    second.open();
    // The second total includes the first worker's post, so this waits for the later worker alone.
    ASSERT_TRUE(wait_posts(2));
    EXPECT_EQ(read_quick_status().wifi_radio, kTriOn);
}

TEST_F(SystemWorkers, AFailedFocusToggleSaysSoOnceAndReadsTheRealState) {
    fake_.toggle_ok = false;
    fake_.focus = kTriOff;
    // Takes the state before the tap and stores its opposite, so Off going in gives On in the
    // record.
    mark_focus_toggled(kTriOff);
    EXPECT_EQ(read_quick_status().focus, kTriOn);  // the panel's optimistic store
    // The capture has to exist before the worker starts, or its message could be missed.
    test::StderrCapture errors;
    ASSERT_TRUE(spawn_focus_worker(kTriOff));
    ASSERT_TRUE(wait_posts(1));
    EXPECT_EQ(errors.text(), "velmoran: Focus could not be changed\n");
    // The read after the failed toggle replaces the assumed On with the actual Off, so the panel
    // does not keep showing a session that never began.
    EXPECT_EQ(read_quick_status().focus, kTriOff);
}

TEST_F(SystemWorkers, RefusedRadiosAreReportedAndTheOthersStillSet) {
    // Two of the four answers are Refused, so two lines are expected. Failed and Allowed print
    // nothing.
    fake_.radio_answers = {RadioAnswer::Refused, RadioAnswer::Allowed, RadioAnswer::Failed, RadioAnswer::Refused};
    test::StderrCapture errors;
    ASSERT_TRUE(start_airplane_mode_worker(false));
    ASSERT_TRUE(wait_posts(1));
    EXPECT_EQ(errors.text(), "velmoran: radio change not allowed\nvelmoran: radio change not allowed\n");
}

TEST_F(SystemWorkers, BrightnessRequestsRunOneWorkerAndEndOnTheLastLevel) {
    test::Gate held;
    bool first_set = true;
    fake_.on_set_brightness = [&](float) {
        // exchange returns the old value and stores false, so only the very first set call, WMI at
        // 10 percent, stops at the gate.
        if (std::exchange(first_set, false)) held.pass();
    };
    ASSERT_TRUE(request_panel_brightness(0.1f));
    ASSERT_TRUE(wait_until([&] { return held.entered(); }));
    // Moves while the first level is applied: no second worker, only the last one counts.
    ASSERT_TRUE(request_panel_brightness(0.2f));
    // Level 0.2 is overwritten before the held worker looks again, so 20 never shows up among the
    // steps.
    ASSERT_TRUE(request_panel_brightness(0.3f));
    // The record already shows the newest level while the worker is still applying 0.1.
    EXPECT_FLOAT_EQ(*read_quick_status().brightness, 0.3f);
    held.open();
    ASSERT_TRUE(wait_until([] { return !brightness_worker_running().load(); }));
    // Before any read the worker tries WMI, then DDC/CI.
    EXPECT_EQ(log_.steps(), (Steps{"set wmi 10", "set ddc 10", "set wmi 30", "set ddc 30"}));
    EXPECT_EQ(panel_.posts(), 0);

    struct Case {
        BrightnessBackend backend;
        bool wmi_ok;
        Steps want;
    };
    // A known backend is used alone: WMI is not followed by DDC/CI even when it fails, and DDC/CI
    // does not try WMI first. An unknown one stops at WMI once that succeeds.
    const Case cases[] = {
        {BrightnessBackend::Wmi, false, {"set wmi 50"}},
        {BrightnessBackend::Ddc, true, {"set ddc 50"}},
        {BrightnessBackend::Unknown, true, {"set wmi 50"}},
    };
    for (const auto& c : cases) {
        log_.clear();
        // Set for each row, so that no row depends on what an earlier worker found out.
        set_brightness_backend(c.backend);
        {
            std::lock_guard hold(fake_.lock);
            fake_.wmi_set_ok = c.wmi_ok;
        }
        ASSERT_TRUE(request_panel_brightness(0.5f));
        ASSERT_TRUE(wait_until([] { return !brightness_worker_running().load(); }));
        EXPECT_EQ(log_.steps(), c.want);
    }
}

TEST_F(SystemWorkers, BluetoothDisconnectAsksEachFilterOnceAndWatchesUntilTheChange) {
    // The stereo id contains the device address as twelve hex digits, matching 0x00001A2B3C4D. The
    // hands-free id has no such address, so it can be tied to the device only by its name.
    const std::wstring stereo = L"{2}.\\\\?\\BTHENUM#{0000110b}_VID&0002_00001A2B3C4D#A2DP";
    const std::wstring handsfree = L"{2}.\\\\?\\BTHHFENUM#BthHFPAudio#8&1234";
    // The hands-free filter is listed twice but must be asked once. The last entry has exactly the
    // device's name but is no Bluetooth endpoint, so it must not be asked at all.
    fake_.filters = std::vector<EndpointFilter>{{stereo, "Phones Stereo"},
                                                {handsfree, "Headset (Phones Hands-Free)"},
                                                {handsfree, "Headphones (Phones Hands-Free)"},
                                                {L"{2}.\\\\?\\HDAUDIO#FUNC_01", "Phones"}};
    int reads = 0;
    fake_.classic = [&reads] {
        ++reads;
        // The count goes up first: read 1 answers connected (1 < 2), read 2 disconnected. The
        // worker therefore goes through two rounds of waiting and reading.
        return std::vector<BluetoothReading>{{"Phones", 0x00001A2B3C4DULL, reads < 2, kMajorClassAudioVideo}};
    };
    set_pending_bluetooth_device(0x00001A2B3C4DULL);
    test::StderrCapture errors;
    // The name is given in capitals on purpose: matching the endpoint names must ignore case.
    ASSERT_TRUE(spawn_bluetooth_device_worker("PHONES", 0x00001A2B3C4DULL, true));
    ASSERT_TRUE(wait_posts(1));
    // Narrows an id the same way the fake's log does, so the expected steps compare equal.
    auto narrow = [](const std::wstring& w) { return std::string(w.begin(), w.end()); };
    EXPECT_EQ(log_.steps(), (Steps{"endpoint filters", "disconnect " + narrow(stereo), "disconnect " + narrow(handsfree),
                                   "sleep 750", "classic devices", "le devices", "sleep 750", "classic devices",
                                   "le devices"}));
    // The change was seen in time, so no complaint is printed.
    EXPECT_EQ(errors.text(), "");
    QuickStatus s = read_quick_status();
    // The worker clears the mark of the device it was working on, so the panel stops showing it as
    // busy.
    EXPECT_FALSE(s.pending_bluetooth_device);
    ASSERT_EQ(s.bluetooth_devices.size(), 1u);
    EXPECT_FALSE(s.bluetooth_devices[0].connected);
}

// Three ways in which no endpoint takes the request. Each still has to end in the full watch,
// because the device might change state by itself, and in one message.
TEST_F(SystemWorkers, BluetoothDeviceWithoutAnswerStillWatchesEightTimesAndClearsTheMark) {
    struct Case {
        const char* name;
        std::optional<std::vector<EndpointFilter>> filters;
        std::vector<std::wstring> refusing;
    };
    const std::wstring stereo = L"bthenum#_00001a2b3c4d";
    const Case cases[] = {
        {"no endpoint list", std::nullopt, {}},
        {"no endpoint of the device", std::vector<EndpointFilter>{{L"hdaudio#func_01", "Speakers"}}, {}},
        {"its filter cannot be asked", std::vector<EndpointFilter>{{stereo, "Phones"}}, {stereo}},
    };
    // The device stays disconnected although a reconnect was asked for, so the watch never sees
    // the change and runs to its end.
    fake_.classic = [] { return std::vector<BluetoothReading>{{"Phones", 0x00001A2B3C4DULL, false, 4}}; };
    int posts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        {
            std::lock_guard hold(fake_.lock);
            fake_.filters = c.filters;
            fake_.refusing_filters = c.refusing;
        }
        // The worker clears the mark, so each row sets it again; otherwise the check at the end
        // would prove nothing after the first row.
        set_pending_bluetooth_device(0x00001A2B3C4DULL);
        // A new capture for each row, so the text holds only this row's message.
        test::StderrCapture errors;
        ASSERT_TRUE(spawn_bluetooth_device_worker("Phones", 0x00001A2B3C4DULL, false));
        // One post per row: the eight reads during the watch do not post one by one.
        ASSERT_TRUE(wait_posts(++posts));
        EXPECT_EQ(errors.text(), "velmoran: the Bluetooth device did not answer\n");
        // Eight waits of 750 ms would be six seconds with a real sleeper; here they only leave
        // steps in the log.
        EXPECT_EQ(log_.count("sleep 750"), 8u);
        EXPECT_FALSE(read_quick_status().pending_bluetooth_device);
    }
}

// Stops a worker inside a system call and uses the record meanwhile. If a worker kept the record
// locked during its calls, the copy below would block, the gate would never open and the test
// would hang.
TEST_F(SystemWorkers, ACopyNeverWaitsForAWorkersSystemCall) {
    test::Gate held;
    fake_.on_read_wlan = [&] { held.pass(); };
    ASSERT_TRUE(start_network_status_worker(false));
    ASSERT_TRUE(wait_until([&] { return held.entered(); }));
    QuickStatus s = read_quick_status();  // the worker sits inside its WLAN read
    // Nothing is marked as loaded until the reads are done, so the copy shows the state from
    // before the worker.
    EXPECT_FALSE(s.wifi_loaded);
    mark_focus_toggled(kTriOn);  // and a store does not wait either
    held.open();
    ASSERT_TRUE(wait_posts(1));
    EXPECT_TRUE(read_quick_status().wifi_loaded);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// A device's, a network's or an output's name of any length enters the panel's record cut.
TEST_F(SystemWorkers, NamesFromOutsideEnterTheRecordCut) {
    for (const test::LongText& c : test::long_texts()) {
        SCOPED_TRACE(c.name);
        fake_.outputs = {AudioOutput{"{0.0.0}.{out}", c.text, true}};
        // The lambda refers to c of this pass. That holds because it is replaced in each pass and
        // the refreshers call it on this thread, before c goes away.
        fake_.classic = [&] { return std::vector<BluetoothReading>{{c.text, 0xA1, false, kMajorClassAudioVideo}}; };
        // Uses another address than the classic device, and the record is expected to hold both
        // entries.
        fake_.low_energy = {BluetoothReading{c.text, 0xB2, false, std::nullopt}};
        WlanReading wlan;
        wlan.current_ssid = c.text;
        wlan.entries = {WlanEntry{c.text, L"home", 90, true}};
        fake_.wlan = wlan;
        refresh_panel_audio();
        refresh_bluetooth_devices();
        refresh_wifi_status(false);
        const QuickStatus s = read_quick_status();
        ASSERT_EQ(s.audio_outputs.size(), 1u);
        EXPECT_EQ(s.audio_outputs[0].name, cut_for_line_utf8(c.text));
        // The id is kept whole: it is what selects the output, so a shortened one would no longer
        // name the device.
        EXPECT_EQ(s.audio_outputs[0].id, "{0.0.0}.{out}");
        ASSERT_EQ(s.bluetooth_devices.size(), 2u);
        for (const BluetoothDeviceEntry& d : s.bluetooth_devices) EXPECT_EQ(d.name, cut_for_line_utf8(c.text));
        // An SSID holds at most 32 bytes: that is its own bound, and the cut keeps it whole.
        ASSERT_TRUE(s.wifi_networks && s.wifi_networks->size() == 1u);
        EXPECT_EQ((*s.wifi_networks)[0].ssid, cut_for_line_utf8(decode_ssid(c.text)));
        // Each UTF-16 unit of the decoded name takes up at least one byte of the SSID, so 32 bytes
        // can give no more than 32 units.
        EXPECT_LE(utf8_to_wide((*s.wifi_networks)[0].ssid).size(), 32u);
        EXPECT_TRUE((*s.wifi_networks)[0].connected);
        EXPECT_EQ((*s.wifi_networks)[0].profile, "home");
    }
    // A hands-free endpoint still belongs to a device whose name was cut: by the part kept.
    const std::string marks = test::long_texts()[2].text;
    // The id does not contain the device address, so the names alone must decide. The device name
    // is cut and the endpoint name is not, and both are lowered before they are compared.
    EXPECT_TRUE(endpoint_belongs("bthhfenum\\x", "00000000a1a1", unicode_lower(cut_for_line_utf8(marks)),
                                 unicode_lower("Headset " + marks + " Hands-Free")));
}

}  // namespace
}  // namespace vm
