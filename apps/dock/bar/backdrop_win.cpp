#include "bar/backdrop.h"

namespace vm {

namespace {

bool register_backdrop_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = backdrop_window_proc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kBackdropWindowClass;
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

DockBackdrop::~DockBackdrop() {
    if (window_) DestroyWindow(window_);
}

bool DockBackdrop::create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!register_backdrop_class(instance)) return false;
    // Topmost like the visual window it sits behind; it never takes the pointer or the focus.
    window_ = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                              kBackdropWindowClass, L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, instance, nullptr);
    if (!window_) return false;
    accent_.disable_transitions(window_);
    AccentPolicy blur;
    blur.state = AccentState::BlurBehind;
    if (!accent_.set_accent(window_, blur)) {
        DestroyWindow(window_);
        window_ = nullptr;
        refused_ = true;
        return false;
    }
    return true;
}

void DockBackdrop::hide() {
    if (window_ && shown_) ShowWindow(window_, SW_HIDE);
    shown_ = false;
}

void DockBackdrop::window_changed(HWND visual, bool shown, const ScreenRect& rect) {
    visual_ = visual;
    follower_.window_changed(shown, rect);
    sync(visual_, follower_.placement());
}

void DockBackdrop::frame_built(HWND visual, const BackdropFrame& picture, FramePresents* presents) {
    visual_ = visual;
    if (!follower_.built(picture)) return;
    // Without a blur window nothing moves with the frame, and the frame need not wait for it.
    after_frame_presented(refused_ || !accent_.available() ? nullptr : presents, self_, &DockBackdrop::presented);
}

void DockBackdrop::presented() {
    follower_.presented();
    sync(visual_, follower_.placement());
}

void DockBackdrop::sync(HWND visual, const std::optional<BackdropPlacement>& want) {
    if (!want || !visual || refused_ || !accent_.available()) {
        hide();
        return;
    }
    if (!window_ && !create()) return;
    const BackdropPlacement& p = *want;
    if (!placed_ || placed_->clip != p.clip || placed_->radius != p.radius) {
        // A rounded region leaves out its last row and column; one more takes them in.
        HRGN region = CreateRoundRectRgn(p.clip.left, p.clip.top, p.clip.right + 1, p.clip.bottom + 1,
                                         2 * p.radius, 2 * p.radius);
        // The system owns the region once it takes it.
        if (region && !SetWindowRgn(window_, region, FALSE)) DeleteObject(region);
    }
    const bool behind = GetWindow(visual, GW_HWNDNEXT) == window_;
    if (!shown_ || !behind || !placed_ || placed_->window != p.window) {
        const UINT flags = SWP_NOACTIVATE | SWP_NOOWNERZORDER | (shown_ ? 0 : SWP_SHOWWINDOW) |
                           (behind ? SWP_NOZORDER : 0);
        SetWindowPos(window_, visual, p.window.left, p.window.top, p.window.width(), p.window.height(), flags);
        shown_ = true;
    }
    placed_ = p;
}

}  // namespace vm
