// Run by hand: what one frame of the heaviest views costs the painter, offscreen.
//   wine island_views_benchmark.exe [frames]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "island_shared.h"
#include "render/island_renderer.h"
#include "views/pill_frame.h"

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    HWND window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    IslandRenderer r;
    if (!window || !r.Initialize(window) || !r.EnsureBitmap(520, 300)) {
        std::fprintf(stderr, "no renderer\n");
        return 1;
    }
    IslandSettings s;
    s.quickLookup = s.statusCountdownProgress = true;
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
    for (const Case& c : cases) {
        s.gameOverlay = c.overlay;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            const double now = 10 + i / 60.0;
            live.songRecognition.startedAt = now - 2;
            if (!r.BeginFrame(all)) return 1;
            PrepareFramePalette(r, s, live, now);
            r.PrepareRoleBrushes(s, r.palette.accent);
            FramePaint p;
            p.settings = &s;
            p.snapshot = &live;
            p.kind = c.kind;
            p.rect = c.rect;
            p.now = now;
            p.lookupInput = &input;
            DrawIslandFrame(r, p);
            r.EndFrame(POINT{0, 0}, 255, all, all, true, now);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-18s %8.3f ms a frame (%d frames, draw and present)\n", c.name, ms / frames, frames);
    }
    r.Release();
    DestroyWindow(window);
    return 0;
}
