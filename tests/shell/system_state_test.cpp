/*
 * Checks the shell's build, theme, network and audio queries against the live machine, where
 * answers differ from one host to the next. The tests therefore compare an answer with the
 * registry, with a second answer or with a range. The theme test changes the user's registry under
 * a backup object, and the network and audio tests hold a COM scope for their whole body.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include "base/text.h"
#include "shell/audio.h"
#include "shell/network_state.h"
#include "shell/system_info.h"
#include "shell/system_rules.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace vm::test;

struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComScope() {
        // A failed CoInitializeEx, such as RPC_E_CHANGED_MODE on a thread with another apartment,
        // must not be balanced by CoUninitialize; S_FALSE counts as success and must be.
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

TEST(SystemInfo, BuildFlagFollowsTheRegistry) {
    wchar_t buf[16] = {};
    DWORD size = sizeof buf;
    std::optional<std::string> text;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"CurrentBuildNumber",
                     RRF_RT_REG_SZ, nullptr, buf, &size) == ERROR_SUCCESS)
        text = wide_to_utf8(std::wstring_view(buf, wcsnlen(buf, 16)));
    // text stays empty when the registry read fails, so the rule is then asked about an unknown
    // build.
    EXPECT_EQ(windows_build(), is_new_shell_build(text));
    EXPECT_EQ(windows_build(), windows_build());
    if (!windows_build()) {
        EXPECT_FALSE(transparency_enabled());
    }
}

TEST(SystemInfo, LightThemeFlag) {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    // Must be built before the delete below, while the user's own value is still there to be
    // saved.
    RegistryValueBackup keep(key, L"SystemUsesLightTheme");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"SystemUsesLightTheme");
    EXPECT_FALSE(system_uses_light_theme());
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), 0);
    DWORD one = 1;
    RegSetValueExW(k, L"SystemUsesLightTheme", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
    RegCloseKey(k);
    EXPECT_TRUE(system_uses_light_theme());
    (void)client_area_animation_enabled();
}

TEST(SystemInfo, NetworkWithoutTheRuntimeClassIsNoConnection) {
    ComScope com;
    NetworkState s = network_connection_state();
    if (running_under_wine()) {
        EXPECT_EQ(s.kind, 0);
        EXPECT_EQ(add_network_status_handler(nullptr), std::nullopt);
        remove_network_status_handler(0);
    }
    EXPECT_LE(s.kind, 2);
}

TEST(Audio, AnswersAreConsistentWithOrWithoutADevice) {
    // Declared before endpoint, so the endpoint is released while COM is still initialized.
    ComScope com;
    auto endpoint = open_endpoint_volume();
    std::optional<MasterVolume> state = master_volume_state();
    std::vector<AudioOutput> outputs = audio_output_devices();
    int defaults = 0;
    for (const AudioOutput& o : outputs) {
        EXPECT_FALSE(o.id.empty());
        defaults += o.is_default;
    }
    EXPECT_LE(defaults, 1);
    if (!endpoint.ok()) {
        // No output: every operation says so, none crashes.
        EXPECT_FALSE(state.has_value());
        EXPECT_FALSE(set_master_mute(false).ok());
        EXPECT_FALSE(step_master_volume(0.02f).ok());
        EXPECT_EQ(defaults, 0);
        EXPECT_EQ(audio_device_name(nullptr), "");
    } else if (state) {
        EXPECT_GE(state->level, 0.0f);
        EXPECT_LE(state->level, 1.0f);
    }
}

}  // namespace
}  // namespace vm
