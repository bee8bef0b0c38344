// The island's files and the monitor queries a settings load needs. island.ini is read as
// bytes and decoded here (the profile functions would take the dock's UTF-8 for ANSI);
// island-state.ini holds only numbers and goes through the profile functions. GetDpiForMonitor
// is used only when shcore.dll is already loaded; without it the factor is 1.
#include "loop/island_files.h"

#include <atomic>
#include <climits>
#include <mutex>
#include <vector>

#include "base/win.h"
#include "settings/ini_text.h"
#include "island_names.h"

namespace {

// The data folder's path, not made.
std::wstring DataFolder() { return vm::get_env(L"APPDATA").value_or(L"") + kDataFolderName; }

std::wstring FilePath(const wchar_t* name) { return GetAppDataDir() + L"\\" + name; }

std::wstring AnsiToWide(std::string_view bytes) {
    if (bytes.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), out.data(), n);
    return out;
}

std::string ReadWholeFile(const std::wstring& path) {
    // Shared for all access, so the dock's replace never waits on the island.
    vm::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > 16 * 1024 * 1024) return {};
    std::string bytes(size_t(size.QuadPart), '\0');
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr)) return {};
    bytes.resize(got);
    return bytes;
}

// Every monitor query asks the window server (under Wine each one costs a round trip), and the
// island asks several per frame, so the monitors are kept here and read again when the window
// procedure reports a display change or a second has passed.
struct MonitorEntry {
    HMONITOR handle = nullptr;
    RECT bounds{}, work{};
    bool primary = false;
    double dpiFactor = 1.0;
};
struct MonitorList {
    std::mutex lock;
    std::vector<MonitorEntry> entries;
    ULONGLONG readAt = 0;
    unsigned generation = ~0u;
};
MonitorList& Monitors() {
    static MonitorList list;
    return list;
}
std::atomic<unsigned> DisplayGeneration{0};

double QueryDpiFactor(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static GetDpiForMonitorFn getDpi = [] {
        HMODULE shcore = GetModuleHandleW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor"))) : nullptr;
    }();
    if (!getDpi || !monitor) return 1.0;
    UINT x = 0, y = 0;
    if (FAILED(getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) || x == 0) return 1.0;
    return x / 96.0;
}

BOOL CALLBACK CollectMonitorProc(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MonitorEntry e;
    e.handle = monitor;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(monitor, &mi)) {
        e.bounds = mi.rcMonitor;
        e.work = mi.rcWork;
        e.primary = (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
    }
    e.dpiFactor = QueryDpiFactor(monitor);
    reinterpret_cast<std::vector<MonitorEntry>*>(data)->push_back(e);
    return TRUE;
}

// The list, read again when stale. The caller holds the list's lock.
const std::vector<MonitorEntry>& FreshMonitors(MonitorList& list) {
    const ULONGLONG tick = GetTickCount64();
    const unsigned generation = DisplayGeneration.load();
    // Display, DPI and work-area messages mark it stale; the time limit only catches a change
    // that sent none.
    if (list.generation != generation || list.entries.empty() || tick - list.readAt >= 5000) {
        std::vector<MonitorEntry> entries;
        EnumDisplayMonitors(nullptr, nullptr, CollectMonitorProc, reinterpret_cast<LPARAM>(&entries));
        list.entries = std::move(entries);
        list.readAt = tick;
        list.generation = generation;
    }
    return list.entries;
}

const MonitorEntry* PrimaryEntry(const std::vector<MonitorEntry>& entries) {
    for (const MonitorEntry& e : entries) {
        if (e.primary) return &e;
    }
    return entries.empty() ? nullptr : &entries.front();
}

// As MonitorFromPoint with MONITOR_DEFAULTTONEAREST, from the kept rectangles.
const MonitorEntry* NearestEntry(const std::vector<MonitorEntry>& entries, POINT p) {
    const MonitorEntry* best = nullptr;
    long long bestDistance = LLONG_MAX;
    for (const MonitorEntry& e : entries) {
        const long long dx = p.x < e.bounds.left ? e.bounds.left - p.x : p.x >= e.bounds.right ? p.x - e.bounds.right + 1 : 0;
        const long long dy = p.y < e.bounds.top ? e.bounds.top - p.y : p.y >= e.bounds.bottom ? p.y - e.bounds.bottom + 1 : 0;
        const long long d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = &e;
        }
    }
    return best;
}

