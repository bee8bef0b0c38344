// Program names and icons from the Windows shell: version resources, shell items and their
// image factory, the system image list, and the per-size disk cache of both.
// Where the image factory answers with a degenerate picture (Wine gives 1 x 1 for every
// request), the icon is drawn from the target's own icon resources or the system image list.
#include <windows.h>
#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <algorithm>
#include <cwctype>

#include "base/text.h"
#include "base/win.h"
#include "shell/program_icons.h"
#include "shell/program_icons_record.h"

using Microsoft::WRL::ComPtr;

namespace vm {
namespace {

constexpr GUID kIidImageList = {0x46eb5926, 0x582e, 0x4017, {0x9f, 0xdf, 0xe8, 0x99, 0x8d, 0xaa, 0x09, 0x50}};
// The time from 1601, where FILETIME starts, to 1970, in units of 100 ns.
constexpr uint64_t kUnixEpochIn100ns = 116444736000000000ull;
// Set in the reparse tags of links that stand for another name, such as symbolic links and
// junctions.
constexpr DWORD kNameSurrogateBit = 0x20000000;

// Owns one GDI handle. The object must be out of every device context before this runs, and a copy
// would delete the handle twice.
struct GdiObject {
    HGDIOBJ h = nullptr;
    ~GdiObject() {
        if (h) DeleteObject(h);
    }
};
struct IconHandle {
    HICON h = nullptr;
    ~IconHandle() {
        if (h) DestroyIcon(h);
    }
};
// Declared ahead of the bitmaps in draw_icon, so it is destroyed after them.
struct MemoryDc {
    HDC h = CreateCompatibleDC(nullptr);
    ~MemoryDc() {
        if (h) DeleteDC(h);
    }
};

ShellIconError generation_error(const std::string& id, const char* call, HRESULT hr) {
    return {ShellIconError::Kind::Generation, id, long(hr), call};
}
ShellIconError pixel_error(const std::string& id, const char* call) {
    return {ShellIconError::Kind::Pixels, id, 0, call};
}

uint64_t unix_seconds_now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t t = uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    // Times before 1970 give 0 instead of wrapping round; 10,000,000 units make a second.
    return t < kUnixEpochIn100ns ? 0 : (t - kUnixEpochIn100ns) / 10000000;
}

// The stamp of an id: the last-write time of a regular file, else the day number.
uint64_t icon_stamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        bool regular = true;
        // The attributes above describe a link itself, whose write time does not move when its
        // target changes. Such links therefore fall through to the day number, while other reparse
        // points still count as files.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            WIN32_FIND_DATAW fd{};
            HANDLE find = FindFirstFileW(path.c_str(), &fd);
            if (find == INVALID_HANDLE_VALUE) {
                regular = false;
            } else {
                FindClose(find);
                // For a reparse point, dwReserved0 holds the reparse tag.
                regular = !(fd.dwReserved0 & kNameSurrogateBit);
            }
        }
        if (regular) {
            const uint64_t t = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
            return t < kUnixEpochIn100ns ? 0 : (t - kUnixEpochIn100ns) / 10000000;
        }
    }
    // Folders, links and shell names have no useful write time here, so their records go stale
    // when the UTC day changes.
    return day_stamp(unix_seconds_now());
}

// A disk file no larger than `limit`, read whole; anything else is a miss.
std::optional<std::vector<uint8_t>> read_small_file(const std::wstring& path, uint64_t limit) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Pipes and devices are refused, since their size means nothing and a read could block.
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || uint64_t(size.QuadPart) > limit) return std::nullopt;
    // One byte of room beyond the size shows a file that grew meanwhile.
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart) + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD n = 0;
        // ReadFile may return less than asked, so the loop runs until end of file or until the
        // spare byte is filled.
        if (!ReadFile(file.get(), bytes.data() + got, DWORD(bytes.size() - got), &n, nullptr)) return std::nullopt;
        if (n == 0) break;
        got += n;
    }
    if (got > uint64_t(size.QuadPart)) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

// Creates each level in turn: "C:\a\b" gives "C:\a", then "C:\a\b", where the last comes from the
// pass with i equal to the size. The bare "C:" is skipped. Results are ignored because a level
// usually exists already, and a real failure shows when the file is opened.
void create_folders(const std::wstring& folder) {
    for (size_t i = 0; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != L'\\' && folder[i] != L'/') continue;
        if (i == 0 || (i > 0 && folder[i - 1] == L':')) continue;
        CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
}

