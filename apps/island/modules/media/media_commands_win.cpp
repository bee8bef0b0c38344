// The media commands. Seek and transport make one request each on a detached thread; when the
// thread cannot be made, a transport command still presses its media key and a seek is dropped.
#include "media/media_commands.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "base/detached_thread.h"
#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "media/media_names.h"
#include "media/media_selection.h"
#include "media/media_windows.h"
#include "module_services.h"
#include "settings/settings_load.h"

namespace {

// Returns a copy, so the lock is free again before any call to the media service.
std::wstring ShownAppId() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().media.sourceAppId;
}

// Looks for the session with this app id and falls back to the current one when none matches. With
// `currentWhenNoneShown` and an empty id the list is not read at all.
MediaSessionRef FindSession(MediaSessionSource& source, const std::wstring& appId, bool currentWhenNoneShown) {
    MediaSessionRef found;
    if (!source.Manager()) return nullptr;
    if (!(currentWhenNoneShown && appId.empty())) {
        std::vector<MediaSessionRef> sessions;
        if (!source.Sessions(sessions)) return nullptr;
        for (const MediaSessionRef& s : sessions) {
            std::wstring id;
            // Gives up rather than moving on: the unreadable session might be the wanted one, and
            // falling through would send the command to the current session instead.
            if (!s || !s->AppId(id)) return nullptr;
            if (id == appId) return s;
        }
    }
    if (!source.CurrentSession(found)) return nullptr;
    return found;
}

// Each request on a thread of its own, with COM for that thread.
template <class Work>
bool RunDetached(Work work) {
    // Detached from its first instant: a quick request's thread detached after it ended could
    // cost the next press its body (base/detached_thread.h).
    return vm::start_detached_thread([work]() noexcept {
        // Also true when COM was already initialized on the thread, a case that needs its
        // CoUninitialize as well. After a failure there must be none.
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        try {
            // The session source lives inside `work`, so it is released before COM is closed
            // below.
            work(com);
        } catch (const std::exception&) {
            // A failed request changes nothing; the user can press again.
        }
        if (com) CoUninitialize();
    });
}

// Callers run this after releasing MediaSelectionMutex. It stamps the time of the change, wakes
// the waiter on MediaWakeEvent if that exists, and asks for a repaint.
void AfterSelectionChange() {
    MediaSelection::MediaSelectionTime = SecondsSinceStart();
    if (MediaWakeEvent) SetEvent(MediaWakeEvent);
    RepaintFlag = true;
}

class ShellLauncher final : public MediaLauncher {
public:
    void OpenSettings() override {
        ShellExecuteW(nullptr, L"open", L"ms-settings:", nullptr, nullptr, SW_SHOWNORMAL);
    }
    void Launch(const std::wstring& target) override {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // Keeps the shell from showing an error box when the target cannot be opened.
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpFile = target.c_str();
        info.nShow = SW_SHOWNORMAL;
        ShellExecuteExW(&info);
    }
};

}  // namespace

// Passes false, so the session list is searched even when no app id is shown; the current session
// is the fallback.
bool SendSeekCommand(MediaSessionSource& source, const std::wstring& shownAppId, std::int64_t position) {
    MediaSessionRef session = FindSession(source, shownAppId, false);
    return session && session->ChangePlaybackPosition(position);
}

bool SendTransportCommand(MediaSessionSource& source, const std::wstring& shownAppId, int action) {
    // Checked before the source is touched, so an unknown action costs no calls.
    if (action < 0 || action > 2) return false;
    MediaSessionRef session = FindSession(source, shownAppId, true);
    return session && session->Transport(action);
}

