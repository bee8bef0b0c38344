/*
 * Runs one round of the AppBar negotiation per call, with the progress kept in the caller's
 * AppBarState. A round asks the port about the wanted strip, then either puts off the decision or
 * sends a rectangle and compares the answer. The caller calls again after RetryLater with the same
 * state, because the counters in it are what bounds the exchange.
 */
#include "runtime/appbar.h"

namespace vm {

namespace {
RectI deepen(AppBarEdge edge, RectI r, std::int32_t thickness) {
    switch (edge) {
        case AppBarEdge::Top: r.bottom = r.top + thickness; break;
        case AppBarEdge::Bottom: r.top = r.bottom - thickness; break;
        case AppBarEdge::Left: r.right = r.left + thickness; break;
        case AppBarEdge::Right: r.left = r.right - thickness; break;
    }
    return r;
}
}  // namespace

RectI appbar_strip(AppBarEdge edge, const RectI& monitor, std::int32_t thickness) {
    return deepen(edge, monitor, thickness);
}

Negotiation negotiate_appbar(AppBarState& state, AppBarEdge edge, const RectI& monitor, std::int32_t thickness,
                             const AppBarPort& port) {
    RectI strip = appbar_strip(edge, monitor, thickness);
    // The same strip continues the running negotiation; another edge, monitor or thickness that
    // changes the strip starts afresh with zeroed counters.
    if (state.kind == 1 && strip == state.requested) {
        if (state.settled) return Negotiation::Settled;
        if (state.sets > 15) return Negotiation::GiveUp;
    } else {
        state.kind = 1;
        state.requested = strip;
        state.adjustments = 0;
        state.sets = 0;
        state.settled = false;
    }
    RectI rect = strip;
    RectI proposed = port.query_pos(edge, strip);
    if (!(proposed == strip)) {
        // The first ten differing proposals are only counted. The eleventh is taken, cut to the
        // wanted thickness from its own edge, and any later one ends in GiveUp.
        if (state.adjustments < 10) {
            ++state.adjustments;
            return Negotiation::RetryLater;
        }
        if (state.adjustments > 10) return Negotiation::GiveUp;
        state.adjustments = 11;
        rect = deepen(edge, proposed, thickness);
    }
    ++state.sets;
    RectI given = port.set_pos(edge, rect);
    // Accepted when Windows gave back exactly what was sent (after the eleventh proposal that is
    // its own rectangle, re-deepened).
    state.settled = given == rect;
    if (state.settled) return Negotiation::Settled;
    state.adjustments = 11;
    return Negotiation::GiveUp;
}

AppBarEdge appbar_edge_from_dock_edge(std::uint32_t dock_edge) {
    switch (dock_edge) {
        case 1: return AppBarEdge::Top;
        case 2: return AppBarEdge::Left;
        case 3: return AppBarEdge::Right;
        default: return AppBarEdge::Bottom;
    }
}

}  // namespace vm
