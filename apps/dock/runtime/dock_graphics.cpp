#include "runtime/dock_graphics.h"

#include <dxgi.h>

#include <future>
#include <mutex>

#include "base/win.h"

namespace vm {

Result<std::unique_ptr<GraphicsObjects>> create_graphics() {
    auto g = std::make_unique<GraphicsObjects>();
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr,
                                   D3D11_CREATE_DEVICE_SINGLETHREADED | D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                   D3D11_SDK_VERSION, g->d3d_device.GetAddressOf(), nullptr, nullptr);
    if (FAILED(hr)) return hresult_error("D3D11CreateDevice", hr);
    if (!g->d3d_device) return Err{"Direct3D no devolvió un dispositivo", "", 0};
    Microsoft::WRL::ComPtr<IDXGIDevice> dxgi;
    hr = g->d3d_device.As(&dxgi);
    if (FAILED(hr)) return hresult_error("QueryInterface(IDXGIDevice)", hr);
    // Through a factory of our own rather than D2D1CreateDevice: the composition layer draws
    // with device contexts of this device, and Wine's d2d1 only accepts bitmaps of one factory kind.
    Microsoft::WRL::ComPtr<ID2D1Factory1> factory;
    D2D1_FACTORY_OPTIONS options{};
    hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), &options,
                           reinterpret_cast<void**>(factory.GetAddressOf()));
    if (SUCCEEDED(hr)) hr = factory->CreateDevice(dxgi.Get(), g->d2d_device.GetAddressOf());
    if (FAILED(hr)) return hresult_error("D2D1CreateDevice", hr);
    hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                             reinterpret_cast<IUnknown**>(g->dwrite_factory.GetAddressOf()));
    if (FAILED(hr)) return hresult_error("DWriteCreateFactory", hr);
    return g;
}

namespace {

using MadeGraphics = Result<std::unique_ptr<GraphicsObjects>>;

struct Started {
    std::mutex lock;
    // Boxed: GCC 12 warns falsely (free-nonheap-object) in a future's setter whose value is a
    // variant holding a unique_ptr.
    std::future<std::unique_ptr<MadeGraphics>> graphics;
};

Started& started() {
    static Started s;
    return s;
}

}  // namespace

void start_graphics() {
    Started& s = started();
    std::lock_guard guard(s.lock);
    if (s.graphics.valid()) return;
    // Handed to the dock's thread once made and used only there from then on, which
    // single-threaded devices allow.
    s.graphics = std::async(std::launch::async, []() -> std::unique_ptr<MadeGraphics> {
        try {
            return std::make_unique<MadeGraphics>(create_graphics());
        } catch (const std::exception& e) {
            return std::make_unique<MadeGraphics>(Err{"no se pudieron crear los dispositivos gráficos", e.what(), 0});
        }
    });
}

Result<std::unique_ptr<GraphicsObjects>> take_graphics() {
    Started& s = started();
    std::future<std::unique_ptr<MadeGraphics>> pending;
    {
        std::lock_guard guard(s.lock);
        pending = std::move(s.graphics);
    }
    if (!pending.valid()) return create_graphics();
    return std::move(*pending.get());
}

}  // namespace vm
