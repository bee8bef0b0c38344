// IslandWndProc: the island window's message table. Pointer, keyboard, menu and hotkeys are
// in their own files; this one owns the window's life and the system's events.
#include "input/island_wndproc.h"

#include <ole2.h>
#include <dbt.h>

#include <mutex>

#include "input/hotkeys.h"
#include "input/island_menu_win.h"
#include "input/mouse_input.h"
#include "input/pointer_map.h"
#include "input/text_entry.h"
#include "testing/test_live_state.h"
#include "loop/island_backdrop.h"
#include "loop/island_files.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "settings/settings_load.h"

namespace {

// Both ids stay 0 until first asked for. Windows returns the same number for the same string
// throughout a session, so one registration each is enough.
UINT ShellHookId = 0;
UINT TaskbarCreatedId = 0;
// True only after OleInitialize succeeded, so that Destroy makes the one matching OleUninitialize
// call.
bool OleReady = false;
// Borrowed: nothing here frees it, so it must be replaced or set to null before the object goes
// away.
IslandBackdrops* Backdrops = nullptr;

// Bit 0 of state is Caps Lock and bit 1 is Num Lock, so 3 means both are on, while key says which
// one the notice is about. The notice's end time is 2.5 seconds from now.
void LockKeys(WPARAM key, LPARAM state) {
    if (!GetSettingsSnapshot().capsLock) return;
    {
        // Scoped so that the mutex is free again before SurfaceIsland runs.
        std::lock_guard guard(LiveStateMutex);
        LockKeysActivity& k = SharedLiveState().lockKeys;
        k.active = true;
        k.capsOn = (state & 1) != 0;
        k.numOn = (state & 2) != 0;
        k.numKey = key == VK_NUMLOCK;
        k.endTime = SecondsSinceStart() + 2.5;
    }
    SurfaceIsland();
}

void DeviceChanged(WPARAM event, LPARAM lParam) {
    // Other device events, such as a general change of the device tree, raise no notice.
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return;
    // Worked out before the lock is taken. A missing header still raises a notice, with an empty
    // label.
    DeviceNotice notice = DescribeDeviceBroadcast(lParam);
    {
        std::lock_guard guard(LiveStateMutex);
        DeviceActivity& d = SharedLiveState().device;
        d.active = true;
        d.removed = event != DBT_DEVICEARRIVAL;
        d.label = std::move(notice.name);
        d.otherKind = notice.bluetooth;
        d.endTime = SecondsSinceStart() + 3.0;
    }
    SurfaceIsland();
}

void Resumed(WPARAM event) {
    // WM_POWERBROADCAST also reports suspends and power status changes; only the three resume
    // events go on.
    if (event != PBT_APMRESUMECRITICAL && event != PBT_APMRESUMESUSPEND && event != PBT_APMRESUMEAUTOMATIC) return;
    if (WeatherWakeEvent) SetEvent(WeatherWakeEvent);
    {
        std::lock_guard guard(LiveStateMutex);
        SharedLiveState().weather.fetchedAt = 0;
    }
    SurfaceIsland();
}

void Create(HWND w) {
    AddClipboardFormatListener(w);
    // Called for their effect: IslandWndProc compares messages with the cached ids, which would
    // otherwise still be 0.
    ShellHookMessageId();
    TaskbarCreatedMessageId();
    TestDumpLiveStateMessageId();
    RegisterShellHookWindow(w);
    // Drag and drop needs OLE on this thread, so this comes before RegisterDragDrop. A thread that
    // was already initialised counts as success too and still owes its own OleUninitialize.
    OleReady = SUCCEEDED(OleInitialize(nullptr));
    if (IUnknown* target = CreateTrayDropTarget()) {
        IDropTarget* drop = nullptr;
        if (SUCCEEDED(target->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&drop))) && drop) {
            // RegisterDragDrop takes its own reference, so both local ones are released here and
            // the registration keeps the target alive.
            RegisterDragDrop(w, drop);
            drop->Release();
        }
        target->Release();
    }
}

