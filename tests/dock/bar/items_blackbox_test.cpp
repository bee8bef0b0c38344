// The real dock under Wine and Xvfb: its items' icons, glyphs and labels on the screen, the
// icon cache on disk, motion under the pointer, auto-hide, bounces and the user's icon files.
// Under bare Xvfb the layered window shows premultiplied colours over black.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bar/bubble_window.h"
#include "bar/layout.h"
#include "dock/screen_geometry.h"
#include "imaging/png_fixture.h"
#include "shell/app_id.h"
#include "shell/dock_notify.h"
#include "shell/program_icons.h"
#include "shell/program_icons_record.h"
#include "support/dock_program.h"
#include "support/dock_windows.h"
#include "support/files.h"
#include "support/input.h"
#include "support/process.h"
#include "support/screen.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using test::Screenshot;
using test::wait_until;

std::string utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    return s;
}

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
}

using ItemsDock = test::FolderDock;

// The default dock on the 1920 x 1080 screen: Start, File Explorer, a separator, five tray items.
DockGeometry default_geometry(bool auto_hide = false) {
    return test::screen_dock_geometry({0, 0, 1, 0, 0, 0, 0, 0}, {.auto_hide = auto_hide});
}

struct Box {
    int left, top, right, bottom;
    bool operator==(const Box&) const = default;
};
Box slot_box(const DockGeometry& g, std::size_t i) {
    const ItemRect& r = g.layout.items[i];
    const int x = g.bar_origin.x + static_cast<int>(r.x), y = g.bar_origin.y + static_cast<int>(r.y);
    return {x, y, x + static_cast<int>(r.width), y + static_cast<int>(r.height)};
}

int count_pixels(const Screenshot& s, Box b, const std::function<bool(test::Rgb)>& want) {
    int n = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            if (want(s.at(x, y))) ++n;
    return n;
}

bool bright(test::Rgb c) { return c.r > 180 && c.g > 180 && c.b > 180; }
bool not_black(test::Rgb c) { return c.r + c.g + c.b > 60; }

// The bar's colour at rest, seen in the strip between its icons and its lower edge.
bool dock_shown(const DockGeometry& g) {
    const Screenshot s;
    return test::near_colour(s.at(g.bar_origin.x + 40, g.bar_origin.y + static_cast<int>(g.layout.thickness) - 4),
                             {0x2C, 0x2C, 0x2E}, 8);
}

