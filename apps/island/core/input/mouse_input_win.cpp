// What the island window does with the mouse.
#include "input/mouse_input.h"

#include <mmdeviceapi.h>
#include <endpointvolume.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>

#include "state/activity_choice.h"
#include "input/gestures.h"
#include "input/island_menu_win.h"
#include "input/pointer_map.h"
#include "input/text_entry.h"
#include "loop/island_files.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "settings/settings_load.h"

namespace {

// Press and wheel state that must survive between messages. A press fills it, a move may turn it
// into a file drag, and the release reads it for swipe detection and tray clicks. The two wheel
// objects carry state from one wheel message to the next.
struct Gestures {
    int pressX = 0, pressY = 0;
    std::uint64_t pressTick = 0;
    bool dragArmed = false;
    int dragX = 0, dragY = 0;
    std::wstring dragPath;
    WheelPager pager;
    TrayWheel trayWheel;
};
Gestures G;

// The cast through short keeps the sign: a window left of or above the primary monitor gets
// negative screen coordinates in wheel messages, and a captured drag can leave the client area. A
// low word of 0xFFF6 becomes -10, not 65526.
int X(LPARAM lp) { return int(short(LOWORD(lp))); }
int Y(LPARAM lp) { return int(short(HIWORD(lp))); }

// Requests a repaint only when the value changes, because exchange returns the old one. Mouse
// moves arrive constantly, so an unconditional flag would redraw for nothing.
template <typename T>
void Store(std::atomic<T>& field, T value) {
    if (field.exchange(value) != value) RepaintFlag = true;
}

// Takes LiveStateMutex itself, as do TrayCount and MediaDuration, so callers here run it outside
// their own locked blocks.
bool MediaShown(const IslandSettings& s) {
    if (!s.media) return false;
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().media.active;
}

int TrayCount() {
    std::lock_guard guard(LiveStateMutex);
    return int(SharedLiveState().fileTray.size());
}

std::int64_t MediaDuration() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().media.endTime;
}

// The page index is computed on each call because pinned lyrics shift the pages after them.
bool OnMediaPage(const IslandSettings& s) { return CurrentPageIndex(s) == MediaPageIndex(s, LyricsPageAvailable); }
bool OnTrayPage(const IslandSettings& s) {
    return s.fileTray && CurrentPageIndex(s) == FileTrayPageIndex(s, LyricsPageAvailable);
}

}  // namespace

void OnIslandMouseMove(HWND w, WPARAM wp, LPARAM lp) {
    // A TME_LEAVE request is used up once the leave message is posted, so it is renewed on every
    // move. Without it OnIslandMouseLeave would stop being reached and hover highlights would
    // stick.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, w, 0};
    TrackMouseEvent(&tme);
    const int x = X(lp), y = Y(lp);
    if (TextEntryActive) {
        HoverLookupRow(x, y);
        return;
    }
    const float progress = LyricsModeProgress.load();
    const IslandPoint p = ToIslandPoint(x, y);
    // While the seek bar is dragged, nothing else is hit-tested. SeekFractionAt ignores the
    // vertical position, so the pointer may wander off the bar; a negative result means there is
    // no usable geometry and the last fraction stays.
    if (PointerState.seekDragging) {
        const float f = SeekFractionAt(p, progress);
        if (f >= 0) {
            PointerState.seekFraction = f;
            RepaintFlag = true;
            const double now = SecondsSinceStart();
            // The drawn position follows every move, but seeks are sent only when SeekDue agrees.
            // The release sends the final target, so a skipped one costs nothing.
            if (SeekDue(now, PointerState.lastSeekTime)) {
                PointerState.lastSeekTime = now;
                if (const std::int64_t d = MediaDuration(); d > 0) SeekMediaAsync(std::int64_t(double(f) * double(d)));
            }
        }
        return;
    }
    const IslandSettings s = GetSettingsSnapshot();
    const bool media = MediaShown(s) && OnMediaPage(s);
    int chip = -1, transport = -1;
    if (media) {
        chip = HitSessionChip(p, progress).chip;
        // A session chip wins over a transport button, so the two are not highlighted together.
        transport = chip < 0 ? HitTransportButton(p, progress) : -1;
    }
    Store(PointerState.hoveredChip, chip);
    Store(HoveredTransportButton, transport);
    Store(PointerState.lyricsToggleHovered, media && s.mediaTabLyrics && HitLyricsToggle(p, progress));
    // Control codes: -1 nothing, -2 clear all, -3 paste, -4 and -5 the pager arrows 0 and 1. Zero
    // or more is the visible row whose remove button is under the pointer.
    int row = -1, control = -1;
    if (OnTrayPage(s)) {
        const int n = TrayCount();
        row = HitTrayRow(p, n, PointerState.trayScroll);
        const int arrow = HitTrayPagerArrow(p, n, FileTrayPagerOn);
        if (HitTrayClearAll(p, n)) control = -2;
        else if (HitTrayPasteButton(p)) control = -3;
        else if (arrow >= 0) control = arrow == 0 ? -4 : -5;
        else if (row >= 0 && HitTrayRemoveButton(p, row)) control = row;
    }
    Store(PointerState.hoveredTrayRow, row);
    Store(PointerState.hoveredTrayControl, control);
    if (G.dragArmed) {
        // If the button is already up, the release went elsewhere, and the arming is dropped so
        // that a later press-free move cannot start a drag.
        if (wp & MK_LBUTTON) {
            if (std::abs(x - G.dragX) >= GetSystemMetrics(SM_CXDRAG) || std::abs(y - G.dragY) >= GetSystemMetrics(SM_CYDRAG)) {
                // Disarmed before the drag begins, so one press starts at most one drag and the
                // following release does not also open the file.
                G.dragArmed = false;
                DragTrayFileOut(G.dragPath);
            }
        } else {
            G.dragArmed = false;
        }
    }
}

