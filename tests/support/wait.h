#pragma once
// Polling for a condition with a generous deadline (the machine may be loaded); never a fixed
// sleep as the condition.
#include <chrono>
#include <functional>

namespace vm::test {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(60));

}  // namespace vm::test
