#pragma once
#include "base/result.h"

namespace vm {

// The life of one dock process on the calling thread, which becomes the UI thread.
Status run_dock();

}  // namespace vm
