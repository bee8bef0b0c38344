#pragma once
// Halving a picture for the kept window snapshots (no windows.h).
#include "imaging/image.h"

namespace vm {

// Half width and half height (at least 1 each); each output pixel is the 2 x 2 box average,
// rounded down, with indices limited to the last column or row. A picture whose pixels hold
// fewer than width x height x 4 bytes gives an empty picture.
RgbaImage halve_rgba(const RgbaImage& picture);

}  // namespace vm
