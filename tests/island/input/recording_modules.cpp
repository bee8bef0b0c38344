/*
 * Gives the island core link-time replacements for its module services, so input code can run
 * without touching the clipboard, media or windows. Stubs for actions append their own name to one
 * shared call list and drop their arguments, so tests can check which calls came and in what
 * order, but not with what values. Stubs that answer a question mostly return an empty or false
 * result and record nothing. The list lives as long as the process, so a test must clear it before
 * counting.
 */
#include "island/input/recording_modules.h"

#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "views/page_frame.h"

namespace island_fakes {
Calls& Recorded() {
    // Built on first use, so it is ready whichever translation unit asks first.
    static Calls calls;
    return calls;
}
}  // namespace island_fakes

namespace {
void Note(const char* name) { island_fakes::Recorded().names.push_back(name); }
}  // namespace

BOOL HandleNotificationCopyData(const COPYDATASTRUCT*) {
    Note("HandleNotificationCopyData");
    ++island_fakes::Recorded().copyDataTaken;
    // The answer is whatever the test stored, so a refused message can be played as well as an
    // accepted one.
    return island_fakes::Recorded().copyDataResult;
}
void HandleClipboardUpdate(HWND) { Note("HandleClipboardUpdate"); }
std::wstring GetClipboardText(HWND) { return {}; }
bool SetClipboardText(HWND, const std::wstring&) {
    Note("SetClipboardText");
    return true;
}
IUnknown* CreateTrayDropTarget() { return nullptr; }
bool PostNotificationOpen(std::uint32_t) {
    Note("PostNotificationOpen");
    return true;
}
void OpenQuickLookup(HWND) { Note("OpenQuickLookup"); }
void StartLookup(const std::wstring&) { Note("StartLookup"); }
void InsertLookupText(const std::wstring&) { Note("InsertLookupText"); }
void OnLookupTextChanged() { Note("OnLookupTextChanged"); }
void ExtendLookupActivity() { Note("ExtendLookupActivity"); }
int LookupPrevWordBoundary(int c) { return c > 0 ? 0 : 0; }
// Stops at 0, so a caret at the start of the text stays there.
int LookupPrevCaretPos(int c) { return c > 0 ? c - 1 : 0; }
int LookupNextWordBoundary(int c) { return c + 1; }
int LookupNextCaretPos(int c) { return c + 1; }
std::wstring CollapseWhitespace(const std::wstring& t, size_t) { return t; }
// Follows the text entry flag, so a click counts as taken by the lookup panel only while typing is
// active. It leaves no entry in the call list.
bool HandleLookupClick(int, int) { return TextEntryActive.load(); }
void MediaTransportAsync(int) { Note("MediaTransportAsync"); }
void SeekMediaAsync(std::int64_t) { Note("SeekMediaAsync"); }
void SwitchMediaSession(const std::wstring&) { Note("SwitchMediaSession"); }
void SetPreferredMediaSource(const std::wstring&) { Note("SetPreferredMediaSource"); }
std::wstring PreferredMediaSource() { return {}; }
void ActivateMediaSourceApp() { Note("ActivateMediaSourceApp"); }
void StartSongRecognition(HWND) { Note("StartSongRecognition"); }
void OpenSongResultLink() { Note("OpenSongResultLink"); }
void StartFocusTimer(int, bool) { Note("StartFocusTimer"); }
void ToggleFocusTimerPause() { Note("ToggleFocusTimerPause"); }
void StopFocusTimer() { Note("StopFocusTimer"); }
void ResetLyricsNudge() { Note("ResetLyricsNudge"); }
void PasteClipboardToTray(HWND) { Note("PasteClipboardToTray"); }
void DragTrayFileOut(const std::wstring&) { Note("DragTrayFileOut"); }
void SaveFileTray() { Note("SaveFileTray"); }
bool GetFileTrayPaths(std::wstring&, std::wstring&) { return false; }
void FillTrayFileItem(TrayItem&, bool) {}
void DrawFileTrayPage(IslandRenderer&, const FrameSnapshot&, const D2D1_RECT_F&, const IslandSettings&) {}
bool QueryCapabilityInUse(const wchar_t*, std::wstring& app) {
    // Emptied so that a caller reusing its string does not see an earlier name.
    app.clear();
    return false;
}
double SumNetworkCounter(PDH_HCOUNTER) { return 0; }
// No volume client: the audio watch then binds nothing.
IUnknown* CreateVolumeNotifyClient() { return nullptr; }
