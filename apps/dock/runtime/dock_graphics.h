#pragma once
// The dock's graphics objects: the WARP Direct3D device, the Direct2D device over it, the shared
// DirectWrite factory, and the composition layer's compositor, graphics device and the visual
// window's target (made by the first recomposition).
#include <windows.h>
#include <d2d1_1.h>
#include <d3d11.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <memory>

#include "base/result.h"
#include "comp/compositor.h"

namespace vm {

struct GraphicsObjects {
    Microsoft::WRL::ComPtr<ID3D11Device> d3d_device;
    Microsoft::WRL::ComPtr<ID2D1Device> d2d_device;
    Microsoft::WRL::ComPtr<IDWriteFactory> dwrite_factory;
    std::unique_ptr<comp::Compositor> compositor;
    std::shared_ptr<comp::GraphicsDevice> device;
    std::shared_ptr<comp::WindowTarget> target;
};

Result<std::unique_ptr<GraphicsObjects>> create_graphics();

// Starts making the devices on a worker thread, so that their slow start without a GPU runs
// beside the rest of the dock's start.
void start_graphics();
// The devices start_graphics began (made here and now when it was not called); once.
Result<std::unique_ptr<GraphicsObjects>> take_graphics();

}  // namespace vm
