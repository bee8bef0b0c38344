#pragma once
// A renderer drawing offscreen into its DIB over an opaque black page, for the page painters.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>

#include "settings/island_settings.h"
#include "state/live_state.h"
#include "render/island_renderer.h"
#include "support/offscreen_island.h"
#include "views/pill_frame.h"

class PageCanvas : public vm::test::OffscreenIslandTest {
protected:
    static constexpr int kWidth = 400, kHeight = 240;
    void SetUp() override { OpenRenderer(kWidth, kHeight); }
    // Draws one frame; `accent` replaces the palette's accent the painters see.
    bool Frame(IslandColor accent, const std::function<void()>& draw) {
        const IslandRectI all{0, 0, kWidth, kHeight};
        if (!r_.BeginFrame(all)) return false;
        PrepareFramePalette(r_, s_, live_, 100);
        r_.PrepareRoleBrushes(s_, accent);
        r_.page.accent = accent;
        r_.Target()->Clear(D2D1::ColorF(0, 0, 0, 1));
        draw();
        return r_.EndFrame(POINT{0, 0}, 255, all, all, true, 0);
    }
    std::uint32_t Px(int x, int y) const { return r_.Pixels()[y * r_.CapacityWidth() + x]; }
    static unsigned R(std::uint32_t p) { return (p >> 16) & 0xFF; }
    static unsigned G(std::uint32_t p) { return (p >> 8) & 0xFF; }
    static unsigned B(std::uint32_t p) { return p & 0xFF; }
    // The brightest channel in a box (text ink).
    unsigned Peak(int x0, int y0, int x1, int y1) const {
        unsigned peak = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) peak = std::max({peak, R(Px(x, y)), G(Px(x, y)), B(Px(x, y))});
        return peak;
    }

    IslandSettings s_;
    FrameSnapshot live_;
};