TEST(DockItemsBlackBox, IconsGlyphsLabelsAndTheIconCache) {
    ItemsDock dock(R"({"islandEnabled": false})");
    ASSERT_TRUE(dock.started());
    const DockGeometry g = default_geometry();
    ASSERT_TRUE(wait_until([&] { return dock_shown(g); }, std::chrono::seconds(60)));
    SetCursorPos(10, 10);

    // The Start glyph: white panes on a blue tile.
    const Box start = slot_box(g, 0);
    ASSERT_TRUE(wait_until([&] {
        const Screenshot s;
        const int w = start.right - start.left;
        const test::Rgb pane = s.at(start.left + w * 39 / 100, start.top + w * 39 / 100);
        const test::Rgb tile = s.at(start.left + w * 15 / 100, start.top + w / 2);
        return bright(pane) && tile.b > 180 && tile.r < 150;
    }));

    // Every tray item shows its glyph: light strokes in the middle of each slot.
    {
        const Screenshot s;
        for (std::size_t i = 3; i < 8; ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(count_pixels(s, slot_box(g, i), bright), 8);
        }
    }

    // The icon cache holds File Explorer's record at the bucket of the magnified size.
    std::wstring windir(MAX_PATH, L'\0');
    windir.resize(GetEnvironmentVariableW(L"WINDIR", windir.data(), MAX_PATH));
    std::string explorer = utf8(windir) + "\\explorer.exe";
    for (char& c : explorer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string record = program_icon_file_name(explorer, "", icon_size_bucket(77));
    EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(dock.local() / L"Velmoran" / L"icons" / record); }))
        << record;

    // Hovering File Explorer grows it and shows its name above it; leaving shrinks it back.
    const Box explorer_slot = slot_box(g, 1);
    const int cx = (explorer_slot.left + explorer_slot.right) / 2;
    const Box above_icon{cx - 6, g.bar_origin.y - 14, cx + 6, g.bar_origin.y - 4};
    const Box label_band{cx - 40, g.bar_origin.y - 75, cx + 40, g.bar_origin.y - 30};
    {
        const Screenshot s;
        EXPECT_EQ(count_pixels(s, above_icon, not_black), 0);
        EXPECT_EQ(count_pixels(s, label_band, bright), 0);
    }
    const int y = g.bar_origin.y + static_cast<int>(g.layout.thickness / 2);
    for (int step = 0; step <= 10; ++step) {
        SetCursorPos(cx - 50 + step * 5, y);
        Sleep(20);
    }
    EXPECT_TRUE(wait_until([&] {
        SetCursorPos(cx, y);
        const Screenshot s;
        return count_pixels(s, above_icon, not_black) > 20 && count_pixels(s, label_band, bright) > 10;
    }));
    SetCursorPos(cx, 200);
    EXPECT_TRUE(wait_until([&] {
        const Screenshot s;
        return count_pixels(s, above_icon, not_black) == 0 && count_pixels(s, label_band, bright) == 0;
    }));
}

TEST(DockItemsBlackBox, AutoHideSlidesAwayAndBack) {
    ItemsDock dock(R"({"islandEnabled": false, "autoHide": true})");
    ASSERT_TRUE(dock.started());
    const DockGeometry g = default_geometry(true);
    SetCursorPos(960, 400);
    // The hidden dock has left the screen: no bar pixels where it rests.
    ASSERT_TRUE(wait_until([&] { return FindWindowW(L"VelmoranWindow", nullptr) != nullptr; }, std::chrono::seconds(60)));
    EXPECT_TRUE(wait_until([&] { return !dock_shown(g); }, std::chrono::seconds(30)));
    // The pointer at the screen's lower edge brings it back, leaving sends it away again.
    EXPECT_TRUE(wait_until([&] {
        SetCursorPos(960, 1079);
        return dock_shown(g);
    }));
    SetCursorPos(960, 400);
    EXPECT_TRUE(wait_until([&] { return !dock_shown(g); }));
}

// Start, File Explorer (always first), one pinned app, then the separator and the tray.
DockGeometry one_pin_geometry() { return test::screen_dock_geometry({0, 0, 0, 1, 0, 0, 0, 0, 0}); }

// The dock with one pinned app once it shows: its geometry and the pinned item's slot.
void expect_one_pin_dock_shown(ItemsDock& dock, DockGeometry& g, Box& pin) {
    ASSERT_TRUE(dock.started());
    g = one_pin_geometry();
    ASSERT_TRUE(wait_until([&] { return dock_shown(g); }, std::chrono::seconds(60)));
    pin = slot_box(g, 2);
}

TEST(DockItemsBlackBox, LaunchedAppBouncesThenStops) {
    // The notepad the click starts belongs to the dock, not to the test.
    test::EndProgramsOfClasses launched({L"Notepad"});
    const std::string notepad = utf8(test::system_program(L"notepad.exe"));
    ItemsDock dock(R"({"islandEnabled": false, "pinned": [)" + json_text(notepad) + "]}");
    DockGeometry g;
    Box slot{};
    ASSERT_NO_FATAL_FAILURE(expect_one_pin_dock_shown(dock, g, slot));
    const int cx = (slot.left + slot.right) / 2, cy = (slot.top + slot.bottom) / 2;
    const Box above_icon{cx - 6, g.bar_origin.y - 12, cx + 6, g.bar_origin.y - 2};
    test::click_after_glide({cx, cy});
    // Lifted above the bar while it bounces, resting again once its window is there.
    EXPECT_TRUE(wait_until([&] { return count_pixels(Screenshot(), above_icon, not_black) > 10; },
                           std::chrono::seconds(10)));
    EXPECT_TRUE(wait_until([&] { return count_pixels(Screenshot(), above_icon, not_black) == 0; },
                           std::chrono::seconds(30)));
    EXPECT_TRUE(wait_until([] { return FindWindowW(L"Notepad", nullptr) != nullptr; })) << dock.err();
}

