#pragma once
// Pure steps of the expanded media page: the progress texts and fraction, the visible session
// chips, the session switch fade and the wave energy of the progress bar.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// "%d:%02d" of whole seconds (minutes not split into hours); "0:00" for <= 0 or not a number.
std::wstring FormatTrackTime(double seconds);

struct ProgressTimes {
    double elapsed = 0, duration = 0;
    float fraction = 0;
    std::wstring elapsedText, remainingText;
};
// position and duration in 100 ns units; sampledAt and nowTick are tick counts in ms.
ProgressTimes ComputeProgressTimes(std::int64_t position, std::int64_t duration, bool playing,
                                   std::uint64_t sampledAt, std::uint64_t nowTick, bool dragging, float dragFraction);

// The chips shown for `count` sessions with `shown` the shown one (-1 unknown); -1 is the
// overflow chip standing for the remaining count - 2 sessions.
std::vector<int> VisibleChips(int count, int shown);

struct SessionSwitchFade {
    int phase = 0;  // 0 idle, 1 fading out, 2 waiting, 3 fading in
    double phaseStart = 0, lastDrawn = -1;
    float direction = 1;
    int seen = 0;
    std::wstring pending;
};
struct SessionSwitchInput {
    bool transitions = true;
    int serial = 0;
    int direction = 1;
    std::wstring requested;  // the requested app id (read under the pick lock)
    std::wstring shownAppId;
};
struct SessionSwitchStep {
    float opacity = 1, offset = 0;
    bool forget = false;  // the old session's animations are to be dropped
    bool animating = false;
};
// One frame; `pick` commits a session.
SessionSwitchStep StepSessionSwitch(SessionSwitchFade& fade, const SessionSwitchInput& in, double now,
                                    const std::function<void(const std::wstring&)>& pick);

// The progress bar's wave energy; true while it still moves.
struct WaveEnergy {
    float value = 0;
    double last = -1;
};
bool StepWaveEnergy(WaveEnergy& energy, bool playing, double now);

// "Playing from %s" / "Paused in %s" with the (already translated) pattern's first "%s" replaced.
std::wstring SourceLineText(const std::wstring& pattern, const std::wstring& source);

// The source line's top: under the album, or in its place.
inline float SourceLineTop(bool hasAlbum) { return hasAlbum ? 85.0f : 70.0f; }

// The karaoke fill of line `index` at posMs: to the next line's start, or for the last line the
// duration (ms, when positive) else 4 s; 1 when the line has no length.
struct LyricsLine;
float KaraokeFraction(const std::vector<LyricsLine>& lines, int index, std::int64_t posMs, std::int64_t durationMs);

// One letter of the karaoke line with its box in the line's layout.
struct LetterBox {
    unsigned position = 0, length = 0;
    bool skip = true;
    float left = 0, top = 0, right = 0, bottom = 0;
};
struct LetterCluster {
    unsigned length = 0;
    bool whitespace = false;
};
// Boxes of the clusters; `extent` gives (left, width) of a range, width <= 0 when unknown.
// A cache is valid only when at least one box was found.
bool BuildLetterBoxes(const std::vector<LetterCluster>& clusters, float top, float height,
                      const std::function<std::pair<float, float>(unsigned, unsigned)>& extent,
                      std::vector<LetterBox>& boxes);

// The media lyrics view's spring toward `target` over dt; a gap over 8 lines jumps.
void StepLyricsScroll(float& position, float& velocity, float target, double dt);
// The view's line scale: 0.8 + 0.28 f, shrunk to fit the width but not below 62 %.
float LyricsViewLineScale(float f, float width, float available);
// The view's vertical offset for a line `d` lines from the position.
float LyricsViewLineOffset(float d);
