#pragma once
// One compositor and Direct2D device per test process (Wine tires of many devices), with a
// clock the tests set by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "comp/compositor.h"

namespace comp_test {

struct Gfx {
    double clock = 0;
    std::unique_ptr<vm::comp::Compositor> comp;
    std::shared_ptr<vm::comp::GraphicsDevice> device;
};

inline Gfx& gfx() {
    static Gfx* g = [] {
        auto* g = new Gfx;
        vm::comp::CompositorOptions o;
        o.clock = [g] { return g->clock; };
        o.schedule_frames = false;
        auto c = vm::comp::Compositor::create(std::move(o));
        if (!c.ok()) return g;
        g->comp = std::move(c.value());
        auto d = vm::comp::create_d2d_device();
        if (!d.ok()) {
            ADD_FAILURE() << d.error().full();
            return g;
        }
        auto gd = g->comp->create_graphics_device(d.value());
        if (gd.ok()) g->device = gd.value();
        return g;
    }();
    return *g;
}

// The device and compositor go before the process ends: under Wine a process that exits with
// a live software-rendering device can be killed on its way out.
struct ReleaseGfx : ::testing::Environment {
    void TearDown() override {
        gfx().device.reset();
        gfx().comp.reset();
    }
};
inline const auto* const kReleaseGfx = ::testing::AddGlobalTestEnvironment(new ReleaseGfx);

inline uint32_t alpha(uint32_t p) { return p >> 24; }
inline uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t green(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t blue(uint32_t p) { return p & 0xFF; }

}  // namespace comp_test
