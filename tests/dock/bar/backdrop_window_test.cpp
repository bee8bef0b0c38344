// The windows that follow the visual window's frames under Wine. The bar's blur window, with a
// recording accent standing where Windows' entry would answer: its rectangle, rounded clip and
// place in the z-order against the bar on every edge, at rest and magnifying, while it hides,
// and no window at all without the accent. The name bubble's window: where it shows, what it
// shows and when it moves.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "bar/backdrop.h"
#include "bar/bubble_window.h"
#include "bar/item_visuals.h"
#include "bar/layout.h"
#include "bar/scene_rules.h"
#include "support/dock_windows.h"
#include "support/print_rect.h"

namespace vm {
namespace {

class FakeAccent final : public CompositionAccent {
public:
    bool has_entry = true;
    bool refuses = false;  // as Wine's entry answers
    std::vector<AccentState> accents;
    int transitions_off = 0;

    bool available() override { return has_entry; }
    bool set_accent(HWND, const AccentPolicy& p) override {
        accents.push_back(p.state);
        return !refuses;
    }
    bool disable_transitions(HWND) override {
        ++transitions_off;
        return !refuses;
    }
};

ScreenRect rect_of(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return {r.left, r.top, r.right, r.bottom};
}

using test::TopmostWindow;

// A default dock's geometry on a 1920 x 1080 screen: Start, two apps, a separator, two more.
DockGeometry geometry(DockEdge edge) {
    const std::vector<std::uint8_t> shapes = {0, 0, 0, 1, 0, 0};
    GeometryInput in;
    in.monitor = {0, 0, 1920, 1080};
    in.edge = edge;
    in.edge_gap = 8;
    in.k = 77.0f / 48.0f;
    in.metrics = requested_metrics(48, 12, 9, 1);
    return compute_geometry(shapes, in);
}

constexpr std::uint32_t kRoundness = 30;  // a radius below half the thickness

// The frame of the bar with the pointer over its second app, magnifying by `magnify` and
// hidden by `hide` (the share of the hide slide).
BackdropFrame frame_of(const DockGeometry& g, float magnify, float hide) {
    VisualInputs in;
    in.pointer_inside = magnify > 0;
    in.magnify = magnify;
    in.cursor_along = g.layout.items[1].x + g.layout.items[1].width / 2;
    in.hide = hide;
    in.hide_at_rest = true;
    const ItemFrame f = compute_item_frame(g, in);
    BackdropFrame b;
    b.blur = true;
    b.visual_shown = true;
    b.visual_window = g.visual_window_rect;
    b.background = f.background;
    b.slide = f.root_offset;
    b.opacity = f.root_opacity;
    b.corner_radius = corner_radius(kRoundness, g.layout.thickness);
    return b;
}

// The bar on the screen by the dock's own screen mapping, for the same magnification.
ScreenRect bar_on_screen(const DockGeometry& g, float magnify) {
    const MagnifiedLayout m = magnify_layout(g.layout, g.layout.items[1].x + g.layout.items[1].width / 2, magnify,
                                             g.magnify_range, g.magnify_factor);
    return bar_rect_to_screen(g.edge, g.bar_origin, g.layout.thickness, m.start, 0, m.end, g.layout.thickness);
}

bool within(const ScreenRect& a, const ScreenRect& b, int slack) {
    return std::abs(a.left - b.left) <= slack && std::abs(a.top - b.top) <= slack &&
           std::abs(a.right - b.right) <= slack && std::abs(a.bottom - b.bottom) <= slack;
}

struct RegionShape {
    RECT box{};
    bool top_left_corner = true, inner_edge_middle = false, centre = false;
};

RegionShape region_of(HWND h) {
    RegionShape s;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(h, region) != ERROR) {
        GetRgnBox(region, &s.box);
        const int w = s.box.right - s.box.left, hgt = s.box.bottom - s.box.top;
        s.top_left_corner = PtInRegion(region, s.box.left, s.box.top) != FALSE;
        s.inner_edge_middle = PtInRegion(region, s.box.left + w / 2, s.box.top) != FALSE;
        s.centre = PtInRegion(region, s.box.left + w / 2, s.box.top + hgt / 2) != FALSE;
    }
    DeleteObject(region);
    return s;
}

TEST(DockBackdropWindow, FollowsTheBarOnEveryEdgeAtRestAndMagnifying) {
    for (DockEdge edge : {DockEdge::Bottom, DockEdge::Top, DockEdge::Left, DockEdge::Right}) {
        const DockGeometry g = geometry(edge);
        TopmostWindow visual(g.visual_window_rect);
        TopmostWindow input(g.input_rect);  // the dock's other topmost window, made later
        SetWindowPos(visual.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        FakeAccent accent;
        DockBackdrop backdrop(accent);
        ScreenRect at_rest;
        for (float magnify : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "edge " << int(edge) << " magnify " << magnify);
            const auto placement = backdrop_placement(frame_of(g, magnify, 0));
            ASSERT_TRUE(placement);
            backdrop.sync(visual.get(), placement);
            HWND w = backdrop.window();
            ASSERT_TRUE(w);
            EXPECT_TRUE(IsWindowVisible(w));
            const ScreenRect got = rect_of(w);
            // Exact at rest; while magnifying the ends are fractional and the screen mapping
            // rounds outward, so a pixel may differ.
            EXPECT_TRUE(within(got, bar_on_screen(g, magnify), magnify > 0 ? 1 : 0)) << testing::PrintToString(got);
            if (magnify == 0) at_rest = got;
            else EXPECT_GT(is_vertical(edge) ? got.height() : got.width(),
                           is_vertical(edge) ? at_rest.height() : at_rest.width());
            // Clipped to the bar's rounded rectangle.
            const RegionShape shape = region_of(w);
            EXPECT_EQ(shape.box.right - shape.box.left, got.width());
            EXPECT_EQ(shape.box.bottom - shape.box.top, got.height());
            EXPECT_FALSE(shape.top_left_corner);
            EXPECT_TRUE(shape.inner_edge_middle);
            EXPECT_TRUE(shape.centre);
            // Directly behind the visual window, above the input window.
            EXPECT_EQ(GetWindow(visual.get(), GW_HWNDNEXT), w);
            EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
            EXPECT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
        }
        // The accent is set once, when the window is made.
        EXPECT_EQ(accent.accents, std::vector<AccentState>{AccentState::BlurBehind});
        EXPECT_EQ(accent.transitions_off, 1);
    }
}

TEST(DockBackdropWindow, KeepsItsPlaceAsTheBarHidesAndWindowsAreStackedBetween) {
    const DockGeometry g = geometry(DockEdge::Bottom);
    TopmostWindow visual(g.visual_window_rect);
    FakeAccent accent;
    DockBackdrop backdrop(accent);
    backdrop.sync(visual.get(), backdrop_placement(frame_of(g, 0, 0)));
    HWND w = backdrop.window();
    ASSERT_TRUE(w);
    const ScreenRect whole = rect_of(w);

    // Half way down the hide slide: cut at the visual window's bottom, the clip still the bar's.
    backdrop.sync(visual.get(), backdrop_placement(frame_of(g, 0, 0.5f)));
    const ScreenRect half = rect_of(w);
    EXPECT_EQ(half.left, whole.left);
    EXPECT_EQ(half.right, whole.right);
    EXPECT_GT(half.top, whole.top);
    EXPECT_EQ(half.bottom, std::min(g.visual_window_rect.bottom, half.top + whole.height()));
    const RegionShape shape = region_of(w);
    EXPECT_EQ(shape.box.bottom - shape.box.top, whole.height());
    EXPECT_TRUE(IsWindowVisible(w));

    // All the way out: hidden; back: shown again where it was.
    backdrop.sync(visual.get(), backdrop_placement(frame_of(g, 0, 1)));
    EXPECT_FALSE(IsWindowVisible(w));
    backdrop.sync(visual.get(), backdrop_placement(frame_of(g, 0, 0)));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(rect_of(w), whole);

    // The visual window hidden (a full-screen window in front): hidden with it.
    BackdropFrame hidden = frame_of(g, 0, 0);
    hidden.visual_shown = false;
    backdrop.sync(visual.get(), backdrop_placement(hidden));
    EXPECT_FALSE(IsWindowVisible(w));
    backdrop.sync(visual.get(), backdrop_placement(frame_of(g, 0, 0)));
    EXPECT_TRUE(IsWindowVisible(w));

    // A window put between them (a flight below the visual window): the next frame restacks.
    TopmostWindow flight({0, 0, 100, 100});
    SetWindowPos(flight.get(), visual.get(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(GetWindow(visual.get(), GW_HWNDNEXT), flight.get());
    backdrop.sync(visual.get(), backdrop_placement(frame_of(g, 0, 0)));
    EXPECT_EQ(GetWindow(visual.get(), GW_HWNDNEXT), w);
    EXPECT_EQ(GetWindow(w, GW_HWNDNEXT), flight.get());
}

// Stands for the visual window's composition target: a frame reaches the screen when the test
// presents it.
class FakePresents final : public FramePresents {
public:
    int asked = 0;
    void after_next_present(std::function<void()> f, const void*) override {
        due_ = std::move(f);
        ++asked;
    }
    void present() {
        if (auto f = std::exchange(due_, nullptr)) f();
    }

private:
    std::function<void()> due_;
};

// Frames built faster than they are presented, as while the bar magnifies and slides: the
// window stays where the frame on the screen has the bar, and moves at that frame's present.
TEST(DockBackdropWindow, MovesWithThePresentedFrame) {
    const DockGeometry g = geometry(DockEdge::Bottom);
    TopmostWindow visual(g.visual_window_rect);
    FakeAccent accent;
    DockBackdrop backdrop(accent);
    FakePresents presents;
    backdrop.window_changed(visual.get(), true, g.visual_window_rect);
    backdrop.frame_built(visual.get(), frame_of(g, 0, 0), &presents);
    EXPECT_FALSE(backdrop.shown());  // the first picture is not on the screen yet
    presents.present();
    HWND w = backdrop.window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(IsWindowVisible(w));
    const ScreenRect rest = rect_of(w);
    EXPECT_EQ(rest, bar_on_screen(g, 0));

    // Magnifying over two frames, shown together by one present.
    backdrop.frame_built(visual.get(), frame_of(g, 0.4f, 0), &presents);
    EXPECT_EQ(rect_of(w), rest);
    backdrop.frame_built(visual.get(), frame_of(g, 1, 0), &presents);
    EXPECT_EQ(rect_of(w), rest);
    presents.present();
    const ScreenRect magnified = rect_of(w);
    EXPECT_TRUE(within(magnified, bar_on_screen(g, 1), 1)) << testing::PrintToString(magnified);
    EXPECT_EQ(region_of(w).box.right - region_of(w).box.left, magnified.width());

    // A frame that leaves the bar where it is asks for no present.
    const int asked = presents.asked;
    backdrop.frame_built(visual.get(), frame_of(g, 1, 0), &presents);
    EXPECT_EQ(presents.asked, asked);

    // Sliding out: the window keeps the shown frame's place until the slide is presented.
    backdrop.frame_built(visual.get(), frame_of(g, 1, 0.5f), &presents);
    EXPECT_EQ(rect_of(w), magnified);
    presents.present();
    EXPECT_GT(rect_of(w).top, magnified.top);
    backdrop.frame_built(visual.get(), frame_of(g, 1, 1), &presents);
    EXPECT_TRUE(IsWindowVisible(w));
    presents.present();
    EXPECT_FALSE(IsWindowVisible(w));

    // A present that comes after the blur is gone calls back into nothing.
    auto gone = std::make_unique<DockBackdrop>(accent);
    gone->window_changed(visual.get(), true, g.visual_window_rect);
    gone->frame_built(visual.get(), frame_of(g, 0, 0), &presents);
    gone.reset();
    presents.present();
}

TEST(DockBackdropWindow, NoWindowWithoutTheAccent) {
    const DockGeometry g = geometry(DockEdge::Bottom);
    TopmostWindow visual(g.visual_window_rect);
    const auto placement = backdrop_placement(frame_of(g, 0, 0));
    ASSERT_TRUE(placement);
    {
        // No entry (or a build before it): nothing is made or asked.
        FakeAccent accent;
        accent.has_entry = false;
        DockBackdrop backdrop(accent);
        backdrop.sync(visual.get(), placement);
        EXPECT_EQ(backdrop.window(), nullptr);
        EXPECT_TRUE(accent.accents.empty());
    }
    {
        // An entry that refuses: the window it was tried on is gone and is not made again.
        FakeAccent accent;
        accent.refuses = true;
        DockBackdrop backdrop(accent);
        for (int i = 0; i < 3; ++i) backdrop.sync(visual.get(), placement);
        EXPECT_EQ(backdrop.window(), nullptr);
        EXPECT_EQ(accent.accents.size(), 1u);
        EXPECT_EQ(FindWindowW(kBackdropWindowClass, nullptr), nullptr);
        // Frames of a magnifying bar then wait for no present: there is no blur to move.
        FakePresents presents;
        backdrop.window_changed(visual.get(), true, g.visual_window_rect);
        for (float magnify : {0.0f, 0.5f, 1.0f}) backdrop.frame_built(visual.get(), frame_of(g, magnify, 0), &presents);
        EXPECT_EQ(presents.asked, 0);
    }
}

// Wine has the entry but refuses every call, so the dock there keeps its plain background.
TEST(DockBackdropWindow, UnderWineTheSystemEntryMakesNoWindow) {
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) GTEST_SKIP() << "not Wine";
    const DockGeometry g = geometry(DockEdge::Bottom);
    TopmostWindow visual(g.visual_window_rect);
    DockBackdrop backdrop;
    backdrop.sync(visual.get(), backdrop_placement(frame_of(g, 0, 0)));
    EXPECT_EQ(backdrop.window(), nullptr);
    EXPECT_EQ(FindWindowW(kBackdropWindowClass, nullptr), nullptr);
}

// The screen's pixel at p equals want within a second (another connection to the display may
// still be carrying the window's last update).
bool screen_shows(POINT p, COLORREF want) {
    HDC screen = GetDC(nullptr);
    COLORREF seen = CLR_INVALID;
    for (int i = 0; i < 100 && seen != want; ++i) {
        if (i) Sleep(10);
        seen = GetPixel(screen, p.x, p.y);
    }
    ReleaseDC(nullptr, screen);
    return seen == want;
}

// A label's picture: its left half one colour, its right half another, both opaque.
BubblePicture two_colour_picture(int w, int h, std::uint32_t left, std::uint32_t right) {
    BubblePicture p{w, h, {}};
    p.px.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = x < w / 2 ? left : right;
    return p;
}

// The bubble shows each frame's label where the frame has it once that frame is presented, its
// picture drawn once per label, directly above the visual window; cut at the visual window's
// edge from the picture's matching part; gone with the label.
TEST(DockBubbleWindow, ShowsTheLabelWhereThePresentedFrameHasIt) {
    const ScreenRect area{100, 900, 1100, 1080};
    TopmostWindow visual(area);
    static const int first = 0, second = 0;
    int drawn = 0;
    auto picture = [&](const void* label) -> std::optional<BubblePicture> {
        ++drawn;
        return label == &first ? two_colour_picture(40, 20, 0xFF3366CCu, 0xFFCC6633u)
                               : two_colour_picture(60, 24, 0xFF22AA44u, 0xFF22AA44u);
    };
    auto frame = [&](const void* label, FloatPoint at) {
        BubbleFrame f;
        f.label = label;
        f.at = at;
        f.width = label == &first ? 40.0f : 60.0f;
        f.height = label == &first ? 20.0f : 24.0f;
        return f;
    };
    BubbleWindow bubble;
    FakePresents presents;
    bubble.window_changed(visual.get(), true, area);
    bubble.frame_built(visual.get(), frame(&first, {300, 20}), &presents, picture);
    EXPECT_FALSE(bubble.shown());  // not before its frame is on the screen
    presents.present();
    HWND w = bubble.window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(rect_of(w), (ScreenRect{400, 920, 440, 940}));
    EXPECT_EQ(GetWindow(visual.get(), GW_HWNDPREV), w);
    EXPECT_TRUE(screen_shows({405, 930}, RGB(0x33, 0x66, 0xCC)));
    EXPECT_TRUE(screen_shows({435, 930}, RGB(0xCC, 0x66, 0x33)));

    // Moving over two frames shown by one present: only that present moves it.
    bubble.frame_built(visual.get(), frame(&first, {305, 19}), &presents, picture);
    bubble.frame_built(visual.get(), frame(&first, {310, 18}), &presents, picture);
    EXPECT_EQ(rect_of(w), (ScreenRect{400, 920, 440, 940}));
    presents.present();
    EXPECT_EQ(rect_of(w), (ScreenRect{410, 918, 450, 938}));
    EXPECT_TRUE(screen_shows({415, 928}, RGB(0x33, 0x66, 0xCC)));

    // Another label, then the first again: each picture is drawn once per change of label.
    bubble.frame_built(visual.get(), frame(&second, {500, 16}), &presents, picture);
    presents.present();
    EXPECT_EQ(rect_of(w), (ScreenRect{600, 916, 660, 940}));
    EXPECT_TRUE(screen_shows({630, 928}, RGB(0x22, 0xAA, 0x44)));
    EXPECT_EQ(drawn, 2);

    // Past the visual window's left edge: the part inside, taken from the picture's right.
    bubble.frame_built(visual.get(), frame(&first, {-30, 20}), &presents, picture);
    presents.present();
    EXPECT_EQ(rect_of(w), (ScreenRect{100, 920, 110, 940}));
    EXPECT_TRUE(screen_shows({105, 930}, RGB(0xCC, 0x66, 0x33)));
    EXPECT_EQ(drawn, 3);

    // The visual window put back above everything: the bubble goes above it again.
    SetWindowPos(visual.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    bubble.window_changed(visual.get(), true, area);
    EXPECT_EQ(GetWindow(visual.get(), GW_HWNDPREV), w);

    // No label: gone once that frame is presented; the visual window hidden: gone at once.
    bubble.frame_built(visual.get(), frame(nullptr, {}), &presents, picture);
    EXPECT_TRUE(IsWindowVisible(w));
    presents.present();
    EXPECT_FALSE(IsWindowVisible(w));
    bubble.frame_built(visual.get(), frame(&first, {300, 20}), &presents, picture);
    presents.present();
    EXPECT_TRUE(IsWindowVisible(w));
    bubble.window_changed(visual.get(), false, area);
    EXPECT_FALSE(IsWindowVisible(w));

    // A present that comes after the bubble is gone calls back into nothing.
    auto gone = std::make_unique<BubbleWindow>();
    gone->window_changed(visual.get(), true, area);
    gone->frame_built(visual.get(), frame(&first, {300, 20}), &presents, picture);
    gone.reset();
    presents.present();
}

// A rebuilt scene gives every label a new visual: the bubble keeps showing what it shows until a
// frame of the new scene is presented, and a new label that looks the same leaves the window as
// it is. A restack only restacks; once the visual window shows again after hiding, the bubble
// waits for a frame presented after the show.
TEST(DockBubbleWindow, KeepsItsPictureAcrossARebuiltSceneAndWaitsAfterAShow) {
    const ScreenRect area{100, 900, 1100, 1080};
    TopmostWindow visual(area);
    // A label of the first scene and one of the rebuilt scenes; `green` changes how it looks.
    static const int first = 0, first_again = 0;
    bool green = false;
    int drawn = 0;
    auto picture = [&](const void*) -> std::optional<BubblePicture> {
        ++drawn;
        return green ? two_colour_picture(40, 20, 0xFF22AA44u, 0xFF22AA44u)
                     : two_colour_picture(40, 20, 0xFF3366CCu, 0xFFCC6633u);
    };
    auto frame = [](const void* label, FloatPoint at) {
        BubbleFrame f;
        f.label = label;
        f.at = at;
        f.width = 40.0f;
        f.height = 20.0f;
        return f;
    };
    BubbleWindow bubble;
    FakePresents presents;
    bubble.window_changed(visual.get(), true, area);
    bubble.frame_built(visual.get(), frame(&first, {300, 20}), &presents, picture);
    presents.present();
    HWND w = bubble.window();
    ASSERT_TRUE(w);
    ASSERT_TRUE(IsWindowVisible(w));
    const std::uint64_t given = bubble.pictures_given();

    // The scene is rebuilt and the visual window placed again: nothing changes on the screen.
    bubble.forget_pictures();
    bubble.window_changed(visual.get(), true, area);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(rect_of(w), (ScreenRect{400, 920, 440, 940}));
    bubble.frame_built(visual.get(), frame(&first_again, {300, 20}), &presents, picture);
    EXPECT_TRUE(IsWindowVisible(w));
    presents.present();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(screen_shows({405, 930}, RGB(0x33, 0x66, 0xCC)));
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(bubble.pictures_given(), given);

    // Rebuilt again, with a label whose visual took the old one's address but looks different:
    // drawn anew, and shown without the window ever hiding.
    green = true;
    bubble.forget_pictures();
    bubble.window_changed(visual.get(), true, area);
    EXPECT_TRUE(IsWindowVisible(w));
    bubble.frame_built(visual.get(), frame(&first_again, {300, 20}), &presents, picture);
    EXPECT_EQ(drawn, 3);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(screen_shows({405, 930}, RGB(0x33, 0x66, 0xCC)));
    presents.present();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(screen_shows({405, 930}, RGB(0x22, 0xAA, 0x44)));

    // The visual window put back above everything: the bubble goes above it, its picture kept.
    const std::uint64_t given_before_restack = bubble.pictures_given();
    SetWindowPos(visual.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    bubble.window_changed(visual.get(), true, area);
    EXPECT_EQ(GetWindow(visual.get(), GW_HWNDPREV), w);
    EXPECT_EQ(bubble.pictures_given(), given_before_restack);

    // Hidden with the visual window; shown again only with a frame presented after the show.
    bubble.window_changed(visual.get(), false, area);
    EXPECT_FALSE(IsWindowVisible(w));
    bubble.window_changed(visual.get(), true, area);
    EXPECT_FALSE(IsWindowVisible(w));
    bubble.frame_built(visual.get(), frame(&first_again, {320, 20}), &presents, picture);
    EXPECT_FALSE(IsWindowVisible(w));
    presents.present();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(rect_of(w), (ScreenRect{420, 920, 460, 940}));
    EXPECT_EQ(GetWindow(visual.get(), GW_HWNDPREV), w);
}

}  // namespace
}  // namespace vm
