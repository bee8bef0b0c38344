#include "bar/bubble_window.h"

#include <algorithm>
#include <cstring>

#include "base/win.h"

namespace vm {

namespace {

bool register_bubble_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = kBubbleWindowClass;
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

BubbleWindow::~BubbleWindow() {
    if (window_) DestroyWindow(window_);
    if (dc_) {
        if (old_bitmap_) SelectObject(dc_, old_bitmap_);
        DeleteDC(dc_);
    }
    if (dib_) DeleteObject(dib_);
}

bool BubbleWindow::create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!register_bubble_class(instance)) return false;
    // As the visual window: topmost, never the pointer's or the focus's.
    window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                              kBubbleWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (!window_) return false;
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) {
        DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    return true;
}

void BubbleWindow::hide() {
    if (window_ && shown_) ShowWindow(window_, SW_HIDE);
    shown_ = false;
    placed_.reset();
}

void BubbleWindow::forget_pictures() {
    drawn_ = nullptr;
    pending_label_ = nullptr;
    pending_.reset();
}

void BubbleWindow::window_changed(HWND visual, bool shown, const ScreenRect& rect) {
    visual_ = visual;
    follower_.window_changed(shown, rect);
    // The visual window may have been put back above everything: the bubble goes above it.
    if (shown_ && window_ && visual_ && GetWindow(visual_, GW_HWNDPREV) != window_) placed_.reset();
    sync();
}

void BubbleWindow::frame_built(HWND visual, const BubbleFrame& frame, FramePresents* presents,
                               const std::function<std::optional<BubblePicture>(const void*)>& picture) {
    visual_ = visual;
    // A label not in the window's bitmap is drawn now, on the UI thread outside any present.
    if (frame.label && frame.label != drawn_ && frame.label != pending_label_ && picture) {
        pending_ = picture(frame.label);
        pending_label_ = pending_ ? frame.label : nullptr;
    }
    if (follower_.built(frame)) after_frame_presented(presents, self_, &BubbleWindow::presented);
}

void BubbleWindow::presented() {
    follower_.presented();
    sync();
}

bool BubbleWindow::draw(const BubblePicture& p) {
    if (p.width <= 0 || p.height <= 0 || p.px.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height))
        return false;
    if (!dib_ || p.width > dib_width_ || p.height > dib_height_) {
        // Room for the largest label so far: the next ones reuse it.
        const int w = std::max(p.width, dib_width_), h = std::max(p.height, dib_height_);
        void* bits = nullptr;
        HBITMAP dib = create_top_down_dib(dc_, w, h, &bits);
        if (!dib || !bits) {
            if (dib) DeleteObject(dib);
            return false;
        }
        HGDIOBJ old = SelectObject(dc_, dib);
        if (!old_bitmap_) old_bitmap_ = old;
        if (dib_) DeleteObject(dib_);
        dib_ = dib;
        bits_ = static_cast<std::uint32_t*>(bits);
        dib_width_ = w;
        dib_height_ = h;
    }
    GdiFlush();
    for (int y = 0; y < p.height; ++y)
        std::memcpy(bits_ + static_cast<size_t>(y) * static_cast<size_t>(dib_width_),
                    p.px.data() + static_cast<size_t>(y) * static_cast<size_t>(p.width),
                    static_cast<size_t>(p.width) * 4);
    return true;
}

void BubbleWindow::sync() {
    const std::optional<BubblePlacement> want = follower_.placement();
    if (!want || !visual_) {
        hide();
        return;
    }
    if (!window_ && !create()) return;
    const BubblePlacement& p = *want;
    bool redraw = !placed_ || placed_->label != p.label || placed_->from != p.from || placed_->alpha != p.alpha ||
                  placed_->window.width() != p.window.width() || placed_->window.height() != p.window.height();
    if (p.label != drawn_) {
        if (p.label != pending_label_ || !pending_ || !draw(*pending_)) {
            // No picture of this label: nothing is shown rather than another label's.
            hide();
            return;
        }
        drawn_ = p.label;
        redraw = true;
    }
    auto update = [&] {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, p.alpha, AC_SRC_ALPHA};
        POINT at{p.window.left, p.window.top}, from{p.from.x, p.from.y};
        SIZE size{p.window.width(), p.window.height()};
        return UpdateLayeredWindow(window_, nullptr, &at, &size, dc_, &from, 0, &blend, ULW_ALPHA) != FALSE;
    };
    if (redraw) {
        if (!update()) {
            hide();
            return;
        }
    } else if (placed_->window != p.window) {
        // The same pixels elsewhere: only the window moves.
        SetWindowPos(window_, nullptr, p.window.left, p.window.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    if (!shown_) {
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        shown_ = true;
        // Wine drops what a hidden layered window was given once it shows it.
        update();
    }
    if (!placed_) {
        // Directly above the visual window: below whatever stands above it.
        HWND above = GetWindow(visual_, GW_HWNDPREV);
        if (above != window_)
            SetWindowPos(window_, above ? above : HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    placed_ = p;
}

}  // namespace vm