bool OnIslandLButtonDown(HWND w, WPARAM, LPARAM lp) {
    const int x = X(lp), y = Y(lp);
    G.pressX = x;
    G.pressY = y;
    G.pressTick = GetTickCount64();
    // A fresh press forgets the previous arming; only a hit on a tray row below sets it again.
    G.dragArmed = false;
    if (TextEntryActive) return true;
    const IslandSettings s = GetSettingsSnapshot();
    const float progress = LyricsModeProgress.load();
    const IslandPoint p = ToIslandPoint(x, y);
    // The lock covers lookup and copy together, so the row resolves against the same list it was
    // counted from. It ends with this block, before MediaShown takes the same mutex.
    if (OnTrayPage(s)) {
        std::lock_guard guard(LiveStateMutex);
        const std::vector<TrayItem>& tray = SharedLiveState().fileTray;
        const int n = int(tray.size());
        const int row = HitTrayRow(p, n, PointerState.trayScroll);
        if (row >= 0 && !HitTrayRemoveButton(p, row)) {
            const int item = TrayItemForRow(row, n, PointerState.trayScroll);
            if (item >= 0 && item < n) {
                G.dragArmed = true;
                G.dragX = x;
                G.dragY = y;
                // A copy of the path, not an index, so the drag still names the pressed file if
                // the tray changes before the pointer moves far enough.
                G.dragPath = tray[size_t(item)].path;
            }
        }
    }
    if (MediaShown(s) && OnMediaPage(s)) {
        const SessionChipHit chip = HitSessionChip(p, progress);
        if (chip.chip >= 0) {
            PointerState.pressedChip = chip.chip;
            RepaintFlag = true;
            return true;
        }
        if (const int t = HitTransportButton(p, progress); t >= 0) {
            PressedTransportButton = t;
            // Capture brings the release here even when the pointer has left the window.
            // OnIslandLButtonUp gives it back.
            SetCapture(w);
            RepaintFlag = true;
            return true;
        }
        if (const float f = HitSeekBar(p, progress); f >= 0) {
            // The fraction is stored before the drag flag, so whoever sees the flag set also finds
            // the new position. Resetting lastSeekTime makes the throttle forget the previous
            // drag.
            PointerState.seekFraction = f;
            PointerState.seekDragging = true;
            PointerState.lastSeekTime = 0.0;
            SetCapture(w);
            RepaintFlag = true;
            return true;
        }
    }
    return false;
}

