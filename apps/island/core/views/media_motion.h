#pragma once
// The motion of the media pill and the expanded host as values: the lyric line's index and
// slide, the lyrics page's appear level, the paused dots, the cover transition's steps, the page spring, the media reveal,
// the lyrics-mode blend, the page lists and the clock page's privacy notice (pure).
#include <cstdint>
#include <string>
#include <vector>

struct IslandSettings;
struct LyricsLine;

// Centres of the paused dots across a box `width` wide starting at `left`.
std::vector<float> PausedDotCentres(float left, float width);

// Index of the last line whose start is at or before `posMs`; -1 before the first line.
int LyricLineIndexAt(const std::vector<LyricsLine>& lines, std::int64_t posMs);
// Left edge of a lyric line `width` wide in a box from `boxLeft`, `boxWidth` wide, that slides
// once across its time [t1, t2) (milliseconds).
float LyricLineSlideX(float boxLeft, float boxWidth, float width, std::int64_t posMs, std::int64_t t1,
                      std::int64_t t2);
// End of line `index`: the next line's start, else the media's end (ms) when at least 1, else start + 4000.
std::int64_t LyricLineEnd(const std::vector<LyricsLine>& lines, int index, std::int64_t mediaEndMs);
// Playback position in milliseconds for the lyric line.
std::int64_t LyricPositionMs(std::int64_t position100ns, bool playing, std::uint64_t sampledAt, std::uint64_t tickNow,
                             int offsetMs);

// The lyrics page's appear level: 0 while the island changes size, then up to 1 over 0.3 s of
// frames drawn less than 0.25 s apart (a page shown afresh on a settled island starts at 1).
struct LyricsAppear {
    float level = 0;
    double time = -1;  // the last step, -1 never
};
// One frame of the page; true while the page needs the next frame for it (the island is still
// changing size or the level has not reached 1). Everything else on the page that moves comes
// with the expanded island's continuous frames.
bool StepLyricsAppear(LyricsAppear& a, double now, bool geometrySettled);

// The cover transition's bookkeeping (the bitmaps it moves stay with the painter).
struct CoverMotion {
    bool ready = false;
    std::uint64_t key = 0;
    std::wstring title;
    double start = -1;      // running transition, -1 none
    int kind = 0;           // 0 swap, 1 spin
    float direction = 1;
    double lastStart = -10;
    double pendingSpin = -1;
    double previousDraw = -1;
};
struct CoverStep {
    bool keepOld = false;      // the current cover becomes the old one (a swap starts)
    bool releaseOld = false;
    bool releaseAll = false;   // reset: both holders released
    bool running = false;      // a transition or a pending spin: repaint
    float progress = -1;       // u of the running transition
};
// `skipDirection` is the direction of a skip given less than 6 s ago, else +1.
CoverStep StepCover(CoverMotion& m, double now, std::uint64_t key, const std::wstring& title, bool spinOn,
                    float skipDirection);

// The direction of the last skip when it was given less than 6 s ago, else +1.
float RecentSkipDirection(double lastSkipTime, float lastSkipDirection, double now);

// The page spring of the expanded host.
struct PageSpring {
    bool setUp = false;
    float x = 0, u = 0, t = 0;
    int direction = 1, mode = 0, count = 0;
    bool running = false;
    double previous = -1;
};
// One frame of the spring toward page `index` of `count` (mode 0 media pages, 1 widgets);
// returns whether it still runs.
bool StepPageSpring(PageSpring& s, int count, int index, int mode, double now);

// A value with the time of its previous frame.
struct TimedValue {
    float value = 0;
    double previous = -1;
};
// The media reveal toward expansion `e`; returns whether it still moves.
bool StepMediaReveal(TimedValue& q, float e, bool onMediaPage, double now);
// The full-reveal fade for a media reveal; returns whether it still moves.
bool StepFullReveal(TimedValue& fade, float reveal, bool timed, double now);
// The lyrics-mode blend; returns whether it still moves.
bool StepLyricsBlend(TimedValue& blend, bool on, bool shown, float H, double now);

// The content size watcher; returns geometrySettled.
struct SizeWatch {
    float width = -1, height = -1;
    double changedAt = -1;
};
bool WatchSize(SizeWatch& w, float W, float H, double now);

// The expanded media pages in order (IslandPage values); the media page stands at
// MediaPageIndex (input/pointer_map.h).
std::vector<std::uint32_t> MediaPageList(const IslandSettings& s, bool lyricsAvailable);
// The widget carousel's kinds (WidgetPageKind values).
std::vector<std::uint32_t> WidgetPageList(const IslandSettings& s);

// The clock page's privacy notice; empty text when none shows.
struct PrivacyNotice {
    std::wstring text;
    bool cameraColour = false;
};
PrivacyNotice PrivacyNoticeFor(bool mic, bool cam, const std::wstring& micApp, const std::wstring& camApp);

// x^2 (3 - 2x) on x clamped to 0..1, in double.
double SmoothstepD(double x);
