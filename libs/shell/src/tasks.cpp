// End task over Tool Help snapshots, recent documents over IApplicationDocumentLists. A process
// that cannot be opened is not ended; without the document lists (Wine) there are no documents.
#include "shell/tasks.h"

#include <psapi.h>
#include <shobjidl.h>
#include <tlhelp32.h>
#include <wrl/client.h>

#include <algorithm>
#include <unordered_map>

#include "base/text.h"
#include "base/win.h"
#include "shell/process_tree.h"

namespace vm {
namespace {

using Microsoft::WRL::ComPtr;

// A failed call gives an empty string, which matches none of the class names compared here. Longer
// names are cut to 128 characters.
std::wstring class_name(HWND hwnd) {
    wchar_t buf[129] = {};
    int n = GetClassNameW(hwnd, buf, 129);
    return std::wstring(buf, n > 0 ? n : 0);
}

// Runs for each child until the first core window; param points to the DWORD of window_process_id,
// and returning FALSE ends the enumeration.
BOOL CALLBACK find_core_window(HWND child, LPARAM param) {
    if (class_name(child) == L"Windows.UI.Core.CoreWindow") {
        DWORD pid = 0;
        GetWindowThreadProcessId(child, &pid);
        *reinterpret_cast<DWORD*>(param) = pid;
        return FALSE;
    }
    return TRUE;
}

// Joins the two FILETIME halves into one 64-bit count: high 1 and low 5 give 4294967301. An id can
// be reused, but id and creation time together tell two processes apart.
std::optional<uint64_t> creation_time_of(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::optional<uint64_t> creation_time_of_pid(DWORD pid) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    return creation_time_of(process.get());
}

std::vector<ProcessEntry> process_snapshot() {
    std::vector<ProcessEntry> out;
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap) return out;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snap.get(), &entry); ok; ok = Process32NextW(snap.get(), &entry))
        out.push_back(ProcessEntry{entry.th32ProcessID, entry.th32ParentProcessID});
    return out;
}

}  // namespace

// A packaged app's frame window belongs to a shared host process, so the id is taken from the core
// window inside it. The result is 0 when the frame holds no such child, and callers must skip
// that.
DWORD window_process_id(HWND hwnd) {
    if (class_name(hwnd) == L"ApplicationFrameWindow") {
        DWORD pid = 0;
        EnumChildWindows(hwnd, find_core_window, reinterpret_cast<LPARAM>(&pid));
        return pid;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

std::optional<std::string> process_image_path(DWORD pid) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    wchar_t buf[1024];
    // In: the buffer's capacity; out: the length without the terminator. A path that does not fit
    // fails and gives nullopt.
    DWORD size = 1024;
    if (!QueryFullProcessImageNameW(process.get(), 0, buf, &size)) return std::nullopt;
    return wide_to_utf8(std::wstring_view(buf, size));
}

// A process whose path cannot be read counts as not endable, since its name cannot be checked.
bool is_process_endable(DWORD pid) {
    std::optional<std::string> path = process_image_path(pid);
    return path && !is_protected_process_name(process_file_name(*path));
}

// Applies the same window and name filters as end_task, but ends nothing and stops at the first
// match. True does not promise that ending will succeed, as terminate rights are not tried.
bool windows_have_endable_process(std::span<const HWND> windows) {
    const DWORD own = GetCurrentProcessId();
    for (HWND w : windows) {
        DWORD pid = window_process_id(w);
        if (pid == 0 || pid == own) continue;
        if (is_process_endable(pid)) return true;
    }
    return false;
}

// Turns windows into distinct process ids, drops protected ones, widens them to their process
// trees and ends those. Returns how many were really ended, which can be fewer than the tree
// holds.
size_t end_task(std::span<const HWND> windows) {
    const DWORD own = GetCurrentProcessId();
    std::vector<uint32_t> roots;
    for (HWND w : windows) {
        DWORD pid = window_process_id(w);
        if (pid != 0 && pid != own) roots.push_back(pid);
    }
    // unique removes only neighbouring duplicates, so the sort must come first: 40, 12, 40 becomes
    // 12, 40.
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    std::erase_if(roots, [](uint32_t pid) { return !is_process_endable(pid); });
    if (roots.empty()) return 0;

    // Creation times as first seen; the same process must still hold its id when it is ended.
    std::unordered_map<uint32_t, std::optional<uint64_t>> times;
    // Looks each id up once and remembers the answer, failures included, so the tree walk and the
    // loop below compare against the same first reading.
    auto time_of = [&](uint32_t pid) -> std::optional<uint64_t> {
        auto it = times.find(pid);
        if (it == times.end()) it = times.emplace(pid, creation_time_of_pid(pid)).first;
        return it->second;
    };
    const std::vector<ProcessEntry> snapshot = process_snapshot();
    const std::vector<uint32_t> tree = gather_process_tree(roots, snapshot, own, time_of);

    size_t ended = 0;
    // Walks the tree from the back, the reverse of the order it was gathered in.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        uint32_t pid = *it;
        // Repeated here because the filter above saw only the roots; the tree can bring in other
        // processes with protected names.
        if (std::optional<std::string> path = process_image_path(pid);
            path && is_protected_process_name(process_file_name(*path)))
            continue;
        // The handle is opened before the time check: an id cannot be reused while a handle to its
        // process is open, so the check and the termination concern the same process.
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
        if (!process) continue;
        std::optional<uint64_t> seen = time_of(pid);
        if (seen && creation_time_of(process.get()) != seen) continue;  // the id went to another process
        if (TerminateProcess(process.get(), 1)) ++ended;
    }
    return ended;
}

// Needs COM initialised on the calling thread. Any failure before the loop gives an empty list, so
// callers cannot tell it from an app without documents.
std::vector<RecentDocument> recent_documents(const std::string& app_user_model_id) {
    std::vector<RecentDocument> out;
    ComPtr<IApplicationDocumentLists> lists;
    if (FAILED(CoCreateInstance(CLSID_ApplicationDocumentLists, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IApplicationDocumentLists, reinterpret_cast<void**>(lists.GetAddressOf()))))
        return out;
    std::wstring id = utf8_to_wide(app_user_model_id);
    if (FAILED(lists->SetAppID(id.c_str()))) return out;
    ComPtr<IObjectArray> items;
    UINT count = 0;
    if (FAILED(lists->GetList(ADLT_RECENT, 8, IID_IObjectArray, reinterpret_cast<void**>(items.GetAddressOf()))) ||
        !items || FAILED(items->GetCount(&count)))
        return out;
    // An item that cannot be fetched or named is skipped without ending the list.
    for (UINT i = 0; i < count && out.size() < 8; ++i) {
        ComPtr<IShellItem> item;
        if (FAILED(items->GetAt(i, IID_IShellItem, reinterpret_cast<void**>(item.GetAddressOf())))) continue;
        // Both start null because the second call is not made when the first fails; CoTaskMemFree
        // accepts null, so one cleanup serves every outcome.
        PWSTR name = nullptr, path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) &&
            SUCCEEDED(item->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &path)) && name && name[0])
            out.push_back(RecentDocument{wide_to_utf8(name), wide_to_utf8(path)});
        CoTaskMemFree(name);
        CoTaskMemFree(path);
    }
    return out;
}

// Pages leave the working set but stay allocated; each comes back through a page fault when next
// touched.
void trim_working_set() { EmptyWorkingSet(GetCurrentProcess()); }

}  // namespace vm
