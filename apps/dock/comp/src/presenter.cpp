// The presenting thread: one worker that takes the waiting updates in order and shows them.
// Storage is reused, since fresh memory is what makes a present slow under Wine.
#include "comp/presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/win.h"

namespace vm::comp {

namespace {

void copy_rect(std::vector<uint32_t>& out, const RectI& r, const uint32_t* picture, LONG stride) {
    const size_t w = static_cast<size_t>(r.width());
    out.resize(w * static_cast<size_t>(r.height()));
    for (int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y - r.top) * w,
                    picture + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(r.left), w * 4);
}

// Waits for done while letting messages other threads send to this one in: should the system
// send the window's thread a message while the presenting thread updates it, that update
// ends only once this thread takes the message.
template <class Done>
void wait_taking_sent_messages(std::unique_lock<std::mutex>& l, std::condition_variable& cv, Done done) {
    while (!done()) {
        if (cv.wait_for(l, std::chrono::milliseconds(2), done)) return;
        l.unlock();
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        l.lock();
    }
}

}  // namespace

std::unique_ptr<Presenter> Presenter::create(ShowFn show) {
    if (!show) {
        auto updater = std::make_shared<LayeredUpdater>();
        show = [updater](const PresentJob& job) { return updater->show(job); };
    }
    std::unique_ptr<Presenter> p(new Presenter(std::move(show)));
    try {
        p->worker_ = std::thread([raw = p.get()] { raw->run(); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmoran: composición: sin hilo de presentación: %s\n", e.what());
        p->finished_ = true;
        return nullptr;
    }
    return p;
}

Presenter::Presenter(ShowFn show) : show_(std::move(show)) {}

Presenter::~Presenter() {
    {
        std::unique_lock l(m_);
        quit_ = true;
        waiting_.clear();
        wake_.notify_all();
        wait_taking_sent_messages(l, idle_, [&] { return finished_; });
    }
    if (worker_.joinable()) worker_.join();
}

bool Presenter::submit(HWND hwnd, SIZE window, const RectI& changed, const uint32_t* picture) {
    if (changed.empty() || !picture) return false;
    bool joined = false;
    {
        std::lock_guard l(m_);
        auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const PresentJob& j) { return j.hwnd == hwnd; });
        if (it != waiting_.end() && (it->window.cx != window.cx || it->window.cy != window.cy)) {
            waiting_.erase(it);
            it = waiting_.end();
        }
        if (it != waiting_.end()) {
            // Not shown yet: the newer picture covers both rectangles.
            it->rect = unite_pixels(it->rect, changed);
            copy_rect(it->pixels, it->rect, picture, window.cx);
            joined = true;
        } else {
            PresentJob job{hwnd, window, changed, {}};
            if (!spares_.empty()) {
                job.pixels = std::move(spares_.back());
                spares_.pop_back();
            }
            // Room for the whole window once, so a growing rectangle takes no fresh memory.
            const size_t whole = static_cast<size_t>(window.cx) * static_cast<size_t>(window.cy);
            if (job.pixels.capacity() < whole && whole <= (1u << 20)) job.pixels.reserve(whole);
            copy_rect(job.pixels, changed, picture, window.cx);
            waiting_.push_back(std::move(job));
        }
    }
    wake_.notify_one();
    return joined;
}

void Presenter::set_on_refused(std::function<void()> f) {
    std::lock_guard l(m_);
    on_refused_ = std::move(f);
}

RectI Presenter::forget(HWND hwnd) {
    std::unique_lock l(m_);
    RectI dropped;
    std::erase_if(waiting_, [&](const PresentJob& j) {
        if (j.hwnd != hwnd) return false;
        dropped = unite_pixels(dropped, j.rect);
        return true;
    });
    wait_taking_sent_messages(l, idle_, [&] { return busy_ != hwnd; });
    return dropped;
}

bool Presenter::take_refused(HWND hwnd) {
    std::lock_guard l(m_);
    auto it = std::find(refused_.begin(), refused_.end(), hwnd);
    if (it == refused_.end()) return false;
    refused_.erase(it);
    return true;
}

