#pragma once
// Windows' notification banners switched off per app while the island shows notifications,
// and put back from windows-banners.json (also by the guard and by "--restore").
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// App key -> its former ShowBanner value (none: it had none), in byte order of the keys.
using BannerBackup = std::map<std::string, std::optional<std::uint32_t>>;

inline constexpr const wchar_t* kBannerBackupFile = L"windows-banners.json";

// The file's text as it is written.
std::string format_banner_backup(const BannerBackup& backup);
// None when the text is not a JSON object of nulls and whole numbers 0..4294967295. Keys that
// banner_key_skipped names are left out.
std::optional<BannerBackup> parse_banner_backup(std::string_view text);
// Where the n-th broken backup in a row is kept (n from 1): "<file>.invalid", then
// "<file>.invalid.2", "<file>.invalid.3" ...
std::wstring broken_banner_backup_name(const std::wstring& file, unsigned n);
// Keys never touched: Windows' own apps, the empty key, names of nested keys and names with a NUL.
bool banner_key_skipped(std::string_view key);

// The registry as banner hiding uses it; tests replace it.
struct BannerRegistry {
    std::function<std::optional<std::uint32_t>(const std::string&)> read_show_banner;  // none: absent
    std::function<bool(const std::string&, std::optional<std::uint32_t>)> write_show_banner;
    std::function<std::optional<std::vector<std::string>>()> app_keys;  // none: the key does not open
};
BannerRegistry real_banner_registry();
void set_banner_registry(BannerRegistry registry);
// Forgets what this process loaded, so the next use reads the file again.
void forget_banner_backup();

bool banner_hiding_active();
void apply_banner_hiding(bool on);
void restore_all_banners();
// Hides the banners of a new notification's app, keeping its former value first.
void hide_new_app_banners(const std::string& app_id);

}  // namespace vm