// Best effort: a failure costs only the cache entry. A record cut short fails the length checks in
// parse_icon_record and is built again.
void write_whole_file(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD n = 0;
    WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &n, nullptr);
}

// Text up to the first NUL; none when it holds a lone surrogate.
std::optional<std::wstring> strict_wide(const wchar_t* text, size_t max_units) {
    std::wstring s;
    for (size_t i = 0; i < max_units && text[i]; ++i) s.push_back(text[i]);
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate must be followed at once by a low one; the pair is then stepped
            // over together.
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return std::nullopt;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return s;
}

// Reads the FileDescription string of the first language listed in the version resource. Any
// missing piece gives no value, and program_display_name then asks the shell.
std::optional<std::wstring> version_description(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return std::nullopt;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
    void* value = nullptr;
    UINT length = 0;
    // Two WORDs are read from the value, language and code page, hence the minimum of 4 bytes.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4 || !value)
        return std::nullopt;
    const WORD* translation = static_cast<const WORD*>(value);
    wchar_t key[64];
    // Words 0x0409 and 0x04B0 give the key "\StringFileInfo\040904b0\FileDescription".
    swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", translation[0], translation[1]);
    if (!VerQueryValueW(block.data(), key, &value, &length) || length < 1 || !value) return std::nullopt;
    const wchar_t* text = static_cast<const wchar_t*>(value);
    // The value lies inside the block; never read past it.
    const size_t room = (block.data() + block.size() - reinterpret_cast<const uint8_t*>(text)) / sizeof(wchar_t);
    if (text[0] == 0) return std::nullopt;
    // For a string value the length counts characters, so room is converted to characters too
    // before the smaller one is taken.
    return strict_wide(text, std::min<size_t>(room, length));
}

// Accepts whatever the shell can parse, so it serves "shell:AppsFolder\" ids as well as paths.
std::optional<std::wstring> shell_display_name(const std::wstring& id) {
    ComPtr<IShellItem> item;
    if (FAILED(SHCreateItemFromParsingName(id.c_str(), nullptr, IID_PPV_ARGS(&item))) || !item) return std::nullopt;
    wchar_t* name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) || !name) return std::nullopt;
    auto text = strict_wide(name, SIZE_MAX);
    // The shell allocates the name and the caller frees it; strict_wide has already made its own
    // copy.
    CoTaskMemFree(name);
    return text;
}

// A top-down 32-bit DIB section of the given size, zero-filled.
struct Dib {
    GdiObject bitmap;
    uint8_t* bits = nullptr;
};
// On failure a bitmap that was created is still freed by the GdiObject in dib.
bool make_dib(Dib& dib, uint32_t width, uint32_t height) {
    void* bits = nullptr;
    dib.bitmap.h = vm::create_top_down_dib(nullptr, int(width), int(height), &bits);
    dib.bits = static_cast<uint8_t*>(bits);
    if (!dib.bitmap.h || !bits) return false;
    // draw_icon relies on the zeros: pixels the icon does not touch must stay fully transparent.
    std::fill_n(dib.bits, size_t(width) * height * 4, uint8_t(0));
    return true;
}

// The icon drawn at size x size as premultiplied BGRA; icons without alpha take it from
// their mask, so their background stays transparent.
std::optional<BgraBitmap> draw_icon(HICON icon, uint32_t size) {
    MemoryDc dc;
    Dib colour, mask;
    if (!dc.h || !make_dib(colour, size, size) || !make_dib(mask, size, size)) return std::nullopt;
    HGDIOBJ old = SelectObject(dc.h, colour.bitmap.h);
    const BOOL drawn = DrawIconEx(dc.h, 0, 0, icon, int(size), int(size), 0, nullptr, DI_NORMAL);
    // GDI may batch its drawing, so it has to be flushed before the bits are read directly.
    GdiFlush();
    const size_t bytes = size_t(size) * size * 4;
    bool any_alpha = false;
    // Byte 3 of each BGRA pixel is alpha. One non-zero value is enough to take the icon's own
    // alpha as real.
    for (size_t i = 3; i < bytes && drawn; i += 4) any_alpha |= colour.bits[i] != 0;
    if (drawn && !any_alpha) {
        SelectObject(dc.h, mask.bitmap.h);
        // The mask is white where the icon is transparent. Starting from white means that a mask
        // which fails to draw leaves the pixel transparent.
        std::fill_n(mask.bits, bytes, uint8_t(0xFF));
        DrawIconEx(dc.h, 0, 0, icon, int(size), int(size), 0, nullptr, DI_MASK);
        GdiFlush();
        for (size_t i = 0; i < bytes; i += 4) {
            const bool transparent = mask.bits[i] != 0;
            // Colour is cleared along with alpha, as premultiplied pixels require; opaque pixels
            // need only their alpha set.
            if (transparent) std::fill_n(colour.bits + i, 4, uint8_t(0));
            else colour.bits[i + 3] = 255;
        }
    }
    // The bitmaps are destroyed before the device context, and GDI does not delete a bitmap that
    // is still selected.
    SelectObject(dc.h, old);
    if (!drawn) return std::nullopt;
    BgraBitmap out;
    out.width = out.height = size;
    out.pixels.assign(colour.bits, colour.bits + bytes);
    return out;
}

