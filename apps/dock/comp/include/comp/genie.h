#pragma once
// The genie deformation of flight strips, evaluated natively each frame (no windows.h).
// A flight cuts a window picture into horizontal strips; two animated scalars, bend and
// shift, pour the strips from the window's rectangle into the dock item.
#include "comp/types.h"

namespace vm::comp {

float genie_bend_ease(float x);
float genie_shift_ease(float x);

struct GenieRects {
    // Window rectangle and destination rectangle (left, top, right, bottom).
    RectF from;
    RectF to;
};

// One strip: y0 and y1 are its first and last row on screen at rest, rows its picture rows.
struct GenieStripParams {
    GenieRects rects;
    float picture_width = 1;
    float y0 = 0, y1 = 0, rows = 1;
};

struct GenieStripTransform {
    Vec3 offset;
    Vec3 scale;
};

// How far a strip bends toward the destination for the current bend and shift.
float genie_strip_bend(const GenieStripParams& s, float bend, float shift);
GenieStripTransform genie_strip_transform(const GenieStripParams& s, float bend, float shift);

}  // namespace vm::comp
