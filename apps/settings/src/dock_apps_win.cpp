// The app lists and the user's icon files over the shell library (window list, program-icon
// cache, display names) and the configuration library's locked update.
#include <windows.h>

#include <cstdio>

#include "base/text.h"
#include "base/text_cut.h"
#include "base/win.h"
#include "config_commands.h"
#include "dock_apps.h"
#include "icon_data.h"
#include "imaging/icon.h"
#include "imaging/png.h"
#include "shell/program_icons.h"
#include "shell/window_tracker.h"
#include "shell_services.h"

namespace vm {

namespace {

// A base that already ends in a slash gets no second one, so `C:\Data` and `C:\Data\` both give
// `C:\Data\Velmoran\icons`. Nothing is created here; set_app_icon makes the folder when it first
// has a file to store.
std::wstring velmoran_subfolder(const wchar_t* base_var, const wchar_t* leaf) {
    const std::wstring base = get_env(base_var).value_or(std::wstring());
    std::wstring out = base;
    if (!out.empty() && out.back() != L'\\' && out.back() != L'/') out += L'\\';
    return out + L"Velmoran\\" + leaf;
}

uint64_t unix_millis_now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t ticks = uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    constexpr uint64_t kEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns since 1601
    // Ticks are 100 ns, so 10000 of them make a millisecond. A clock set before 1970 gives 0,
    // because the unsigned subtraction would wrap to a huge number.
    return ticks < kEpoch ? 0 : (ticks - kEpoch) / 10000;
}

// Creates the folder and every missing parent; 0 or the Win32 error.
DWORD create_folders(const std::wstring& path) {
    // The loop runs one step past the last character so that the end of the path counts as a
    // separator. `C:\A\B` is cut into `C:`, which is skipped, then `C:\A`, then `C:\A\B`, so
    // parents come before children.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != L'\\' && path[i] != L'/') continue;
        const std::wstring part = path.substr(0, i);
        if (part.empty() || part.back() == L':') continue;
        if (CreateDirectoryW(part.c_str(), nullptr)) continue;
        const DWORD e = GetLastError();
        // Windows gives this error for a plain file of the same name too. Only a folder lets the
        // loop go on; a file in the way ends it with the error.
        if (e == ERROR_ALREADY_EXISTS) {
            const DWORD attrs = GetFileAttributesW(part.c_str());
            if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) continue;
        }
        // A drive root or a share answers with access denied; only the whole path decides.
        if (i != path.size() && (e == ERROR_ACCESS_DENIED || e == ERROR_INVALID_NAME)) continue;
        return e;
    }
    return 0;
}

// Wrapping the code as an HRESULT lets windows_error_text recognise it as a Win32 error: access
// denied, code 5, is shown with 0x80070005.
std::string icon_file_error(DWORD code) {
    return "could not read or write the icon file: " + windows_error_text(long(HRESULT_FROM_WIN32(code)));
}

DWORD write_whole_file(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    // CREATE_ALWAYS empties a file that already has this name, and the share mode of 0 keeps
    // others from opening it until the handle closes.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 MiB, and the
        // position advances by what was really written.
        const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &n, nullptr)) return GetLastError();
        done += n;
    }
    return 0;
}

// The final path of an open handle, or empty.
std::wstring final_path(HANDLE handle) {
    std::wstring out(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(handle, out.data(), DWORD(out.size()), FILE_NAME_NORMALIZED);
    // On success the call returns the length without the terminator; when the buffer is too short
    // it returns the size needed. A result at or above the buffer size therefore means a second
    // try.
    if (n >= out.size()) {
        out.resize(n + 1);
        n = GetFinalPathNameByHandleW(handle, out.data(), DWORD(out.size()), FILE_NAME_NORMALIZED);
    }
    // Covers a failed call and a path that grew between the two calls. Callers must treat the
    // empty result as "unknown", as remove_replaced_icon does.
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    return out;
}

std::string entry_reply(const std::string& id, const IconOverrides& overrides) {
    return dock_app_entry_json(icon_preview_data_url(id, overrides, local_icons_dir()));
}

}  // namespace

