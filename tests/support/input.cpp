/*
 * Drives windows with synthetic mouse and keyboard input and keeps the calling thread's own
 * windows responsive meanwhile. The waiting helpers all go through pump, while the gliding ones
 * block in Sleep and dispatch nothing. The menu checks build on each other, from a visible menu,
 * to one that has the keyboard, to one that keeps it.
 */
#include "support/input.h"

#include "support/wait.h"

namespace vm::test {

// A bounded batch: a frame that takes longer than its timer period would keep the queue full.
void pump() {
    MSG msg;
    for (int n = 0; n < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    // Messages are dispatched before each test of the condition, so it sees the effects of
    // whatever was queued.
    return wait_until([&] {
        pump();
        return condition();
    }, deadline);
}

void pump_for(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        pump();
        Sleep(5);
    }
}

void send_buttons(DWORD down, DWORD up, bool shift) {
    // With Shift the order is Shift down, button down, button up, Shift up; a single SendInput
    // call keeps other input from slipping in between.
    INPUT in[4] = {};
    int n = 0;
    if (shift) {
        in[n].type = INPUT_KEYBOARD;
        in[n++].ki.wVk = VK_SHIFT;
    }
    in[n].type = INPUT_MOUSE;
    in[n++].mi.dwFlags = down;
    in[n].type = INPUT_MOUSE;
    in[n++].mi.dwFlags = up;
    if (shift) {
        in[n].type = INPUT_KEYBOARD;
        in[n].ki.wVk = VK_SHIFT;
        in[n++].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(UINT(n), in, sizeof(INPUT));
}

void send_key(WORD key) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

void glide_to(POINT p, bool from_above) {
    // Eleven steps of 5 px: for p.x = 400 the pointer goes 350, 355 and so on to 400, taking about
    // 220 ms before the final pause.
    for (int step = 0; step <= 10; ++step) {
        if (from_above)
            SetCursorPos(p.x, p.y - 50 + step * 5);
        else
            SetCursorPos(p.x - 50 + step * 5, p.y);
        Sleep(20);
    }
    SetCursorPos(p.x, p.y);
    Sleep(300);
}

void click_after_glide(POINT p, DWORD down, DWORD up, bool shift, bool from_above) {
    glide_to(p, from_above);
    send_buttons(down, up, shift);
    Sleep(200);
    SetCursorPos(960, 300);
}

HWND shown_menu() {
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

bool menu_takes_keys() {
    HWND menu = shown_menu();
    if (!menu) return false;
    const DWORD thread = GetWindowThreadProcessId(menu, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info) || !(info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE))) return false;
    HWND front = GetForegroundWindow();
    // The foreground window may be the menu's owner rather than the menu, so threads are compared,
    // not handles.
    return front && GetWindowThreadProcessId(front, nullptr) == thread;
}

bool menu_keeps_keys() {
    // Four checks 100 ms apart plus the last one must all succeed, so a single loss of the
    // keyboard within about 400 ms gives false.
    for (int poll = 0; poll < 4; ++poll) {
        if (!menu_takes_keys()) return false;
        Sleep(100);
    }
    return menu_takes_keys();
}

}  // namespace vm::test
