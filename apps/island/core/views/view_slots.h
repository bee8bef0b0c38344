#pragma once
// The state the pill's and the expanded host's painters keep from frame to frame, owned by the
// renderer and touched only by the UI thread.
#include <memory>
#include <string>

#include "render/island_renderer.h"
#include "views/media_motion.h"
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

struct ViewSlots {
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
