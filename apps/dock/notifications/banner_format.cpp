// windows-banners.json: its exact layout and a strict reader.
#include "notifications/banner_hiding.h"

#include "base/text.h"
#include "config/json.h"

namespace vm {

namespace {

constexpr std::string_view kSkippedPrefixes[] = {
    "windows.systemtoast.",
    "microsoft.windows.sechealthui",
    "microsoft.sechealthui",
    "windows.defender",
    "microsoft.windows.defender",
    "microsoft.windows.shellexperiencehost",
    "microsoft.windows.cortana",
    "windows.immersivecontrolpanel",
};

}  // namespace

std::string format_banner_backup(const BannerBackup& backup) {
    // The file never holds an empty map; this layout is kept for it anyway.
    if (backup.empty()) return "{\n\n}";
    json::Writer w(json::Layout::Pretty);
    w.begin_object();
    for (const auto& [key, value] : backup) {
        w.key(key);
        if (value) w.unsigned_integer(*value);
        else w.null();
    }
    w.end_object();
    // Keys come from wide registry names, so they are always valid UTF-8.
    return w.finish().value_or("{\n\n}");
}

// Any object whose values are null or whole numbers 0..4294967295; a repeated key keeps its last value.
// Any program can write the file: a key the dock never hides is left out, so nothing puts it back.
std::optional<BannerBackup> parse_banner_backup(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    BannerBackup out;
    for (const json::Member& m : parsed->members) {
        std::optional<std::uint32_t> value;
        if (!m.value.is_null()) {
            const std::optional<std::uint64_t> n = m.value.is_integer() ? m.value.as_uint64() : std::nullopt;
            if (!n || *n > 0xFFFFFFFFull) return std::nullopt;
            value = static_cast<std::uint32_t>(*n);
        }
        if (!banner_key_skipped(m.key)) out[m.key] = value;
    }
    return out;
}

std::wstring broken_banner_backup_name(const std::wstring& file, unsigned n) {
    std::wstring name = file + L".invalid";
    if (n > 1) name += L"." + std::to_wstring(n);
    return name;
}

bool banner_key_skipped(std::string_view key) {
    // A NUL would end the key's registry name early, at another app's key or at a parent.
    if (key.empty() || key.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return true;
    const std::string lower = ascii_lower(key);
    for (std::string_view p : kSkippedPrefixes)
        if (lower.rfind(p, 0) == 0) return true;
    return false;
}

}  // namespace vm
