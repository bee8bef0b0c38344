/*
 * Checks the condition at once, then about every 20 ms until it holds or time runs out.
 */
#include "support/wait.h"

#include <thread>

namespace vm::test {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        // One last check counts a success that came late.
        if (std::chrono::steady_clock::now() > end) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace vm::test