void Destroy(HWND w) {
    // Revoked while OLE is still running, which drops the reference the registration held.
    RevokeDragDrop(w);
    if (OleReady) {
        OleUninitialize();
        OleReady = false;
    }
    RemoveClipboardFormatListener(w);
    DeregisterShellHookWindow(w);
}

// The sender gets FALSE both when it is refused and when HandleNotificationCopyData turns the data
// down, so it cannot tell the two apart.
LRESULT CopyData(WPARAM sender, LPARAM lParam) {
    static std::once_flag once;
    static DWORD parent = 0;
    // Looked up once, on the first message, and reused for later ones.
    std::call_once(once, [] { parent = GetParentProcessId(); });
    if (!CopyDataSenderAccepted(sender, parent)) return FALSE;
    return HandleNotificationCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE : FALSE;
}

// Splits the window into island and empty surroundings. WM_NCHITTEST brings screen coordinates, so
// the point is converted before it is compared with the pill and the client size.
LRESULT HitTest(HWND w, LPARAM lParam) {
    POINT pt{int(short(LOWORD(lParam))), int(short(HIWORD(lParam)))};
    ScreenToClient(w, &pt);
    const PillHitRectValue pill = ReadPillHitRect();
    RECT rc{};
    GetClientRect(w, &rc);
    bool flush = false;
    // The settings matter only while there is no valid pill rectangle; with one, flush stays
    // false.
    if (!pill.valid) {
        const IslandSettings s = GetSettingsSnapshot();
        flush = s.borderMergedMode || s.shapeNotch;
    }
    const int code = IslandHitTest(&pill, rc.right - rc.left, rc.bottom - rc.top, pt.x, pt.y, flush);
    // HTTRANSPARENT keeps the area around the pill from being treated as part of the island, so
    // mouse input there is not taken as a click on it.
    return code > 0 ? HTCLIENT : HTTRANSPARENT;
}

// Binds the lookup field's key handling to the live functions. It is built anew for each key or
// character message, so it must hold no state of its own beyond the window.
class LiveLookupPrimitives final : public LookupPrimitives {
public:
    explicit LiveLookupPrimitives(HWND w) : window_(w) {}
    int PrevWordBoundary(int c) override { return LookupPrevWordBoundary(c); }
    int PrevCaretPos(int c) override { return LookupPrevCaretPos(c); }
    int NextWordBoundary(int c) override { return LookupNextWordBoundary(c); }
    int NextCaretPos(int c) override { return LookupNextCaretPos(c); }
    void OnTextChanged() override { OnLookupTextChanged(); }
    void InsertText(const std::wstring& t) override { InsertLookupText(t); }
    std::wstring CollapseWhitespace(const std::wstring& t, size_t limit) override { return ::CollapseWhitespace(t, limit); }
    std::wstring ClipboardText() override { return GetClipboardText(window_); }
    void ExtendActivity() override { ExtendLookupActivity(); }
    void StartLookup(const std::wstring& q) override { ::StartLookup(q); }
    int Rows(std::vector<LookupSuggestion>& rows) override {
        // Rows and phase are read under one lock, so they describe the same moment.
        std::lock_guard guard(LiveStateMutex);
        rows = BuildLookupSuggestions(SharedLiveState().recentLookups);
        return SharedLiveState().lookup.phase;
    }
    void EndTextEntry() override { ::EndTextEntry(window_); }
    double Now() override { return SecondsSinceStart(); }
    void Repaint() override { RepaintFlag = true; }

private:
    HWND window_;
};

}  // namespace

UINT ShellHookMessageId() {
    if (!ShellHookId) ShellHookId = RegisterWindowMessageW(L"SHELLHOOK");
    return ShellHookId;
}

