/*
 * Compile-time wide strings for things looked up by name: window classes, mutexes, registered
 * window messages, environment variables and registry paths. Both sides of a lookup must spell a
 * name identically, as a registered message gets its number from its text at run time.
 * "TaskbarCreated" and "SHELLHOOK" are spelled by Windows itself. The registry paths carry no root
 * key, so the caller supplies one.
 */
#pragma once
// Names other programs know the dock by; they never change.

namespace vm {

inline constexpr const wchar_t* kDockWindowClass = L"VelmoranWindow";
inline constexpr const wchar_t* kSideWindowClass = L"VelmoranSideWindow";
inline constexpr const wchar_t* kFlightWindowClass = L"VelmoranFlight";
inline constexpr const wchar_t* kPanelWindowClass = L"VelmoranMacPanel";
inline constexpr const wchar_t* kDockWindowTitle = L"Velmoran";
// The Local prefix puts the mutex in the session's own namespace, so two signed-in users can each
// hold one.
inline constexpr const wchar_t* kDockMutex = L"Local\\Velmoran.Dock";
inline constexpr const wchar_t* kSideDockMutex = L"Local\\Velmoran.SideDock";
inline constexpr const wchar_t* kParentPidVariable = L"VELMORAN_PARENT_PID";
inline constexpr const wchar_t* kConfigChangedMessage = L"Velmoran.ConfigChanged";
inline constexpr const wchar_t* kNotificationOpenMessage = L"Velmoran.NotificationOpen";
// Answered only with VELMORAN_TEST_FRAME_COUNT set: the bar's frames that reached the screen.
inline constexpr const wchar_t* kTestFramesShownMessage = L"Velmoran.TestFramesShown";
inline constexpr const wchar_t* kTestFrameCountVariable = L"VELMORAN_TEST_FRAME_COUNT";
inline constexpr const wchar_t* kTaskbarCreatedMessage = L"TaskbarCreated";
inline constexpr const wchar_t* kShellHookMessage = L"SHELLHOOK";
inline constexpr const wchar_t* kTaskbandKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Taskband";
inline constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kVelmoranKey = L"Software\\Velmoran";

}  // namespace vm