const MonitorEntry* EntryFromIndex(const std::vector<MonitorEntry>& entries, int index, const POINT* cursor) {
    if (index == -1) {
        POINT p{};
        if (cursor) p = *cursor;
        if (cursor || GetCursorPos(&p)) {
            if (const MonitorEntry* e = NearestEntry(entries, p)) return e;
        }
        return PrimaryEntry(entries);
    }
    if (index >= 1 && size_t(index) <= entries.size()) return &entries[index - 1];
    return PrimaryEntry(entries);
}

}  // namespace

std::wstring GetAppDataDir() {
    std::wstring dir = DataFolder();
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

SettingsReader ReadSettingsFile() {
    std::wstring text = DecodeIniBytes(ReadWholeFile(FilePath(kSettingsFileName)), AnsiToWide);
    return SettingsReader(ParseIniSection(text, kSettingsSection));
}

std::wstring ReadSettingString(std::wstring_view key) { return ReadSettingsFile().Read(key); }
int ReadSettingInt(std::wstring_view key) { return WToi(ReadSettingString(key)); }
std::wstring ReadSettingWithAliases(std::wstring_view key, std::wstring_view older1, std::wstring_view older2) {
    return ReadSettingsFile().ReadWithAliases(key, older1, older2);
}

void ApplyThemePreset(IslandSettings& settings, int index) { ApplyThemePreset(settings, index, ReadSettingsFile()); }

int ParseStateInt(std::wstring_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == L' ' || t[i] == L'\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == L'-' || t[i] == L'+')) negative = t[i++] == L'-';
    long long v = 0;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
        v = v * 10 + (t[i] - L'0');
        if (v > 1LL << 32) v = 1LL << 32;
    }
    if (negative) v = -v;
    return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
}

int ReadStateInt(std::wstring_view key, int fallback) {
    // The profile's integer call is unsigned; read the text and tell a missing key by a
    // default no file can hold.
    static constexpr wchar_t kMissing[] = L"\x01";
    std::wstring path = FilePath(kStateFileName);
    wchar_t buf[64] = {};
    GetPrivateProfileStringW(kStateSection, std::wstring(key).c_str(), kMissing, buf, 64, path.c_str());
    if (std::wstring_view(buf) == kMissing) return fallback;
    return ParseStateInt(buf);
}

unsigned long long StateFileStamp() {
    // Asked four times a second: only the file's attributes, no folder made (a missing folder
    // is a missing file, stamp 0).
    const std::wstring path = DataFolder() + L"\\" + kStateFileName;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    unsigned long long written = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                 data.ftLastWriteTime.dwLowDateTime;
    // The size tells apart two writes within the file system's time resolution.
    return written ^ (static_cast<unsigned long long>(data.nFileSizeLow) << 1) ^ 1;
}

void WriteStateInt(std::wstring_view key, int value) {
    std::wstring path = FilePath(kStateFileName);
    WritePrivateProfileStringW(kStateSection, std::wstring(key).c_str(), std::to_wstring(value).c_str(), path.c_str());
}

void NoteDisplayChanged() { ++DisplayGeneration; }

HMONITOR MonitorFromIndex(int index) {
    MonitorList& list = Monitors();
    std::lock_guard guard(list.lock);
    const MonitorEntry* e = EntryFromIndex(FreshMonitors(list), index, nullptr);
    return e ? e->handle : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

bool MonitorFromIndexAt(int index, POINT cursor, IslandMonitor& out) {
    MonitorList& list = Monitors();
    std::lock_guard guard(list.lock);
    const MonitorEntry* e = EntryFromIndex(FreshMonitors(list), index, &cursor);
    if (!e) return false;
    out.handle = e->handle;
    out.work = e->work;
    out.dpiFactor = e->dpiFactor;
    return true;
}

double MonitorDpiFactor(HMONITOR monitor) {
    if (!monitor) return 1.0;
    {
        MonitorList& list = Monitors();
        std::lock_guard guard(list.lock);
        for (const MonitorEntry& e : FreshMonitors(list)) {
            if (e.handle == monitor) return e.dpiFactor;
        }
    }
    return QueryDpiFactor(monitor);
}

std::wstring UserLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0) return {};
    return name;
}