std::optional<BgraBitmap> fallback_icon(const std::wstring& path, uint32_t size) {
    IconHandle icon;
    UINT id = 0;
    // The call returns the number of icons extracted, or 0xFFFFFFFF when the file is not found, so
    // only exactly 1 is a success.
    if (PrivateExtractIconsW(path.c_str(), 0, int(size), int(size), &icon.h, &id, 1, LR_DEFAULTCOLOR) != 1)
        icon.h = nullptr;
    if (!icon.h) {
        SHFILEINFOW info{};
        if (!SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX)) return std::nullopt;
        // Picks the smallest list whose usual size (16, 32, 48 or 256) covers the request: 40
        // takes SHIL_EXTRALARGE, and draw_icon scales it down.
        const int list = size > 48 ? SHIL_JUMBO : size > 32 ? SHIL_EXTRALARGE : size > 16 ? SHIL_LARGE : SHIL_SMALL;
        ComPtr<IImageList> images;
        if (FAILED(SHGetImageList(list, kIidImageList, reinterpret_cast<void**>(images.GetAddressOf()))) || !images)
            return std::nullopt;
        if (FAILED(images->GetIcon(info.iIcon, ILD_TRANSPARENT, &icon.h)) || !icon.h) return std::nullopt;
    }
    return draw_icon(icon.h, size);
}

}  // namespace

std::string ShellIconError::text() const {
    if (kind == Kind::Generation) return "el shell no pudo generar el icono de `" + path + "`";
    return "no se pudieron leer los píxeles del icono de `" + path + "`";
}

// Rounds up to a size from the list, which must stay ascending: 33 gives 40. Above 128 the answer
// is 256, even for larger requests.
uint32_t icon_size_bucket(uint32_t size) {
    for (uint32_t bucket : {16u, 20u, 24u, 32u, 40u, 48u, 64u, 96u, 128u})
        if (size <= bucket) return bucket;
    return 256;
}

// Tries the version resource, the shell's name, the file stem and finally the id itself, so a
// non-empty id always yields a name. A name that is blank after cleaning moves on to the stem.
std::string program_display_name(const std::string& id) {
    const std::wstring wide = utf8_to_wide(id);
    std::optional<std::wstring> text = version_description(wide);
    if (!text) text = shell_display_name(wide);
    if (text) {
        std::string name = clean_display_name(*text);
        if (!name.empty()) return name;
    }
    const std::wstring stem = path_stem(wide);
    if (!stem.empty()) return wide_to_utf8(stem);
    return id;
}

