// Song recognition: the run control on the UI thread and the detached worker that listens,
// builds the signature, asks the service and publishes the outcome. Every worker write checks
// the run's token under LiveStateMutex, so a stale worker changes nothing.
#include "song/song_recognition.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

#include "bitmaps/bitmaps.h"
#include "base/text_cut.h"
#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "song/song_signature.h"
#include "song/wasapi_capture_win.h"
#include "song/wav_capture.h"
#include "web/text.h"

// StartSongRecognition sets this before it launches a worker, and the worker clears it as its last
// act, so one run at a time is in progress.
std::atomic<bool> SongRecognitionRunning{false};
// Cancelling is a request only: the capture loop polls this flag, and RecognizeSong checks it
// again after the service request and after the cover download.
std::atomic<bool> SongRecognitionCancel{false};
std::atomic<std::uint64_t> SongRecognitionGeneration{0};
// The start value lies far enough back that the first run passes the one-second pause: at 0.2 s
// the difference is already 100.2.
std::atomic<double> SongRecognitionLastEnd{-100.0};

namespace {

// Guards the hook set. Callers take a copy through CurrentHooks, so a slow hook such as a link
// launch never runs with this lock held.
std::mutex HooksMutex;
SongRecognitionHooks& Hooks() {
    static SongRecognitionHooks hooks = DefaultSongRecognitionHooks();
    return hooks;
}
SongRecognitionHooks CurrentHooks() {
    std::lock_guard guard(HooksMutex);
    return Hooks();
}

// The WAV file named by VELMORAN_TEST_CAPTURE, read once; empty when the switch is not set.
const std::wstring& TestCapturePath() {
    static const std::wstring path = [] {
        wchar_t buf[MAX_PATH] = {};
        const DWORD n = GetEnvironmentVariableW(L"VELMORAN_TEST_CAPTURE", buf, MAX_PATH);
        // When the buffer is too small the call returns the size it needs, so a result of MAX_PATH
        // or more means no usable path and counts as unset.
        return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
    }();
    return path;
}

// A file that cannot be read yields no bytes, which the WAV parser refuses, so the caller gets
// null just as it does for a device that fails to open.
std::unique_ptr<AudioCaptureSource> OpenDefaultSource(bool microphone) {
    const std::wstring& wav = TestCapturePath();
    if (!wav.empty()) {
        std::ifstream in(wav.c_str(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return WavCaptureSource::Create(std::move(bytes), [] { return SecondsSinceStart(); });
    }
    // The duration is in 100-ns units, so this asks for a one-second buffer.
    return WasapiCaptureSource::Open(microphone, 10000000);
}

// The body moves to the heap because it must outlive this call. The new thread owns and frees it;
// if no thread was created, it is deleted here.
bool StartDetachedThread(std::function<void()> body) {
    auto* heap = new std::function<void()>(std::move(body));
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(p));
            (*fn)();
            return 0;
        },
        heap, 0, nullptr);
    if (!thread) {
        delete heap;
        return false;
    }
    // Closing the handle does not stop the thread, which runs on detached.
    CloseHandle(thread);
    return true;
}

void RequestRepaint() {
    RepaintFlag = true;
    if (HWND w = IslandWindow.load()) PostMessageW(w, WM_ISLAND_REPAINT, 0, 0);
}

// Runs `write` on the record under the lock when the token is still the current run's.
template <typename F>
bool WriteIfCurrent(std::uint64_t token, F write) {
    std::lock_guard guard(LiveStateMutex);
    // StartSongRecognition raises the generation before it takes this lock. An older worker
    // therefore either writes before the new run's reset, which overwrites it, or finds a
    // different number here.
    if (SongRecognitionGeneration.load() != token) return false;
    write(SharedLiveState().songRecognition);
    return true;
}

void SetSongRecognitionOutcome(std::uint64_t token, SongPhase phase, const std::wstring& text, double seconds) {
    WriteIfCurrent(token, [&](SongRecognitionState& s) {
        s.state = int(phase);
        s.message = text;
        s.inputLevel = 0;
        s.deadline = SecondsSinceStart() + seconds;
    });
    RequestRepaint();
}

void FailSongRecognition(std::uint64_t token) {
    SetSongRecognitionOutcome(token, SongPhase::Failed, L"Song recognition failed", 5);
}

// A cancelled run shows no message; its record just becomes inactive.
void DropSongRecognitionResult(std::uint64_t token) {
    WriteIfCurrent(token, [](SongRecognitionState& s) { s.active = false; });
    RequestRepaint();
}

// The cover may be null when its download or decoding failed; the match is published all the same.
void PublishSongMatch(std::uint64_t token, const SongMatch& match, SharedPixels coverArt) {
    WriteIfCurrent(token, [&](SongRecognitionState& s) {
        s.state = int(SongPhase::Matched);
        s.title = vm::cut_for_line(match.title);
        s.artist = vm::cut_for_line(match.artist);
        s.shareLink = match.link;
        s.coverArt = std::move(coverArt);
        s.inputLevel = 0;
        s.deadline = SecondsSinceStart() + 12;
    });
    RequestRepaint();
}