// A part of the screen as read once.
struct Picture {
    Box box{};
    std::vector<test::Rgb> px;
    bool operator==(const Picture&) const = default;
};

Picture read_picture(Box b) {
    const Screenshot s(b.left, b.top, b.right, b.bottom);
    Picture p{b, {}};
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) p.px.push_back(s.at(x, y));
    return p;
}

// How far two readings of the same box are apart: the largest difference of one channel of one
// pixel, and how many pixels differ by more than the tolerance.
struct PictureDifference {
    int worst = 0;
    int pixels = 0;
};
PictureDifference difference(const Picture& a, const Picture& b, int tolerance) {
    PictureDifference d;
    for (std::size_t i = 0; i < std::min(a.px.size(), b.px.size()); ++i) {
        const test::Rgb p = a.px[i], q = b.px[i];
        const int most = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        d.worst = std::max(d.worst, most);
        if (most > tolerance) ++d.pixels;
    }
    return d;
}

// The same pixels draw the same: anything covering a part of the bubble, fading it or moving it
// is far beyond this.
constexpr int kPixelTolerance = 8;

long long ms_between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// Calls `sample` again and again on a thread of its own, `pause_ms` apart, until stopped, and
// keeps the longest time between two calls.
class Poller {
public:
    Poller(std::function<void()> sample, DWORD pause_ms)
        : sample_(std::move(sample)), pause_ms_(pause_ms), thread_([this] { run(); }) {}
    ~Poller() { stop(); }
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Call after stop().
    long long longest_gap_ms() const { return longest_gap_ms_; }

private:
    void run() {
        auto last = std::chrono::steady_clock::now();
        while (!stop_) {
            sample_();
            const auto now = std::chrono::steady_clock::now();
            longest_gap_ms_ = std::max(longest_gap_ms_, ms_between(last, now));
            last = now;
            Sleep(pause_ms_);
        }
    }
    std::function<void()> sample_;
    DWORD pause_ms_;
    std::atomic<bool> stop_{false};
    long long longest_gap_ms_ = 0;
    std::thread thread_;
};

// The bubble's box read every few milliseconds, each reading compared pixel by pixel with the
// steady bubble.
class BubbleWatch {
public:
    explicit BubbleWatch(Picture steady) : steady_(std::move(steady)) {}
    void stop() { poller_.stop(); }
    // Call after stop().
    std::size_t readings_off() const { return off_; }
    void print(const char* what) const {
        std::fprintf(stderr,
                     "%s: bubble %zu readings, longest gap %lld ms, worst pixel difference %d, %zu readings "
                     "off (at most %d pixels, %zu in a row)\n",
                     what, readings_, poller_.longest_gap_ms(), worst_.worst, off_, worst_.pixels, longest_run_);
    }

private:
    void read() {
        const PictureDifference d = difference(read_picture(steady_.box), steady_, kPixelTolerance);
        ++readings_;
        worst_.worst = std::max(worst_.worst, d.worst);
        worst_.pixels = std::max(worst_.pixels, d.pixels);
        run_ = d.pixels ? run_ + 1 : 0;
        if (d.pixels) ++off_;
        longest_run_ = std::max(longest_run_, run_);
    }
    Picture steady_;
    std::size_t readings_ = 0, off_ = 0, run_ = 0, longest_run_ = 0;
    PictureDifference worst_;
    Poller poller_{[this] { read(); }, 2};  // last: it reads the members above
};

