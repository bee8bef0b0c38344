#pragma once
// The "Check access" request for Windows' notification listener: asked on the UI thread,
// answered on a blocking thread of its own.
#include <functional>
#include <string>
#include <string_view>

#include <windows.h>

#include "commands.h"

namespace vm {

inline constexpr std::string_view kAccessGrantedText =
    "Access granted. New notifications show in the tray list and on the Vanta Loop.";
inline constexpr std::string_view kAccessNotGrantedText =
    "Access not granted. Turn on notification access in Windows Settings > Privacy & security > Notifications.";
inline constexpr std::string_view kAccessUnavailablePrefix = "Windows notification access is not available on this PC: ";
inline constexpr std::string_view kClosedChannelText = "receiving on a closed channel";
// The shell's text when the window's loop no longer takes work.
inline constexpr std::string_view kLoopEndedText = "the settings window's event loop has ended";

// How a runtime class's activation factory is found (the real one, or a fake in tests).
using ActivationFactory = std::function<HRESULT(std::wstring_view class_name, const GUID& iid, void** factory)>;

// The command: replies once, from the blocking thread (or at once when the UI thread is gone).
void notification_access(Invocation invocation);
void notification_access_future(Invocation invocation, ActivationFactory factory);

}  // namespace vm
