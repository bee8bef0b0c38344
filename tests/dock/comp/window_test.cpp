// The layer in real layered windows: what a frame presents, frames scheduled through the
// message queue, and the demo program's tree seen in a screenshot of the X screen.
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "base/win.h"
#include "comp/compositor.h"
#include "gfx.h"

using namespace vm::comp;
using namespace comp_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr wchar_t test_class[] = L"VelmoranCompTestWindow";

HWND make_window(int x, int y, int w, int h) {
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = test_class;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_NOREDIRECTIONBITMAP, test_class,
                           L"", WS_POPUP, x, y, w, h, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

struct Window {
    HWND h;
    explicit Window(HWND hwnd) : h(hwnd) {}
    ~Window() {
        if (h) DestroyWindow(h);
    }
};

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// Pumps messages until the condition holds or 30 s pass.
template <class F>
bool pump_until(F done) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        pump();
        if (done()) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return done();
}

}  // namespace

TEST(CompWindowTarget, PresentsOnlyChangesAndOnlyTheirBounds) {
    ASSERT_TRUE(gfx().comp && gfx().device);
    Compositor& c = *gfx().comp;
    // A window as large as the monitor, as a flight's is.
    Window w(make_window(0, 0, 1920, 1080));
    ASSERT_TRUE(w.h);
    auto t = c.create_desktop_window_target(w.h, true);
    ASSERT_TRUE(t.ok()) << t.error().full();
    LONG_PTR ex = GetWindowLongPtrW(w.h, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    EXPECT_FALSE(ex & WS_EX_NOREDIRECTIONBITMAP);
    EXPECT_FALSE(c.create_desktop_window_target(w.h, true).ok());  // one target per window

    auto root = c.create_container_visual();
    auto s = c.create_sprite_visual();
    auto brush = c.create_color_brush(Color::argb(255, 10, 20, 30));
    s->set_brush(brush);
    s->set_size({50, 20});
    s->set_offset({300, 400, 0});
    ASSERT_TRUE(root->children().insert_at_top(s).ok());
    t.value()->set_root(root);
    WindowTarget& target = *t.value();

    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), 1u);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), 1u);  // nothing dirty, nothing presented

    brush->set_color(Color::argb(255, 200, 20, 30));  // a shared brush changed
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), 2u);
    EXPECT_EQ(target.last_bounds(), (RectI{300, 400, 350, 420}));

    s->set_offset({600, 410.5f, 0});
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), 3u);
    EXPECT_EQ(target.last_bounds(), (RectI{600, 410, 650, 431}));

    // A running animation renders every frame until it ends, then nothing.
    gfx().clock = 100;
    auto a = c.create_scalar_key_frame_animation();
    a->insert_key_frame(0, 1);
    a->insert_key_frame(1, 0.2f);
    a->set_duration(from_seconds(1));
    ASSERT_TRUE(s->start_animation("Opacity", a).ok());
    uint64_t before = target.presented_frames();
    for (double at : {100.25, 100.5, 100.75, 101.0}) {
        gfx().clock = at;
        ASSERT_TRUE(c.commit().ok());
    }
    EXPECT_EQ(target.presented_frames(), before + 4);
    EXPECT_FALSE(c.animating());
    gfx().clock = 102;
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), before + 4);

    // A hidden tree still clears what the last frame showed, once.
    s->set_is_visible(false);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), before + 5);
    EXPECT_TRUE(target.last_bounds().empty());

    // Resizing the window draws it again.
    SetWindowPos(w.h, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), before + 6);
}