std::uint64_t UnixMilliseconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const std::uint64_t ticks = (std::uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // FILETIME counts 100-ns ticks from 1601. Subtracting the ticks up to 1970 and dividing by
    // 10000 gives Unix milliseconds: 116444736000010000 becomes 1.
    return (ticks - 116444736000000000ull) / 10000;
}

// The whole run stays inside the catch-all, since an exception leaving a noexcept function ends
// the process. The audio source is destroyed within RecognizeSong, so its COM objects are gone
// before CoUninitialize.
void SongRecognitionThreadProc(std::uint64_t token, bool microphone, float seconds) noexcept {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        RecognizeSong(token, microphone, seconds);
    } catch (...) {
        std::fprintf(stderr, "velmoran-island: song recognition stopped by an error\n");
        FailSongRecognition(token);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    // The end time is stored before the running flag drops, so a start that sees the flag clear
    // also measures its pause from this run's end.
    SongRecognitionLastEnd = SecondsSinceStart();
    SongRecognitionRunning = false;
}

}  // namespace

SongRecognitionHooks DefaultSongRecognitionHooks() {
    SongRecognitionHooks h;
    h.openSource = OpenDefaultSource;
    h.resolve = ResolveWebTarget;
    h.openLink = [](const std::wstring& link) {
        ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    };
    h.startThread = StartDetachedThread;
    return h;
}

// RecognizeSong keeps the copy it took at its start, while FetchCoverArt reads the hooks afresh.
void SetSongRecognitionHooks(SongRecognitionHooks hooks) {
    std::lock_guard guard(HooksMutex);
    Hooks() = std::move(hooks);
}

std::string MakeRequestUuid() {
    GUID g = {};
    if (FAILED(CoCreateGuid(&g))) {
        g = GUID{};
        // Without a system GUID only the first field is filled, from the low 32 bits of the uptime
        // in milliseconds.
        g.Data1 = std::uint32_t(GetTickCount64());
    }
    return FormatRequestUuid(g.Data1, g.Data2, g.Data3, g.Data4);
}

HttpResponse PostSongRequest(const WebTarget& target, const std::string& body) {
    HINTERNET session = OpenWebSession(kSongUserAgent);
    if (!session) return {};
    HttpResponse response;
    // The limits are for resolving, connecting, sending and receiving, in milliseconds. If they
    // cannot be set, nothing is sent and the default response goes back.
    if (WinHttpSetTimeouts(session, 8000, 8000, 15000, 20000))
        response = ExchangeOnSession(session, L"POST", target,
                                     L"Content-Type: application/json\r\nContent-Language: en_US\r\n", body);
    WinHttpCloseHandle(session);
    return response;
}

// Null stands for every failure: a refused address, a status other than 200, an empty body or
// bytes that do not decode.
SharedPixels FetchCoverArt(const std::wstring& url) {
    std::wstring host, path;
    if (!SplitHttpsUrl(url, host, path)) return nullptr;
    const HttpResponse r = HttpGetAt(CurrentHooks().resolve(host, path), kSongUserAgent);
    if (!r.ok || r.status != 200 || r.body.empty()) return nullptr;
    auto pixels = std::make_shared<BitmapPixels>();
    if (!DecodeImageBytes(std::vector<std::uint8_t>(r.body.begin(), r.body.end()), *pixels)) return nullptr;
    return pixels;
}