// Works through the possible meanings of a release in order of priority and stops at the first
// that applies: end of a seek, swipe, lookup, the leading activity, expansion, page dot, tray,
// then media. Moving a step changes which action wins where areas overlap.
void OnIslandLButtonUp(HWND w, WPARAM, LPARAM lp) {
    const int x = X(lp), y = Y(lp);
    if (PointerState.seekDragging) {
        // Cleared before ReleaseCapture, because that call sends WM_CAPTURECHANGED straight into
        // OnIslandCaptureChanged, which would otherwise treat the drag as lost.
        PointerState.seekDragging = false;
        ReleaseCapture();
        const float f = std::clamp(PointerState.seekFraction.load(), 0.0f, 1.0f);
        if (const std::int64_t d = MediaDuration(); d > 0) {
            // With a duration of 240000 and a fraction of 0.25 the target is 60000. Position and
            // sample time are then written together, so the shared state holds the target without
            // waiting for the player to report it.
            const std::int64_t target = std::int64_t(double(d) * f);
            SeekMediaAsync(target);
            std::lock_guard guard(LiveStateMutex);
            SharedLiveState().media.position = target;
            SharedLiveState().media.positionSampledAt = GetTickCount64();
        }
        RepaintFlag = true;
        return;
    }
    // Only ends the pressed look and the capture. The button's action comes further down, from
    // where the release lands, so sliding off a button before letting go cancels it.
    if (PressedTransportButton.exchange(-1) != -1) {
        ReleaseCapture();
        RepaintFlag = true;
    }
    if (PointerState.pressedChip.exchange(-1) != -1) RepaintFlag = true;
    if (const int swipe = SwipeDirection(G.pressTick, GetTickCount64(), G.pressX, G.pressY, x, y)) {
        SwitchPage(swipe);
        G.pressTick = 0;
        return;
    }
    // The press is used up on both paths. Windows sends a double-click message in place of the
    // second press, so the release after it must not be measured from the old start.
    G.pressTick = 0;
    if (HandleLookupClick(x, y)) return;
    const IslandSettings s = GetSettingsSnapshot();
    const double now = SecondsSinceStart();
    std::vector<ActivityKind> list;
    {
        std::lock_guard guard(LiveStateMutex);
        list = CollectActivities(SharedLiveState(), s, now);
    }
    const ActivityKind first = list.empty() ? ActivityKind::Idle : list.front();
    if (first == ActivityKind::SongRecognition) {
        OpenSongResultLink();
        SurfaceIsland();
        return;
    }
    const PillHitRectValue pill = ReadPillHitRect();
    // With two or more activities, the right half of the pill is not treated as the first one. For
    // a pill from 100 to 300, a click at 220 leaves the first activity's clipboard text or
    // notification in place.
    const bool split = list.size() >= 2 && pill.valid && float(x) > (pill.left + pill.right) / 2;
    if ((first == ActivityKind::Clipboard || first == ActivityKind::Notification) && !split) {
        // Stays 0 for clipboard text, so only a notification is opened. The id is read under the
        // lock and posted after it is released.
        int id = 0;
        {
            std::lock_guard guard(LiveStateMutex);
            IslandLiveState& live = SharedLiveState();
            if (first == ActivityKind::Clipboard) {
                live.clipboard.active = false;
                live.clipboard.endTime = 0;
            } else {
                live.notification.active = false;
                live.notification.endTime = 0;
                id = live.notification.id;
            }
        }
        if (id != 0) PostNotificationOpen(id);
        ExpandedByClick = false;
        RepaintFlag = true;
        SurfaceIsland();
        return;
    }
    const bool overlay = first == ActivityKind::Idle && (s.gameOverlay || GameOverlayPinnedFlag);
    const bool held = PinnedExpandedFlag || ExpandedByClick;
    // When hovering does not expand the island, the first click only expands it and goes no
    // further, so it cannot trigger a control that was not yet on screen.
    if (!overlay && !held && !s.expandOnHover) {
        ExpandedByClick = true;
        RepaintFlag = true;
        return;
    }
    RECT rc{};
    GetClientRect(w, &rc);
    const int clientHeight = rc.bottom - rc.top;
    const float progress = LyricsModeProgress.load();
    const IslandPoint p = ToIslandPoint(x, y);
    const int dot = HitPageDot(p, PageCount(s, LyricsPageAvailable));
    if (dot >= 0) {
        CurrentPage = dot;
        RepaintFlag = true;
        return;
    }
    if (OnTrayPage(s)) {
        // Read and cleared up front, so every way out of this block disarms. A row is opened or
        // copied only if the press also began on a row.
        const bool armed = G.dragArmed;
        G.dragArmed = false;
        const int n = TrayCount();
        const int arrow = HitTrayPagerArrow(p, n, FileTrayPagerOn);
        if (arrow >= 0) {
            // Arrow 1 moves three rows on, arrow 0 three back. With five items and scroll 0, arrow
            // 1 gives 3, clamped to 2, so the last page stays full. Clamping before the step keeps
            // an outdated offset from swallowing a click.
            const int scroll = ClampTrayScroll(PointerState.trayScroll, n) + (arrow == 1 ? 3 : -3);
            PointerState.trayScroll = ClampTrayScroll(scroll, n);
            PointerState.hoveredTrayRow = -1;
            RepaintFlag = true;
            return;
        }
        if (HitTrayPasteButton(p)) {
            PasteClipboardToTray(w);
            RepaintFlag = true;
            return;
        }
        bool removed = false;
        // The choice is made under the lock and its result copied here. Saving, the clipboard and
        // the shell launch run after the lock is released, so slow calls do not hold up other
        // users of the state.
        std::wstring text, path;
        {
            std::lock_guard guard(LiveStateMutex);
            std::vector<TrayItem>& tray = SharedLiveState().fileTray;
            const int count = int(tray.size());
            const int row = HitTrayRow(p, count, PointerState.trayScroll);
            if (HitTrayClearAll(p, count)) {
                tray.clear();
                removed = true;
            } else if (row >= 0 && HitTrayRemoveButton(p, row)) {
                const int item = TrayItemForRow(row, count, PointerState.trayScroll);
                if (item >= 0 && item < count) tray.erase(tray.begin() + item);
                removed = true;
            } else if (row >= 0 && armed) {
                const int item = TrayItemForRow(row, count, PointerState.trayScroll);
                if (item >= 0 && item < count) {
                    if (tray[size_t(item)].kind == 1) text = tray[size_t(item)].text;
                    else path = tray[size_t(item)].path;
                }
            }
        }
        if (removed) {
            SaveFileTray();
            PointerState.hoveredTrayRow = -1;
            PointerState.hoveredTrayControl = -1;
            RepaintFlag = true;
        } else if (!text.empty()) {
            SetClipboardText(w, text);
        } else if (!path.empty()) {
            SHELLEXECUTEINFOW info{};
            info.cbSize = sizeof info;
            // Keeps the shell from showing an error box when the file has been moved or deleted.
            info.fMask = SEE_MASK_FLAG_NO_UI;
            info.lpFile = path.c_str();
            info.nShow = SW_SHOWNORMAL;
            ShellExecuteExW(&info);
        }
        // Nothing on the tray page falls through to the media handling below.
        return;
    }
    const bool media = MediaShown(s);
    const bool mediaPage = OnMediaPage(s);
    if (media && mediaPage) {
        const SessionChipHit chip = HitSessionChip(p, progress);
        if (chip.chip >= 0) {
            if (chip.isMore) {
                POINT pt{x, y};
                ClientToScreen(w, &pt);
                // Packs both screen coordinates into one value, x in the low 32 bits and y above.
                // The unsigned cast stops a negative x from spreading its sign bits over y.
                ShowMediaSourceMenu(w, LONG_PTR(std::uint32_t(pt.x)) | (LONG_PTR(pt.y) << 32));
            } else if (!chip.isShownSession) {
                SwitchMediaSession(chip.appId);
            }
            RepaintFlag = true;
            return;
        }
        if (s.mediaTabLyrics && HitLyricsToggle(p, progress)) {
            PointerState.mediaTabLyricsShown = !PointerState.mediaTabLyricsShown.load();
            RepaintFlag = true;
            return;
        }
        if (const int t = HitTransportButton(p, progress); t >= 0) {
            if (t == 0) ++PreviousClickCount;
            if (t == 2) ++NextClickCount;
            RepaintFlag = true;
            MediaTransportAsync(t);
            return;
        }
        // A release on the bar without a drag is swallowed, or it would count as a click on the
        // background and open the source app.
        if (HitSeekBar(p, progress) >= 0) return;
    }
    // Reached when no control was hit: a click on a window less than 51 high, or on free space of
    // the media page, brings up the playing app.
    if (media && (clientHeight < 51 || mediaPage)) ActivateMediaSourceApp();
}