TEST(CompWindowTarget, ChangesNobodyCanSeePresentNothing) {
    ASSERT_TRUE(gfx().comp && gfx().device);
    Compositor& c = *gfx().comp;
    Window w(make_window(40, 60, 400, 200));
    ASSERT_TRUE(w.h);
    ShowWindow(w.h, SW_SHOWNOACTIVATE);
    auto t = c.create_desktop_window_target(w.h, true);
    ASSERT_TRUE(t.ok()) << t.error().full();
    auto root = c.create_container_visual();
    auto under = c.create_sprite_visual(), over = c.create_sprite_visual(), aside = c.create_sprite_visual();
    auto under_brush = c.create_color_brush(Color::argb(255, 0, 200, 0));
    auto over_brush = c.create_color_brush(Color::argb(255, 200, 0, 0));
    under->set_brush(under_brush);
    over->set_brush(over_brush);
    aside->set_brush(c.create_color_brush(Color::argb(255, 0, 0, 200)));
    for (auto& s : {under, over}) {
        s->set_size({50, 20});
        s->set_offset({20, 30, 0});
    }
    aside->set_size({40, 40});
    aside->set_offset({300, 120, 0});
    for (auto& s : {under, over, aside}) ASSERT_TRUE(root->children().insert_at_top(s).ok());
    t.value()->set_root(root);
    WindowTarget& target = *t.value();
    ASSERT_TRUE(c.commit().ok());
    ASSERT_EQ(target.presented_frames(), 1u);

    // Wholly covered by an opaque sprite: the picture stays the same, so no frame is shown.
    under_brush->set_color(Color::argb(255, 0, 0, 255));
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), 1u);

    // A visible change far from the other sprite shows only itself; both stay right on screen.
    over_brush->set_color(Color::argb(255, 250, 250, 0));
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(target.presented_frames(), 2u);
    HDC screen = GetDC(nullptr);
    COLORREF changed = 0, kept = 0;
    bool shown = pump_until([&] {
        changed = GetPixel(screen, 40 + 45, 60 + 40);
        kept = GetPixel(screen, 40 + 320, 60 + 140);
        return changed == RGB(250, 250, 0) && kept == RGB(0, 0, 200);
    });
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(shown) << std::hex << changed << " " << kept;
}

// A window that must move with the picture (the dock's blur behind the bar) moves in the
// callback: the frame it waits for is on the screen by then, shown on this thread even where
// the frame before went through the presenting thread.
TEST(CompWindowTarget, AfterNextPresentRunsOnceItsFrameIsOnTheScreen) {
    ASSERT_TRUE(gfx().comp && gfx().device);
    Compositor& c = *gfx().comp;
    Window w(make_window(60, 80, 200, 100));
    ASSERT_TRUE(w.h);
    ShowWindow(w.h, SW_SHOWNOACTIVATE);
    auto t = c.create_desktop_window_target(w.h, true);
    ASSERT_TRUE(t.ok()) << t.error().full();
    WindowTarget& target = *t.value();
    auto root = c.create_container_visual();
    auto s = c.create_sprite_visual();
    auto brush = c.create_color_brush(Color::argb(255, 0, 200, 0));
    s->set_brush(brush);
    s->set_size({50, 20});
    s->set_offset({20, 30, 0});
    ASSERT_TRUE(root->children().insert_at_top(s).ok());
    target.set_root(root);
    ASSERT_TRUE(c.commit().ok());  // the whole first picture
    brush->set_color(Color::argb(255, 200, 0, 0));
    ASSERT_TRUE(c.commit().ok());  // a part: to the presenting thread

    HDC screen = GetDC(nullptr);
    std::vector<COLORREF> seen;
    auto look = [&] { seen.push_back(GetPixel(screen, 60 + 45, 80 + 40)); };
    // The sprite moves and changes colour; until its frame the callback waits.
    brush->set_color(Color::argb(255, 0, 0, 250));
    s->set_offset({25, 30, 0});
    target.after_next_present(look);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(c.commit().ok());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], RGB(0, 0, 250));

    // A later call before the frame replaces the earlier; a frame that shows nothing new
    // still answers.
    bool first_ran = false;
    target.after_next_present([&] { first_ran = true; });
    target.after_next_present(look);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_FALSE(first_ran);
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(seen.size(), 2u);  // once

    // Callers of their own (the blur and the name bubble) each keep their latest callback.
    const int blur = 0, bubble = 0;
    std::vector<int> ran;
    target.after_next_present([&] { ran.push_back(1); }, &blur);
    target.after_next_present([&] { ran.push_back(2); }, &bubble);
    target.after_next_present([&] { ran.push_back(3); }, &blur);
    ASSERT_TRUE(c.commit().ok());
    EXPECT_EQ(ran, (std::vector<int>{3, 2}));
    ReleaseDC(nullptr, screen);
}

