// ShowBanner under HKCU\...\Notifications\Settings and the backup file beside config.json.
// The backup is written before a value changes, so a dock that dies mid-way leaves a file
// from which the guard or "--restore" can put every banner back.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/text.h"
#include "base/win.h"
#include "config/config.h"
#include "notifications/banner_hiding.h"

namespace vm {

namespace {

constexpr const wchar_t* kSettingsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings";
constexpr const wchar_t* kShowBanner = L"ShowBanner";
constexpr std::size_t kMostKeys = 4098;

std::wstring app_key_path(const std::string& key) {
    return std::wstring(kSettingsKey) + L"\\" + utf8_to_wide(key);
}

std::optional<std::uint32_t> registry_read(const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, app_key_path(key).c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    LSTATUS st = RegQueryValueExW(k, kShowBanner, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    if (st != ERROR_SUCCESS || type != REG_DWORD || size != 4) return std::nullopt;
    return value;
}

bool registry_write(const std::string& key, std::optional<std::uint32_t> value) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, app_key_path(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    LSTATUS st;
    if (value) {
        DWORD v = *value;
        st = RegSetValueExW(k, kShowBanner, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    } else {
        st = RegDeleteValueW(k, kShowBanner);
        if (st == ERROR_FILE_NOT_FOUND) st = ERROR_SUCCESS;
    }
    RegCloseKey(k);
    return st == ERROR_SUCCESS;
}

std::optional<std::vector<std::string>> registry_app_keys() {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ENUMERATE_SUB_KEYS, &k) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<std::string> names;
    for (DWORD i = 0; names.size() < kMostKeys; ++i) {
        wchar_t name[512];
        DWORD len = 512;
        if (RegEnumKeyExW(k, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.push_back(wide_to_utf8(std::wstring_view(name, len)));
    }
    RegCloseKey(k);
    return names;
}

struct BannerState {
    std::mutex lock;  // the banner backup lock
    BannerBackup backup;
    bool loaded = false;
    bool usable = true;  // false: the file could not be read or put aside, so it is never written
    BannerRegistry registry = real_banner_registry();
};

BannerState& state() {
    static BannerState s;
    return s;
}

std::atomic<bool> g_active{false};

std::wstring backup_path() {
    return config_dir(config_path()) + L"\\" + kBannerBackupFile;
}

// A broken file may still be the only record of which banners were turned off: each one keeps
// a name of its own, and none replaces one put aside before.
bool put_broken_backup_aside(const std::wstring& path) {
    constexpr unsigned kMostKept = 1000;
    for (unsigned n = 1; n <= kMostKept; ++n) {
        const std::wstring aside = broken_banner_backup_name(path, n);
        if (MoveFileExW(path.c_str(), aside.c_str(), 0)) return true;
        const DWORD e = GetLastError();
        if (e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

// Reads the file; a missing one is empty. A file that does not parse is moved aside once.
void load_banner_backup(BannerState& s) {
    s.loaded = true;
    s.backup.clear();
    s.usable = true;
    const std::wstring path = backup_path();
    DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        DWORD e = GetLastError();
        s.usable = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        return;
    }
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) {
        s.usable = false;
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    if (auto parsed = parse_banner_backup(text.str())) {
        s.backup = std::move(*parsed);
        return;
    }
    s.usable = put_broken_backup_aside(path);
}

bool save_banner_backup(BannerState& s) {
    if (!s.usable) return false;
    const std::wstring path = backup_path();
    if (s.backup.empty()) return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    CreateDirectoryW(config_dir(config_path()).c_str(), nullptr);
    const std::wstring temp = path + L".tmp";
    {
        std::ofstream out(std::filesystem::path(temp), std::ios::binary | std::ios::trunc);
        if (!out) return false;
        const std::string text = format_banner_backup(s.backup);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) return false;
    }
    return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void ensure_loaded(BannerState& s) {
    if (!s.loaded) load_banner_backup(s);
}

// The keys to hide among `keys` with their former values: not skipped, not kept yet, banners on.
BannerBackup hide_candidates(BannerState& s, const std::vector<std::string>& keys) {
    BannerBackup out;
    for (const auto& key : keys) {
        if (banner_key_skipped(key) || s.backup.count(key) || out.count(key)) continue;
        auto former = s.registry.read_show_banner(key);
        if (former && *former == 0) continue;
        out[key] = former;
    }
    return out;
}

// Keeps the former values in the file first, then switches the banners off; what could not be
// switched off leaves the file again. Nothing changes when the file cannot be written.
bool hide_keys(BannerState& s, const BannerBackup& candidates) {
    if (candidates.empty()) return false;
    for (const auto& [key, former] : candidates) s.backup[key] = former;
    if (!save_banner_backup(s)) {
        for (const auto& entry : candidates) s.backup.erase(entry.first);
        return false;
    }
    bool failed = false, hidden = false;
    for (const auto& entry : candidates) {
        if (s.registry.write_show_banner(entry.first, 0u)) {
            hidden = true;
        } else {
            s.backup.erase(entry.first);
            failed = true;
        }
    }
    if (failed) save_banner_backup(s);
    return hidden;
}

void restore_banner_backup(BannerState& s) {
    if (s.backup.empty()) return;
    for (auto it = s.backup.begin(); it != s.backup.end();) {
        if (banner_key_skipped(it->first)) {
            it = s.backup.erase(it);  // never hidden by the dock: not touched on the way back either
            continue;
        }
        auto now = s.registry.read_show_banner(it->first);
        if (now && *now == 0) {
            if (s.registry.write_show_banner(it->first, it->second)) it = s.backup.erase(it);
            else ++it;
        } else {
            it = s.backup.erase(it);  // changed meanwhile: the user's choice stays
        }
    }
    save_banner_backup(s);
}

}  // namespace

BannerRegistry real_banner_registry() {
    return BannerRegistry{registry_read, registry_write, registry_app_keys};
}

void set_banner_registry(BannerRegistry registry) {
    auto& s = state();
    std::lock_guard guard(s.lock);
    s.registry = std::move(registry);
}

void forget_banner_backup() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    s.loaded = false;
    s.backup.clear();
}

bool banner_hiding_active() { return g_active.load(); }

void apply_banner_hiding(bool on) {
    auto& s = state();
    std::lock_guard guard(s.lock);
    ensure_loaded(s);
    if (!on) {
        g_active = false;
        restore_banner_backup(s);
        return;
    }
    g_active = true;
    auto keys = s.registry.app_keys();
    if (!keys) return;
    hide_keys(s, hide_candidates(s, *keys));
}

void restore_all_banners() {
    g_active = false;
    auto& s = state();
    std::lock_guard guard(s.lock);
    ensure_loaded(s);
    restore_banner_backup(s);
}

void hide_new_app_banners(const std::string& app_id) {
    auto& s = state();
    std::lock_guard guard(s.lock);
    ensure_loaded(s);
    hide_keys(s, hide_candidates(s, {app_id}));
}

}  // namespace vm