UINT TaskbarCreatedMessageId() {
    if (!TaskbarCreatedId) TaskbarCreatedId = RegisterWindowMessageW(L"TaskbarCreated");
    return TaskbarCreatedId;
}

void SetIslandBackdrops(IslandBackdrops* backdrops) { Backdrops = backdrops; }

void RestackBackdropWindows(HWND island) {
    if (!island || !Backdrops) return;
    // With both slots shown the order becomes island, slot 0, slot 1. With slot 0 hidden, slot 1
    // goes directly below the island.
    HWND previous = island;
    for (int i = 0; i < 2; ++i) {
        HWND b = Backdrops->SlotWindow(i);
        if (b && Backdrops->SlotShown(i)) {
            // SWP_NOACTIVATE matters because TrackMenu calls this between taking the foreground
            // and opening its menu; a restack must not move the activation.
            SetWindowPos(b, previous, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            previous = b;
        }
    }
}

bool CopyDataSenderAccepted(WPARAM sender, DWORD parent) {
    if (sender == 0 || parent == 0) return false;
    HWND w = reinterpret_cast<HWND>(sender);
    if (!IsWindow(w)) return false;
    // Stays 0 if the window vanished since the check above, and 0 cannot match because a parent of
    // 0 was already refused.
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid == parent;
}

DeviceNotice DescribeDeviceBroadcast(LPARAM lParam) {
    DeviceNotice n;
    const auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    // Under Wine a sender's null lParam arrives as a zeroed header: its size says it holds
    // nothing, so it counts as none.
    if (!hdr || hdr->dbch_size < sizeof(DEV_BROADCAST_HDR)) return n;
    // Types other than a port or a volume take the Bluetooth label and set the flag that
    // DeviceChanged copies to otherKind.
    switch (hdr->dbch_devicetype) {
        case DBT_DEVTYP_PORT: n.name = L"COM Device"; break;
        case DBT_DEVTYP_VOLUME: n.name = L"USB Drive"; break;
        default:
            n.name = L"Bluetooth Device";
            n.bluetooth = true;
            break;
    }
    return n;
}

// A case that returns ends the message there, while a break passes it on to DefWindowProcW.
// Because of noexcept, an exception escaping a handler ends the process and does not unwind into
// the system code that called it.
LRESULT CALLBACK IslandWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) noexcept {
    switch (m) {
        case WM_CREATE: Create(w); return 0;
        case WM_DESTROY: Destroy(w); return 0;
        case WM_KILLFOCUS:
            // Typing needs the keyboard focus, so text entry ends when the focus goes.
            if (TextEntryActive) EndTextEntry(w);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT) {
                if (TextEntryActive) {
                    POINT pt{};
                    GetCursorPos(&pt);
                    ScreenToClient(w, &pt);
                    const LookupCursor c = LookupCursorAt(pt.x, pt.y);
                    SetCursor(LoadCursorW(nullptr, c == LookupCursor::Hand    ? IDC_HAND
                                                   : c == LookupCursor::IBeam ? IDC_IBEAM
                                                                              : IDC_ARROW));
                    // TRUE stops further processing, so DefWindowProcW does not replace the cursor
                    // just set.
                    return TRUE;
                }
                if (OnIslandSetCursor(w)) return TRUE;
            }
            break;
        case WM_COPYDATA: return CopyData(wp, lp);
        case WM_DISPLAYCHANGE:
        case WM_DPICHANGED:
            NoteDisplayChanged();
            RepaintFlag = true;
            PostMessageW(w, WM_ISLAND_SHOW, 0, 0);
            return 0;
        case WM_SETTINGCHANGE:
            // The work area can change without a display change, for example when the taskbar
            // moves. The message still goes on to DefWindowProcW.
            if (wp == SPI_SETWORKAREA) NoteDisplayChanged();
            break;
        case WM_NCHITTEST: return HitTest(w, lp);
        // A click leaves the foreground where it is, as Windows does for a no-activate window.
        // Wine activates on the click all the same, and that activation gives the X focus to
        // the window while it is still unmanaged: its remap as a managed window, when the menu
        // or the lookup field then takes the foreground, drops that focus again and with it the
        // foreground and the open menu.
        case WM_MOUSEACTIVATE:
            if (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_NOACTIVATE) return MA_NOACTIVATE;
            break;
        case WM_KEYDOWN:
            if (TextEntryActive) {
                LiveLookupPrimitives prims(w);
                // A key the lookup field does not use goes on to DefWindowProcW. Characters
                // differ: WM_CHAR is used up entirely while text entry is active.
                if (HandleLookupKey(unsigned(wp), (GetKeyState(VK_CONTROL) & 0x8000) != 0, LookupInput, prims)) return 0;
            }
            break;
        case WM_CHAR:
            if (TextEntryActive) {
                LiveLookupPrimitives prims(w);
                HandleLookupChar(unsigned(wp), prims);
                return 0;
            }
            break;
        case WM_MOUSEMOVE: OnIslandMouseMove(w, wp, lp); return 0;
        case WM_LBUTTONDOWN:
            if (OnIslandLButtonDown(w, wp, lp)) return 0;
            break;
        case WM_LBUTTONUP: OnIslandLButtonUp(w, wp, lp); return 0;
        case WM_LBUTTONDBLCLK: OnIslandLButtonDblClk(); return 0;
        case WM_MBUTTONUP: OnIslandMButtonUp(w); return 0;
        case WM_MOUSEWHEEL: OnIslandMouseWheel(w, wp, lp); return 0;
        case WM_CAPTURECHANGED: OnIslandCaptureChanged(w, lp); return 0;
        case WM_MOUSELEAVE: OnIslandMouseLeave(); return 0;
        case WM_RBUTTONUP: ShowIslandContextMenu(w, lp); return 0;
        case WM_POWERBROADCAST: Resumed(wp); return TRUE;
        case WM_DEVICECHANGE: DeviceChanged(wp, lp); return 0;
        case WM_HOTKEY: HandleIslandHotkey(w, int(wp)); return 0;
        case WM_CLIPBOARDUPDATE:
            // The clipboard listener is registered whatever the setting says, so the setting is
            // checked at each update and takes effect without registering again.
            if (GetSettingsSnapshot().clipboard) HandleClipboardUpdate(w);
            return 0;
        // The island ends through its stop event; a WM_CLOSE must not destroy the window
        // under the running loop.
        case WM_CLOSE: return 0;
        case WM_ISLAND_REPAINT: RepaintFlag = true; return 0;
        case WM_ISLAND_LOCKKEYS: LockKeys(wp, lp); return 0;
        case WM_ISLAND_UNHIDE: return 0;
        case WM_ISLAND_HOTKEYS: RegisterIslandHotkeys(); return 0;
        case WM_ISLAND_BACKDROP:
            // Only material 0 hides the backdrops; the repaint is requested either way.
            if (Backdrops && GetSettingsSnapshot().backdropMaterial == 0) Backdrops->Hide();
            RepaintFlag = true;
            return 0;
        default:
            // These ids are known only at run time and so cannot be case labels. An id not yet
            // registered is 0, which is also WM_NULL, the message TrackMenu posts; the m != 0 test
            // keeps the two from matching.
            if (m != 0 && m == ShellHookId) return 0;
            if (m != 0 && m == TestDumpLiveStateMessageId()) return DumpLiveStateForTest();
            if (m != 0 && m == TaskbarCreatedId) {
                // The shell sends TaskbarCreated when it has made a new taskbar, so the hook is
                // dropped and registered afresh.
                DeregisterShellHookWindow(w);
                RegisterShellHookWindow(w);
                return 0;
            }
            break;
    }
    return DefWindowProcW(w, m, wp, lp);
}
