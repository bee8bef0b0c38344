/*
 * Paces frames with one clock per thread, made at the first call.
 */
#include "runtime/frame_wait.h"

#include "comp/frame_clock.h"

namespace vm {

void wait_for_next_frame() {
    thread_local auto clock = comp::FrameClock::create();
    clock->wait_for_next_frame();
}

}  // namespace vm
