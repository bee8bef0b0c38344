#pragma once
// Song recognition's rules without the system: reading captured samples, the capture loop over
// a source, the conversion to 16 kHz, the request and the reading of the answer (pure: no
// windows.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The parts of a mix format the sample reading needs.
struct CaptureFormat {
    std::uint16_t tag = 0;  // 3 float, 0xFFFE extensible
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t extensionSize = 0;
    bool floatSubformat = false;  // extensible with the IEEE float subformat
};
bool IsFloatFormat(const CaptureFormat& f);
float ReadCaptureSample(const std::uint8_t* at, const CaptureFormat& f);
// Appends one mono value per frame, the mean of its channels.
void AppendMixedFrames(const std::uint8_t* data, std::uint32_t frames, const CaptureFormat& f,
                       std::vector<float>& out);

// An opened capture stream: the packets of a shared-mode capture client.
class AudioCaptureSource {
public:
    virtual ~AudioCaptureSource() = default;
    virtual const CaptureFormat& Format() const = 0;
    virtual bool NextPacketSize(std::uint32_t& frames) = 0;
    // data may be null; silent packets count as zero frames of audio.
    virtual bool GetBuffer(const std::uint8_t*& data, std::uint32_t& frames, bool& silent) = 0;
    virtual void ReleaseBuffer(std::uint32_t frames) = 0;
};

// What the capture loop asks of its surroundings.
struct CaptureLoopEnv {
    std::function<double()> now;                  // seconds
    std::function<bool()> shouldAbort;            // cancel, island ending
    std::function<void()> wait;                   // one poll interval (15 ms)
    std::function<void(float)> publishLevel;
};
struct CaptureResult {
    bool aborted = false;
    std::vector<float> frames;  // mono, at most the target
};
std::uint32_t CaptureTarget(float seconds, std::uint32_t rate);
CaptureResult RunCaptureLoop(AudioCaptureSource& source, float seconds, const CaptureLoopEnv& env);

// 16 kHz mono 16-bit, by a windowed sinc unless the rate already is 16 kHz.
std::vector<std::int16_t> ConvertTo16k(const std::vector<float>& values, std::uint32_t rate);
bool IsQuietRecording(const std::vector<std::int16_t>& samples);

// The request.
std::string SongRequestBody(std::uint64_t samplems, std::uint64_t timestamp, const std::string& uri);
std::wstring SongRequestPath(const std::string& firstUuid, const std::string& secondUuid);
// Upper-case 8-4-4-4-12 of a GUID's fields.
std::string FormatRequestUuid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::uint8_t data4[8]);

// The answer.
struct SongMatch {
    std::wstring title, artist, link, coverArtUrl;
};
// 0 match, 1 no match, 2 unexpected answer.
int ParseSongMatch(const std::string& answer, SongMatch& match);
long long JsonValueAt(const std::string& text, const std::string& key);
std::wstring JsonStringAt(const std::string& text, const std::string& key);

enum class SongPhase : int { Listening = 0, Matching = 1, Matched = 2, NoMatch = 3, NoAudio = 4, Failed = 5 };
// What the exchange's result shows: a phase, its text and how long; or a match to publish.
struct SongOutcome {
    bool match = false;
    SongPhase phase = SongPhase::Failed;
    std::wstring text;
    double seconds = 0;
};
SongOutcome DecideSongOutcome(bool answered, int status, const std::string& body, SongMatch& match);

// "https://host/path" split for the cover-art fetch; false for anything else.
bool SplitHttpsUrl(const std::wstring& url, std::wstring& host, std::wstring& path);
int ClampSongSeconds(int value);
