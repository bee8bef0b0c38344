#pragma once
// A stand-in for the Windows tray overflow, which Wine lacks: a hidden 300 x 200 tool window of
// the given class on its own thread, shown when Enter is pressed and hidden on Escape (a
// low-level keyboard hook sees SendInput from any process). It keeps the top-left corners it is
// moved to while shown.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vm::test {

class FakeOverflow {
public:
    explicit FakeOverflow(const wchar_t* window_class);
    ~FakeOverflow();
    FakeOverflow(const FakeOverflow&) = delete;
    FakeOverflow& operator=(const FakeOverflow&) = delete;

    HWND window() const { return window_; }
    std::vector<POINT> moves();
    // The keys its hook heard go down, in order (to tell a lost chord from a lost click).
    std::vector<DWORD> keys();
    // Called on the window's thread.
    void note_move(POINT p);
    void note_key(DWORD vk);

private:
    std::thread thread_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<DWORD> thread_id_{0};
    std::mutex lock_;
    std::vector<POINT> moves_;
    std::vector<DWORD> keys_;
};

}  // namespace vm::test
