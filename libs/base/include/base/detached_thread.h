#pragma once
// Starts a thread nobody joins. The thread is detached from its first instant: a std::thread
// detached after it starts lets a body that ends before detach() leave its thread record in
// use while detach() hands it to the next new thread, which then never runs its body.
// No windows.h.
#include <functional>

namespace vm {

// False when no thread could be started (the body is then dropped unrun).
bool start_detached_thread(std::function<void()> body);

}  // namespace vm
