/*
 * Changes process-wide environment variables and HKCU values for a test. The override and backup
 * classes save the old state in their constructors and write it back in their destructors, so
 * nested instances must end in reverse order.
 */
#include "support/environment.h"

#include <filesystem>

#include "base/win.h"

namespace vm::test {

EnvOverride::EnvOverride(const wchar_t* name, std::optional<std::wstring> value) : name_(name), old_(get_env(name)) {
    // A null value removes the variable, which differs from setting it to an empty string.
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

EnvOverride::~EnvOverride() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

RegistryValueBackup::RegistryValueBackup(std::wstring key, std::wstring value)
    : key_(std::move(key)), value_(std::move(value)) {
    DWORD size = 0;
    // The first call only asks for type and size. RRF_NOEXPAND keeps a REG_EXPAND_SZ value's
    // variables unexpanded, so the restored text is the stored one.
    if (RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), value_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr,
                     &size) == ERROR_SUCCESS) {
        data_.resize(size);
        existed_ = RegGetValueW(HKEY_CURRENT_USER, key_.c_str(), value_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type_,
                                data_.data(), &size) == ERROR_SUCCESS;
        // The size query can report more than the read delivers, so the buffer is cut to the bytes
        // really read.
        data_.resize(size);
    }
}

RegistryValueBackup::~RegistryValueBackup() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (existed_) RegSetValueExW(key, value_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
    else RegDeleteValueW(key, value_.c_str());
    RegCloseKey(key);
}

std::optional<DWORD> read_dword(const wchar_t* key, const wchar_t* value) {
    DWORD data = 0, size = sizeof data;
    // A value of another type fails here and gives nullopt, just like a missing one.
    if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

bool value_exists(const wchar_t* key, const wchar_t* value) {
    return RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

UserFolders::UserFolders() {
    static int counter = 0;
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    // The process id separates parallel test runs, the counter separates instances within one
    // process, and the tick count helps when a process id is reused.
    root_ = std::wstring(tmp) + L"vmdock-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount64());
    appdata_ = root_ + L"\\appdata";
    local_ = root_ + L"\\local";
    std::filesystem::create_directories(appdata_);
    std::filesystem::create_directories(local_);
    SetEnvironmentVariableW(L"APPDATA", appdata_.c_str());
    SetEnvironmentVariableW(L"LOCALAPPDATA", local_.c_str());
}

UserFolders::~UserFolders() {
    std::error_code ec;
    // The error_code overload keeps a failed deletion, such as a file still open, from throwing
    // out of the destructor.
    std::filesystem::remove_all(root_, ec);
}

}  // namespace vm::test