void OnIslandMButtonUp(HWND) {
    // All three start as null and the && chain stops at the first failure, so the end releases
    // just the interfaces obtained. COM must already be initialised on this thread.
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioEndpointVolume* volume = nullptr;
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                   reinterpret_cast<void**>(&enumerator))) &&
        SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
        SUCCEEDED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&volume)))) {
        BOOL muted = FALSE;
        // The shared flag changes only after the device accepted the new state, so the display
        // does not claim a mute that failed.
        if (SUCCEEDED(volume->GetMute(&muted)) && SUCCEEDED(volume->SetMute(!muted, nullptr))) {
            std::lock_guard guard(LiveStateMutex);
            SharedLiveState().volume.muted = !muted;
        }
    }
    if (volume) volume->Release();
    if (device) device->Release();
    if (enumerator) enumerator->Release();
}

void OnIslandMouseWheel(HWND w, WPARAM wp, LPARAM lp) {
    const int delta = int(short(HIWORD(wp)));
    if (delta == 0) return;
    // When the message arrived: handled after a slow frame, two quick notches would otherwise
    // look far apart. A sent message carries no stamp of its own.
    const std::uint64_t tick = GetTickCount64();
    const std::uint64_t now = InSendMessage() ? tick : MessageArrivalTick(std::uint32_t(GetMessageTime()), tick);
    const IslandSettings s = GetSettingsSnapshot();
    if (FileTrayScrollOn && OnTrayPage(s)) {
        // Wheel messages carry screen coordinates, unlike the button and move messages, hence the
        // conversion.
        POINT pt{X(lp), Y(lp)};
        ScreenToClient(w, &pt);
        const IslandPoint p = ToIslandPoint(pt.x, pt.y);
        const int n = TrayCount();
        // Three rows fit, so up to three items leave nothing to scroll and the wheel goes to the
        // pager. Outside the list area it also turns pages.
        if (n > 3 && p.Expanded() && p.x >= 26 && p.x <= p.width - 16 && p.y >= 46 && p.y <= p.height - 16) {
            int scroll = PointerState.trayScroll;
            const int before = ClampTrayScroll(scroll, n);
            const TrayWheel::Result r = G.trayWheel.Step(delta, now, n, scroll);
            if (r == TrayWheel::Result::Scrolled) {
                // The second comparison also writes back when the stored offset was out of range,
                // as after items were removed, though the clamped position did not move. The
                // hovered row is recomputed because the rows slid under a still pointer.
                if (scroll != before || scroll != PointerState.trayScroll) {
                    PointerState.trayScroll = scroll;
                    PointerState.hoveredTrayRow = HitTrayRow(p, n, scroll);
                    PointerState.hoveredTrayControl = -1;
                    RepaintFlag = true;
                }
                return;
            }
            if (r == TrayWheel::Result::Swallowed) return;
        }
    }
    if (const int page = G.pager.Step(delta, now)) SwitchPage(page);
}