BOOL CALLBACK collect_window(HWND hwnd, LPARAM lp) {
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    return TRUE;
}

// The stacking order of the dock's windows, polled every millisecond: the system's list of
// windows is taken in one piece each time. The shown bubble must stand above the visual window,
// and the visual window above the input window.
class StackWatch {
public:
    StackWatch(HWND bubble, HWND visual, HWND input) : bubble_(bubble), visual_(visual), input_(input) {}
    void stop() { poller_.stop(); }
    // Call after stop().
    std::size_t bubble_below() const { return bubble_below_; }
    std::size_t input_above() const { return input_above_; }
    void print(const char* what) const {
        std::fprintf(stderr,
                     "%s: z-order %zu samples, longest gap %lld ms, bubble shown below the visual window in %zu "
                     "(longest %lld ms), input window above it in %zu, bubble hidden in %zu\n",
                     what, samples_, poller_.longest_gap_ms(), bubble_below_, longest_below_ms_, input_above_,
                     hidden_);
    }

private:
    void sample() {
        all_.clear();
        EnumWindows(collect_window, reinterpret_cast<LPARAM>(&all_));
        const auto now = std::chrono::steady_clock::now();
        const auto at = [&](HWND h) { return std::find(all_.begin(), all_.end(), h) - all_.begin(); };
        const bool shown = IsWindowVisible(bubble_) != FALSE;
        ++samples_;
        if (!shown) ++hidden_;
        if (shown && at(bubble_) > at(visual_)) {
            ++bubble_below_;
            if (!below_since_) below_since_ = now;
            longest_below_ms_ = std::max(longest_below_ms_, ms_between(*below_since_, now));
        } else {
            below_since_.reset();
        }
        if (at(input_) < at(visual_)) ++input_above_;
    }
    HWND bubble_, visual_, input_;
    std::vector<HWND> all_;
    std::optional<std::chrono::steady_clock::time_point> below_since_;
    std::size_t samples_ = 0, bubble_below_ = 0, input_above_ = 0, hidden_ = 0;
    long long longest_below_ms_ = 0;
    Poller poller_{[this] { sample(); }, 1};  // last: it reads the members above
};

HWND shown_window_of_class(const wchar_t* name, DWORD pid) {
    for (const test::WindowInfo& w : test::windows_of_class(name, pid))
        if (w.style & WS_VISIBLE) return w.hwnd;
    return nullptr;
}

