#pragma once
// Shows finished pictures of layered windows from a thread of its own. Under Wine one
// UpdateLayeredWindowIndirect costs several milliseconds whatever part of the window changed
// (the whole window's pixels are copied through fresh memory each time), so the thread that
// builds frames only hands the changed rectangle over and goes on with the next frame.
// Updates that change a window's size or place are never made here: the frame thread makes
// them itself, after forget().
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "comp/types.h"

namespace vm::comp {

// One update: the window's picture over rect (client pixels), rect.width() pixels a row.
struct PresentJob {
    HWND hwnd = nullptr;
    SIZE window{};  // the window's size the picture was made for
    RectI rect;
    std::vector<uint32_t> pixels;
};

class Presenter {
public:
    // Shows one job and says whether the system took it.
    using ShowFn = std::function<bool(const PresentJob&)>;

    // With no function given, jobs go to UpdateLayeredWindowIndirect; nullptr when no thread
    // can be started (the caller then presents on its own thread).
    static std::unique_ptr<Presenter> create(ShowFn show = {});
    ~Presenter();  // the update in progress ends, waiting ones are dropped

    // Hands over the window's rectangle changed of picture (the whole window, window.cx
    // pixels a row). An update of the same window still waiting takes this one in: it then
    // covers both rectangles with the newest pixels, so the newest picture is what shows.
    // Returns true when it was taken into a waiting one.
    bool submit(HWND hwnd, SIZE window, const RectI& changed, const uint32_t* picture);
    // Drops what waits for the window and returns once no update of it is in progress:
    // after it nothing of the window's older pictures is shown. Returns the rectangle the
    // dropped updates covered (empty when none waited), which the caller shows anew.
    RectI forget(HWND hwnd);
    // True (once) when the system refused an update of the window since the last call.
    bool take_refused(HWND hwnd);
    // Called from the presenting thread after a refusal (to ask for a frame).
    void set_on_refused(std::function<void()> f);
    // Whether an update of the window waits to be shown (tests).
    bool has_waiting(HWND hwnd);
    // Returns once nothing waits and nothing is in progress (benchmarks and tests).
    void drain();

    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

private:
    explicit Presenter(ShowFn show);
    void run() noexcept;

    ShowFn show_;
    std::function<void()> on_refused_;
    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::vector<PresentJob> waiting_;
    std::vector<std::vector<uint32_t>> spares_;  // storage of shown jobs, reused
    std::vector<HWND> refused_;
    HWND busy_ = nullptr;
    bool quit_ = false;
    bool finished_ = false;
    std::thread worker_;
};

// Shows a job with UpdateLayeredWindowIndirect (no size or place: only the dirty part),
// through a DIB the caller keeps between calls; false when the system refused it (a window
// that is gone or was resized meanwhile refused nothing).
struct LayeredUpdater {
    ~LayeredUpdater();
    bool show(const PresentJob& job);

    HDC dc = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    uint32_t width = 0, height = 0;
};

}  // namespace vm::comp
