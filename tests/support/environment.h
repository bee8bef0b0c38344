#pragma once
// The test's environment: variables and HKCU values set for a test's lifetime, registry reads,
// and whether the tests run under Wine.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/win.h"

namespace vm::test {

// Sets (or with none, removes) an environment variable for the test's lifetime.
class EnvOverride {
public:
    EnvOverride(const wchar_t* name, std::optional<std::wstring> value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

// Keeps one HKCU registry value and puts it back (or deletes it) at the end.
class RegistryValueBackup {
public:
    RegistryValueBackup(std::wstring key, std::wstring value);
    ~RegistryValueBackup();
    RegistryValueBackup(const RegistryValueBackup&) = delete;
    RegistryValueBackup& operator=(const RegistryValueBackup&) = delete;

private:
    std::wstring key_, value_;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};

std::optional<DWORD> read_dword(const wchar_t* key, const wchar_t* value);
bool value_exists(const wchar_t* key, const wchar_t* value);

// Temporary APPDATA and LOCALAPPDATA for one test; the environment points at them while it lives.
class UserFolders {
public:
    UserFolders();
    ~UserFolders();
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;
    const std::wstring& appdata() const { return appdata_; }
    const std::wstring& local() const { return local_; }
    std::wstring config_file() const { return appdata_ + L"\\Velmoran\\config.json"; }
    std::wstring taskbar_original() const { return local_ + L"\\Velmoran\\taskbar-original"; }

private:
    std::wstring root_, appdata_, local_;
};

}  // namespace vm::test
