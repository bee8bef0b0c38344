// An application window of a chosen class and title ("island_source_window <class> <title>"; an
// empty title gives an untitled window) for the window searches, copied under any exe name. Sent
// WM_COPYDATA, it puts content on the clipboard as its owner and answers 1 once it is there:
//   1  the payload as a text
//   2  a bitmap of the two i32 in the payload (width, height)
//   3  u32 value, a format name ending in NUL, then a text: the text with that format holding value
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool PutGlobal(UINT format, const void* bytes, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h) return false;
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    if (SetClipboardData(format, h)) return true;
    GlobalFree(h);
    return false;
}

bool PutText(const std::wstring& text) { return PutGlobal(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * 2); }

bool PutBitmap(int width, int height) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!bitmap || !dc) return false;
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(RGB(200, 40, 30));
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (SetClipboardData(CF_BITMAP, bitmap)) return true;
    DeleteObject(bitmap);
    return false;
}

LRESULT Copy(HWND w, const COPYDATASTRUCT& cds) {
    const auto* bytes = static_cast<const std::uint8_t*>(cds.lpData);
    if (!OpenClipboard(w)) return 0;
    EmptyClipboard();
    bool ok = false;
    if (cds.dwData == 1) {
        ok = PutText(std::wstring(reinterpret_cast<const wchar_t*>(bytes), cds.cbData / 2));
    } else if (cds.dwData == 2 && cds.cbData >= 8) {
        std::int32_t size[2];
        std::memcpy(size, bytes, 8);
        ok = PutBitmap(size[0], size[1]);
    } else if (cds.dwData == 3 && cds.cbData >= 6) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes, 4);
        const std::wstring rest(reinterpret_cast<const wchar_t*>(bytes + 4), (cds.cbData - 4) / 2);
        const size_t nul = rest.find(L'\0');
        const std::wstring format = rest.substr(0, nul);
        const std::wstring text = nul == std::wstring::npos ? std::wstring() : rest.substr(nul + 1);
        ok = PutText(text) && PutGlobal(RegisterClipboardFormatW(format.c_str()), &value, 4);
    }
    return CloseClipboard() && ok ? 1 : 0;
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COPYDATA) return Copy(w, *reinterpret_cast<const COPYDATASTRUCT*>(lp));
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2) return 2;
    const std::wstring title = argc > 2 ? argv[2] : L"";
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = argv[1];
    RegisterClassW(&wc);
    // Low on the screen, away from the island at the top.
    HWND w = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, argv[1], title.c_str(), WS_POPUP | WS_VISIBLE, 20,
                             900, 200, 100, nullptr, nullptr, instance, nullptr);
    if (!w) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
