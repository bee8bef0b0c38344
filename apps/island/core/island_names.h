/*
 * Holds the fixed names under which the island's mutex, events, windows and stored settings are
 * found. The Local prefix keeps the kernel objects within one logon session, so each session can
 * have its own island.
 */
#pragma once
// Texts other programs rely on; never translated, never repeated as literals elsewhere.

inline constexpr wchar_t kIslandMutexName[] = L"Local\\Velmoran.NativeIsland";
// RunIsland makes this event manual-reset and resets it before starting.
inline constexpr wchar_t kIslandStopEventName[] = L"Local\\Velmoran.Island.Stop";
inline constexpr wchar_t kIslandReloadEventName[] = L"Local\\Velmoran.Island.Reload";
inline constexpr wchar_t kParentPidVariable[] = L"VELMORAN_PARENT_PID";
inline constexpr wchar_t kIslandWindowClass[] = L"Velmoran.NativeIsland";
inline constexpr wchar_t kIslandWindowTitle[] = L"Velmoran Island";
inline constexpr wchar_t kBackdropWindowClass[] = L"VantaLoopBackdrop";
// Brings its own leading backslash, for appending to a folder path.
inline constexpr wchar_t kDataFolderName[] = L"\\Velmoran";
inline constexpr wchar_t kSettingsFileName[] = L"island.ini";
inline constexpr wchar_t kSettingsSection[] = L"Settings";
inline constexpr wchar_t kStateFileName[] = L"island-state.ini";
inline constexpr wchar_t kStateSection[] = L"State";