namespace {

// A compositor that schedules its own frames, showing one green sprite in a window of its own
// once its first frame is presented.
struct ScheduledScene {
    std::unique_ptr<Compositor> made;
    Window w{make_window(50, 50, 100, 100)};
    std::shared_ptr<WindowTarget> t;
    std::shared_ptr<SpriteVisual> s;
    std::shared_ptr<ColorBrush> brush;

    void make() {
        ASSERT_TRUE(gfx().comp && gfx().device);
        auto c = Compositor::create();
        ASSERT_TRUE(c.ok());
        made = std::move(c.value());
        ASSERT_TRUE(made->create_graphics_device(gfx().device->d2d_device()).ok());
        auto target = made->create_desktop_window_target(w.h, true);
        ASSERT_TRUE(target.ok());
        t = target.value();
        s = made->create_sprite_visual();
        brush = made->create_color_brush(Color::argb(255, 0, 128, 0));
        s->set_brush(brush);
        s->set_relative_size({1, 1});
        t->set_root(s);
        ASSERT_TRUE(pump_until([&] { return t->presented_frames() == 1; }));
    }
};

}  // namespace

TEST(CompWindowTarget, FramesFollowChangesThroughTheMessageQueue) {
    ScheduledScene scene;
    ASSERT_NO_FATAL_FAILURE(scene.make());
    Compositor& c = *scene.made;
    EXPECT_FALSE(c.create_graphics_device(gfx().device->d2d_device()).ok());
    auto& s = scene.s;
    auto& brush = scene.brush;
    WindowTarget& target = *scene.t;
    brush->set_color(Color::argb(255, 0, 0, 128));
    ASSERT_TRUE(pump_until([&] { return target.presented_frames() == 2; }));
    pump();
    EXPECT_EQ(target.presented_frames(), 2u);

    // The glow's animation runs on the layer's own frame timer, with no loop driving it.
    auto a = c.create_scalar_key_frame_animation();
    a->insert_key_frame(0, 0);
    a->insert_key_frame(1, 1);
    a->set_duration(from_seconds(0.2));
    // A frame that changes animated values does not post itself another one: draining the
    // queue ends (it would not end before the animation if frames fed the queue). Timer
    // messages stay out of the drain, since on a slow machine a frame may outlast the timer's
    // period and the next tick would always be due.
    auto slow = c.create_scalar_key_frame_animation();
    slow->insert_key_frame(1, 0.5f);
    slow->set_duration(from_seconds(60));
    ASSERT_TRUE(s->start_animation("Opacity", slow).ok());
    int handled = 0;
    MSG m;
    auto next_but_timer = [&m] {
        return PeekMessageW(&m, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
               PeekMessageW(&m, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE);
    };
    while (handled < 1000 && next_but_timer()) {
        DispatchMessageW(&m);
        ++handled;
    }
    EXPECT_LT(handled, 1000);
    ASSERT_TRUE(s->start_animation("Opacity", a).ok());
    ASSERT_TRUE(pump_until([&] { return !c.animating() && s->opacity() == 1; }));
    EXPECT_GT(target.presented_frames(), 2u);
}

TEST(CompWindowTarget, AChangeMadeUnderAHoldIsShownWhenTheLastHoldEnds) {
    ScheduledScene scene;
    ASSERT_NO_FATAL_FAILURE(scene.make());
    Compositor& c = *scene.made;
    auto& brush = scene.brush;
    WindowTarget& target = *scene.t;
    {
        auto outer = c.hold_frames();
        {
            auto inner = c.hold_frames();
            brush->set_color(Color::argb(255, 0, 0, 128));
        }
        // No frame message was posted: the queue shows nothing while a hold lives.
        pump();
        EXPECT_EQ(target.presented_frames(), 1u);
    }
    EXPECT_EQ(target.presented_frames(), 2u);
    // A hold with no change in it commits nothing, and the next change is posted as before.
    { auto idle = c.hold_frames(); }
    pump();
    EXPECT_EQ(target.presented_frames(), 2u);
    brush->set_color(Color::argb(255, 128, 0, 0));
    EXPECT_EQ(target.presented_frames(), 2u);
    ASSERT_TRUE(pump_until([&] { return target.presented_frames() == 3; }));
}

namespace {

std::wstring unix_path(const std::wstring& win) {
    // Test folders live on Wine's Z: drive, which maps to the Unix root.
    std::wstring p = win;
    if (p.size() > 2 && (p[0] == L'Z' || p[0] == L'z') && p[1] == L':') p = p.substr(2);
    for (auto& ch : p) if (ch == L'\\') ch = L'/';
    return p;
}

// Wine starts Unix programs but cannot wait for them: the caller polls for their output.
bool start_unix(std::wstring cmd) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

}  // namespace

TEST(CompDemo, TreeInLayeredWindowShowsOnTheScreen) {
    const int X = 300, Y = 500;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE rd = nullptr, wr = nullptr;
    ASSERT_TRUE(CreatePipe(&rd, &wr, &sa, 0));
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    vm::UniqueHandle read_end(rd);
    std::wstring exe = vm::module_dir() + L"\\comp_demo.exe";
    std::wstring cmd = L"\"" + exe + L"\" " + std::to_wstring(X) + L" " + std::to_wstring(Y);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = wr;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(wr);
    ASSERT_TRUE(started) << "cannot start comp_demo.exe";
    vm::UniqueHandle proc(pi.hProcess), thread(pi.hThread);

    std::string out;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (out.find("ready") == std::string::npos && Clock::now() < deadline) {
        DWORD avail = 0;
        if (!PeekNamedPipe(read_end.get(), nullptr, 0, nullptr, &avail, nullptr)) break;
        if (avail) {
            char buf[256];
            DWORD got = 0;
            if (ReadFile(read_end.get(), buf, sizeof buf, &got, nullptr)) out.append(buf, got);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_NE(out.find("ready"), std::string::npos) << "demo output: " << out;

    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    std::wstring shot = std::wstring(cwd) + L"\\comp_demo_" + std::to_wstring(GetCurrentProcessId()) + L".rgb";
    // xwd, then ImageMagick to raw RGB; the file appears under its name only when complete.
    std::wstring u = unix_path(shot);
    std::wstring shell = L"/bin/sh -c \"xwd -root -silent > " + u + L".xwd && convert xwd:" + u + L".xwd -depth 8 rgb:" +
                         u + L".tmp && mv " + u + L".tmp " + u + L"; rm -f " + u + L".xwd\"";
    bool shot_ok = false;
    std::vector<unsigned char> rgb;
    auto px = [&](int x, int y) {
        size_t i = (static_cast<size_t>(y) * 1920 + x) * 3;
        return std::array<int, 3>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    // The first frame may still be on its way to the X server: take shots until the bar shows.
    auto shot_deadline = Clock::now() + std::chrono::seconds(60);
    while (!shot_ok && Clock::now() < shot_deadline) {
        DeleteFileW(shot.c_str());
        if (!start_unix(shell)) break;
        auto file_deadline = Clock::now() + std::chrono::seconds(30);
        while (GetFileAttributesW(shot.c_str()) == INVALID_FILE_ATTRIBUTES && Clock::now() < file_deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream f(std::filesystem::path(shot), std::ios::binary);
        rgb.assign(std::istreambuf_iterator<char>(f), {});
        if (rgb.size() != 1920u * 1080 * 3) continue;
        auto bar = px(X + 330, Y + 169);
        shot_ok = std::abs(bar[0] - 0x2C) <= 3 && std::abs(bar[2] - 0x2E) <= 3;
    }
    DeleteFileW(shot.c_str());
    if (HWND demo = FindWindowW(L"VelmoranCompDemo", nullptr)) PostMessageW(demo, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(proc.get(), 30000) != WAIT_OBJECT_0) TerminateProcess(proc.get(), 1);
    ASSERT_TRUE(shot_ok) << "the bar's colour never showed at its place";

    struct Point { int x, y; std::array<int, 3> want; const char* what; };
    const Point points[] = {
        {X + 330, Y + 169, {0x2C, 0x2C, 0x2E}, "bar background"},
        {X + 39, Y + 144, {255, 0, 0}, "first icon"},
        {X + 69, Y + 144, {0, 255, 0}, "second icon"},
        {X + 99, Y + 144, {0, 0, 255}, "third icon"},
        {X + 2, Y + 2, {0, 0, 0}, "empty corner of the window"},
        {X + 330, Y + 40, {0, 0, 0}, "above the bar (no label)"},
    };
    for (auto& p : points) {
        SCOPED_TRACE(p.what);
        auto got = px(p.x, p.y);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], p.want[k], 4);
    }
}
