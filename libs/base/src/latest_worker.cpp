/*
 * Runs jobs one at a time on a thread started by the first post, with a single waiting slot: a job
 * posted while another runs replaces one that has not begun. The slot and the busy and quitting
 * flags are shared under one lock, and one condition variable wakes both the worker and those
 * waiting for it.
 */
#include "base/latest_worker.h"

#include <cstdio>
#include <exception>

namespace vm {

LatestWorker::~LatestWorker() {
    {
        std::lock_guard guard(lock_);
        quitting_ = true;
        waiting_.reset();
    }
    changed_.notify_all();
    // A job already running is finished first, because quitting_ is read only between jobs.
    if (thread_.joinable()) thread_.join();
}

void LatestWorker::post(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        if (quitting_) return;
        waiting_ = std::move(job);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void LatestWorker::wait_idle() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return !waiting_ && !busy_; });
}

void LatestWorker::cancel_and_wait() {
    std::unique_lock guard(lock_);
    waiting_.reset();
    changed_.wait(guard, [this] { return !busy_; });
}

void LatestWorker::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return quitting_ || waiting_.has_value(); });
        if (quitting_) return;
        std::function<void()> job = std::move(*waiting_);
        // A moved-from optional still has a value, so without this the loop would take an emptied
        // job next.
        waiting_.reset();
        busy_ = true;
        guard.unlock();
        // A job never ends the thread; jobs report their own failures, this is the last net.
        try {
            job();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmoran: background job failed: %s\n", e.what());
        } catch (...) {
            std::fputs("velmoran: background job failed\n", stderr);
        }
        guard.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace vm
