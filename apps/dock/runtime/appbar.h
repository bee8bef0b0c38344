#pragma once
// The bounded AppBar negotiation with Windows, over a port so the rule is testable. Pure.
#include <cstdint>
#include <functional>

#include "bar/geometry.h"

namespace vm {

// Edges as Windows numbers them: 0 top, 1 bottom, 2 left, 3 right.
enum class AppBarEdge : std::uint32_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };

struct AppBarState {
    std::uint32_t kind = 0;  // 0 registered, 1 requested, 2 not registered
    RectI requested;
    std::uint32_t adjustments = 0;
    std::uint32_t sets = 0;
    bool settled = false;
};

enum class Negotiation { Settled = 0, RetryLater = 1, GiveUp = 2 };

// The two messages the negotiation sends; each answers the rectangle Windows returned.
struct AppBarPort {
    std::function<RectI(AppBarEdge, RectI)> query_pos;
    std::function<RectI(AppBarEdge, RectI)> set_pos;
};

RectI appbar_strip(AppBarEdge edge, const RectI& monitor, std::int32_t thickness);
Negotiation negotiate_appbar(AppBarState& state, AppBarEdge edge, const RectI& monitor, std::int32_t thickness,
                             const AppBarPort& port);

// The dock's edge numbering (0 bottom, 1 top, 2 left, 3 right) in Windows' numbering.
AppBarEdge appbar_edge_from_dock_edge(std::uint32_t dock_edge);

}  // namespace vm