void RecognizeSong(std::uint64_t token, bool microphone, float seconds) {
    const SongRecognitionHooks hooks = CurrentHooks();
    std::unique_ptr<AudioCaptureSource> source = hooks.openSource(microphone);
    if (!source) {
        SetSongRecognitionOutcome(token, SongPhase::Failed, L"Couldn't open the audio device", 6);
        return;
    }
    CaptureLoopEnv env;
    env.now = [] { return SecondsSinceStart(); };
    env.shouldAbort = [] {
        // The zero timeout only polls the event, so this check never delays the capture loop.
        return SongRecognitionCancel.load() || !IslandRunning.load() ||
               (StopEvent && WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0);
    };
    env.wait = [] {
        // Waiting on the stop event rather than sleeping lets a shutdown end the pause early.
        if (StopEvent) WaitForSingleObject(StopEvent, 15);
        else Sleep(15);
    };
    env.publishLevel = [token](float level) {
        WriteIfCurrent(token, [level](SongRecognitionState& s) { s.inputLevel = level; });
        RequestRepaint();
    };
    // Copied, because the source is destroyed before the conversion needs the rate.
    const CaptureFormat format = source->Format();
    CaptureResult captured = RunCaptureLoop(*source, seconds, env);
    // The device is released as soon as listening ends, not held through the signature and the
    // network calls.
    source.reset();
    if (captured.aborted) {
        DropSongRecognitionResult(token);
        return;
    }
    const std::vector<std::int16_t> samples = ConvertTo16k(captured.frames, format.rate);
    captured.frames = {};
    // At 16 kHz, 32000 samples are two seconds; anything shorter is treated like silence.
    if (samples.size() < 32000 || IsQuietRecording(samples)) {
        SetSongRecognitionOutcome(token, SongPhase::NoAudio, L"No audio detected", 5);
        return;
    }
    WriteIfCurrent(token, [](SongRecognitionState& s) {
        s.state = int(SongPhase::Matching);
        s.inputLevel = 0;
        s.deadline = SecondsSinceStart() + 40;
    });
    RequestRepaint();
    const SongSignature signature = BuildSongSignature(samples);
    // At least eight peaks are needed before the service is asked.
    if (signature.PeakCount() <= 7) {
        SetSongRecognitionOutcome(token, SongPhase::NoMatch, L"Not enough detail in the audio", 5);
        return;
    }
    const std::string uri = SongSignatureUri(signature);
    // Sixteen samples make a millisecond at 16 kHz, so 160000 consumed samples are sent as 10000.
    const std::string body = SongRequestBody(signature.consumed / 16, UnixMilliseconds(), uri);
    const std::wstring path = SongRequestPath(MakeRequestUuid(), MakeRequestUuid());
    const HttpResponse response = PostSongRequest(hooks.resolve(kSongServiceHost, path), body);
    // The request blocks without watching the cancel flag, so a cancel made meanwhile takes effect
    // here and the answer is discarded.
    if (SongRecognitionCancel.load()) {
        DropSongRecognitionResult(token);
        return;
    }
    SongMatch match;
    const SongOutcome outcome = DecideSongOutcome(response.ok, response.status, response.body, match);
    if (!outcome.match) {
        SetSongRecognitionOutcome(token, outcome.phase, outcome.text, outcome.seconds);
        return;
    }
    SharedPixels cover = FetchCoverArt(match.coverArtUrl);
    if (SongRecognitionCancel.load()) {
        DropSongRecognitionResult(token);
        return;
    }
    PublishSongMatch(token, match, std::move(cover));
    SurfaceIsland();
}

// Works as a toggle: a call during a run cancels it and starts nothing. While the island is
// manually hidden or the setting is off, the call does neither.
void StartSongRecognition(HWND window) {
    const IslandSettings settings = GetSettingsSnapshot();
    if (!settings.songRecognition) return;
    if (ManuallyHidden.load()) return;
    if (SongRecognitionRunning.load()) {
        SongRecognitionCancel = true;
        return;
    }
    if (SecondsSinceStart() - SongRecognitionLastEnd.load() < 1.0) return;
    if (TextEntryActive.load()) EndTextEntry(window);
    SongRecognitionRunning = true;
    // Cleared before the worker exists, so a cancel left from the previous run cannot stop the new
    // one.
    SongRecognitionCancel = false;
    const std::uint64_t token = ++SongRecognitionGeneration;
    const bool microphone = settings.songRecognitionFromMic;
    const float seconds = float(ClampSongSeconds(settings.songRecognitionSeconds));
    {
        std::lock_guard guard(LiveStateMutex);
        SongRecognitionState& s = SharedLiveState().songRecognition;
        const double now = SecondsSinceStart();
        s.active = true;
        s.state = int(SongPhase::Listening);
        s.fromMicrophone = microphone;
        s.listenSeconds = seconds;
        s.startedAt = now;
        // Leaves 25 seconds beyond the listening time: starting at 100 with 10 seconds gives 135.
        // Later stages replace this deadline with their own.
        s.deadline = now + seconds + 25;
        s.inputLevel = 0;
        // The previous run's result goes in the same locked step that makes the record active, so
        // a reader never sees old titles under a new run.
        s.title.clear();
        s.artist.clear();
        s.shareLink.clear();
        s.message.clear();
        s.coverArt.reset();
    }
    RepaintFlag = true;
    SurfaceIsland();
    const bool started = CurrentHooks().startThread(
        [token, microphone, seconds] { SongRecognitionThreadProc(token, microphone, seconds); });
    if (!started) {
        // Without a worker the run ends here, shown as a failure.
        SongRecognitionRunning = false;
        SongRecognitionLastEnd = SecondsSinceStart();
        FailSongRecognition(token);
    }
}

// The link is copied under the lock and opened after it is released. The record goes inactive in
// every phase, so this also dismisses a run that is still listening, and the worker is then told
// to cancel.
void OpenSongResultLink() {
    std::wstring link;
    {
        std::lock_guard guard(LiveStateMutex);
        SongRecognitionState& s = SharedLiveState().songRecognition;
        if (s.state == int(SongPhase::Matched)) link = s.shareLink;
        s.active = false;
    }
    if (SongRecognitionRunning.load()) SongRecognitionCancel = true;
    if (link.compare(0, 8, L"https://") == 0) CurrentHooks().openLink(link);
    RepaintFlag = true;
}
