#pragma once
// The island window's procedure and what it shares with the UI thread.
#include <windows.h>

#include <string>

class IslandBackdrops;

LRESULT CALLBACK IslandWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// The backdrop windows the procedure hides and restacks (null when none).
void SetIslandBackdrops(IslandBackdrops* backdrops);
// Each shown backdrop window directly below the previous window of the chain.
void RestackBackdropWindows(HWND island);

// "SHELLHOOK" and "TaskbarCreated", registered once per process by whoever needs them first.
UINT ShellHookMessageId();
UINT TaskbarCreatedMessageId();

// The sender check of WM_COPYDATA: wParam must be a window of the parent process.
bool CopyDataSenderAccepted(WPARAM sender, DWORD parentProcessId);

// What a device broadcast shows; a header too short to hold its own type counts as none.
struct DeviceNotice {
    std::wstring name;
    bool bluetooth = false;
};
DeviceNotice DescribeDeviceBroadcast(LPARAM lParam);
