// Demo of the composition layer: a dock-like tree in a layered window at the position given on
// the command line ("comp_demo X Y"). Prints "ready" once the first frame is on screen and
// ends when its window is closed.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "comp/compositor.h"
#include "demo_scene.h"

constexpr wchar_t demo_class[] = L"VelmoranCompDemo";

// Closing takes two steps: WM_CLOSE destroys the window, and the WM_DESTROY that follows posts the
// quit message that ends the loop in wmain. Without the second step the process would go on
// running with no window.
static LRESULT CALLBACK demo_proc(HWND h, UINT m, WPARAM w, LPARAM l) noexcept {
    if (m == WM_CLOSE) {
        DestroyWindow(h);
        return 0;
    }
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

int wmain(int argc, wchar_t** argv) {
    // Both coordinates must be given; with just one argument x and y are both 100.
    int x = argc > 2 ? _wtoi(argv[1]) : 100;
    int y = argc > 2 ? _wtoi(argv[2]) : 100;
    auto comp = vm::comp::Compositor::create();
    // The comma expression prints the error and then returns 1, the exit code of each failed step
    // here.
    if (!comp.ok()) return std::fprintf(stderr, "demo: %s\n", comp.error().full().c_str()), 1;
    auto d2d = vm::comp::create_d2d_device();
    if (!d2d.ok()) return std::fprintf(stderr, "demo: %s\n", d2d.error().full().c_str()), 1;
    auto device = comp.value()->create_graphics_device(d2d.value());
    if (!device.ok()) return std::fprintf(stderr, "demo: %s\n", device.error().full().c_str()), 1;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = demo_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = demo_class;
    RegisterClassExW(&wc);
    // The size matches the 651 x 199 window that the scene's constants are laid out for. The
    // window starts hidden and is shown once the tree is attached, without taking the focus.
    HWND hwnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, demo_class,
                                L"Velmoran composition demo", WS_POPUP, x, y, 651, 199, nullptr, nullptr,
                                wc.hInstance, nullptr);
    if (!hwnd) return std::fprintf(stderr, "demo: CreateWindowExW failed (%lu)\n", GetLastError()), 1;
    auto target = comp.value()->create_desktop_window_target(hwnd, true);
    if (!target.ok()) return std::fprintf(stderr, "demo: %s\n", target.error().full().c_str()), 1;
    auto scene = comp_demo::build_demo_scene(*comp.value(), *device.value());
    if (!scene.ok()) return std::fprintf(stderr, "demo: %s\n", scene.error().full().c_str()), 1;
    target.value()->set_root(scene->root);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);

    bool told = false;
    MSG msg;
    // GetMessageW gives 0 for the quit message and -1 on an error, so comparing with 0 ends the
    // loop in both cases.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
        if (!told && target.value()->presented_frames() > 0) {
            std::printf("ready\n");
            // Output to a pipe is buffered, so without the flush a waiting reader would not see
            // the line until the process ends.
            std::fflush(stdout);
            told = true;
        }
    }
    return 0;
}