// Windows' own text for the code; empty when it has none (as under Wine for most codes).
static std::string windows_message_text(DWORD code) {
    wchar_t* buffer = nullptr;
    // Windows allocates the buffer and writes its address through the cast pointer, so it has to
    // be released with LocalFree. Inserts are ignored because no arguments are passed for
    // placeholders in the message.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return wide_to_utf8(text);
}

// The text is looked for in order: the caller's message, the message of the Win32 code in the low
// 16 bits, then that of the whole HRESULT. For 0x80070005 the second step looks up code 5.
std::string windows_error_text(long hresult, std::string_view message) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hresult));
    std::string text(message);
    // Without a text of Windows' own the code stands alone, never twice.
    if (text.empty() && HRESULT_FACILITY(hresult) == FACILITY_WIN32) text = windows_message_text(HRESULT_CODE(hresult));
    if (text.empty()) text = windows_message_text(DWORD(hresult));
    return text.empty() ? std::string(code) : text + " (" + code + ")";
}

// This folder is the cache handed to program_icon_cached; the icons a user chooses are stored
// under icons_dir, and only there does remove_replaced_icon delete.
std::wstring local_icons_dir() { return velmoran_subfolder(L"LOCALAPPDATA", L"icons"); }
std::wstring icons_dir() { return velmoran_subfolder(L"APPDATA", L"icons"); }

// The override and the program are looked up separately, since the name comes from the program
// even when the picture does not. An override that cannot be read still marks the entry as custom,
// and the program's own icon takes its place.
DockAppEntry icon_preview_data_url(const std::string& id, const IconOverrides& overrides,
                                   const std::wstring& cache_folder) {
    DockAppEntry entry;
    entry.id = id;
    std::optional<BgraBitmap> picture;
    if (auto it = overrides.find(id); it != overrides.end()) {
        entry.custom = true;
        // The path comes from config.json: only a regular file within the size limit is read.
        if (auto images = load_icon_file(utf8_to_wide(it->second)); images.ok()) picture = override_preview(images.value());
    }
    std::optional<BgraBitmap> program;
    // Start is not a program, so nothing is looked up for it and its only possible picture is an
    // override.
    if (id == kStartAppId) {
        entry.name = "Start";
    } else if (auto info = program_icon_cached(cache_folder, id, "", kPreviewSize); info.ok()) {
        entry.name = info->name;
        program = std::move(info->icon);
    } else {
        // Without a cached icon the name is still tried on its own; the id is the last resort if
        // that is empty too.
        entry.name = program_display_name(id);
    }
    if (entry.name.empty()) entry.name = id;
    // Names come from files, shortcuts and packages, ids from config.json: what the page shows
    // of them is cut once here (base/text_cut.h), and the id it sends back stays whole.
    entry.name = cut_for_line_utf8(entry.name);
    entry.shown_id = cut_for_line_utf8(id);
    if (!picture) picture = std::move(program);
    if (picture) {
        // A picture that fails to encode is not an error: the entry is returned without a data
        // URL.
        if (auto png = encode_png_bgra(*picture); png.ok()) entry.icon = std::string(kPngDataUrlPrefix) + base64_encode(png.value());
    }
    return entry;
}

Result<std::string> list_dock_apps() {
    const Config config = load_config_or_default();
    std::vector<std::string> running;
    {
        WindowIdCache cache;
        // An app with several windows may appear here repeatedly; dock_app_ids keeps one of each.
        for (const TrackedWindow& w : tracked_windows(cache)) running.push_back(w.app_id);
    }
    const std::wstring cache_folder = local_icons_dir();
    std::vector<DockAppEntry> entries;
    for (const std::string& id : dock_app_ids(config, explorer_path(), running))
        entries.push_back(icon_preview_data_url(id, config.iconOverrides, cache_folder));
    return dock_app_list_json(entries);
}