void OnIslandCaptureChanged(HWND w, LPARAM lp) {
    // Capture passing to the same window is no loss. Otherwise an unfinished seek drag is dropped
    // without a final seek.
    if (reinterpret_cast<HWND>(lp) == w) return;
    Store(PointerState.seekDragging, false);
    Store(PressedTransportButton, -1);
    Store(HoveredTransportButton, -1);
}

// Leaves the seek drag and the pressed transport button alone: those hold the capture and end with
// the release or its loss.
void OnIslandMouseLeave() {
    Store(PointerState.hoveredChip, -1);
    Store(PointerState.pressedChip, -1);
    Store(HoveredTransportButton, -1);
    Store(PointerState.lyricsToggleHovered, false);
    G.dragArmed = false;
    Store(PointerState.hoveredTrayRow, -1);
    Store(PointerState.hoveredTrayControl, -1);
}

void OnIslandLButtonDblClk() {
    // Toggles the pin and writes it to the stored state at once.
    const bool v = !PinnedExpandedFlag.load();
    PinnedExpandedFlag = v;
    WriteStateInt(L"PinnedExpanded", v);
}

bool OnIslandSetCursor(HWND w) {
    auto hand = [] {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return true;
    };
    if (PointerState.seekDragging) return hand();
    POINT pt{};
    GetCursorPos(&pt);
    ScreenToClient(w, &pt);
    const IslandPoint p = ToIslandPoint(pt.x, pt.y);
    const float progress = LyricsModeProgress.load();
    const IslandSettings s = GetSettingsSnapshot();
    if (MediaShown(s) && OnMediaPage(s) &&
        (HitCoverArt(p, progress) || HitTransportButton(p, progress) >= 0 || HitSeekBar(p, progress) >= 0 ||
         PointerState.hoveredChip >= 0 || (s.mediaTabLyrics && HitLyricsToggle(p, progress)))) {
        return hand();
    }
    // The control is compared with -1 rather than tested for zero or more, because clear all,
    // paste and the arrows use codes below -1.
    if (OnTrayPage(s) && (PointerState.hoveredTrayRow >= 0 || PointerState.hoveredTrayControl != -1)) return hand();
    return false;
}