Result<BgraBitmap, ShellIconError> shell_item_icon(const std::string& id, uint32_t size) {
    const std::wstring wide = utf8_to_wide(id);
    ComPtr<IShellItemImageFactory> factory;
    HRESULT hr = SHCreateItemFromParsingName(wide.c_str(), nullptr, IID_PPV_ARGS(&factory));
    if (FAILED(hr)) return generation_error(id, "SHCreateItemFromParsingName", hr);
    if (!factory) return generation_error(id, "SHCreateItemFromParsingName", E_NOINTERFACE);

    GdiObject bitmap;
    HBITMAP hbitmap = nullptr;
    hr = factory->GetImage(SIZE{LONG(size), LONG(size)}, SIIGBF_ICONONLY, &hbitmap);
    // Ownership is taken before the result is tested, so every return below frees the bitmap.
    bitmap.h = hbitmap;
    if (FAILED(hr)) return generation_error(id, "IShellItemImageFactory::GetImage", hr);

    BITMAP info{};
    if (!hbitmap || !GetObjectW(hbitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return pixel_error(id, "GetObjectW");

    BgraBitmap out;
    // A 1 x 1 answer to a larger request is a placeholder. If the fallback fails too, out stays
    // empty and the single pixel is read below.
    if (info.bmWidth == 1 && info.bmHeight == 1 && size > 1) {
        if (auto drawn = fallback_icon(wide, size)) out = std::move(*drawn);
    }
    if (out.pixels.empty()) {
        out.width = uint32_t(info.bmWidth);
        out.height = uint32_t(info.bmHeight);
        out.pixels.assign(size_t(out.width) * out.height * 4, 0);
        // The top-down layout makes GetDIBits deliver rows in the order BgraBitmap keeps them, 4
        // bytes a pixel whatever the bitmap's own depth.
        BITMAPINFO bi = vm::top_down_bgra_info(info.bmWidth, info.bmHeight);
        HDC screen = GetDC(nullptr);
        const int rows = GetDIBits(screen, hbitmap, 0, UINT(info.bmHeight), out.pixels.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        if (rows == 0) return pixel_error(id, "GetDIBits");
    }

    // An icon without an alpha channel is opaque.
    bool any_alpha = false;
    // Applies to fallback pictures too; a wholly transparent picture cannot be told from one
    // without alpha and turns opaque.
    for (size_t i = 3; i < out.pixels.size(); i += 4) any_alpha |= out.pixels[i] != 0;
    if (!any_alpha)
        for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return out;
}

// Returns the cached record when its stamp still fits; otherwise it builds name and icon afresh
// and stores them. Writing the cache cannot fail the call, since its result is not looked at.
Result<AppInfo, ShellIconError> program_icon_cached(const std::wstring& cache_folder, const std::string& id,
                                                    const std::string& variant, uint32_t size) {
    std::wstring path = cache_folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += utf8_to_wide(program_icon_file_name(id, variant, size));
    // Taken before the icon is read: if the program is replaced meanwhile, the record carries the
    // old stamp and the next call rebuilds it.
    const uint64_t stamp = icon_stamp(utf8_to_wide(id));

    if (auto bytes = read_small_file(path, max_icon_record_size(size)))
        if (auto cached = parse_icon_record(*bytes, stamp)) return std::move(*cached);

    AppInfo info;
    info.name = program_display_name(id);
    auto icon = shell_item_icon(id, size);
    // Failures are not cached, so the next call asks the shell again.
    if (!icon) return icon.error();
    info.icon = std::move(icon.value());

    // No lock and no temporary: a reader that meets a half-written record rebuilds it.
    create_folders(cache_folder);
    write_whole_file(path, build_icon_record(stamp, info));
    return info;
}

// Only a target that is plainly gone (file or path not found) is absent: access denied, a
// sharing violation or a drive that is not ready must not cost the user a pin.
static bool plainly_missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) ||
           error == static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

// Answers false only when the system plainly reports the target as missing; every doubtful case
// counts as present.
bool pin_target_exists(const std::string& id) {
    static constexpr std::string_view kAppsFolder = "shell:AppsFolder\\";
    // The prefix has 17 characters, so the size test admits just the ids long enough to hold it.
    if (id.size() > 16 && id.compare(0, kAppsFolder.size(), kAppsFolder) == 0) {
        ComPtr<IShellItem> item;
        const HRESULT hr = SHCreateItemFromParsingName(utf8_to_wide(id).c_str(), nullptr, IID_PPV_ARGS(&item));
        return !(FAILED(hr) && plainly_missing(static_cast<DWORD>(hr)));
    }
    // Only paths of the form "C:\..." are checked; network paths, relative names and other ids
    // count as present.
    if (id.size() < 3 || id[1] != ':' || id[2] != '\\' || (id[0] & 0x80)) return true;
    const std::wstring wide = utf8_to_wide(id);
    // A removable or network drive may merely be disconnected, so only fixed drives are asked.
    if (GetDriveTypeW(wide.substr(0, 3).c_str()) != DRIVE_FIXED) return true;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // GetLastError has to come straight after the failed call, before another call can overwrite
    // it.
    if (attributes == INVALID_FILE_ATTRIBUTES) return !plainly_missing(GetLastError());
    // The attributes are those of the link itself, so a dangling link gets this far and needs the
    // open below, which follows it.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A link counts when its target is there.
    UniqueHandle target(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The open asks for no access rights, only for existence, and backup semantics let it open
    // folders too. A target that exists but refuses the open still counts as present.
    return target.valid() || !plainly_missing(GetLastError());
}

}  // namespace vm