// Unlike list_dock_apps this keeps the two docks apart and keeps repeated pins. Explorer is left
// out of the main list only.
Result<std::string> list_dock_pins() {
    const Config config = load_config_or_default();
    const std::wstring cache_folder = local_icons_dir();
    DockPinsReply reply;
    for (const std::string& id : main_pin_ids(config, explorer_path()))
        reply.main.push_back(icon_preview_data_url(id, config.iconOverrides, cache_folder));
    for (const std::string& id : config.secondDock.pinned)
        reply.side.push_back(icon_preview_data_url(id, config.iconOverrides, cache_folder));
    return dock_pins_reply_json(reply);
}

// The order matters: the data is checked before anything touches the disk, the file is written
// before the configuration names it, and the old icon is deleted only once the new setting is
// saved. A failure on the way thus leaves the previous icon in use.
Result<std::string> set_app_icon(const std::string& id, const std::string& data) {
    auto bytes = base64_decode(data);
    if (!bytes) return Err{"The file could not be read."};
    const std::wstring folder = icons_dir();
    if (bytes->size() > kMaxIconFileBytes) return Err{"the file is too large (the limit is 16 MB)"};
    const IconKind kind = icon_kind(*bytes);
    if (kind == IconKind::None) return Err{ImagingError::unsupported().text()};
    // The decoded images are dropped; this only proves that the file can be decoded, which the
    // signature alone does not.
    if (auto images = load_icon_image(*bytes); !images.ok()) return Err{images.error().text()};

    const std::wstring file = folder + L"\\" + utf8_to_wide(icon_file_name(id, unix_millis_now(), kind));
    if (DWORD e = create_folders(folder)) return Err{icon_file_error(e)};
    if (DWORD e = write_whole_file(file, *bytes)) return Err{icon_file_error(e)};

    const std::string stored = wide_to_utf8(file);
    std::optional<std::string> previous;
    // The old path is read inside the update, from the same record that is changed, so it is the
    // value this call really replaces.
    auto saved = update_config([&](Config& record) {
        auto it = record.iconOverrides.find(id);
        if (it != record.iconOverrides.end()) previous = it->second;
        record.iconOverrides[id] = stored;
    });
    if (!saved.ok()) return Err{saved.error().text()};
    // A second icon in the same millisecond names the file just written: keep it.
    if (previous && *previous != stored) remove_replaced_icon(folder, utf8_to_wide(*previous));
    notify_both_docks();
    return entry_reply(id, saved.value().iconOverrides);
}

// An id without an override is not an error: the record stays as it is and no file is deleted, but
// the docks are still notified and a fresh entry is returned.
Result<std::string> reset_app_icon(const std::string& id) {
    const std::wstring folder = icons_dir();
    std::optional<std::string> previous;
    auto saved = update_config([&](Config& record) {
        auto it = record.iconOverrides.find(id);
        if (it == record.iconOverrides.end()) return;
        // Copied before the erase, which invalidates the iterator.
        previous = it->second;
        record.iconOverrides.erase(it);
    });
    if (!saved.ok()) return Err{saved.error().text()};
    if (previous) remove_replaced_icon(folder, utf8_to_wide(*previous));
    notify_both_docks();
    return entry_reply(id, saved.value().iconOverrides);
}

// The old path comes from the configuration and may name a file elsewhere on the disk, so only one
// that really lies in the folder is deleted. Every failure returns silently, leaving the file
// where it is.
void remove_replaced_icon(const std::wstring& folder, const std::wstring& previous) {
    if (folder.empty() || previous.empty()) return;
    // Opening a folder with CreateFileW needs FILE_FLAG_BACKUP_SEMANTICS.
    UniqueHandle dir(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!dir) return;
    const std::wstring canonical_folder = final_path(dir.get());
    UniqueHandle file(CreateFileW(previous.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    // Paths taken from the open handles have links and `..` resolved, so path_within compares real
    // locations and not the spelling in the configuration.
    const std::wstring canonical_file = final_path(file.get());
    if (canonical_folder.empty() || canonical_file.empty() || !path_within(canonical_folder, canonical_file)) return;
    // Deletion goes through the handle that was checked, not through the path, which could name
    // another file by now. It needs the DELETE access requested above, and the file goes away when
    // its handles are closed.
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace vm
