#pragma once
// A mutex that counts the times it was released: a reader that copies the guarded record can
// tell whether anyone held it since its last copy, and skip copying what did not change. A
// holder that only read may say so and leave the count as it was (pure: no windows.h).
#include <atomic>
#include <cstdint>
#include <mutex>

class CountedMutex {
public:
    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    // Every ordinary release counts: whoever held the lock may have written.
    void unlock() {
        releases_.fetch_add(1, std::memory_order_release);
        mutex_.unlock();
    }
    // For a holder that changed nothing.
    void UnlockUnchanged() { mutex_.unlock(); }
    std::uint64_t Releases() const { return releases_.load(std::memory_order_acquire); }

private:
    std::mutex mutex_;
    std::atomic<std::uint64_t> releases_{0};
};

// A scoped hold that changed nothing (see UnlockUnchanged).
class ReadOnlyHold {
public:
    explicit ReadOnlyHold(CountedMutex& m) : m_(m) { m_.lock(); }
    ~ReadOnlyHold() { m_.UnlockUnchanged(); }
    ReadOnlyHold(const ReadOnlyHold&) = delete;
    ReadOnlyHold& operator=(const ReadOnlyHold&) = delete;

private:
    CountedMutex& m_;
};
