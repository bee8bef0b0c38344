// The real velmoran.exe and its banner backup: "--restore", the guard after a killed dock, and
// a dock whose notification listener is unavailable under Wine.
#include <gtest/gtest.h>

#include "base/text.h"
#include "support/dock_program.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"

using namespace std::chrono_literals;

namespace vm::test {
namespace {

// The last part of this key, VmTest.Dock, is also the name used in the planted backup file, so the
// two must change together for a restore to find its value.
const std::wstring kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings\\VmTest.Dock";

// Plants what a dock leaves while it hides banners: ShowBanner 0 in the registry and a backup file
// that says 1. A failed ASSERT in here returns from this helper only, not from the test that
// called it.
void hidden_by_a_dock(const UserFolders& folders) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    DWORD zero = 0;
    RegSetValueExW(k, L"ShowBanner", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    RegCloseKey(k);
    // The result is ignored because the folder may already be there. If it can't be made at all,
    // the asserted write below fails.
    CreateDirectoryW((folders.appdata() + L"\\Velmoran").c_str(), nullptr);
    ASSERT_TRUE(write_file(folders.appdata() + L"\\Velmoran\\windows-banners.json", "{\n  \"VmTest.Dock\": 1\n}"));
}

// Runs on an early return from a failed ASSERT as well, so the test key doesn't stay in the user's
// registry.
struct Cleanup {
    ~Cleanup() { RegDeleteKeyW(HKEY_CURRENT_USER, kKey.c_str()); }
};

TEST(NotificationDockProgram, RestoreCommandPutsBannersBackAndRemovesTheFile) {
    UserFolders folders;
    Cleanup cleanup;
    hidden_by_a_dock(folders);
    RunResult r = run_program(velmoran_exe(), {L"--restore"});
    EXPECT_EQ(r.exit_code, 0u) << r.err;
    EXPECT_EQ(read_dword(kKey.c_str(), L"ShowBanner"), std::optional<DWORD>(1));
    EXPECT_FALSE(file_exists(folders.appdata() + L"\\Velmoran\\windows-banners.json"));
}

TEST(NotificationDockProgram, GuardRestoresBannersAfterTheDockIsKilled) {
    UserFolders folders;
    Cleanup cleanup;
    auto dock = start_captured(velmoran_exe(), {});
    ASSERT_TRUE(wait_until([&] { return windows_of_class(L"VelmoranWindow", dock->pid()).size() == 2; }))
        << dock->err();
    hidden_by_a_dock(folders);
    dock->terminate();
    // Both checks poll, because the restoring happens outside the killed process and at its own
    // pace.
    EXPECT_TRUE(wait_until([&] { return read_dword(kKey.c_str(), L"ShowBanner") == std::optional<DWORD>(1); }));
    EXPECT_TRUE(wait_until([&] { return !file_exists(folders.appdata() + L"\\Velmoran\\windows-banners.json"); }));
}

TEST(NotificationDockProgram, DockWithoutTheListenerRunsQuietlyAndQuits) {
    UserFolders folders;
    auto dock = start_captured(velmoran_exe(), {});
    ASSERT_TRUE(wait_until([&] { return windows_of_class(L"VelmoranWindow", dock->pid()).size() == 2; }))
        << dock->err();
    RunResult quit = run_program(velmoran_exe(), {L"--quit"});
    EXPECT_EQ(quit.exit_code, 0u);
    // An empty result means that the dock didn't end within 60 s, so it is asserted before the
    // exit code is read.
    auto code = dock->wait(60s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    const std::string err = dock->err();
    // The first letter is left out so that the search finds both "Notification" and
    // "notification".
    EXPECT_EQ(err.find("otif"), std::string::npos) << err;  // nothing about notifications
    EXPECT_FALSE(file_exists(folders.appdata() + L"\\Velmoran\\windows-banners.json"));
}

}  // namespace
}  // namespace vm::test
