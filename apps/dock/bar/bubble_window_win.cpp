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
    restack_ = false;
}

// The frame on the screen still shows the old scene's labels, and a frame built before this may
// still wait for its present: the pictures of both stay, under the old scene's name. A label of
// the new scene that looks the same is drawn once more, and the window is then left as it is.
void BubbleWindow::forget_pictures() { ++scene_; }

void BubbleWindow::window_changed(HWND visual, bool shown, const ScreenRect& rect) {
    visual_ = visual;
    follower_.window_changed(shown, rect);
    // The visual window may have been put back above everything: the bubble goes above it.
    if (shown_ && window_ && visual_ && GetWindow(visual_, GW_HWNDPREV) != window_) restack_ = true;
    sync();
}

void BubbleWindow::frame_built(HWND visual, const BubbleFrame& frame, FramePresents* presents,
                               const std::function<std::optional<BubblePicture>(const void*)>& picture) {
    visual_ = visual;
    BubbleFrame f = frame;
    f.scene = scene_;
    // A label not in the window's bitmap is drawn now, on the UI thread outside any present.
    const LabelKey key{f.label, scene_};
    if (f.label && key != drawn_ && key != pending_label_ && picture) {
        pending_ = picture(f.label);
        pending_label_ = pending_ ? key : LabelKey{};
    }
    if (follower_.built(f)) after_frame_presented(presents, self_, &BubbleWindow::presented);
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
    bool redraw = !placed_ || placed_->from != p.from || placed_->alpha != p.alpha ||
                  placed_->window.width() != p.window.width() || placed_->window.height() != p.window.height();
    const LabelKey key{p.label, p.scene};
    if (key != drawn_) {
        if (key != pending_label_ || !pending_) {
            // No picture of this label: nothing is shown rather than another label's.
            hide();
            return;
        }
        // The same picture (a rebuilt scene's label) leaves the window as it is.
        const bool same = drawn_picture_.width > 0 && pending_->width == drawn_picture_.width &&
                          pending_->height == drawn_picture_.height &&
                          pending_->px == drawn_picture_.px;
        if (!same) {
            if (!draw(*pending_)) {
                hide();
                return;
            }
            redraw = true;
        }
        drawn_ = key;
        drawn_picture_ = std::move(*pending_);
        pending_.reset();
        pending_label_ = {};
    }
    auto update = [&] {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, p.alpha, AC_SRC_ALPHA};
        POINT at{p.window.left, p.window.top}, from{p.from.x, p.from.y};
        SIZE size{p.window.width(), p.window.height()};
        if (!UpdateLayeredWindow(window_, nullptr, &at, &size, dc_, &from, 0, &blend, ULW_ALPHA)) return false;
        ++pictures_given_;
        return true;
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
    if (!placed_ || restack_) {
        // Directly above the visual window: below whatever stands above it. Only the order
        // changes; the pixels stay. Before a show, so that the window never shows below the
        // visual window (Wine maps it at the place the order gives it then).
        HWND above = GetWindow(visual_, GW_HWNDPREV);
        if (above != window_)
            SetWindowPos(window_, above ? above : HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        restack_ = false;
    }
    if (!shown_) {
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        shown_ = true;
        // Wine drops what a hidden layered window was given once it shows it.
        update();
    }
    placed_ = p;
}

}  // namespace vm