// The pointer rests on a pinned app and the bubble shows its name. The click that starts it
// makes the item a running one, which builds the dock's scene anew and places the dock again;
// so does a window of another pinned app that opens, and a settings change that shows nothing
// new (an icon for an app that is not on the dock). Throughout, every reading of the screen
// shows the bubble as it stood, and the bubble never stands below the visual window.
TEST(DockItemsBlackBox, TheNameBubbleStaysWhileTheSceneIsRebuilt) {
    test::EndProgramsOfClasses launched({L"Notepad"});
    // Pinned as the dock names them, so that their windows belong to the pins and add no item.
    const std::string notepad = app_id_from_path(utf8(test::system_program(L"notepad.exe")));
    // A small window at the screen's top left, far from the dock.
    const std::wstring mines = test::system_program(L"winemine.exe");
    const std::string config = R"({"islandEnabled": false, "bounceOnOpen": false, "pinned": [)" +
                               json_text(notepad) + ", " + json_text(app_id_from_path(utf8(mines))) + "]";
    ItemsDock dock(config + "}");
    ASSERT_TRUE(dock.started());
    // Start, File Explorer, the two pins, then the separator and the tray.
    const DockGeometry g = test::screen_dock_geometry({0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(wait_until([&] { return dock_shown(g); }, std::chrono::seconds(60)));
    const Box slot = slot_box(g, 2);
    const int cx = (slot.left + slot.right) / 2, cy = (slot.top + slot.bottom) / 2;
    test::glide_to({cx, cy});
    const DWORD pid = dock.process().pid();
    const test::DockWindowSet windows = test::find_dock_window_set(pid, kDockWindowClass);
    ASSERT_TRUE(windows.visual && windows.input);
    // The bubble has faded in once two readings in a row find the same pixels in its window.
    HWND bubble = nullptr;
    Picture steady;
    ASSERT_TRUE(wait_until([&] {
        SetCursorPos(cx, cy);
        bubble = shown_window_of_class(kBubbleWindowClass, pid);
        if (!bubble) return false;
        const auto box = [&] {
            const RECT r = test::window_rect_of(bubble);
            return Box{r.left, r.top, r.right, r.bottom};
        };
        const Picture before = read_picture(box());
        Sleep(100);
        steady = read_picture(box());
        const int text = static_cast<int>(std::count_if(steady.px.begin(), steady.px.end(), bright));
        return text > 20 && steady == before && box() == steady.box;
    })) << dock.err();
    std::fprintf(stderr, "bubble: %d x %d at %d,%d\n", steady.box.right - steady.box.left,
                 steady.box.bottom - steady.box.top, steady.box.left, steady.box.top);

    // The running dots come with the new scenes, in the bar's strip below the magnified icons
    // (read across the whole visual window: the magnified bar is longer than at rest).
    const int bar_bottom = g.bar_origin.y + static_cast<int>(g.layout.thickness);
    const Box strip{static_cast<int>(g.visual_window_rect.left), bar_bottom - 12,
                    static_cast<int>(g.visual_window_rect.right), bar_bottom - 1};
    auto marks = [&] {
        const Screenshot s(strip.left, strip.top, strip.right, strip.bottom);
        return count_pixels(s, strip, [](test::Rgb c) { return !test::near_colour(c, {0x2C, 0x2C, 0x2E}, 12); });
    };
    // Both watches run while `act` changes the dock and for a while after it.
    const auto watched = [&](const char* what, const std::function<void()>& act) {
        BubbleWatch pixels(steady);
        StackWatch stack(bubble, windows.visual, windows.input);
        Sleep(200);
        act();
        pixels.stop();
        stack.stop();
        pixels.print(what);
        stack.print(what);
        EXPECT_EQ(pixels.readings_off(), 0u) << what;
        EXPECT_EQ(stack.bubble_below(), 0u) << what;
        EXPECT_EQ(stack.input_above(), 0u) << what;
    };
    watched("click", [&] {
        const int before = marks();
        test::send_buttons();
        EXPECT_TRUE(wait_until([] { return FindWindowW(L"Notepad", nullptr) != nullptr; })) << dock.err();
        EXPECT_TRUE(wait_until([&] { return marks() > before; }, std::chrono::seconds(10)));
        Sleep(1000);
    });
    test::Child other;
    watched("other app", [&] {
        const int before = marks();
        other = test::Child::start(mines, L"");
        EXPECT_TRUE(wait_until([&] { return test::find_window_of_process(other.pid()) != nullptr; }));
        EXPECT_TRUE(wait_until([&] { return marks() > before; }, std::chrono::seconds(10)));
        Sleep(1000);
    });
    const auto reload = [&](const char* icon) {
        test::write_file(dock.config_path().wstring(), config + R"(, "iconOverrides": {"c:\\absent\\app.exe": )" +
                                                           json_text(icon) + "}}");
        EXPECT_EQ(notify_dock_config_changed(kDockWindowClass), 0u);
        test::pump_for(std::chrono::seconds(3));
    };
    watched("reload", [&] { reload("c:\\absent\\icon.png"); });
    // A topmost window shown later stands above the dock, far from it; placing the dock again
    // puts the dock's windows back above it, the bubble first.
    const test::TopmostWindow later(0, 0, 40, 40);
    const auto stands_above = [](HWND upper, HWND lower) {
        std::vector<HWND> order;
        EnumWindows(collect_window, reinterpret_cast<LPARAM>(&order));
        return std::find(order.begin(), order.end(), upper) < std::find(order.begin(), order.end(), lower);
    };
    ASSERT_TRUE(stands_above(later.get(), bubble));
    watched("reload below another topmost window", [&] { reload("c:\\absent\\other.png"); });
    EXPECT_TRUE(stands_above(bubble, later.get()));
    EXPECT_TRUE(stands_above(windows.visual, later.get()));
}

std::string solid_png(std::uint32_t side) {
    fixture::PngPlan plan;
    plan.width = plan.height = side;
    plan.sample = [](std::uint32_t, std::uint32_t, int c) -> std::uint32_t { return c == 0 || c == 3 ? 255 : 0; };
    const auto bytes = fixture::make_png(plan);
    return std::string(bytes.begin(), bytes.end());
}

int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(DockItemsBlackBox, OverrideIconsAndTheirErrors) {
    test::TempDir files;
    ASSERT_TRUE(test::write_file(files / L"start.png", solid_png(64)));
    ASSERT_TRUE(test::write_file(files / L"huge.png", std::string(16777217, '\0')));
    ASSERT_TRUE(test::write_file(files / L"broken.png", "not an image"));
    const std::string notepad = utf8(test::system_program(L"notepad.exe"));
    const std::string console = utf8(test::system_program(L"cmd.exe"));
    std::string windir(MAX_PATH, '\0');
    windir.resize(GetEnvironmentVariableA("WINDIR", windir.data(), MAX_PATH));
    std::string explorer = windir + "\\explorer.exe";
    for (char& c : explorer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string config = R"({"islandEnabled": false, "pinned": [)" + json_text(notepad) + ", " +
                               json_text(console) + R"(], "iconOverrides": {"velmoran:start": )" +
                               json_text(utf8(files / L"start.png")) + ", " + json_text(explorer) + ": " +
                               json_text(utf8(files / L"gone.png")) + ", " + json_text(notepad) + ": " +
                               json_text(utf8(files / L"huge.png")) + ", " + json_text(console) + ": " +
                               json_text(utf8(files / L"broken.png")) + "}}";
    ItemsDock dock(config);
    ASSERT_TRUE(dock.started());
    // The Start item shows the user's red icon in place of its glyph.
    EXPECT_TRUE(wait_until([&] {
        const Screenshot s;
        int red = 0;
        for (int x = 0; x < 1920; x += 2) {
            const test::Rgb c = s.at(x, 1080 - 45);
            if (c.r > 200 && c.g < 60 && c.b < 60) ++red;
        }
        return red > 10;
    }, std::chrono::seconds(60)));
    const auto line = [](const std::string& id) { return "velmoran: custom icon of `" + id + "`: "; };
    EXPECT_TRUE(wait_until([&] {
        const std::string err = dock.err();
        return occurrences(err, line(explorer)) && occurrences(err, line(notepad)) && occurrences(err, line(console));
    })) << dock.err();
    // A later recomposition (the pointer over the dock) reads no file again.
    SetCursorPos(960, 1040);
    Sleep(1500);
    SetCursorPos(960, 300);
    Sleep(1500);
    const std::string err = dock.err();
    EXPECT_EQ(occurrences(err, line(explorer) + "could not read or write the icon file: "), 1) << err;
    EXPECT_EQ(occurrences(err, line(notepad) + "the file is too large (the limit is 16 MB)"), 1) << err;
    EXPECT_EQ(occurrences(err, line(console) + "unsupported image format (use PNG or ICNS)"), 1) << err;
    EXPECT_EQ(occurrences(err, "custom icon of `velmoran:start`"), 0) << err;
}

}  // namespace
}  // namespace vm
