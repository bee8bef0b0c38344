#pragma once
// Where the real dock lays itself out on the tests' 1920 x 1080 screen at the default sizes.
#include <cstdint>
#include <vector>

#include "bar/layout.h"

namespace vm::test {

struct ScreenDock {
    DockEdge edge = DockEdge::Bottom;
    std::uint32_t edge_gap = 0;
    bool auto_hide = false;
};

// The geometry for these slot shapes (0 an item, 1 a separator).
inline DockGeometry screen_dock_geometry(const std::vector<std::uint8_t>& shapes, const ScreenDock& dock = {}) {
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.edge = dock.edge;
    in.edge_gap = dock.edge_gap;
    in.auto_hide = dock.auto_hide;
    in.k = 77.0f / 48.0f;
    const bool vertical = is_vertical(dock.edge);
    in.metrics = fit_dock_metrics(shapes, requested_metrics(48, 12, 9, 1), in.k, vertical ? 1080.0f : 1920.0f,
                                  vertical ? 1920.0f : 1080.0f, 1);
    return compute_geometry(shapes, in);
}

}  // namespace vm::test
