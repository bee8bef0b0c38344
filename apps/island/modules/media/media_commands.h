#pragma once
// The island's media controls: seeking, previous / play-pause / next, choosing the shown
// session, and bringing the source application to the front. Called on the UI thread; what
// talks to the media service runs on a detached thread per request.
#include <cstdint>
#include <string>

#include "media/media_source.h"

// The declarations the core calls are in module_services.h: SeekMediaAsync, MediaTransportAsync,
// SwitchMediaSession, SetPreferredMediaSource, PreferredMediaSource, ActivateMediaSourceApp.

// The session a command acts on: the one whose app id the island shows, else (and for a
// transport command at once when none is shown) the current one. False when there is none or a
// call failed.
bool SendSeekCommand(MediaSessionSource& source, const std::wstring& shownAppId, std::int64_t position);
bool SendTransportCommand(MediaSessionSource& source, const std::wstring& shownAppId, int action);
// The media key of a transport action, down and up (extended); nothing for another action.
void PressMediaKey(int action);

// What a click on the media source launches; tests put a recorder in its place.
class MediaLauncher {
public:
    virtual ~MediaLauncher() = default;
    virtual void OpenSettings() = 0;                     // "ms-settings:"
    virtual void Launch(const std::wstring& target) = 0;  // default verb, no error UI
};
MediaLauncher& ShellMediaLauncher();
void ActivateMediaSourceApp(MediaLauncher& launcher);
