// Window listing over EnumWindows, DWM cloaking and process queries. Entry points Wine lacks
// (GetApplicationUserModelId) or that live in optional DLLs (SHGetPropertyStoreForWindow,
// PropVariantToBSTR) are resolved at run time; without them ids come from the image path and
// frame windows of packaged apps are not listed.
#include "shell/window_tracker.h"

#include <dwmapi.h>
#include <oleauto.h>
#include <propsys.h>
#include <wrl/client.h>

#include <unordered_set>

#include "base/text.h"
#include "base/text_cut.h"
#include "base/win.h"
#include "shell/app_id.h"
#include "win_util.h"

namespace vm {
namespace {

constexpr PROPERTYKEY kAppUserModelIdKey = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

using GetAumidFn = LONG(WINAPI*)(HANDLE, UINT32*, PWSTR);
using StoreForWindowFn = HRESULT(WINAPI*)(HWND, REFIID, void**);
using PropVariantToBstrFn = HRESULT(WINAPI*)(REFPROPVARIANT, BSTR*);

BOOL CALLBACK collect_window(HWND hwnd, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

bool is_cloaked(HWND hwnd) {
    DWORD cloaked = 0;
    if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof cloaked))) return false;
    return cloaked != 0;
}

std::optional<std::string> frame_window_app_id(HWND hwnd) {
    static auto store_for_window = resolve<StoreForWindowFn>(L"shell32.dll", "SHGetPropertyStoreForWindow");
    static auto to_bstr = resolve<PropVariantToBstrFn>(L"propsys.dll", "PropVariantToBSTR");
    if (!store_for_window || !to_bstr) return std::nullopt;
    Microsoft::WRL::ComPtr<IPropertyStore> store;
    if (FAILED(store_for_window(hwnd, IID_IPropertyStore, reinterpret_cast<void**>(store.GetAddressOf()))) || !store)
        return std::nullopt;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (FAILED(store->GetValue(kAppUserModelIdKey, &value))) return std::nullopt;
    BSTR text = nullptr;
    std::string aumid;
    if (SUCCEEDED(to_bstr(value, &text)) && text) aumid = wide_to_utf8(std::wstring_view(text, SysStringLen(text)));
    SysFreeString(text);
    PropVariantClear(&value);
    if (aumid.empty()) return std::nullopt;
    return std::string(kAppsFolderPrefix) + aumid;
}

std::optional<std::string> process_app_id(HWND hwnd) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    static auto get_aumid = resolve<GetAumidFn>(L"kernel32.dll", "GetApplicationUserModelId");
    if (get_aumid) {
        wchar_t buf[1024];
        UINT32 len = 1024;
        if (get_aumid(process.get(), &len, buf) == ERROR_SUCCESS && len >= 1 && len <= 1024)
            return std::string(kAppsFolderPrefix) + wide_to_utf8(std::wstring_view(buf, len - 1));
    }
    wchar_t path[1024];
    DWORD size = 1024;
    if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return std::nullopt;
    return app_id_from_path(wide_to_utf8(std::wstring_view(path, size)));
}

std::optional<std::string> window_app_id(HWND hwnd, WindowIdCache& cache) {
    if (auto it = cache.find(hwnd); it != cache.end()) return it->second;
    wchar_t cls[128] = {};
    int n = GetClassNameW(hwnd, cls, 128);
    std::optional<std::string> id = wide_to_utf8(std::wstring_view(cls, n > 0 ? n : 0)) == "ApplicationFrameWindow"
                                        ? frame_window_app_id(hwnd)
                                        : process_app_id(hwnd);
    if (id) cache[hwnd] = *id;
    return id;
}

}  // namespace

std::vector<TrackedWindow> tracked_windows(WindowIdCache& cache) {
    std::vector<HWND> handles;
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&handles));  // a failure keeps what was gathered
    const DWORD own_pid = GetCurrentProcessId();
    std::vector<TrackedWindow> result;
    std::unordered_set<HWND> listed;
    for (HWND hwnd : handles) {
        // Cheap tests first: they read the window manager's own data. The text length goes
        // last because asking it sends a message to the window's process and wakes it. A
        // top-level window's own WS_VISIBLE is its visibility (the desktop is always shown), one
        // call where IsWindowVisible also walks the parents.
        const auto style = static_cast<uint32_t>(GetWindowLongW(hwnd, GWL_STYLE));
        if (!(style & WS_VISIBLE)) continue;
        auto ex_style = static_cast<uint32_t>(GetWindowLongW(hwnd, GWL_EXSTYLE));
        if (!is_taskbar_style(ex_style, GetWindow(hwnd, GW_OWNER) != nullptr)) continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid == own_pid) continue;
        if (is_cloaked(hwnd)) continue;
        if (GetWindowTextLengthW(hwnd) == 0) continue;
        std::optional<std::string> id = window_app_id(hwnd, cache);
        if (!id) continue;
        result.push_back(TrackedWindow{std::move(*id), hwnd, (style & WS_MINIMIZE) != 0});
        listed.insert(hwnd);
    }
    std::erase_if(cache, [&](const auto& entry) { return !listed.contains(entry.first); });
    return result;
}

std::string window_title(HWND window) {
    wchar_t buffer[256] = {};
    const int n = GetWindowTextW(window, buffer, 256);
    return wide_to_utf8(cut_for_line(std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0)));
}

}  // namespace vm
