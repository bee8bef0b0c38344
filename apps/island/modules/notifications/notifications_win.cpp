// The island's side of the dock's notification channel (WM_COPYDATA, after the window
// procedure's sender check) and the quiet-hours callback. The user-notification state query
// answers "accepts" where the system cannot tell.
#include "notifications/notifications.h"

#include <shellapi.h>

#include <cstring>
#include <memory>

#include "app_windows/app_windows.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "notifications/notification_payload.h"
#include "settings/settings_load.h"

namespace {

// Touched only on the UI thread.
GlowThrottle& Throttle() {
    // The one throttle every glow request shares: it is built on first use and keeps its per-app
    // times until the process ends. It has no lock, which is why it must stay on one thread.
    static GlowThrottle throttle;
    return throttle;
}

BOOL Dismiss(const COPYDATASTRUCT& data) {
    std::int32_t id = 0;
    // A payload that cannot be parsed answers FALSE before any shared state is touched.
    if (!ParseDismissPayload(data.lpData, data.cbData, id)) return FALSE;
    {
        std::lock_guard guard(LiveStateMutex);
        NotificationEntry& n = SharedLiveState().notification;
        // Id 0 dismisses whatever is showing; another id must match. With 9 on screen, a late
        // dismissal of 7 changes nothing, so it cannot close a newer notification.
        if (n.active && (id == 0 || id == n.id)) {
            n.active = false;
            n.endTime = 0;
        }
    }
    RepaintFlag = true;
    SurfaceIsland();
    return TRUE;
}

BOOL Show(const COPYDATASTRUCT& data) {
    NotificationPayload payload;
    if (!ParseShowPayload(data.lpData, data.cbData, payload)) return FALSE;
    bool enabled = false, respectQuiet = false;
    {
        const IslandSettings s = GetSettingsSnapshot();
        enabled = s.notifications;
        respectQuiet = s.notificationRespectDnd;
    }
    // A muted notification still answers TRUE, because the message was understood; FALSE is kept
    // for payloads that do not parse.
    if (!enabled || (respectQuiet && QuietState)) return TRUE;
    NotificationEntry entry;
    entry.active = true;
    entry.id = payload.id;
    entry.seconds = float(payload.seconds);
    entry.endTime = SecondsSinceStart() + payload.seconds;
    // The strings are copied rather than moved because NotificationText still reads the payload
    // further down.
    entry.appName = payload.appName;
    entry.body = payload.body;
    if (!payload.icon.empty()) {
        auto icon = std::make_shared<BitmapPixels>();
        icon->pixels = std::move(payload.icon);
        icon->width = payload.iconWidth;
        icon->height = payload.iconHeight;
        icon->id = NextImageId();
        entry.icon = std::move(icon);
    }
    // Without pixels in the payload, the icon of the app's window stands in. This search and the
    // glow query below run before LiveStateMutex is taken, so the lock covers just the final move.
    if ((!entry.icon || entry.icon->empty()) && !entry.appName.empty()) entry.icon = FindAppWindowIcon(entry.appName);
    entry.startedAt = SecondsSinceStart();
    entry.flash = ShouldGlowNotification(entry.appName, entry.startedAt);
    entry.text = NotificationText(payload.appName, payload.title, payload.body);
    {
        std::lock_guard guard(LiveStateMutex);
        // The new entry replaces the old one whole, so an earlier notification's icon, text or end
        // time cannot linger.
        SharedLiveState().notification = std::move(entry);
    }
    RepaintFlag = true;
    SurfaceIsland();
    return TRUE;
}

}  // namespace

BOOL HandleNotificationCopyData(const COPYDATASTRUCT* data) {
    if (!data) return FALSE;
    if (data->dwData == COPYDATA_DISMISS_NOTIFICATION) return Dismiss(*data);
    if (data->dwData == COPYDATA_SHOW_NOTIFICATION) return Show(*data);
    return FALSE;
}

bool ShouldGlowNotification(const std::wstring& appName, double now) {
    // Read once per process. With no buffer the call returns the size needed, which is 0 for an
    // unset variable.
    static const bool glowAnyway = GetEnvironmentVariableW(L"VELMORAN_TEST_GLOW_ANYWAY", nullptr, 0) != 0;
    if (!glowAnyway) {
        if (QuietState) return false;
        QUERY_USER_NOTIFICATION_STATE state{};
        // If the query fails, the glow is not held back and the throttle alone decides.
        if (SUCCEEDED(SHQueryUserNotificationState(&state)) &&
            (state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN || state == QUNS_PRESENTATION_MODE ||
             state == QUNS_QUIET_TIME)) {
            return false;
        }
    }
    // The throttle comes last because a grant is recorded: asked earlier, a glow suppressed by
    // quiet hours or a full-screen app would use up the app's interval.
    return Throttle().Grant(appName, now);
}

bool PostNotificationOpen(std::uint32_t id) {
    static const UINT message = RegisterWindowMessageW(L"Velmoran.NotificationOpen");
    HWND dock = FindWindowW(L"VelmoranWindow", nullptr);
    if (!dock) return false;
    // Only the dock may take the foreground, to bring the notification's app forward.
    DWORD dockProcess = 0;
    GetWindowThreadProcessId(dock, &dockProcess);
    if (dockProcess) AllowSetForegroundWindow(dockProcess);
    // Posted, not sent, so the island does not wait for the dock; true means queued, not handled.
    return PostMessageW(dock, message, WPARAM(id), 0) != 0;
}

LONG NTAPI QuietHoursCallback(WnfStateName stateName, ULONG, void*, void*, const void* buffer, ULONG size) {
    if (stateName != WNF_QUIET_HOURS_STATE) return 0;
    static std::atomic<bool> first{true};
    ULONG value = 0;
    // A missing or short buffer leaves the value at 0, which reads as quiet hours off.
    if (buffer && size >= 4) std::memcpy(&value, buffer, sizeof value);
    const bool on = value != 0;
    const bool changed = QuietHoursActive.exchange(on) != on;
    // The first call only tells the state the island starts with.
    if (first.exchange(false) || !changed) return 0;
    bool indicator;
    {
        std::lock_guard guard(SettingsMutex);
        // The setting is copied out so that SettingsMutex is released before LiveStateMutex is
        // taken; the two are not held together here.
        indicator = PublishedSettings().doNotDisturbIndicator;
    }
    if (!indicator) return 0;
    {
        std::lock_guard guard(LiveStateMutex);
        DoNotDisturbActivity& dnd = SharedLiveState().doNotDisturb;
        dnd.active = true;
        dnd.quietOn = on;
        dnd.endTime = SecondsSinceStart() + 3.0;
    }
    RepaintFlag = true;
    SurfaceIsland();
    return 0;
}
