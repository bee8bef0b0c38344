// Base of the tests that draw with the island's renderer into its DIB only and read the pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "render/island_renderer.h"

namespace vm::test {

class OffscreenIslandTest : public ::testing::Test {
protected:
    // A hidden layered window owns the renderer; nothing is ever presented on screen.
    void OpenRenderer(int width, int height) {
        window_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(r_.Initialize(window_));
        ASSERT_TRUE(r_.EnsureBitmap(width, height));
        r_.RebuildTextFormats(1.0f, L"", 1.0f);
    }
    void TearDown() override {
        r_.Release();
        if (window_) DestroyWindow(window_);
    }
    std::uint32_t Pixel(int x, int y) const { return r_.Pixels()[y * r_.CapacityWidth() + x]; }

    HWND window_ = nullptr;
    IslandRenderer r_;
};

}  // namespace vm::test
