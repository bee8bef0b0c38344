#pragma once
// Input as a user gives it, sent through SendInput, and the message pump of tests whose windows
// live in the test process.
#include <windows.h>

#include <chrono>
#include <functional>

namespace vm::test {

// Dispatches what the test thread's queue holds.
void pump();
// Polls with a deadline while this thread's windows keep receiving their messages.
bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(30));
// Pumps for a while; only to show that something does not happen.
void pump_for(std::chrono::milliseconds span);

// A button press and release where the pointer is; with Shift held when asked.
void send_buttons(DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP, bool shift = false);
void send_key(WORD key);

// A popup menu shown anywhere on the desktop, or null.
HWND shown_menu();
// The menu's loop runs and its thread has the keyboard: a key sent earlier would go elsewhere.
bool menu_takes_keys();
// Under Wine the X server's focus can leave a menu's owner just after its menu took it (the window
// that was in front before takes it back late), and Wine then cancels the menu: the keyboard
// counts only once it stayed with the menu for a few polls.
bool menu_keeps_keys();

// The pointer glides onto the point from 50 px to its left (or above it) in small steps, as a hand
// moves it, so a window in another process (the dock) follows the motion and takes the hover
// before a press.
void glide_to(POINT p, bool from_above = false);
// Glides onto the point, presses and releases there, then leaves the pointer well away from it.
void click_after_glide(POINT p, DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP,
                       bool shift = false, bool from_above = false);

}  // namespace vm::test
