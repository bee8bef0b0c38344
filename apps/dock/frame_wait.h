#pragma once
// Waits for the next composition frame. DwmFlush paces frames on Windows; where it returns at
// once (no compositor), a high-resolution waitable timer at 60 Hz does, so an animating loop
// never spins. FIXME: the composition layer's frame clock takes this over when it lands.

namespace vm {

void wait_for_next_frame();

}  // namespace vm
