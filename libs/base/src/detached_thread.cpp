/*
 * Runs a callable on a new thread that cannot be joined. The starter moves it to the heap and
 * passes the raw pointer through pthread_create; the entry function takes ownership, runs it and
 * turns an escaped exception into a line on stderr. A true result means only that the thread was
 * created, not that the body succeeded.
 */
#include "base/detached_thread.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace vm {
namespace {

extern "C" void* run_detached_body(void* raw) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    // Nothing may leave a thread's entry: this is the last net.
    try {
        (*body)();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmoran: background thread failed: %s\n", e.what());
    } catch (...) {
        std::fputs("velmoran: background thread failed\n", stderr);
    }
    return nullptr;
}

}  // namespace

bool start_detached_thread(std::function<void()> body) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    bool started = false;
    if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0) {
        auto owned = std::make_unique<std::function<void()>>(std::move(body));
        pthread_t thread;
        if (pthread_create(&thread, &attributes, &run_detached_body, owned.get()) == 0) {
            // The new thread may already have freed the body here; release() only forgets the
            // pointer and does not touch the object.
            owned.release();  // the thread owns it now
            started = true;
        }
    }
    pthread_attr_destroy(&attributes);
    return started;
}

}  // namespace vm
