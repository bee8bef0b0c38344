#pragma once
// How gtest prints a screen rectangle in a failed comparison.
#include <ostream>

#include "base/screen_rect.h"

namespace vm {

inline void PrintTo(const ScreenRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

}  // namespace vm
