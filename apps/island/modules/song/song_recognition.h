#pragma once
// Song recognition's worker and its seams: the capture source, where the request goes and how
// a link opens. Tests replace them; the island uses the defaults.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "song/song_audio.h"
#include "state/live_state.h"
#include "web/http.h"

extern std::atomic<bool> SongRecognitionRunning;
extern std::atomic<bool> SongRecognitionCancel;
extern std::atomic<std::uint64_t> SongRecognitionGeneration;
extern std::atomic<double> SongRecognitionLastEnd;

inline constexpr wchar_t kSongServiceHost[] = L"amp.shazam.com";
inline constexpr wchar_t kSongUserAgent[] = L"Dalvik/2.1.0 (Linux; U; Android 9; SM-G960F Build/PPR1.180610.011)";

struct SongRecognitionHooks {
    // An opened and started stream, or null when the device cannot be opened.
    std::function<std::unique_ptr<AudioCaptureSource>(bool microphone)> openSource;
    std::function<WebTarget(const std::wstring& host, const std::wstring& path)> resolve;
    std::function<void(const std::wstring& link)> openLink;
    // Starts the worker; false when no thread could be made.
    std::function<bool(std::function<void()>)> startThread;
};
// The defaults, with VELMORAN_TEST_CAPTURE's WAV file in place of the device when set.
SongRecognitionHooks DefaultSongRecognitionHooks();
void SetSongRecognitionHooks(SongRecognitionHooks hooks);

std::string MakeRequestUuid();
// The POST of one request body; HttpResponse.ok only when the whole exchange completed.
HttpResponse PostSongRequest(const WebTarget& target, const std::string& body);
SharedPixels FetchCoverArt(const std::wstring& url);
void RecognizeSong(std::uint64_t token, bool microphone, float seconds);
