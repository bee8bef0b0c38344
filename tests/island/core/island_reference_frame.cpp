// Benchmark helper, not a test: the floor the island's memory and idle cost are compared with.
// It does what any program that shows one Direct2D picture must do (a layered window like the
// island's, a Direct2D render target over a DIB, one rounded pill with a line of DirectWrite text,
// one layered-window update) and then only waits for messages. Optional argument: seconds to
// live (default 60).
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cwchar>

using Microsoft::WRL::ComPtr;

int wmain(int argc, wchar_t** argv) {
    // Text that is not a number parses as 0, and the timer below then fires after the shortest
    // interval the system allows.
    const UINT seconds = argc > 1 ? UINT(std::wcstoul(argv[1], nullptr, 10)) : 60;
    constexpr int kWidth = 520, kHeight = 140;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoranReferenceFrame";
    RegisterClassW(&wc);
    // Layered together with transparent lets mouse input pass through to the windows beneath, and
    // the no-activate style keeps a click from making this window the foreground one.
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
                                  wc.lpszClassName, L"", WS_POPUP, 700, 0, kWidth, kHeight, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNOACTIVATE);

    ComPtr<ID2D1Factory> d2d;
    ComPtr<IDWriteFactory> dwrite;
    ComPtr<ID2D1DCRenderTarget> target;
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, d2d.GetAddressOf())) ||
        FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(dwrite.GetAddressOf())))) {
        return 1;
    }
    // Premultiplied BGRA is the pixel layout UpdateLayeredWindow expects for per-pixel alpha. At
    // 96 DPI one drawing unit is one pixel, so the coordinates below are DIB pixels.
    const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f,
        96.0f, D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE);
    if (FAILED(d2d->CreateDCRenderTarget(&props, target.GetAddressOf()))) return 1;

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kWidth;
    // A negative height makes the DIB top-down, with its first row at the top of the picture.
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !dib) return 1;
    // The bitmap selected before is kept so that the DIB can be taken out of the DC again before
    // it is deleted.
    HGDIOBJ previous = SelectObject(dc, dib);
    const RECT all{0, 0, kWidth, kHeight};
    ComPtr<ID2D1SolidColorBrush> body, ink;
    ComPtr<IDWriteTextFormat> format;
    // A DC render target has no surface until it is bound, so BindDC must succeed before
    // BeginDraw.
    if (FAILED(target->BindDC(dc, &all)) ||
        FAILED(target->CreateSolidColorBrush(D2D1::ColorF(0.1f, 0.1f, 0.12f, 1.0f), body.GetAddressOf())) ||
        FAILED(target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), ink.GetAddressOf())) ||
        FAILED(dwrite->CreateTextFormat(L"DejaVu Sans", nullptr, DWRITE_FONT_WEIGHT_SEMI_BOLD, DWRITE_FONT_STYLE_NORMAL,
                                        DWRITE_FONT_STRETCH_NORMAL, 15.0f, L"en-us", format.GetAddressOf()))) {
        return 1;
    }
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    // The pill is 72 x 34, centred across the 520 wide window (224 + 36 = 260); radius 17 is half
    // its height, so its ends are half circles.
    target->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(224, 40, 296, 74), 17, 17), body.Get());
    static const wchar_t kText[] = L"12:00";
    target->DrawText(kText, UINT(wcslen(kText)), format.Get(), D2D1::RectF(238, 47, 296, 70), ink.Get());
    // Drawing calls return no result of their own; their errors surface here, before the DIB is
    // handed to the window.
    if (FAILED(target->EndDraw())) return 1;
    POINT origin{0, 0}, at{700, 0};
    SIZE size{kWidth, kHeight};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The system keeps this picture for the window, so the loop below never has to paint.
    UpdateLayeredWindow(window, nullptr, &at, &size, dc, &origin, 0, &blend, ULW_ALPHA);

    // With no window given, WM_TIMER arrives as a thread message, which the loop must catch
    // itself. The default of 60 becomes 60000 ms.
    SetTimer(nullptr, 0, seconds * 1000, nullptr);
    MSG msg;
    // The comparison with 0 also ends the loop on -1, which GetMessageW returns on an error.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        DispatchMessageW(&msg);
    }
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
    DestroyWindow(window);
    return 0;
}
