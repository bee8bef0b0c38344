#pragma once
// The state the pill's and the expanded host's painters keep from frame to frame, owned by the
// renderer and touched only by the UI thread.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/glyph_entry.h"
#include "render/island_renderer.h"
#include "views/media_motion.h"
#include "views/media_page.h"
#include "views/title_morph.h"
#include "views/visual_motion.h"

// The media pill's lyric or title line.
struct PillLineState {
    LyricLineEntry current;
    bool currentTitleMode = false;
    ComPtr<IDWriteTextLayout> previousLayout;
    float previousWidth = 0, previousHeight = 0;
    bool previousTitleMode = false;
    int index = -2;
    std::wstring title, artist;
    double changeTime = -10;
};

// The media pill's cover and its change animation.
struct PillCoverTransition {
    CoverMotion motion;
    BitmapSlot thumbnail;             // the device bitmap of the media thumbnail
    ComPtr<ID2D1Bitmap> current, old; // shown last, kept for a transition
    float alpha = 0;
    double alphaTime = -1;
};

// The expanded media page.
struct CoverFlipState {
    bool initialised = false;
    double lastDrawn = -1, flipStart = -1;
    std::uint64_t key = 0;
    ComPtr<ID2D1Bitmap> outgoing;
};
struct SessionChipState {
    bool initialised = false;
    int visibleCount = 0;
    double lastDrawn = 0, start = -1;
    float position = 0, from = 0, to = 0;
    float hover[3] = {}, press[3] = {};
    BitmapSlot icons[3];
};
// The title's letter-by-letter change; the lists hold the old title's visible letters and all
// of the new one's.
struct TitleMorphState {
    TitleMorphClock clock;
    std::vector<GlyphEntry> outgoing, incoming;
    MarqueeInfo outgoingInfo, incomingInfo;
    double start = 0;
    float duration = kTitleMorphSeconds, boxWidth = 0;
    void Stop() {
        clock.running = false;
        outgoing.clear();
        incoming.clear();
    }
};
struct MediaPageState {
    SessionSwitchFade fade;
    TitleMorphState morph;
    CoverFlipState flip;
    ChangingTextState artistChange, albumChange;
    MarqueeTextState title, artist, album, source;
    WaveEnergy wave;
    SessionChipState chips;
    ComPtr<ID2D1SolidColorBrush> sourceBrush;
};

// The lyrics page and the media page's lyrics view.
// A line of the lyrics page: its text cut for one line once, and its layouts made once per
// format, so a frame only draws (a lyrics answer may hold lines of any length).
struct LyricsPageLine {
    std::wstring text;
    IDWriteTextFormat* plainFormat = nullptr;
    ComPtr<IDWriteTextLayout> plain;  // LabelFormat
    bool measured = false;
    float width = 0;  // in the lyric format, trailing white space included
    ComPtr<IDWriteTextLayout> lyric;  // the lyric format
    ComPtr<IDWriteTextFormat> shrunkFormat;
    float shrunkSize = 0;
    ComPtr<IDWriteTextLayout> shrunk;  // the line's shrunk format
    // The row as drawn once for the glow rings, which copy it 24 times a frame; kept for the
    // layout, target, colour and size it was drawn for.
    ComPtr<ID2D1Bitmap> ring;
    IDWriteTextLayout* ringLayout = nullptr;
    ComPtr<ID2D1RenderTarget> ringTarget;
    D2D1_COLOR_F ringColour{};
    D2D1_SIZE_U ringPixels{};
};
// The letters of the karaoke line: boxes from the line's layout, built once per line and format.
struct LetterBoxCache {
    std::wstring text;
    IDWriteTextFormat* format = nullptr;
    float width = 0, height = 0;
    ComPtr<IDWriteTextLayout> layout;
    std::vector<LetterBox> boxes;
    bool valid = false;
};
struct LyricsPageState {
    double lastDrawn = -1, fadeTime = -1, scrollStart = -1, lineChange = 0;
    LyricsAppear appear;
    float fade = 0, from = 0, to = 0, position = 0;
    std::wstring linesKey;
    int current = 0, previous = 0;
    ComPtr<IDWriteTextFormat> lyricFormat;
    float lyricSize = 0;
    std::wstring lyricFamily;
    // The lines the cache was made for; at most 17 entries, as the lyric line cache.
    std::shared_ptr<const std::vector<LyricsLine>> cachedLines;
    float cachedWidth = 0;
    std::unordered_map<int, LyricsPageLine> lineCache;
    LetterBoxCache letters;
    GradientSlot sheen;
};
struct MediaLyricsViewState {
    double lastDrawn = -1;
    float level = 0, position = 0, velocity = 0;
    std::wstring linesKey;
    MarqueeTextState title;
    GradientSlot karaoke, glow;
};

struct ViewSlots {
    LyricsPageState lyricsPage;
    MediaLyricsViewState lyricsView;
    MediaPageState mediaPage;
    PillLineState line;
    PillCoverTransition cover;
    NowPlayingVisualState visual;
    TransportButtonState transport;
    ComPtr<ID2D1Geometry> plainTriangle, notchedTriangle;
    bool triangleTried = false;
    PageSpring spring;
    TimedValue mediaReveal, fullReveal, lyricsBlend;
    SizeWatch size;
    GradientSlot clockGlow;
};

ViewSlots& Slots(IslandRenderer& renderer);
