// Benchmark helper, not a test: the floor of the island's settled pass. A thread that owns a
// shown layered window of the island's size (936 x 364, top centre, a still 140 x 36 pill in
// it, as the idle island shows) and only waits 16 ms at a time in MsgWaitForMultipleObjects on
// an event and all input, draining what arrives, and does nothing else. Under Wine a thread
// with a shown window pays for its window in every wait, so a message-only window would set the
// floor too low. tests/island/core/island_bench.sh runs it beside the shipped island.
// Arguments: seconds to live (default 60); then optionally the seconds after which its passes
// are counted, a file it writes at its end: "passes <n> busy_ns <ns>", the passes counted
// and the time they spent outside their waits, and "polls".
// With "polls" it is the floor of what the still island must ask of the system: the same waits
// plus the bare calls of the island's polls at the island's intervals (the input time, the
// pointer, the full-screen and topmost checks, the progress file's stamp, the hardware values,
// the default audio output while there is none, the camera and microphone keys, the composition
// timing, the power status, the local time per pass) and the island's other threads' waits
// (audio capture 250 ms, the two hook threads' 1000 ms waits on all input, media 1500 ms,
// lyrics and Bluetooth 1000 ms, weather switched off 2000 ms), with none of the island's own
// logic.
#include <windows.h>
#include <dwmapi.h>
#include <mmdeviceapi.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

LONGLONG Ticks() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// The island's idle picture: a dark rounded pill in a transparent window, so Wine gives the X
// window the same kind of shape.
bool ShowPill(HWND window, int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap) {
        if (dc) DeleteDC(dc);
        return false;
    }
    auto* px = static_cast<DWORD*>(bits);
    const double left = (width - 140) / 2.0, top = 22, w = 140, h = 36, r = 18;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Coverage of the rounded rectangle at the pixel's centre, one pixel of soft edge.
            const double cx = std::fmax(std::fabs(x + 0.5 - (left + w / 2)) - (w / 2 - r), 0.0);
            const double cy = std::fmax(std::fabs(y + 0.5 - (top + h / 2)) - (h / 2 - r), 0.0);
            const double a = std::fmin(std::fmax(r - std::sqrt(cx * cx + cy * cy) + 0.5, 0.0), 1.0);
            const DWORD alpha = DWORD(a * 242 + 0.5), grey = DWORD(a * 18 + 0.5);
            px[y * width + x] = alpha << 24 | grey << 16 | grey << 8 | grey;
        }
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    POINT source{0, 0};
    SIZE size{width, height};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const bool ok = UpdateLayeredWindow(window, nullptr, nullptr, &size, dc, &source, 0, &blend, ULW_ALPHA) != FALSE;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ok;
}

HANDLE StopFloor = nullptr;

DWORD WINAPI WaitThread(void* ms) {
    while (WaitForSingleObject(StopFloor, DWORD(reinterpret_cast<UINT_PTR>(ms))) == WAIT_TIMEOUT) {
    }
    return 0;
}

DWORD WINAPI InputWaitThread(void*) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    for (;;) {
        if (WaitForSingleObject(StopFloor, 0) == WAIT_OBJECT_0) return 0;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(1, &StopFloor, FALSE, 1000, QS_ALLINPUT);
    }
}

// The island's polls, bare: each call at its interval, its answer dropped.
struct Polls {
    HWND window = nullptr;
    IMMDeviceEnumerator* devices = nullptr;
    bool outputHeld = false;
    std::wstring stateFile;
    double next[10] = {};

