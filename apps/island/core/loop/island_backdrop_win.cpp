/*
 * Keeps up to two popup windows directly beneath the island, one for each pill shape, and gives
 * them the system's backdrop material. Update does the whole job on each call: it decides whether
 * a backdrop may show, derives tint and rectangles, creates windows when first needed, and then
 * changes only what differs from the values remembered in the slot. Hide keeps the windows for
 * reuse, while Destroy also removes them and their class. A refused accent is remembered by
 * material, which stops further attempts until the setting changes.
 */
#include "loop/island_backdrop.h"

#include <algorithm>
#include <cmath>

#include "island_names.h"
#include "loop/island_foreground.h"

namespace {

int Round(float v) { return int(std::lround(v)); }

}  // namespace

bool HasCompositionBackdrop() { return vm::system_composition_accent().available(); }

// State 0 takes the accent off, with flags and colour zeroed. The slot records the values only on
// success, as Update compares against them to skip needless calls.
bool IslandBackdrops::ApplyAccent(Slot& slot, int state, DWORD colour) {
    vm::AccentPolicy policy;
    policy.state = static_cast<vm::AccentState>(state);
    policy.flags = state ? 0x10 : 0;
    policy.colour = state ? colour : 0;
    if (!accent_.set_accent(slot.window, policy)) return false;
    slot.accentState = state;
    slot.accentColour = colour;
    return true;
}

bool IslandBackdrops::AnyShown() const { return slots_[0].shown || slots_[1].shown; }

void IslandBackdrops::Hide() {
    for (Slot& s : slots_) {
        if (s.window && s.shown) {
            if (s.accentState > 0) ApplyAccent(s, 0, 0);
            ShowWindow(s.window, SW_HIDE);
        }
        s.shown = false;
        // No accent state equals -1, so the next Update applies the accent again.
        s.accentState = -1;
    }
}

void IslandBackdrops::Destroy() {
    for (Slot& s : slots_) {
        if (s.window && IsWindow(s.window)) DestroyWindow(s.window);
        s = Slot{};
    }
    // A window class can be unregistered only after its windows are gone.
    if (classRegistered_) UnregisterClassW(kBackdropWindowClass, GetModuleHandleW(nullptr));
    classRegistered_ = false;
}