void PressMediaKey(int action) {
    static constexpr BYTE keys[] = {0xB1, 0xB3, 0xB0};  // previous, play/pause, next
    // Guards the table index; MediaTransportAsync passes on whatever action it was given.
    if (action < 0 || action > 2) return;
    keybd_event(keys[action], 0, KEYEVENTF_EXTENDEDKEY, 0);
    // Without the key-up the system would take the key as still held down.
    keybd_event(keys[action], 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

void SeekMediaAsync(std::int64_t position) {
    RunDetached([position](bool com) {
        if (!com) return;
        std::unique_ptr<MediaSessionSource> source = CreateMediaSessionSource();
        // The app id is read on the request's own thread, so it is the one shown when the request
        // runs, which may be later than the click.
        SendSeekCommand(*source, ShownAppId(), position);
    });
}

void MediaTransportAsync(int action) {
    const bool started = RunDetached([action](bool com) {
        bool sent = false;
        if (com) {
            std::unique_ptr<MediaSessionSource> source = CreateMediaSessionSource();
            sent = SendTransportCommand(*source, ShownAppId(), action);
        }
        // No session answered: the key still reaches whatever player owns the media keys.
        if (!sent) PressMediaKey(action);
    });
    // The work did not run in this case, so the key is not pressed twice.
    if (!started) PressMediaKey(action);
}

void PickMediaSession(const std::wstring& appId) {
    {
        std::lock_guard guard(MediaSelection::MediaSelectionMutex);
        MediaSelection::PickedMediaSession = appId;
        // Raised under the same lock as the pick, so a reader holding the mutex sees the new id
        // and the new serial together.
        ++MediaSelection::MediaSelectionSerial;
    }
    AfterSelectionChange();
}

void SetPreferredMediaSource(const std::wstring& appId) {
    {
        std::lock_guard guard(MediaSelection::MediaSelectionMutex);
        MediaSelection::PreferredMediaSource = appId;
        // A new preference drops an earlier pick in the same locked step.
        MediaSelection::PickedMediaSession.clear();
        ++MediaSelection::MediaSelectionSerial;
    }
    AfterSelectionChange();
}

std::wstring PreferredMediaSource() { return MediaSelection::CopyChoice().preferred; }

void SwitchMediaSession(const std::wstring& appId) {
    // Positions in the session list, -1 while not found. The first match counts if an app id
    // occurs more than once.
    int shown = -1, clicked = -1;
    {
        std::lock_guard guard(LiveStateMutex);
        const IslandLiveState& live = SharedLiveState();
        for (size_t i = 0; i < live.mediaSessions.size(); ++i) {
            if (shown < 0 && live.mediaSessions[i].sourceAppId == live.media.sourceAppId) shown = int(i);
            if (clicked < 0 && live.mediaSessions[i].sourceAppId == appId) clicked = int(i);
        }
    }
    // Clicking the session already shown has nothing to animate and is picked directly. Two -1
    // values are equal as well but do not mean the same session, hence the second test.
    if (clicked == shown && clicked != -1) return PickMediaSession(appId);
    if (!GetSettingsSnapshot().expandedMediaTransitions) return PickMediaSession(appId);
    {
        std::lock_guard guard(MediaSelection::MediaSelectionMutex);
        // With transitions on, the switch is only noted here; the pick itself is not made in this
        // function.
        MediaSelection::PendingSessionSwitch = appId;
    }
    // With session 2 shown, a click on 0 gives -1 and a click on 3 gives 1. If either is not in
    // the list the direction is 1.
    MediaSelection::SessionSwitchDirection = clicked >= 0 && shown >= 0 && clicked < shown ? -1 : 1;
    // Raised after the pending id and the direction are stored, so code reacting to a new serial
    // finds both in place.
    ++MediaSelection::SessionSwitchSerial;
    RepaintFlag = true;
}

MediaLauncher& ShellMediaLauncher() {
    // Built on first use and kept until the process ends, so the returned reference stays valid.
    static ShellLauncher launcher;
    return launcher;
}

void ActivateMediaSourceApp() { ActivateMediaSourceApp(ShellMediaLauncher()); }

// Brings an open window of the source to the front, and launches the source only if none is found.
void ActivateMediaSourceApp(MediaLauncher& launcher) {
    SourceWindowSearch search;
    std::wstring title;
    {
        std::lock_guard guard(LiveStateMutex);
        // A title above the limit stays empty, which leaves the app id to search by.
        if (SharedLiveState().media.title.size() <= SourceWindowSearch::kTextUnits) title = SharedLiveState().media.title;
        search.appId = SharedLiveState().media.sourceAppId;
    }
    // Lowered once, not once per window.
    search.lowerTitle = LowerMediaText(title);
    if (!search.lowerTitle.empty() || !search.appId.empty()) {
        // Runs after the lock is released, because walking the windows can take a while.
        // EnumWindows returns when the walk is over, so passing the address of a local is fine.
        EnumWindows(MatchSourceWindow, LPARAM(&search));
        // A window matched by title is preferred to one matched by process.
        if (HWND window = search.byTitle ? search.byTitle : search.byProcess) {
            // Bringing a minimized window to the foreground does not restore it, so that comes
            // first.
            if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            return;
        }
    }
    // The file test is passed in, so the planning itself does not touch the disk directly.
    const MediaSourceLaunch plan = PlanMediaSourceLaunch(search.appId, [](const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    });
    switch (plan.kind) {
    case MediaSourceLaunch::Kind::Settings: launcher.OpenSettings(); break;
    case MediaSourceLaunch::Kind::File:
    case MediaSourceLaunch::Kind::AppsFolder: launcher.Launch(plan.target); break;
    case MediaSourceLaunch::Kind::Nothing: break;
    }
}