    static double Seconds() {
        static LARGE_INTEGER f = [] { LARGE_INTEGER v; QueryPerformanceFrequency(&v); return v; }();
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return double(t.QuadPart) / double(f.QuadPart);
    }
    bool Due(int k, double now, double interval) {
        if (now < next[k]) return false;
        next[k] = now + interval;
        return true;
    }
    void Run() {
        const double now = Seconds();
        FILETIME utc;
        GetSystemTimeAsFileTime(&utc);
        GetTickCount64();
        if (Due(0, now, 0.1)) {
            LASTINPUTINFO input{sizeof input, 0};
            GetLastInputInfo(&input);
        }
        if (Due(1, now, 0.5)) {
            POINT p;
            GetCursorPos(&p);
            Fullscreen();
        }
        if (Due(2, now, 0.25)) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            GetFileAttributesExW(stateFile.c_str(), GetFileExInfoStandard, &data);
        }
        if (Due(3, now, 1.0)) {
            Hardware();
            Topmost();
            DWM_TIMING_INFO info{};
            info.cbSize = 292;
            DwmGetCompositionTimingInfo(nullptr, &info);
        }
        if (Due(4, now, 2.0)) {
            for (const wchar_t* c : {L"microphone", L"webcam"}) {
                const std::wstring path =
                    std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\") + c;
                for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
                    HKEY key;
                    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
                }
            }
        }
        if (Due(5, now, 15.0)) {
            SYSTEM_POWER_STATUS st;
            GetSystemPowerStatus(&st);
        }
    }
    void Fullscreen() {
        HWND fg = GetForegroundWindow();
        if (!fg || fg == window || fg == GetDesktopWindow() || fg == GetShellWindow() || !IsWindowVisible(fg)) return;
        wchar_t cls[257];
        GetClassNameW(fg, cls, 257);
        RECT client;
        POINT origin{0, 0};
        if (!GetClientRect(fg, &client) || !ClientToScreen(fg, &origin)) return;
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(fg, MONITOR_DEFAULTTONEAREST), &mi);
    }
    void Topmost() {
        if (!IsWindowVisible(window) || !(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
        RECT r;
        GetWindowRect(window, &r);
        for (HWND h = GetWindow(window, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
            const bool topmost = (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            IsWindowVisible(h);
            IsIconic(h);
            wchar_t cls[128];
            GetClassNameW(h, cls, 128);
            GetWindowRect(h, &r);
            if (!topmost) break;
        }
    }
    void Hardware() {
        MEMORYSTATUSEX mem{};
        mem.dwLength = sizeof mem;
        GlobalMemoryStatusEx(&mem);
        ULARGE_INTEGER a, b, c;
        GetDiskFreeSpaceExW(L"C:\\", &a, &b, &c);
        FILETIME idle, kernel, user;
        GetSystemTimes(&idle, &kernel, &user);
        // The island asks for the default output again each second while it holds none.
        if (!devices) {
            CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                             reinterpret_cast<void**>(&devices));
        }
        if (devices && !outputHeld) {
            IMMDevice* device = nullptr;
            if (SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device)) && device) {
                outputHeld = true;
                device->Release();
            }
        }
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const ULONGLONG seconds = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 60;
    const ULONGLONG countFrom = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 0;
    const wchar_t* report = argc > 3 ? argv[3] : nullptr;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoranWaitFloor";
    if (!RegisterClassW(&wc)) return 1;
    const int width = 936, height = 364;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
                                  wc.lpszClassName, L"", WS_POPUP, work.left + (work.right - work.left - width) / 2,
                                  work.top + 8, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 1;
    if (!ShowPill(window, width, height)) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop) return 1;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const bool withPolls = argc > 4 && std::wcscmp(argv[4], L"polls") == 0;
    Polls polls;
    HANDLE threads[7] = {};
    if (withPolls) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        StopFloor = stop;
        polls.window = window;
        wchar_t appdata[MAX_PATH] = {};
        GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH);
        polls.stateFile = std::wstring(appdata) + L"\\Velmoran\\island-state.ini";
        threads[0] = CreateThread(nullptr, 0, WaitThread, reinterpret_cast<void*>(UINT_PTR(250)), 0, nullptr);
        threads[1] = CreateThread(nullptr, 0, InputWaitThread, nullptr, 0, nullptr);
        threads[2] = CreateThread(nullptr, 0, InputWaitThread, nullptr, 0, nullptr);
        threads[3] = CreateThread(nullptr, 0, WaitThread, reinterpret_cast<void*>(UINT_PTR(1500)), 0, nullptr);
        threads[4] = CreateThread(nullptr, 0, WaitThread, reinterpret_cast<void*>(UINT_PTR(1000)), 0, nullptr);
        threads[5] = CreateThread(nullptr, 0, WaitThread, reinterpret_cast<void*>(UINT_PTR(1000)), 0, nullptr);
        threads[6] = CreateThread(nullptr, 0, WaitThread, reinterpret_cast<void*>(UINT_PTR(2000)), 0, nullptr);
    }
    const ULONGLONG start = GetTickCount64(), end = start + seconds * 1000;
    unsigned long long passes = 0;
    LONGLONG busy = 0;
    LONGLONG woke = Ticks();
    for (;;) {
        if (withPolls) polls.Run();
        const ULONGLONG tick = GetTickCount64();
        if (tick >= end) break;
        const bool counted = tick - start >= countFrom * 1000;
        if (counted) {
            busy += Ticks() - woke;
            ++passes;
        }
        const DWORD r = MsgWaitForMultipleObjects(1, &stop, FALSE, 16, QS_ALLINPUT);
        woke = Ticks();
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
    }
    if (report) {
        if (FILE* f = _wfopen(report, L"w")) {
            std::fprintf(f, "passes %llu busy_ns %.0f\n", passes, double(busy) * 1e9 / double(frequency.QuadPart));
            std::fclose(f);
        }
    }
    if (withPolls) {
        SetEvent(stop);
        for (HANDLE t : threads) {
            if (!t) continue;
            WaitForSingleObject(t, INFINITE);
            CloseHandle(t);
        }
        if (polls.devices) polls.devices->Release();
        CoUninitialize();
    }
    CloseHandle(stop);
    DestroyWindow(window);
    return 0;
}