void IslandBackdrops::Update(HWND island, POINT wp, const IslandSettings& s, const std::vector<BackdropShape>& shapes) {
    // A refusal holds for one material only; choosing another allows a new try.
    if (s.backdropMaterial != refusedMaterial_) refusedMaterial_ = -1;
    if (!island || shapes.empty() || s.backdropMaterial == 0 || !IsWindowVisible(island) || !accent_.available() ||
        IsSnippingToolForeground() || refusedMaterial_ >= 0) {
        Hide();
        return;
    }
    auto channel = [](float c) { return DWORD(std::clamp(Round(c * 255), 0, 255)); };
    const int state = s.backdropMaterial == 1 ? 3 : 4;
    // Material 1 gets a much weaker tint: 0.5 gives alpha 28, against 128 for the other. The lower
    // bound keeps alpha from reaching 0.
    const int alpha = std::clamp(Round(s.backdropTint * (s.backdropMaterial == 1 ? 0.22f : 1.0f) * 255), 1, 255);
    // The bytes run alpha, blue, green, red from high to low, so blue and red are swapped compared
    // with the usual RGB notation.
    const DWORD colour = DWORD(alpha) << 24 | channel(s.pillBgColor.b) << 16 | channel(s.pillBgColor.g) << 8 |
                         channel(s.pillBgColor.r);
    HWND previous = island;
    const size_t count = std::min<size_t>(shapes.size(), 2);
    for (size_t i = 0; i < 2; ++i) {
        Slot& slot = slots_[i];
        RECT want{};
        int radius = 0;
        bool used = false;
        if (i < count) {
            const BackdropShape& shape = shapes[i];
            // A notch shape keeps its top edge flush; otherwise the top is inset by one pixel like
            // the other sides.
            const int notch = s.shapeNotch ? 0 : 1;
            int x = wp.x + Round(shape.rect.left) + 1;
            int y = wp.y + Round(shape.rect.top) + notch;
            // One pixel is lost on each side, so the backdrop does not stick out around the pill:
            // edges 10.4 and 210.6 round to 10 and 211, giving a width of 199.
            int w = Round(shape.rect.right) - Round(shape.rect.left) - 2;
            int h = wp.y + Round(shape.rect.bottom) - y - 1;
            used = w >= 4 && h >= 4;
            want = RECT{x, y, x + w, y + h};
            // The radius shrinks with the inset and is capped at half the shorter side: 200 by 36
            // with radius 20 gives 18.
            radius = Round(shape.radius) <= 0 ? 0 : std::min(std::min(w, h) / 2, Round(shape.radius) - 1);
        }
        if (!used) {
            if (slot.window && slot.shown) {
                if (slot.accentState > 0) ApplyAccent(slot, 0, 0);
                ShowWindow(slot.window, SW_HIDE);
                slot.shown = false;
            }
            slot.accentState = -1;
            continue;
        }
        if (!slot.window) {
            if (!classRegistered_) {
                WNDCLASSW wc{};
                wc.lpfnWndProc = vm::backdrop_window_proc;
                wc.hInstance = GetModuleHandleW(nullptr);
                wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
                wc.lpszClassName = kBackdropWindowClass;
                // A class left registered in this process is as good as a new one.
                classRegistered_ = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
                if (!classRegistered_) continue;
            }
            DWORD ex = WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | (s.alwaysOnTop ? WS_EX_TOPMOST : 0);
            slot.window = CreateWindowExW(ex, kBackdropWindowClass, L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                          GetModuleHandleW(nullptr), nullptr);
            if (!slot.window) continue;
            accent_.disable_transitions(slot.window);
            slot.topmost = s.alwaysOnTop;
        }
        // The accent is applied before the window is first shown below, so it does not appear as a
        // bare black rectangle.
        if ((slot.accentState != state || slot.accentColour != colour) && !ApplyAccent(slot, state, colour)) {
            // A black rectangle is worse than no backdrop: hide them and stop asking.
            refusedMaterial_ = s.backdropMaterial;
            // Hides both slots, including one already placed in this pass.
            Hide();
            return;
        }
        if (slot.topmost != s.alwaysOnTop) {
            SetWindowPos(slot.window, s.alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            slot.topmost = s.alwaysOnTop;
        }
        const int w = want.right - want.left, h = want.bottom - want.top;
        if (radius != slot.radius || !EqualRect(&want, &slot.rect)) {
            // For a notch the region starts one radius above the window, so the rounded top
            // corners fall outside it and the visible top stays square.
            const int lift = s.shapeNotch ? radius : 0;
            // The region excludes its right and bottom edges, hence the extra pixel; the last two
            // arguments are corner diameters, hence twice the radius.
            HRGN region = CreateRoundRectRgn(0, -lift, w + 1, h + 1, 2 * radius, 2 * radius);
            // After a successful call the system owns the region, so it is deleted here only on
            // failure.
            if (region && !SetWindowRgn(slot.window, region, FALSE)) DeleteObject(region);
            slot.radius = radius;
        }
        // If the window already lies directly under the previous one, the stacking order is left
        // alone.
        const bool below = GetWindow(previous, GW_HWNDNEXT) == slot.window;
        if (!EqualRect(&want, &slot.rect) || !below || !slot.shown) {
            UINT flags = SWP_NOACTIVATE | SWP_NOOWNERZORDER | (slot.shown ? 0 : SWP_SHOWWINDOW) | (below ? SWP_NOZORDER : 0);
            SetWindowPos(slot.window, previous, want.left, want.top, w, h, flags);
            slot.rect = want;
            slot.shown = true;
        }
        // The next slot goes under this one, giving the order island, first slot, second slot.
        previous = slot.window;
    }
}
