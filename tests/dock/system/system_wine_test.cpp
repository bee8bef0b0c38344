// The real Windows backends where Windows lacks them (as under Wine): every read gives its
// unknown value and every change does nothing, without a crash.
#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/stderr_capture.h"
#include "support/wait.h"
#include "dock/system/fake_system.h"
#include "system/quick_status.h"
#include "system/status_workers.h"

namespace vm {
namespace {

// Two tests change the Data value under this key in the current user's hive, and each declares its
// RegistryValueBackup before doing so.
constexpr wchar_t kNightLightKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\CloudStore\\Store\\DefaultAccount\\Current\\"
    L"default$windows.data.bluelightreduction.bluelightreductionstate\\"
    L"windows.data.bluelightreduction.bluelightreductionstate";

// The Windows controls with the waits recorded instead of slept.
class SystemOnWine : public ::testing::Test {
protected:
    // The skip returns before the environment is replaced, so previous_ is still empty then.
    // TearDown runs even after a skip, which is why it repeats the check instead of installing
    // that empty environment.
    void SetUp() override {
        if (!vm::running_under_wine()) GTEST_SKIP() << "these expectations hold where Windows lacks the services";
        reset_quick_status_for_tests();
        // The handle is fetched once and copied into the callback, so the callback does not reach
        // into the fixture.
        HWND panel = panel_.window();
        previous_ = use_status_environment(
            StatusEnvironment{&windows_system_controls(), &sleeper_, [panel] { return panel; }});
    }
    void TearDown() override {
        if (!vm::running_under_wine()) return;
        // The environment points at sleeper_, a member of this fixture, so it must be put back
        // before the fixture is destroyed.
        use_status_environment(previous_);
        reset_quick_status_for_tests();
    }
    // The count is the total since the fixture was built, not the posts since the last call, so
    // callers pass a running sum.
    bool wait_posts(int n) {
        return test::wait_until([&] { return panel_.posts() >= n; });
    }
    // The log must be declared before the sleeper, which is constructed from it.
    test::StepLog log_;
    test::FakeSleeper sleeper_{log_};
    test::FakePanel panel_;
    StatusEnvironment previous_;
};

TEST_F(SystemOnWine, EveryReadGivesItsUnknownValue) {
    test::RegistryValueBackup night(kNightLightKey, L"Data");
    // A value left in the prefix would give night light a real state, so it is removed before the
    // worker reads it.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kNightLightKey, L"Data");
    ASSERT_TRUE(start_display_status_worker());
    // The display worker posts twice, the network worker brings the total to 4 and the Bluetooth
    // one to 5.
    ASSERT_TRUE(wait_posts(2));
    QuickStatus s = read_quick_status();
    // Airplane mode reads 0 and not unknown, since without radios it follows the request, and none
    // was made.
    EXPECT_EQ(s.airplane_mode, 0);
    EXPECT_EQ(s.wifi_radio, kTriUnknown);
    EXPECT_EQ(s.bluetooth_radio, kTriUnknown);
    EXPECT_FALSE(s.wifi_networks);  // no WLAN interface
    EXPECT_FALSE(s.wired_connected);
    EXPECT_EQ(s.focus, kTriUnknown);
    EXPECT_EQ(s.night_light, kTriUnknown);
    EXPECT_EQ(s.power_source, 2);  // no battery
    EXPECT_FALSE(s.brightness);
    EXPECT_TRUE(s.display_loaded);
    EXPECT_EQ(brightness_backend(), BrightnessBackend::Unknown);

    ASSERT_TRUE(start_network_status_worker(true));
    ASSERT_TRUE(wait_posts(4));
    s = read_quick_status();
    // Loaded means that the read has finished, not that it found anything: the network list is
    // still absent.
    EXPECT_TRUE(s.wifi_loaded);
    EXPECT_FALSE(s.wifi_networks);

    ASSERT_TRUE(start_bluetooth_devices_worker());
    ASSERT_TRUE(wait_posts(5));
    s = read_quick_status();
    EXPECT_TRUE(s.devices_loaded);
    EXPECT_TRUE(s.bluetooth_devices.empty());

    // There is no post to wait for here; the loaded flag has to be set when the call returns.
    refresh_panel_audio();
    EXPECT_TRUE(read_quick_status().audio_loaded);
}

TEST_F(SystemOnWine, ChangesDoNothingAndSayWhatFailed) {
    // The captured text accumulates, so each check below compares everything written so far, and
    // an unchanged text proves that the steps between stayed silent.
    test::StderrCapture errors;
    int posts = 0;
    ASSERT_TRUE(spawn_focus_worker(kTriOff));
    ASSERT_TRUE(wait_posts(++posts));
    EXPECT_EQ(errors.text(), "velmoran: Focus could not be changed\n");
    EXPECT_EQ(read_quick_status().focus, kTriUnknown);

    // The unary plus turns each lambda into a plain function pointer; the lambdas' own types
    // differ and could not share one list.
    for (auto start : {+[] { return start_wifi_radio_worker(true); }, +[] { return start_bluetooth_radio_worker(true); },
                       +[] { return start_airplane_mode_worker(false); },
                       +[] { return spawn_wifi_connect_worker("home"); },
                       +[] { return start_audio_output_worker("{0.0.0.00000000}.{nothing}"); }}) {
        ASSERT_TRUE(start());
        ASSERT_TRUE(wait_posts(++posts));
    }
    EXPECT_EQ(errors.text(), "velmoran: Focus could not be changed\n");  // radios and outputs fail silently

    // The device is marked as pending before its worker starts, and the mark must be gone once the
    // worker has posted.
    set_pending_bluetooth_device(0x00001A2B3C4DULL);
    ASSERT_TRUE(spawn_bluetooth_device_worker("Phones", 0x00001A2B3C4DULL, false));
    ASSERT_TRUE(wait_posts(++posts));
    EXPECT_EQ(errors.text(),
              "velmoran: Focus could not be changed\nvelmoran: the Bluetooth device did not answer\n");
    EXPECT_EQ(log_.count("sleep 750"), 1u);  // a device missing from the list ends the watch
    EXPECT_FALSE(read_quick_status().pending_bluetooth_device);

    log_.clear();
    ASSERT_TRUE(request_panel_brightness(0.4f));
    // Waiting for the worker to stop keeps it from running on into TearDown, where the environment
    // is replaced.
    ASSERT_TRUE(test::wait_until([] { return !brightness_worker_running().load(); }));
}

TEST_F(SystemOnWine, TheNightLightValueOfThePrefixIsRead) {
    test::RegistryValueBackup night(kNightLightKey, L"Data");
    HKEY key = nullptr;
    // The prefix may lack this key, and RegCreateKeyExW opens it or creates it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kNightLightKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    struct Case {
        std::size_t size;
        std::uint8_t at18;
        TriState want;
    };
    const Case cases[] = {{24, 0x15, kTriOn}, {40, 0x13, kTriOff}, {23, 0x15, kTriUnknown}, {24, 0x14, kTriUnknown}};
    int posts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The filler 0x43 is neither the on nor the off byte, so reading the state from any other
        // position would give unknown and fail the first two cases.
        std::vector<BYTE> data(c.size, 0x43);
        if (c.size > 18) data[18] = c.at18;
        ASSERT_EQ(RegSetValueExW(key, L"Data", 0, REG_BINARY, data.data(), DWORD(data.size())), ERROR_SUCCESS);
        ASSERT_TRUE(start_display_status_worker());
        // Each round starts a new display worker with its two posts, so the awaited totals are 2,
        // 4, 6 and 8.
        posts += 2;
        ASSERT_TRUE(wait_posts(posts));
        EXPECT_EQ(read_quick_status().night_light, c.want);
    }
    RegCloseKey(key);
}

}  // namespace
}  // namespace vm
