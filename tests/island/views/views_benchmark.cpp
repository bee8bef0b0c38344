// Run by hand: what one frame of the heaviest views costs the painter, offscreen.
//   wine island_views_benchmark.exe [frames]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text_cut.h"
#include "state/island_shared.h"
#include "render/island_renderer.h"
#include "views/page_frame.h"
#include "views/pill_frame.h"

int main(int argc, char** argv) {
    // No argument means 300 frames. Text that is not a number reads as 0 and is raised to 1, so
    // the divisions and medians below have at least one frame.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    // STATIC is a window class of the system, so none has to be registered. The window is created
    // without WS_VISIBLE and is not shown here; it gives the renderer a target.
    HWND window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    IslandRenderer r;
    // The checks run in order and stop at the first failure, so the renderer is not initialised on
    // a null window. The bitmap has to hold each rectangle drawn below, and `all` repeats its
    // size.
    if (!window || !r.Initialize(window) || !r.EnsureBitmap(520, 300)) {
        std::fprintf(stderr, "no renderer\n");
        return 1;
    }
    IslandSettings s;
    s.quickLookup = s.statusCountdownProgress = true;
    // Built once for the whole run: the scale, font family and text scale it depends on are not
    // changed afterwards.
    r.RebuildTextFormats(s.scale, s.fontFamily, s.textScale);
    FrameSnapshot live;
    live.recentLookups = {{L"serendipity", L"Serendipity", L"luck in finding good things", L""},
                          {L"ephemeral", L"", L"lasting a short time", L""}, {L"apple", L"", L"", L""}};
    live.songRecognition.listenSeconds = 8;
    live.system = {};
    live.system.frameRate = 144;
    live.system.cpu = 92;
    live.notification.text = L"A notification text long enough to scroll through the pill";
    live.notification.appName = L"Mail";
    LookupInputRecord input;
    input.text = L"seren";
    input.caret = 5;
    struct Case {
        const char* name;
        ActivityKind kind;
        D2D1_RECT_F rect;
        bool overlay;
    };
    const Case cases[] = {
        {"lookup panel", ActivityKind::Lookup, D2D1::RectF(40, 20, 480, 220), false},
        {"song recognition", ActivityKind::SongRecognition, D2D1::RectF(100, 100, 420, 164), false},
        {"notification", ActivityKind::Notification, D2D1::RectF(100, 100, 420, 156), false},
        {"timer", ActivityKind::Timer, D2D1::RectF(100, 100, 420, 156), false},
        {"game overlay", ActivityKind::Idle, D2D1::RectF(20, 100, 500, 160), true},
    };
    const IslandRectI all{0, 0, 520, 300};
    // One pill frame of `kind` in `rect`, drawn and presented.
    const auto paint = [&](ActivityKind kind, const D2D1_RECT_F& rect, double now) {
        if (!r.BeginFrame(all)) return false;
        // The palette comes first, because the role brushes on the next line are made from its
        // accent colour.
        PrepareFramePalette(r, s, live, now);
        r.PrepareRoleBrushes(s, r.palette.accent);
        FramePaint p;
        // The frame holds only pointers to the settings, the snapshot and the input, so they must
        // not change before DrawIslandFrame returns.
        p.settings = &s;
        p.snapshot = &live;
        p.kind = kind;
        p.rect = rect;
        p.now = now;
        p.lookupInput = &input;
        DrawIslandFrame(r, p);
        r.EndFrame(POINT{0, 0}, 255, all, all, true, now);
        return true;
    };
    for (const Case& c : cases) {
        s.gameOverlay = c.overlay;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            // A made-up clock of 60 frames a second, so a slow machine draws the same animation
            // steps as a fast one. With 300 frames it runs from 10 to just under 15.
            const double now = 10 + i / 60.0;
            // Moves the start along with the clock, so that each frame is 2 s into the 8 s of
            // listening and the countdown does not run out.
            live.songRecognition.startedAt = now - 2;
            if (!paint(c.kind, c.rect, now)) return 1;
        }
        // This is the mean over all frames, the slower first ones included; the comparisons
        // further down use the median.
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-18s %8.3f ms a frame (%d frames, draw and present)\n", c.name, ms / frames, frames);
    }
    // Texts no one reads to their end in the lookup card, its recent row and the banner: each
    // holds what its state holds, a 50,000-character text cut where it entered; the frame costs
    // what it does with a short text. The two take turns frame by frame, so that a machine busy
    // with other work slows both alike.
    {
        // Appending stops at the first length of 50,000 or more: 2381 times 21 characters is
        // 50,001.
        std::wstring endless;
        while (endless.size() < 50000) endless += L"Panthera leo persica ";
        // Cut once, outside the timing, as the state would hold it. The frames below draw this
        // result and not the endless text.
        const std::wstring cut = vm::cut_for_line(endless);
        const auto compare = [&](const char* name, ActivityKind kind, const D2D1_RECT_F& rect,
                                 const std::function<void(bool)>& longText) {
            std::vector<double> times[2];
            // Twice the frames, because even turns draw the short text and odd ones the long one,
            // which gives each side `frames` samples.
            for (int i = 0; i < 2 * frames; ++i) {
                const double now = 30 + i / 60.0;
                const bool longer = i % 2 == 1;
                // Sets the texts before the clock starts, so that copying the strings is not
                // counted as drawing.
                longText(longer);
                const auto start = std::chrono::steady_clock::now();
                if (!paint(kind, rect, now)) return;
                // The bool serves as the index: 0 collects the short text's times, 1 the long
                // one's.
                times[longer].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            // Sorted so that the middle element is the median, which a few frames held up by other
            // work hardly move. With 300 samples it is the one at index 150.
            for (std::vector<double>& t : times) std::sort(t.begin(), t.end());
            const double shorter = times[0][times[0].size() / 2], longer = times[1][times[1].size() / 2];
            std::printf("%-18s p50 %7.3f ms short, %7.3f ms 50,000 (%d frames each, in turns, draw and present)\n", name,
                        shorter, longer, frames);
            std::printf("%-18s %.2f (50,000-character text cut as it entered / short text, p50)\n",
                        (std::string(name) + " ratio").c_str(), shorter > 0 ? longer / shorter : 0.0);
        };
        const D2D1_RECT_F panel = D2D1::RectF(40, 20, 480, 220), banner = D2D1::RectF(100, 100, 420, 156);
        // Kept because the recent row comparison replaces the list; it is put back right after.
        const std::vector<LookupHistoryEntry> recent = live.recentLookups;
        live.lookup.active = true;
        live.lookup.phase = 2;
        live.lookup.definition = L"The lion is a large cat of the genus Panthera.";
        live.lookup.source = L"Wikipedia";
        compare("card", ActivityKind::Lookup, panel, [&](bool longer) {
            live.lookup.title = longer ? cut : L"Lion";
            live.lookup.subtitle = longer ? cut : L"Species of big cat";
        });
        // Back to the phase without a result. The typed "p" begins the query "panthera", so the
        // single entry matches what was typed.
        live.lookup.phase = 0;
        input.text = L"p";
        input.caret = 1;
        compare("recent row", ActivityKind::Lookup, panel, [&](bool longer) {
            live.recentLookups = {{L"panthera", longer ? cut : L"Panthera leo", L"a big cat", L""}};
        });
        live.recentLookups = recent;
        // Clears the lookup and restores the typed text, so that the following cases start from
        // the state the first ones had.
        live.lookup = LookupState{};
        input.text = L"seren";
        input.caret = 5;
        live.notification.active = true;
        // Far beyond any time the frames reach, so the banner does not end halfway through the
        // measurement.
        live.notification.endTime = 1e9;
        compare("banner", ActivityKind::Notification, banner,
                [&](bool longer) { live.notification.appName = longer ? cut : L"Mail"; });
        live.notification.appName = L"Mail";
    }
    // The media pill playing, in each visual style, with a cover and a lyric line.
    auto cover = std::make_shared<BitmapPixels>();
    cover->id = NextImageId();
    cover->width = cover->height = 96;
    // 96 x 96 pixels of 4 bytes. The size must agree with the width and height above, or the cover
    // would not be complete.
    cover->pixels.assign(96 * 96 * 4, 0xC0);
    live.media.active = live.media.playing = true;
    live.media.title = L"Midnight Drive";
    live.media.artist = L"The Band";
    live.media.thumbnail = cover;
    // Media positions count 100 ns units, so this is 12 s. The second lyric line starts at 10,000
    // ms and is therefore the current one.
    live.media.position = 12 * 10'000'000LL;
    live.lyrics.found = live.lyrics.synced = true;
    // The keys repeat the playing title and artist, which ties the lyrics to this song.
    live.lyrics.titleKey = live.media.title;
    live.lyrics.artistKey = live.media.artist;
    live.lyrics.lines = std::make_shared<const std::vector<LyricsLine>>(
        std::vector<LyricsLine>{{0, L"Lights on the road"}, {10000, L"City lights are calling me home tonight"}});
    s.collapsedLyrics = true;
    s.gameOverlay = false;
    const char* styles[] = {"media pill bars", "media pill orb", "media pill plasma", "media pill led"};
    // Times a view as the first loop does, with `before` called ahead of each frame to change the
    // state. That call lies inside the timed stretch, so it should stay cheap.
    auto run = [&](const char* name, ActivityKind kind, D2D1_RECT_F rect, const std::function<void(int)>& before) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            const double now = 10 + i / 60.0;
            before(i);
            if (!paint(kind, rect, now)) return false;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-18s %8.3f ms a frame (%d frames, draw and present)\n", name, ms / frames, frames);
        return true;
    };
    // The index is both the style's number and the place of its name, so the two have to stay in
    // the same order.
    for (int style = 0; style < 4; ++style) {
        s.spectrumStyle = style;
        if (!run(styles[style], ActivityKind::Media, D2D1::RectF(60, 100, 460, 144), [&](int i) {
                // The levels form a ring of 48: four new ones go in after the last written place,
                // wrapping round, and the count moves on afterwards. In frame 1 the third gets (7
                // + 26) % 10 / 10 = 0.3.
                for (int k = 0; k < 4; ++k) live.audio.levels[(live.audio.count + k) % 48] = float((i * 7 + k * 13) % 10) / 10;
                live.audio.count += 4;
                for (int b = 0; b < 24; ++b) live.audio.bands[b] = float((i + b * 3) % 12) / 12;
            }))
            return 1;
    }
    // A carousel move: the page changes every half second, so the spring runs most frames.
    live.media = MediaInfo{};
    s.weather = s.hardwareMonitor = true;
    // `CurrentPage` lives outside this function. It is set at frame 0, 30, 60 and so on, going 0,
    // 1, 0, and is put back to 0 afterwards.
    if (!run("carousel move", ActivityKind::Idle, D2D1::RectF(70, 40, 450, 224),
             [&](int i) { if (i % 30 == 0) CurrentPage = (i / 30) % 2; }))
        return 1;
    CurrentPage = 0;

    // The expanded media and lyrics pages, their painters alone on a 380 x 184 page: per-frame
    // median and 99th percentile (draw and present).
    live.media = MediaInfo{};
    live.media.active = live.media.playing = true;
    live.media.title = L"Midnight Drive";
    live.media.artist = L"The Band";
    live.media.album = L"Night Roads";
    live.media.sourceName = L"Player";
    live.media.thumbnail = cover;
    live.media.position = 12 * 10'000'000LL;
    live.media.endTime = 200 * 10'000'000LL;
    live.media.positionSampledAt = GetTickCount64();
    live.mediaSessions = {{L"a", L"A", L"A", true, nullptr}, {L"b", L"B", L"B", false, nullptr}};
    live.lyrics.lines = std::make_shared<const std::vector<LyricsLine>>(std::vector<LyricsLine>{
        {0, L"Lights on the road"}, {10000, L"City lights are calling me home tonight"}, {16000, L"Down the line"},
        {22000, L"Where the river bends"}, {30000, L"And the night goes on"}});
    s.mediaTabLyrics = s.karaokeLyrics = s.karaokeLetterGlow = true;
    s.expandedMediaTransitions = true;
    s.progressStyle = 1;  // wavy
    s.spectrumStyle = 2;  // plasma
    // The median of the latest `page` call. Each call overwrites it, so a value to compare against
    // has to be copied out before the next one.
    double lastP50 = 0;
    // Draws one expanded page without DrawIslandFrame, so it has to set up the host flag, the
    // settled geometry and the page context itself. `p` goes to PlaceCover: 0 for the media page,
    // 1 for its lyrics view. `lyricsPage` picks the separate lyrics painter instead.
    auto page = [&](const char* name, float p, bool lyricsPage, const std::function<void(int)>& before) {
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            const double now = 20 + i / 60.0;
            before(i);
            // The same made-up sound as for the pill, but written before the clock starts, so
            // neither it nor `before` counts in the times.
            for (int k = 0; k < 4; ++k) live.audio.levels[(live.audio.count + k) % 48] = float((i * 7 + k * 13) % 10) / 10;
            live.audio.count += 4;
            for (int b = 0; b < 24; ++b) live.audio.bands[b] = float((i + b * 3) % 12) / 12;
            const auto start = std::chrono::steady_clock::now();
            if (!r.BeginFrame(all)) return false;
            PrepareFramePalette(r, s, live, now);
            r.PrepareRoleBrushes(s, r.palette.accent);
            r.host.expandedMediaTransitions = s.expandedMediaTransitions;
            r.palette.geometrySettled = true;
            ExpandedPageContext c;
            c.pageRect = D2D1::RectF(70, 40, 450, 224);
            c.renderer = &r;
            c.live = &live;
            c.settings = &s;
            c.now = now;
            c.mediaReveal = 1;
            // Placed before either painter runs, as both draw from the same context.
            PlaceCover(c, p);
            if (lyricsPage) DrawLyricsPage(c);
            else DrawMediaPage(c);
            r.EndFrame(POINT{0, 0}, 255, all, all, true, now);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        // Picks from the sorted times by share: of 300 the median is at index 150 and the 99th
        // percentile at 297. The upper limit keeps the index inside the list.
        const auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size())))]; };
        std::printf("%-18s p50 %7.3f ms  p99 %7.3f ms a frame (%d frames, draw and present)\n", name, at(0.5), at(0.99),
                    frames);
        lastP50 = at(0.5);
        return true;
    };
    // Works in whole milliseconds, then turns them into 100 ns units: frame 30 is 12,000 + 500 ms,
    // or 125,000,000. From frame 240 on the song passes 16 s, where the next lyric line starts.
    const auto playing = [&](int i) { live.media.position = (12 * 1000 + i * 1000 / 60) * 10'000LL; };
    if (!page("media page", 0, false, playing)) return 1;
    // A new title every 0.5 s: the morph runs on most frames.
    if (!page("title morph", 0, false, [&](int i) {
            playing(i);
            live.media.title = (i / 30) % 2 ? L"Midnight Drive" : L"Midday Ride Home";
        }))
        return 1;
    // Titles no one reads to their end: the page costs what it does with a short one (the
    // reference measured beside it), in title, artist and album alike.
    std::wstring endless;
    while (endless.size() < 50000) endless += L"On and on the road goes ";
    // The phrase has 24 characters, so the loop ends at 50,016, and this brings the text to
    // exactly 50,000.
    endless.resize(50000);
    live.media.title = L"Midnight Drive Again";  // 20 characters
    live.media.artist = L"The Band";
    live.media.album = L"Night Roads";
    if (!page("page, 20 chars", 0, false, playing)) return 1;
    // Copied now, because the next call replaces `lastP50` with the long text's median.
    const double reference = lastP50;
    // These go in uncut, unlike the texts of the lookup card and the banner, so the page itself
    // has to deal with their length.
    live.media.title = live.media.artist = live.media.album = endless;
    if (!page("page, 50,000 chars", 0, false, playing)) return 1;
    std::printf("%-18s %.2f (50,000-character texts / 20-character title, p50)\n", "long text ratio",
                reference > 0 ? lastP50 / reference : 0.0);
    if (!page("lyrics view, 50k", 1, false, playing)) return 1;
    // Short texts again, so that the lyrics cases that follow measure the lyrics and not the
    // title.
    live.media.title = L"Midnight Drive";
    live.media.artist = L"The Band";
    live.media.album = L"Night Roads";
    if (!page("lyrics page glow", 0, true, playing)) return 1;
    if (!page("media lyrics view", 1, false, playing)) return 1;

    // A current lyric line no one reads to its end: the lyrics page costs what it does with a
    // 20-character one, with the karaoke letter glow and without karaoke (the glow rings).
    const auto lyricsWith = [&](const std::wstring& line) {
        live.lyrics.lines = std::make_shared<const std::vector<LyricsLine>>(std::vector<LyricsLine>{
            {0, L"Lights on the road"}, {10000, line}, {60000, L"Down the line"}, {70000, L"Where the river bends"}});
    };
    for (const bool karaoke : {true, false}) {
        s.karaokeLyrics = karaoke;
        const char* names[2][2] = {{"lyrics, 20 chars", "lyrics, 50,000"}, {"no karaoke, 20", "no karaoke, 50,000"}};
        lyricsWith(L"City lights call me.");
        if (!page(names[karaoke ? 0 : 1][0], 0, true, playing)) return 1;
        // Saved before the long line is measured, for the ratio printed at the end of this round.
        const double shortLine = lastP50;
        lyricsWith(endless);
        if (!page(names[karaoke ? 0 : 1][1], 0, true, playing)) return 1;
        std::printf("%-18s %.2f (50,000-character current line / 20-character one, p50)\n",
                    karaoke ? "long lyric ratio" : "no karaoke ratio", shortLine > 0 ? lastP50 / shortLine : 0.0);
    }
    // The loop ends with karaoke off, so it is turned on again for the lyrics view.
    s.karaokeLyrics = true;
    lyricsWith(L"City lights call me.");
    if (!page("lyrics view, 20", 1, false, playing)) return 1;
    const double shortView = lastP50;
    lyricsWith(endless);
    if (!page("lyrics view, 50,000", 1, false, playing)) return 1;
    std::printf("%-18s %.2f (the media page's lyrics view, 50,000-character line / 20-character one, p50)\n",
                "view lyric ratio", shortView > 0 ? lastP50 / shortView : 0.0);
    // A title of 50,000 combining marks stacks no more than a few dozen of them.
    live.media.title = L"Midnight Drive Again";
    if (!page("page, 20 chars", 0, false, playing)) return 1;
    const double plainTitle = lastP50;
    // One letter and 49,999 marks, so the length is the same 50,000 as in the long text case and
    // only the stacking differs.
    live.media.title = L"a" + std::wstring(49999, L'\u0301');
    if (!page("page, 50,000 marks", 0, false, playing)) return 1;
    std::printf("%-18s %.2f (a title of 50,000 combining marks / 20-character title, p50)\n", "marks ratio",
                plainTitle > 0 ? lastP50 / plainTitle : 0.0);
    // The renderer goes before the window it was initialised on.
    r.Release();
    DestroyWindow(window);
    return 0;
}