bool Presenter::has_waiting(HWND hwnd) {
    std::lock_guard l(m_);
    return std::any_of(waiting_.begin(), waiting_.end(), [&](const PresentJob& j) { return j.hwnd == hwnd; });
}

void Presenter::drain() {
    std::unique_lock l(m_);
    wait_taking_sent_messages(l, idle_, [&] { return waiting_.empty() && !busy_; });
}

void Presenter::run() noexcept {
    std::unique_lock l(m_);
    for (;;) {
        wake_.wait(l, [&] { return quit_ || !waiting_.empty(); });
        if (quit_) break;
        PresentJob job = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        busy_ = job.hwnd;
        l.unlock();
        bool ok = false;
        try {
            ok = show_(job);
        } catch (...) {
            ok = false;
        }
        l.lock();
        busy_ = nullptr;
        if (!ok && std::find(refused_.begin(), refused_.end(), job.hwnd) == refused_.end()) {
            refused_.push_back(job.hwnd);
            if (on_refused_) on_refused_();
        }
        if (spares_.size() < 4) spares_.push_back(std::move(job.pixels));
        idle_.notify_all();
    }
    busy_ = nullptr;
    finished_ = true;
    idle_.notify_all();
}

LayeredUpdater::~LayeredUpdater() {
    if (dc) {
        if (old) SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (dib) DeleteObject(dib);
}

bool LayeredUpdater::show(const PresentJob& job) {
    if (!IsWindow(job.hwnd)) return true;  // gone: nothing to show, nothing refused
    RECT wr;
    if (!GetWindowRect(job.hwnd, &wr)) return true;
    // Resized since: the frame thread shows the whole new window itself.
    if (wr.right - wr.left != job.window.cx || wr.bottom - wr.top != job.window.cy) return true;
    const uint32_t w = static_cast<uint32_t>(job.rect.width()), h = static_cast<uint32_t>(job.rect.height());
    if (!dc && !(dc = CreateCompatibleDC(nullptr))) return false;
    // Grown in steps and kept: a new DIB per frame would cost its fresh pages every frame.
    if (width < w || height < h) {
        // As large as the window at once: later rectangles fit without a new DIB.
        uint32_t want_w = std::max<uint32_t>(w, static_cast<uint32_t>(std::max<LONG>(job.window.cx, 0)));
        uint32_t want_h = std::max<uint32_t>(h, static_cast<uint32_t>(std::max<LONG>(job.window.cy, 0)));
        if (static_cast<uint64_t>(want_w) * want_h > (1u << 20)) want_w = w, want_h = h;
        uint32_t nw = std::max(width, (want_w + 63) / 64 * 64), nh = std::max(height, (want_h + 63) / 64 * 64);
        void* nbits = nullptr;
        HBITMAP nb = vm::create_top_down_dib(dc, static_cast<int>(nw), static_cast<int>(nh), &nbits);
        if (!nb || !nbits) {
            if (nb) DeleteObject(nb);
            return false;
        }
        HGDIOBJ prev = SelectObject(dc, nb);
        if (!old) old = prev;
        if (dib) DeleteObject(dib);
        dib = nb;
        bits = nbits;
        width = nw;
        height = nh;
    }
    GdiFlush();
    auto* dst = static_cast<uint32_t*>(bits);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * width, job.pixels.data() + static_cast<size_t>(y) * w, w * 4);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    POINT src{-job.rect.left, -job.rect.top};
    RECT dirty{job.rect.left, job.rect.top, job.rect.right, job.rect.bottom};
    UPDATELAYEREDWINDOWINFO info{};
    info.cbSize = sizeof info;
    info.hdcSrc = dc;
    info.pptSrc = &src;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &dirty;
    if (UpdateLayeredWindowIndirect(job.hwnd, &info)) return true;
    return !IsWindow(job.hwnd);  // a window destroyed meanwhile refused nothing
}

}  // namespace vm::comp
