#pragma once
// Waits for the next composition frame. DwmFlush paces frames on Windows; where it returns at
// once (no compositor), a high-resolution waitable timer at 60 Hz does, so an animating loop
// never spins. With the composition layer built, its frame clock does the same.

namespace vm {

void wait_for_next_frame();

}  // namespace vm
