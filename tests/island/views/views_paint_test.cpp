// The pill and its views drawn offscreen: pixels read back from the renderer's DIB at a chosen
// time and settings. Probes sit on text-free points; texts are checked by counting ink in
// their boxes, since fonts differ from machine to machine.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "render/glyph_entry.h"
#include "render/island_renderer.h"
#include "render/text_fit.h"
#include "support/offscreen_island.h"
#include "views/media_views.h"
#include "views/page_frame.h"
#include "views/pill_frame.h"
#include "views/view_context.h"
#include "views/view_slots.h"

namespace {

unsigned A(std::uint32_t p) { return p >> 24; }
unsigned Rc(std::uint32_t p) { return (p >> 16) & 0xFF; }
unsigned Gc(std::uint32_t p) { return (p >> 8) & 0xFF; }
unsigned Bc(std::uint32_t p) { return p & 0xFF; }

std::shared_ptr<BitmapPixels> Solid(std::uint32_t w, std::uint32_t h, std::uint32_t bgra, size_t bytes = 0) {
    auto image = std::make_shared<BitmapPixels>();
    image->id = NextImageId();  // a decoded image: ids are handed out as the decoders do
    image->width = w;
    image->height = h;
    image->pixels.resize(bytes ? bytes : size_t(w) * h * 4);
    for (size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
        image->pixels[i] = std::uint8_t(bgra);
        image->pixels[i + 1] = std::uint8_t(bgra >> 8);
        image->pixels[i + 2] = std::uint8_t(bgra >> 16);
        image->pixels[i + 3] = std::uint8_t(bgra >> 24);
    }
    return image;
}

class PaintTest : public vm::test::OffscreenIslandTest {
protected:
    void SetUp() override {
        OpenRenderer(520, 300);
        if (HasFatalFailure()) return;
        s_.pillOpacity = 1;
        s_.dropShadow = false;
        s_.materialDepth = false;
        s_.contourBorderOn = false;
    }
    bool Frame(const std::function<void()>& draw) {
        const IslandRectI all{0, 0, 520, 300};
        if (!r_.BeginFrame(all)) return false;
        PrepareFramePalette(r_, s_, live_, now_);
        r_.PrepareRoleBrushes(s_, r_.palette.accent);
        draw();
        return r_.EndFrame(POINT{0, 0}, 255, all, all, true, 0);
    }
    bool Paint(ActivityKind kind, D2D1_RECT_F rect, float pop = 1) {
        FramePaint p;
        p.settings = &s_;
        p.snapshot = &live_;
        p.kind = kind;
        p.rect = rect;
        p.pop = pop;
        p.now = now_;
        p.lookupInput = &input_;
        return Frame([&] { DrawIslandFrame(r_, p); });
    }
    std::uint32_t Px(int x, int y) const { return r_.Pixels()[y * r_.CapacityWidth() + x]; }
    // Pixels in a box noticeably brighter than the pill body (text and glyph ink).
    int Ink(int x0, int y0, int x1, int y1, unsigned above = 110) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = Px(x, y);
                if (std::max({Rc(p), Gc(p), Bc(p)}) > above) ++n;
            }
        return n;
    }
    bool Accentish(std::uint32_t p) const { return A(p) > 40 && Bc(p) > Rc(p) + 30; }
    // "Song" by "Band" paused at 10 s of 60, with synced lyrics of its own (the lines to come).
    void PausedSongWithSyncedLyrics() {
        live_.media.active = true;
        live_.media.playing = false;
        live_.media.title = L"Song";
        live_.media.artist = L"Band";
        live_.media.position = 10 * 10000000LL;
        live_.media.endTime = 60 * 10000000LL;
        live_.lyrics.found = live_.lyrics.synced = true;
        live_.lyrics.titleKey = L"Song";
        live_.lyrics.artistKey = L"Band";
    }

    IslandSettings s_;
    FrameSnapshot live_;
    LookupInputRecord input_;
    double now_ = 100;
};

}  // namespace

TEST_F(PaintTest, FrameShapePopShadowAndBackdrop) {
    // Pop 1.025: a 200 x 44 pill is drawn 205 x 45.1 about its centre.
    const D2D1_RECT_F pill = D2D1::RectF(160, 100, 360, 144);
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill, 1.025f));
    EXPECT_GT(A(Px(159, 122)), 200u);
    EXPECT_EQ(A(Px(156, 122)), 0u);
    EXPECT_GT(A(Px(260, 99)), 100u);
    // Default shape: round ends (radius 22), the corner of the box stays empty.
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill));
    EXPECT_EQ(A(Px(161, 101)), 0u);
    // Notch: square top corners, rounded bottom corners.
    s_.shapeNotch = true;
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill));
    EXPECT_EQ(A(Px(161, 101)), 255u);
    EXPECT_EQ(A(Px(161, 143)), 0u);
    s_.shapeNotch = false;
    // The shadow hangs below the pill more than above it.
    s_.dropShadow = true;
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill));
    const unsigned below = A(Px(260, 150)), above = A(Px(260, 96));
    EXPECT_GT(below, 0u);
    EXPECT_GT(below, above);
    // A backdrop material removes the shadow and caps the body at its fill opacity.
    s_.backdropMaterial = 1;
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill));
    EXPECT_EQ(A(Px(260, 150)), 0u);
    EXPECT_NEAR(int(A(Px(200, 104))), int(0.45 * 255), 3);
    s_.backdropMaterial = 0;
    // Strip mode, 10 units high: the bare body, no shadow and no content.
    s_.stripMode = true;
    ASSERT_TRUE(Paint(ActivityKind::Volume, D2D1::RectF(160, 100, 360, 110)));
    EXPECT_EQ(A(Px(260, 116)), 0u);
    EXPECT_EQ(A(Px(260, 105)), 255u);
    EXPECT_EQ(r_.backdropShapes.size(), 1u);
}

TEST_F(PaintTest, ContourFallsBackAndRingCountsPercent) {
    s_.contourBorderOn = true;
    s_.contourBorderMode = 0;
    s_.contourBorderColor = {1, 0, 0, 1};
    const D2D1_RECT_F pill = D2D1::RectF(160, 100, 360, 144);
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill));
    EXPECT_GT(Rc(Px(260, 100)), 120u);  // red outline along the top edge
    s_.contourBorderMode = 1;            // auto: the accent
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill));
    EXPECT_TRUE(Accentish(Px(260, 100)) || Bc(Px(260, 100)) > Rc(Px(260, 100)));
    s_.contourBorderOn = false;
    // Progress 25 %: the ring runs from the top to the right end and no farther.
    live_.progress.percent = 25;
    ASSERT_TRUE(Paint(ActivityKind::Progress, pill));
    const float cx = 260, cy = 122, ax = 106, ay = 28;
    auto onRing = [&](float degrees) {
        const float a = degrees * 3.14159265f / 180;
        return Px(int(std::lround(cx + ax * std::cos(a))), int(std::lround(cy + ay * std::sin(a))));
    };
    EXPECT_TRUE(Accentish(onRing(-60)));
    EXPECT_EQ(A(onRing(60)), 0u);
    EXPECT_EQ(A(onRing(180)), 0u);
    EXPECT_GT(Ink(160, 100, 360, 144), 20);  // "Progress 25%"
}

TEST_F(PaintTest, FlashPulsesAndPrivacyDot) {
    live_.notification.flash = true;
    live_.notification.startedAt = 100;
    const D2D1_RECT_F pill = D2D1::RectF(160, 100, 360, 160);
    struct Case { double age; bool reduced; bool lit; };
    for (const Case& c : {Case{0.35, false, true}, Case{0.7, false, false}, Case{0.7, true, true}, Case{1.45, true, false}}) {
        now_ = 100 + c.age;
        s_.reducedMotion = c.reduced;
        ASSERT_TRUE(Paint(ActivityKind::Notification, pill));
        EXPECT_EQ(A(Px(154, 130)) > 0, c.lit) << c.age << " reduced " << c.reduced;
    }
    // Camera and microphone in use: one dot in the camera colour at (R - 20, cy).
    live_.system.cameraInUse = live_.system.microphoneInUse = true;
    s_.camDotColor = {0, 1, 0, 1};
    s_.micDotColor = {1, 0.5f, 0, 1};
    ASSERT_TRUE(Paint(ActivityKind::Volume, D2D1::RectF(160, 100, 360, 140)));
    const std::uint32_t dot = Px(340, 120);
    EXPECT_GT(Gc(dot), 200u);
    EXPECT_LT(Rc(dot), 60u);
    // A taller pill shows no dot.
    ASSERT_TRUE(Paint(ActivityKind::Volume, D2D1::RectF(160, 100, 360, 170)));
    EXPECT_LT(Gc(Px(340, 135)), 60u);
}

TEST_F(PaintTest, StatusViews) {
    const D2D1_RECT_F pill = D2D1::RectF(100, 100, 420, 156);  // 320 x 56: tile 40, text from 168
    // Battery: low at 15 %, red charge, both rows inked.
    live_.battery = {true, true, false, 15, 3900, 0};
    ASSERT_TRUE(Paint(ActivityKind::Battery, pill));
    EXPECT_GT(Rc(Px(126, 128)), 180u);
    EXPECT_LT(Gc(Px(126, 128)), 120u);
    EXPECT_GT(Ink(168, 112, 406, 127, 60), 10);
    EXPECT_GT(Ink(168, 128, 406, 144), 20);
    // Volume at 50 %: white fill to the middle of the track, none beyond.
    live_.volume.level = 50;
    live_.volume.displayedLevel = 50;
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill));
    const float x0 = 146, x1 = 402, mid = x0 + (x1 - x0) * 0.5f;
    EXPECT_GT(Rc(Px(int(mid) - 6, 128)), 200u);
    EXPECT_LT(Rc(Px(int(mid) + 6, 128)), 150u);
    live_.volume.muted = true;
    ASSERT_TRUE(Paint(ActivityKind::Volume, pill));
    EXPECT_LT(Rc(Px(int(mid) - 6, 128)), 150u);
    // Caps Lock off: the white dot at 0.22 and an "Off" word; on: the green dot.
    live_.lockKeys.capsOn = false;
    ASSERT_TRUE(Paint(ActivityKind::LockKeys, pill));
    const std::uint32_t off = Px(148, 114);
    EXPECT_NEAR(int(Rc(off)), int(Gc(off)), 12);
    EXPECT_GT(Ink(376, 119, 406, 139, 60), 5);
    live_.lockKeys.capsOn = true;
    ASSERT_TRUE(Paint(ActivityKind::LockKeys, pill));
    EXPECT_GT(Gc(Px(148, 114)), Rc(Px(148, 114)) + 60);
    // Device removed: the red badge dot at the tile's corner.
    live_.device.removed = 1;
    ASSERT_TRUE(Paint(ActivityKind::Device, pill));
    EXPECT_GT(Rc(Px(150, 144)), 200u);
    EXPECT_LT(Gc(Px(150, 144)), 120u);
    // Bluetooth at 20 %: red charge; hidden when the level is unknown.
    live_.bluetooth.battery = 20;
    live_.bluetooth.name = L"Headphones";
    ASSERT_TRUE(Paint(ActivityKind::Bluetooth, pill));
    EXPECT_GT(Rc(Px(383, 119)), 180u);
    live_.bluetooth.battery = -1;
    ASSERT_TRUE(Paint(ActivityKind::Bluetooth, pill));
    EXPECT_LT(Rc(Px(383, 119)), 60u);
    // Timer paused: two white bars in the tile; done: a red ring.
    live_.timer = {};
    live_.timer.active = true;
    live_.timer.totalSeconds = 100;
    live_.timer.remaining = 50;
    ASSERT_TRUE(Paint(ActivityKind::Timer, pill));
    EXPECT_GT(Rc(Px(132, 128)), 200u);  // left bar
    EXPECT_LT(Rc(Px(134, 128)), 150u);  // the gap
    live_.timer.done = true;
    ASSERT_TRUE(Paint(ActivityKind::Timer, pill));
    EXPECT_GT(Rc(Px(134, 116)), 180u);  // top of the ring
    // Too small for the view: a pill 130 wide shows no battery, but shows volume.
    // (inside the pill, clear of the battery's pulsing outline)
    ASSERT_TRUE(Paint(ActivityKind::Battery, D2D1::RectF(100, 100, 230, 156)));
    EXPECT_EQ(Ink(130, 106, 200, 150, 140), 0);
    live_.volume.muted = false;
    ASSERT_TRUE(Paint(ActivityKind::Volume, D2D1::RectF(100, 100, 230, 156)));
    EXPECT_GT(Ink(130, 106, 200, 150, 140), 0);
}

TEST_F(PaintTest, CountdownLineOnlyWithItsSwitch) {
    live_.device.endTime = now_ + 1.5;  // half of 3 s left
    const D2D1_RECT_F pill = D2D1::RectF(100, 100, 420, 156);
    ASSERT_TRUE(Paint(ActivityKind::Device, pill));
    EXPECT_EQ(A(Px(180, 149)), 255u);  // the body only
    const std::uint32_t plain = Px(180, 149);
    s_.statusCountdownProgress = true;
    ASSERT_TRUE(Paint(ActivityKind::Device, pill));
    EXPECT_NE(Px(180, 149), plain);                      // accent fill near the start
    EXPECT_TRUE(Bc(Px(180, 149)) > Bc(plain));
    EXPECT_LT(Bc(Px(400, 149)), Bc(Px(180, 149)));       // past the fraction: only the track
}

TEST_F(PaintTest, ABoxTextRunningOnPastWhatShowsLooksAsTheWholeLayoutDrawn) {
    // A one-line text far longer than its box (the card's title, a banner's app name), drawn
    // loose and clipped, unscaled and at a page's scale: only its shown glyphs go to the target,
    // and the pixels are those of Direct2D drawing the whole layout (clipped to the box: Wine
    // draws past it, taking no notice of the clip option, where Windows clips).
    IDWriteTextFormat* label = r_.Format(TextFormatId::Label);
    ASSERT_NE(label, nullptr);
    std::wstring endless;
    while (endless.size() < 50000) endless += L"Panthera leo persica ";
    const std::wstring cut = CutForLine(endless);
    const D2D1_RECT_F box = D2D1::RectF(30.5f, 20, 250, 40);
    const auto grab = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 520; ++x) pixels.push_back(Px(x, y));
        return pixels;
    };
    for (const bool clip : {false, true}) {
        for (const float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(testing::Message() << (clip ? "clipped" : "loose") << ", scale " << scale);
            ASSERT_TRUE(Frame([&] {
                r_.Target()->SetTransform(D2D1::Matrix3x2F::Scale(scale, scale));
                r_.DrawTextBox(cut, label, box, r_.SolidBrush({1, 1, 1, 1}), clip);
                r_.Target()->SetTransform(D2D1::Matrix3x2F::Identity());
            }));
            const std::vector<std::uint32_t> shown = grab();
            EXPECT_GT(Ink(int(box.left * scale), 20, 200, int(box.bottom * scale), 60), 10);
            ComPtr<IDWriteTextLayout> whole;
            ASSERT_TRUE(SUCCEEDED(r_.WriteFactory()->CreateTextLayout(cut.c_str(), UINT32(cut.size()), label,
                                                                      box.right - box.left, box.bottom - box.top,
                                                                      whole.GetAddressOf())));
            ASSERT_TRUE(Frame([&] {
                r_.Target()->SetTransform(D2D1::Matrix3x2F::Scale(scale, scale));
                if (clip) r_.Target()->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                r_.Target()->DrawTextLayout(D2D1::Point2F(box.left, box.top), whole.Get(), r_.SolidBrush({1, 1, 1, 1}),
                                            clip ? D2D1_DRAW_TEXT_OPTIONS_CLIP : D2D1_DRAW_TEXT_OPTIONS_NONE);
                if (clip) r_.Target()->PopAxisAlignedClip();
                r_.Target()->SetTransform(D2D1::Matrix3x2F::Identity());
            }));
            const std::vector<std::uint32_t> reference = grab();
            int differ = 0, inked = 0;
            for (size_t i = 0; i < shown.size(); ++i) {
                if (std::abs(int(A(shown[i])) - int(A(reference[i]))) > 8) ++differ;
                if (A(reference[i]) > 60 && (i % 520) > size_t(box.right * scale)) ++inked;
            }
            EXPECT_EQ(differ, 0);
            EXPECT_EQ(inked > 0, !clip);  // loose, the line runs on to the target's edge
        }
    }
}

TEST_F(PaintTest, LookupPanel) {
    s_.quickLookup = true;
    live_.lookup.active = true;
    const D2D1_RECT_F panel = D2D1::RectF(40, 20, 480, 220);  // tall enough for full reveal
    // Nothing typed, no history: the placeholder and the hint row.
    ASSERT_TRUE(Paint(ActivityKind::Lookup, panel));
    EXPECT_GT(Ink(94, 38, 410, 62, 60), 10);   // "Search a word or phrase"
    EXPECT_GT(Ink(56, 80, 464, 106, 60), 10);  // "Type a word or phrase, then press Enter"
    EXPECT_GT(Ink(420, 40, 452, 60, 60), 3);   // "Esc"
    // A long typed text scrolls so the caret stays inside the area.
    input_.text = L"pneumonoultramicroscopicsilicovolcanoconiosis words";
    input_.caret = unsigned(input_.text.size());
    input_.caretBlinkStart = now_;
    ASSERT_TRUE(Paint(ActivityKind::Lookup, panel));
    int caret = 0;
    for (int x = 380; x < 410; ++x) caret += Accentish(Px(x, 50)) ? 1 : 0;
    EXPECT_GT(caret, 0) << "caret not at the right end of the area";
    // Select-all: a highlight behind the text and no caret.
    input_.selectAll = true;
    ASSERT_TRUE(Paint(ActivityKind::Lookup, panel));
    EXPECT_TRUE(Bc(Px(96, 41)) > Rc(Px(96, 41)) + 20) << "no highlight";
    // Recent lookups with nothing typed: the header over the rows; the selected row is washed.
    input_ = {};
    live_.recentLookups = {{L"serendipity", L"Serendipity", L"luck", L""}, {L"apple", L"", L"", L""}};
    ASSERT_TRUE(Paint(ActivityKind::Lookup, panel));
    EXPECT_GT(Ink(60, 78, 200, 96, 60), 5);    // "Recent"
    EXPECT_GT(Ink(400, 78, 460, 96, 60), 3);   // "Clear"
    EXPECT_GT(Ink(90, 100, 300, 126, 60), 10); // first row text
    // A result: the title and the card.
    live_.lookup.phase = 2;
    live_.lookup.title = L"serendipity";
    live_.lookup.source = L"Wiktionary";
    live_.lookup.definition = L"Luck in finding good things.";
    ASSERT_TRUE(Paint(ActivityKind::Lookup, panel));
    EXPECT_GT(Ink(56, 80, 300, 98, 60), 10);
    EXPECT_GT(Ink(390, 80, 464, 98, 40), 3);
    EXPECT_GT(Ink(66, 110, 400, 130, 60), 10);
}

TEST_F(PaintTest, SongRecognitionStates) {
    const D2D1_RECT_F pill = D2D1::RectF(100, 100, 420, 164);  // H 64: tile 48, text 176..406
    SongRecognitionState& song = live_.songRecognition;
    song.state = 0;
    song.listenSeconds = 8;
    song.startedAt = now_ - 2.3;
    song.inputLevel = 1;
    ASSERT_TRUE(Paint(ActivityKind::SongRecognition, pill));
    const float xt = 176, xr = 406, edge = xt + (xr - xt) * 2.3f / 8;
    EXPECT_TRUE(Accentish(Px(int(edge) - 4, 149)));
    EXPECT_FALSE(Accentish(Px(int(edge) + 4, 149)));
    EXPECT_TRUE(Accentish(Px(138, 132)));  // the centre dot
    EXPECT_GT(Ink(176, 128, 406, 144), 10);
    // Found without art: texts, no bar.
    song.state = 2;
    song.title = L"Clair de Lune";
    song.artist = L"Claude Debussy";
    ASSERT_TRUE(Paint(ActivityKind::SongRecognition, pill));
    EXPECT_GT(Ink(176, 120, 406, 138), 10);
    EXPECT_FALSE(Accentish(Px(int(edge) - 4, 149)));
    // Found with cover art: the art fills the inset tile, clipped at its corners.
    song.coverArt = Solid(8, 8, 0xFF00C000);
    ASSERT_TRUE(Paint(ActivityKind::SongRecognition, pill));
    EXPECT_GT(Gc(Px(138, 132)), 150u);
    EXPECT_LT(Gc(Px(117, 111)), 100u);
    // Too narrow: nothing but the body.
    ASSERT_TRUE(Paint(ActivityKind::SongRecognition, D2D1::RectF(100, 100, 290, 164)));
    EXPECT_LT(Gc(Px(138, 132)), 100u);
}

TEST_F(PaintTest, GameOverlayTiles) {
    s_.gameOverlay = true;
    s_.showMetricText = true;
    live_.system.frameRate = 120;
    live_.system.cpu = 92;
    live_.system.memoryLoad = 80;
    live_.system.gpu = -1;
    live_.system.diskFree = 30;
    const D2D1_RECT_F pill = D2D1::RectF(20, 100, 450, 160);  // 430 wide: no room for DISK
    ASSERT_TRUE(Paint(ActivityKind::Idle, pill));
    // CPU tile (x 128): red bar fill; RAM (x 209): amber; GPU unknown: empty bar.
    const int bar = 160 - 11 - 6;
    EXPECT_GT(Rc(Px(150, bar)), 200u);
    EXPECT_LT(Gc(Px(150, bar)), 130u);
    EXPECT_GT(Gc(Px(230, bar)), 130u);
    EXPECT_LT(Rc(Px(300, bar)) + 0u, 120u);
    EXPECT_GT(Ink(300, 128, 354, 144, 90), 3);  // "--"
    // The DISK tile is left out at this width.
    EXPECT_EQ(Ink(372, 112, 450, 150, 90), 0);
}

TEST_F(PaintTest, LayerShimFollowsTransformsBoundsAndNesting) {
    ComPtr<ID2D1EllipseGeometry> circle;
    ASSERT_TRUE(SUCCEEDED(r_.Factory()->CreateEllipseGeometry(D2D1::Ellipse(D2D1::Point2F(50, 50), 20, 20), circle.GetAddressOf())));
    // Under a scale of 2 the mask lands at (100, 100) with radius 40.
    ASSERT_TRUE(Frame([&] {
        D2D1_MATRIX_3X2_F base;
        r_.Target()->GetTransform(&base);
        r_.Target()->SetTransform(D2D1::Matrix3x2F::Scale(2, 2) * D2D1::Matrix3x2F::ReinterpretBaseType(&base)[0]);
        ASSERT_TRUE(r_.PushLayer(D2D1::InfiniteRect(), circle.Get(), 1.0f));
        r_.Target()->FillRectangle(D2D1::RectF(0, 0, 200, 150), r_.SolidBrush({1, 1, 1, 1}));
        r_.PopLayer();
        r_.Target()->SetTransform(base);
    }));
    EXPECT_EQ(A(Px(100, 100)), 255u);
    EXPECT_EQ(A(Px(100, 136)), 255u);
    EXPECT_EQ(A(Px(100, 146)), 0u);
    EXPECT_EQ(A(Px(146, 100)), 0u);
    // Content bounds under a 45 degree rotation: a thin diagonal bar.
    ASSERT_TRUE(Frame([&] {
        D2D1_MATRIX_3X2_F base;
        r_.Target()->GetTransform(&base);
        r_.Target()->SetTransform(D2D1::Matrix3x2F::Rotation(45) * D2D1::Matrix3x2F::Translation(200, 150) *
                                  D2D1::Matrix3x2F::ReinterpretBaseType(&base)[0]);
        ASSERT_TRUE(r_.PushLayer(D2D1::RectF(-40, -4, 40, 4), nullptr, 1.0f));
        r_.Target()->FillRectangle(D2D1::RectF(-100, -100, 100, 100), r_.SolidBrush({1, 0, 0, 1}));
        r_.PopLayer();
        r_.Target()->SetTransform(base);
    }));
    EXPECT_EQ(Px(220, 170), 0xFFFF0000u);
    EXPECT_EQ(A(Px(220, 150)), 0u);
    EXPECT_EQ(A(Px(200, 170)), 0u);
    // Nested fades multiply; the inner mask keeps the outer's transform.
    ASSERT_TRUE(Frame([&] {
        ASSERT_TRUE(r_.PushLayer(D2D1::InfiniteRect(), nullptr, 0.5f));
        ASSERT_TRUE(r_.PushLayer(D2D1::InfiniteRect(), circle.Get(), 0.5f));
        r_.Target()->FillRectangle(D2D1::RectF(0, 0, 520, 300), r_.SolidBrush({1, 1, 1, 1}));
        r_.PopLayer();
        r_.PopLayer();
    }));
    EXPECT_NEAR(int(A(Px(50, 50))), 64, 8);
    EXPECT_EQ(A(Px(90, 50)), 0u);
}

TEST_F(PaintTest, ShapesGradientsAndImages) {
    ASSERT_TRUE(Frame([&] {
        const D2D1_RECT_F a = D2D1::RectF(0, 0, 100, 40);
        ComPtr<ID2D1Geometry> first = r_.ShapeGeometry(a, 12, false);
        EXPECT_EQ(first.Get(), r_.ShapeGeometry(a, 12, false).Get());
        for (int i = 1; i <= 32; ++i) r_.ShapeGeometry(D2D1::RectF(0, 0, 100 + float(i), 40), 12, false);
        EXPECT_EQ(r_.ShapeCacheSize(), 32u);
        EXPECT_NE(first.Get(), r_.ShapeGeometry(a, 12, false).Get());  // the least recently used went first

        GradientSlot slot;
        const D2D1_GRADIENT_STOP stops[2] = {{0, D2D1::ColorF(1, 0, 0, 1)}, {1, D2D1::ColorF(0, 0, 1, 1)}};
        ID2D1LinearGradientBrush* g = r_.LinearGradient(slot, stops, 2, D2D1::Point2F(0, 0), D2D1::Point2F(10, 0));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g, r_.LinearGradient(slot, stops, 2, D2D1::Point2F(5, 0), D2D1::Point2F(10, 0)));
        EXPECT_FLOAT_EQ(g->GetStartPoint().x, 5);

        // A buffer shorter than its size says is never read: nothing drawn, no bitmap.
        BitmapSlot pixels;
        auto shortImage = Solid(16, 16, 0xFF00FF00, 16 * 16 * 4 - 8);
        r_.DrawPixels(shortImage.get(), D2D1::RectF(300, 10, 340, 50), pixels, 1);
        EXPECT_EQ(pixels.bitmap, nullptr);
        auto good = Solid(16, 16, 0xFF00FF00);
        r_.DrawPixels(good.get(), D2D1::RectF(300, 60, 340, 100), pixels, 1);
        ID2D1Bitmap* made = pixels.bitmap.Get();
        ASSERT_NE(made, nullptr);
        r_.DrawPixels(good.get(), D2D1::RectF(300, 60, 340, 100), pixels, 1);
        EXPECT_EQ(pixels.bitmap.Get(), made);
        auto next = Solid(16, 16, 0xFF00FF00);  // same pixels, new id
        r_.DrawPixels(next.get(), D2D1::RectF(300, 60, 340, 100), pixels, 1);
        EXPECT_EQ(pixels.id, next->id);

        // Circle clip: the corner of the square stays empty.
        BitmapSlot round;
        r_.DrawPixelsInCircle(good.get(), D2D1::Point2F(400, 200), 30, round, 1);
    }));
    EXPECT_EQ(A(Px(320, 30)), 0u);
    EXPECT_EQ(Px(320, 80), 0xFF00FF00u);
    EXPECT_GT(Gc(Px(400, 200)), 200u);
    EXPECT_EQ(A(Px(373, 173)), 0u);
}

TEST_F(PaintTest, ArtworkPlaceholderKeyAndPageDots) {
    MediaInfo media;
    ASSERT_TRUE(Frame([&] { r_.DrawArtwork(media, D2D1::RectF(20, 20, 84, 84), 16, false); }));
    EXPECT_NEAR(int(A(Px(52, 30))), int(0.24 * 255), 6);  // accent wash away from "▶"
    EXPECT_EQ(A(Px(21, 21)), 0u);                          // rounded corner
    EXPECT_EQ(r_.ArtworkKey(media), 0u);
    media.thumbnail = Solid(4, 4, 0xFF102030);
    const std::uint64_t key = r_.ArtworkKey(media);
    EXPECT_EQ(r_.ArtworkKey(media), key);
    EXPECT_EQ(r_.FingerprintCount(), 1u);
    MediaInfo again;
    again.thumbnail = Solid(4, 4, 0xFF102030);
    EXPECT_EQ(r_.ArtworkKey(again), key);
    EXPECT_EQ(r_.FingerprintCount(), 2u);

    // Three pages at position 1: the middle dot is covered by the active pill.
    r_.host.stripPosition = 1;
    r_.host.globalAlpha = 1;
    ASSERT_TRUE(Frame([&] { r_.DrawPageIndicator(D2D1::RectF(100, 100, 300, 200), 3); }));
    EXPECT_NEAR(int(A(Px(290, 141))), int(0.22 * 255), 6);  // first dot
    EXPECT_NEAR(int(A(Px(290, 150))), int(0.9 * 255), 6);   // the active pill
    EXPECT_NEAR(int(A(Px(290, 145))), int(0.9 * 255), 6);   // 9.4 tall
    ASSERT_TRUE(Frame([&] { r_.DrawPageIndicator(D2D1::RectF(100, 100, 300, 200), 1); }));
    EXPECT_EQ(A(Px(290, 150)), 0u);
}

TEST_F(PaintTest, MarqueeCarouselAndProgressTrack) {
    MarqueeTextState state;
    IDWriteTextFormat* label = r_.Format(TextFormatId::Label);
    ASSERT_NE(label, nullptr);
    const std::wstring text = L"A long title that cannot fit in the box at all";
    // Scrolling: at t = 0 the start shows; later the text has moved left.
    ASSERT_TRUE(Frame([&] {
        DrawMarqueeText(r_, text, D2D1::RectF(20, 20, 120, 40), label, r_.SolidBrush({1, 1, 1, 1}), 0, 34, state);
    }));
    ASSERT_GT(state.width, 100);
    EXPECT_EQ(Ink(121, 15, 200, 45), 0);  // clipped to the box
    EXPECT_GT(Ink(20, 20, 120, 40), 10);
    ComPtr<IDWriteTextLayout> kept = state.layout;
    ASSERT_TRUE(Frame([&] {
        DrawMarqueeText(r_, text, D2D1::RectF(20, 20, 120, 40), label, r_.SolidBrush({1, 1, 1, 1}), 1, 34, state);
    }));
    EXPECT_EQ(state.layout.Get(), kept.Get());  // the layout is kept while the text stays
    // Progress track: the tile-coloured track and the accent fill to the fraction.
    ASSERT_TRUE(Frame([&] { DrawProgressTrack(r_, D2D1::RectF(20, 100, 220, 106), 0.5f, 3); }));
    EXPECT_TRUE(Accentish(Px(100, 103)));
    EXPECT_FALSE(Accentish(Px(160, 103)));
    EXPECT_GT(A(Px(160, 103)), 0u);
    // Carousel order: the nearer page last.
    EXPECT_EQ(CarouselDrawOrder(1.3f), std::make_pair(2, 1));
    EXPECT_EQ(CarouselDrawOrder(1.7f), std::make_pair(1, 2));
    // A changing text cross-fades only when its slot was drawn just before the change.
    ChangingTextState change;
    MarqueeTextState current;
    r_.host.expandedMediaTransitions = true;
    ASSERT_TRUE(Frame([&] {
        auto* brush = r_.SolidBrush({1, 1, 1, 1});
        DrawChangingText(r_, change, L"First", D2D1::RectF(20, 150, 220, 170), label, brush, 10.0, 30, current, 0);
        DrawChangingText(r_, change, L"Second", D2D1::RectF(20, 150, 220, 170), label, brush, 10.1, 30, current, 0);
        EXPECT_DOUBLE_EQ(change.changeStart, 10.1);
        EXPECT_EQ(change.previous, L"First");
        DrawChangingText(r_, change, L"Third", D2D1::RectF(20, 150, 220, 170), label, brush, 10.2, 30, current, 0);
        EXPECT_EQ(change.previous, L"Second");
        DrawChangingText(r_, change, L"Fourth", D2D1::RectF(20, 150, 220, 170), label, brush, 20.0, 30, current, 0);
        EXPECT_LT(change.changeStart, 0);  // not drawn recently: shown at once
    }));
}

TEST_F(PaintTest, LongMarqueeIsCutOnceAndDrawsItsShownPartAsTheWholeLayoutWould) {
    IDWriteTextFormat* label = r_.Format(TextFormatId::Label);
    ASSERT_NE(label, nullptr);
    std::wstring title;
    while (title.size() < 50000) title += L"Very long title " + std::to_wstring(title.size()) + L" ";
    const D2D1_RECT_F box = D2D1::RectF(20, 20, 220, 40);
    const double now = 7.3;  // scrolled part of a pixel past a whole one
    auto grab = [&] {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 360; ++x) pixels.push_back(Px(x, y));
        return pixels;
    };
    // At the page's scale and unscaled: the shown glyphs land where the whole layout puts them.
    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        MarqueeTextState state;
        ASSERT_TRUE(Frame([&] {
            r_.Target()->SetTransform(D2D1::Matrix3x2F::Scale(scale, scale));
            DrawMarqueeText(r_, title, box, label, r_.SolidBrush({1, 1, 1, 1}), now, 42, state);
            r_.Target()->SetTransform(D2D1::Matrix3x2F::Identity());
        }));
        EXPECT_EQ(state.text, title);  // the whole title is what a change is told by
        const float period = state.width + 38;
        ASSERT_GT(state.width, box.right - box.left);
        const std::vector<std::uint32_t> shown = grab();
        EXPECT_GT(Ink(20, 20, 220, 40), 10);

        const std::wstring cut = CutForLine(title);
        ComPtr<IDWriteTextLayout> whole;
        ASSERT_TRUE(SUCCEEDED(r_.WriteFactory()->CreateTextLayout(cut.c_str(), UINT32(cut.size()), label, 2000, 20,
                                                                  whole.GetAddressOf())));
        DWRITE_TEXT_METRICS m{};
        ASSERT_TRUE(SUCCEEDED(whole->GetMetrics(&m)));
        EXPECT_FLOAT_EQ(state.width, m.widthIncludingTrailingWhitespace);  // laid out as far as anyone reads
        const float shift = MarqueeScroll(state.width, box.right - box.left, now, 42);
        ASSERT_TRUE(Frame([&] {
            ID2D1RenderTarget* t = r_.Target();
            t->SetTransform(D2D1::Matrix3x2F::Scale(scale, scale));
            t->PushAxisAlignedClip(D2D1::RectF(box.left, box.top - 10, box.right, box.bottom + 10),
                                   D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
            for (const float x : {box.left - shift, box.left - shift + period}) {
                t->DrawTextLayout(D2D1::Point2F(x, box.top), whole.Get(), r_.SolidBrush({1, 1, 1, 1}));
            }
            t->PopAxisAlignedClip();
            t->SetTransform(D2D1::Matrix3x2F::Identity());
        }));
        const std::vector<std::uint32_t> reference = grab();
        int differ = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (std::abs(int(A(shown[i])) - int(A(reference[i]))) > 8) ++differ;
        }
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(PaintTest, LineLayoutsAndLyricCache) {
    DWRITE_TEXT_METRICS m{};
    ComPtr<IDWriteTextLayout> narrow = r_.MakeLineLayout(L"Overflowing text", r_.Format(TextFormatId::Label), 0, &m, true);
    ASSERT_NE(narrow, nullptr);
    EXPECT_FLOAT_EQ(narrow->GetMaxWidth(), 1);
    r_.EnsureLyricsFormat(s_);
    ASSERT_NE(r_.LyricsFormat(), nullptr);
    std::vector<LyricsLine> lines = {{0, L"one"}, {1000, L""}, {2000, L"three"}};
    EXPECT_EQ(r_.GetLyricLineLayout(&lines, -1).text, L"\u266A");
    EXPECT_EQ(r_.GetLyricLineLayout(&lines, 1).text, L"\u266A");
    EXPECT_EQ(r_.GetLyricLineLayout(&lines, 3).text, L"\u266A");
    EXPECT_EQ(r_.GetLyricLineLayout(&lines, 2).text, L"three");
    EXPECT_GT(r_.GetLyricLineLayout(&lines, 2).width, 0);
    // A line no one reads to its end is laid out only as far as a title is.
    std::vector<LyricsLine> endless = {{0, std::wstring(50000, L'x')}};
    EXPECT_EQ(r_.GetLyricLineLayout(&endless, 0).text, CutForLine(endless[0].text));
    r_.ClearLyricLayouts();
    for (int i = 0; i < 17; ++i) r_.GetLyricLineLayout(&lines, 100 + i);
    EXPECT_EQ(r_.LyricLayoutCount(), 17u);
    r_.GetLyricLineLayout(&lines, 200);  // the 18th empties the cache first
    EXPECT_EQ(r_.LyricLayoutCount(), 1u);
    s_.textScale = 1.0005f;
    r_.EnsureLyricsFormat(s_);
    EXPECT_EQ(r_.LyricLayoutCount(), 1u);
    s_.textScale = 1.01f;
    r_.EnsureLyricsFormat(s_);
    EXPECT_EQ(r_.LyricLayoutCount(), 0u);
}

namespace {

// Leftmost and rightmost columns with ink in a box, -1 when none.
std::pair<int, int> InkSpan(const std::function<std::uint32_t(int, int)>& px, int x0, int y0, int x1, int y1) {
    int left = -1, right = -1;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t p = px(x, y);
            if (std::max({Rc(p), Gc(p), Bc(p)}) > 110 && !(Rc(p) > 200 && Bc(p) < 80)) {
                if (left < 0) left = x;
                right = x;
                break;
            }
        }
    return {left, right};
}

}  // namespace

TEST_F(PaintTest, IdlePillCentresItsGroupAndShowsStaleWeather) {
    auto px = [&](int x, int y) { return Px(x, y); };
    const D2D1_RECT_F pill = D2D1::RectF(190, 100, 330, 144);
    s_.pillWeather = false;
    ASSERT_TRUE(Paint(ActivityKind::Idle, pill));
    const auto alone = InkSpan(px, 190, 100, 330, 144);
    ASSERT_GE(alone.first, 0);
    // The clock alone sits in the middle of the padding.
    EXPECT_NEAR((alone.first + alone.second) / 2.0, 260, 4);
    // A microphone in use: the group moves 9 units left to leave room for the dot.
    live_.system.microphoneInUse = true;
    ASSERT_TRUE(Paint(ActivityKind::Idle, pill));
    const auto dotted = InkSpan(px, 190, 100, 300, 144);
    EXPECT_NEAR(alone.first - dotted.first, 9, 2);
    live_.system.microphoneInUse = false;
    // Weather fetched an hour ago is stale: the thermometer and "--°" follow the divider.
    s_.pillWeather = true;
    live_.weather.valid = true;
    live_.weather.temperature = 21;
    live_.weather.fetchedAt = now_ - 3600;
    ASSERT_TRUE(Paint(ActivityKind::Idle, D2D1::RectF(160, 100, 360, 144)));
    const auto grouped = InkSpan(px, 160, 100, 360, 144);
    EXPECT_LT(grouped.first, alone.first);
    EXPECT_GT(grouped.second, alone.second);
    EXPECT_EQ(PillWeatherText(live_.weather, now_), L"\U0001F321\uFE0F --\u00B0");
    EXPECT_FALSE(WeatherFresh(live_.weather, now_));
}

TEST_F(PaintTest, BoostedIdleClockIsDrawnAtFullStrength) {
    // The idle clock against the media pill's, the same text in the same format, which is always
    // drawn at 0.96: where the small-text boost applies the idle one is drawn at 1.0.
    s_.pillWeather = false;
    s_.mediaPillClock = true;
    s_.collapsedLyrics = false;
    live_.media.active = true;
    // The clock's ink above the body, within [x0, x1) of the pill: 140 x 40 units about
    // (260, 122), low enough that neither view fades.
    auto ink = [&](float scale, ActivityKind kind, float x0, float x1) {
        const float hw = 70 * scale, hh = 20 * scale;
        if (!Paint(kind, D2D1::RectF(260 - hw, 122 - hh, 260 + hw, 122 + hh))) return 0.0;
        const std::uint32_t body = Px(int(260 - hw + 8 * scale), 122);  // left of any text
        double sum = 0;
        for (int y = int(122 - hh); y < int(122 + hh); ++y)
            for (int x = int(260 - hw + x0 * scale); x < int(260 - hw + x1 * scale); ++x)
                sum += std::max(0, int(Gc(Px(x, y))) - int(Gc(body)));
        return sum;
    };
    struct Case {
        float scale, textScale;
        double ratio;  // idle clock ink over the media clock's
    };
    for (const Case c : {Case{0.7f, 1.0f, 1 / 0.96}, Case{1.0f, 1.0f, 1.0}}) {
        SCOPED_TRACE(c.scale);
        s_.scale = c.scale;
        s_.textScale = c.textScale;
        r_.RebuildTextFormats(c.scale, L"", c.textScale);
        EXPECT_EQ(r_.TextBoost() > 1.001f, c.ratio > 1);
        // The media clock sits at the pill's padding; the idle one is alone in the pill.
        const float tw = MeasureMediaPillClock(r_, s_).clockTextWidth;
        const double media = ink(c.scale, ActivityKind::Media, 12, 14 + tw + 2);
        const double idle = ink(c.scale, ActivityKind::Idle, 4, 136);
        ASSERT_GT(media, 0);
        EXPECT_NEAR(idle / media, c.ratio, 0.012);
    }
}

TEST_F(PaintTest, MediaPillVisualPausedDotsAndDotRoom) {
    s_.mediaPillClock = false;
    live_.media.active = true;
    live_.media.playing = true;
    live_.media.title = L"Song";
    for (float& l : live_.audio.levels) l = 0.9f;
    live_.audio.count = 48;
    const D2D1_RECT_F pill = D2D1::RectF(100, 100, 400, 144);
    auto accentIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = 100; y < 144; ++y)
            for (int x = x0; x < x1; ++x) n += Accentish(Px(x, y)) ? 1 : 0;
        return n;
    };
    // Playing: six tall bars in the 28 x 20 box at the right end.
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));
    EXPECT_GT(accentIn(358, 386), 150);
    EXPECT_EQ(accentIn(330, 356), 0);
    EXPECT_TRUE(Accentish(Px(359, 122)));  // the first bar
    // Paused: six grey dots on the centre line, no bars.
    now_ += 1;
    live_.media.playing = false;
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));
    EXPECT_EQ(accentIn(358, 386), 0);
    int dots = 0;
    for (int x = 358; x < 386; ++x) {
        const bool lit = Gc(Px(x, 122)) > 25;
        if (lit && (x == 358 || Gc(Px(x - 1, 122)) <= 25)) ++dots;
    }
    EXPECT_EQ(dots, 6);
    // A camera in use moves the visual 22 units left, whatever the dot settings.
    now_ += 1;
    s_.privacyDots = false;
    live_.system.cameraInUse = true;
    live_.media.playing = true;
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));
    EXPECT_GT(accentIn(336, 364), 150);
    EXPECT_EQ(accentIn(366, 390), 0);
}

TEST_F(PaintTest, MediaPillLineLyricsOrTitle) {
    s_.mediaPillClock = false;
    s_.collapsedLyrics = true;
    live_.media.active = true;
    live_.media.title = L"A Long Title Of The Song";
    live_.media.artist = L"Band";
    live_.media.position = 0;
    live_.lyrics.found = live_.lyrics.synced = true;
    live_.lyrics.titleKey = live_.media.title;
    live_.lyrics.artistKey = L"Band";
    live_.lyrics.lines = std::make_shared<const std::vector<LyricsLine>>(std::vector<LyricsLine>{{5000, L"First line"}});
    const D2D1_RECT_F pill = D2D1::RectF(100, 100, 400, 144);
    auto px = [&](int x, int y) { return Px(x, y); };
    // Before the first line: one narrow note.
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));
    const auto note = InkSpan(px, 148, 104, 348, 140);
    ASSERT_GE(note.first, 0);
    EXPECT_LT(note.second - note.first, 20);
    EXPECT_NEAR((note.first + note.second) / 2.0, 248, 6);
    // Lyrics of another artist are not used: the title shows, wider.
    live_.lyrics.artistKey = L"Someone Else";
    now_ += 1;
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));  // the note rises away, the title rises in
    now_ += 0.5;
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));
    const auto title = InkSpan(px, 148, 104, 348, 140);
    EXPECT_GT(title.second - title.first, 80);
    EXPECT_GT(LyricsViewShownAt.load(), 0);
    // A title no one can read to its end scrolls through the line, laid out only as far as read.
    std::wstring endless;
    while (endless.size() < 50000) endless += L"On and on the road goes ";
    live_.media.title = endless;
    now_ += 5;
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));
    now_ += 0.5;
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));
    const PillLineState& line = Slots(r_).line;
    EXPECT_EQ(line.title, endless);
    EXPECT_EQ(line.current.text, CutForLine(endless));
    const auto scrolled = InkSpan(px, 148, 104, 348, 140);
    EXPECT_GT(scrolled.second - scrolled.first, 120);
}

TEST_F(PaintTest, MediaCoverAndItsSpin) {
    s_.mediaPillClock = false;
    live_.media.active = true;
    live_.media.title = L"Song";
    live_.media.thumbnail = Solid(16, 16, 0xFFE01010);
    live_.media.thumbnailId = live_.media.thumbnail->id;
    const D2D1_RECT_F pill = D2D1::RectF(100, 100, 400, 144);
    ASSERT_TRUE(Paint(ActivityKind::Media, pill));
    // The round cover at the left: red at its centre, nothing in the box's corner.
    EXPECT_GT(Rc(Px(122, 122)), 180u);
    EXPECT_LT(Rc(Px(107, 107)), 60u);
    // A spin draws the cover turned, and a trail while it turns fast.
    ASSERT_TRUE(Frame([&] {
        DrawCoverSpin(r_, nullptr, D2D1::RectF(200, 100, 264, 164), 16, 1, 30, 10, 1);
    }));
    EXPECT_TRUE(Accentish(Px(232, 132)) || A(Px(232, 132)) > 30);  // the placeholder tile
    ASSERT_TRUE(Frame([&] { DrawCoverSpin(r_, nullptr, D2D1::RectF(200, 100, 264, 164), 16, 0.01f, 0, 0, 1); }));
    EXPECT_EQ(A(Px(232, 132)), 0u);
    // The sheen crosses in the transition's direction: brighter on the upper left going right.
    ASSERT_TRUE(Frame([&] { DrawCoverSheen(r_, D2D1::RectF(200, 100, 264, 164), 16, -1, 0.25f, 1); }));
    EXPECT_GT(A(Px(206, 150)), A(Px(258, 150)) + 10);
    ASSERT_TRUE(Frame([&] { DrawCoverSheen(r_, D2D1::RectF(200, 100, 264, 164), 16, -1, 0.25f, -1); }));
    EXPECT_GT(A(Px(258, 150)), A(Px(206, 150)) + 10);
}

TEST_F(PaintTest, TransportButtonsGlyphsHoverAndPress) {
    const D2D1_POINT_2F c = D2D1::Point2F(130, 130);
    auto draw = [&](int kind, bool primary, double now) {
        return Frame([&] {
            AdvanceTransportAnimations(r_, true, s_, now);
            r_.Target()->SetTransform(D2D1::Matrix3x2F::Scale(4, 4, c));
            DrawTransportButton(r_, c, primary ? 22 : 16, kind, primary);
            r_.Target()->SetTransform(D2D1::IdentityMatrix());
        });
    };
    // Next points right: the back triangle's tall edge on the left, the thin tip on the right;
    // Previous is its mirror. Both are drawn whether or not the system combines geometries.
    ASSERT_TRUE(draw(3, false, 10));
    auto column = [&](float gx) {
        int n = 0;
        for (int y = 80; y < 180; ++y) n += Accentish(Px(int(c.x + 4 * gx), y)) ? 1 : 0;
        return n;
    };
    const int nextLeft = column(-5), nextRight = column(5.5f);
    EXPECT_GT(nextLeft, 20);
    EXPECT_GT(nextLeft, nextRight + 10);
    EXPECT_LT(column(-1.3f), nextLeft / 2);  // the notch between the two triangles
    ASSERT_TRUE(draw(0, false, 10.02));
    EXPECT_GT(column(5), column(-5.5f) + 10);
    // Hovered, the primary circle is brighter; pressed, it shrinks by up to 13 %.
    PressedTransportButton = -1;
    HoveredTransportButton = -1;
    ASSERT_TRUE(draw(1, true, 10.04));
    const unsigned rest = A(Px(int(c.x), int(c.y - 4 * 19)));
    HoveredTransportButton = 1;
    ASSERT_TRUE(draw(1, true, 10.06));
    const unsigned hovered = A(Px(int(c.x), int(c.y - 4 * 19)));
    EXPECT_NEAR(int(rest), int(0.08 * 255), 4);
    EXPECT_NEAR(int(hovered), int(0.16 * 255), 4);
    HoveredTransportButton = -1;
    PressedTransportButton = 1;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(draw(1, true, 10.08 + 0.016 * i));
    EXPECT_EQ(A(Px(int(c.x), int(c.y - 4 * 20.5f))), 0u);
    PressedTransportButton = -1;
}

TEST_F(PaintTest, ClockPageDateDotsAndPrivacyNotice) {
    const D2D1_RECT_F pill = D2D1::RectF(70, 40, 450, 224);  // 380 x 184: the carousel at rest
    CurrentPage = 0;
    live_.system.microphoneInUse = true;
    live_.system.microphoneUser = L"Recorder";
    ASSERT_TRUE(Paint(ActivityKind::Idle, pill));
    const int cy = 132;
    EXPECT_GT(Ink(70, cy - 44, 450, cy + 20), 200);      // the time
    EXPECT_GT(Ink(70, cy + 22, 450, cy + 46, 90), 40);   // the date
    EXPECT_GT(Ink(120, 184, 400, 206, 90), 40);          // "Recorder is using your microphone"
    EXPECT_GT(A(Px(440, 128)), 0u);                      // page dots at the right
    EXPECT_FALSE(PagesAnimating.load());
    // The privacy dots off: no notice, whatever the devices do.
    s_.privacyDots = false;
    now_ += 1;
    ASSERT_TRUE(Paint(ActivityKind::Idle, pill));
    EXPECT_LT(Ink(120, 184, 400, 206, 90), 5);
    // The date first: above the time.
    s_.dateFirst = true;
    now_ += 1;
    ASSERT_TRUE(Paint(ActivityKind::Idle, pill));
    EXPECT_GT(Ink(70, cy - 46, 450, cy - 22, 90), 40);
}

TEST_F(PaintTest, CarouselMovesToTheNextPageAndRests) {
    const D2D1_RECT_F pill = D2D1::RectF(70, 40, 450, 224);
    CurrentPage = 0;
    ASSERT_TRUE(Paint(ActivityKind::Idle, pill));
    const int cy = 132;
    ASSERT_GT(Ink(70, cy - 44, 450, cy + 20), 200);
    // Where the clock's digits are bright; the calendar that slides in leaves most of them dark.
    std::vector<std::pair<int, int>> digits;
    for (int y = cy - 44; y < cy + 20; ++y)
        for (int x = 70; x < 420; ++x)
            if (std::max({Rc(Px(x, y)), Gc(Px(x, y)), Bc(Px(x, y))}) > 110) digits.emplace_back(x, y);
    CurrentPage = 1;  // the calendar
    bool moved = false;
    int frames = 0;
    for (; frames < 300; ++frames) {
        now_ += 1.0 / 60;
        ASSERT_TRUE(Paint(ActivityKind::Idle, pill));
        moved = moved || PagesAnimating.load();
        if (moved && !PagesAnimating.load()) break;
    }
    EXPECT_TRUE(moved);
    EXPECT_LT(frames, 300);
    std::size_t still = 0;
    for (const auto& [x, y] : digits)
        if (std::max({Rc(Px(x, y)), Gc(Px(x, y)), Bc(Px(x, y))}) > 110) ++still;
    EXPECT_LT(still, digits.size() / 3) << "the clock page has not left";
    // The pill collapsing hides the carousel and opens it on its first page next time.
    ASSERT_TRUE(Paint(ActivityKind::Idle, D2D1::RectF(190, 100, 330, 144)));
    EXPECT_EQ(CurrentPage.load(), 0);
    // A file drag over the collapsed island keeps the page.
    CurrentPage = 1;
    TrayDragActive = true;
    ASSERT_TRUE(Paint(ActivityKind::Idle, D2D1::RectF(190, 100, 330, 144)));
    EXPECT_EQ(CurrentPage.load(), 1);
    TrayDragActive = false;
    CurrentPage = 0;
    // At rest on a page only that page draws, at full opacity and without a layer.
    EXPECT_EQ(CarouselPlacement(1, 1.0f).opacity, 1.0f);
    EXPECT_EQ(CarouselPlacement(2, 1.0f).opacity, 0.0f);
}

TEST_F(PaintTest, ClockAndDateFormats) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 4;
    t.wDayOfWeek = 3;
    t.wHour = 13;
    t.wMinute = 5;
    t.wSecond = 9;
    EXPECT_EQ(FormatClockTime(t, false, true, true), L"13:05:09");
    EXPECT_EQ(FormatClockTime(t, false, false, false), L"1:05 PM");
    EXPECT_EQ(WidgetDateText(t, L"yyyy-MM-dd"), L"2026-03-04");
    EXPECT_EQ(WidgetDateText(t, L"'week' d"), L"week 4");  // any picture is shown as formatted
    const std::wstring fallback = WidgetDateText(t, L"");
    EXPECT_FALSE(fallback.empty());
    EXPECT_EQ(WidgetDateText(t, L"dddd, MMMM d"), fallback);
    // A picture that formats to no text falls back.
    EXPECT_EQ(WidgetDateText(t, L"''"), fallback);
}

namespace {
// The expanded media or lyrics page on a 380 x 184 page at (70, 40).
ExpandedPageContext PageAt(IslandRenderer& r, const FrameSnapshot& live, const IslandSettings& s, double now, float p) {
    ExpandedPageContext c;
    c.pageRect = D2D1::RectF(70, 40, 450, 224);
    c.renderer = &r;
    c.live = &live;
    c.settings = &s;
    c.now = now;
    c.mediaReveal = 1;
    PlaceCover(c, p);
    return c;
}
}  // namespace

TEST_F(PaintTest, MediaPageElementsChipsAndLyricsButton) {
    live_.media.active = true;
    live_.media.playing = true;
    live_.media.title = L"Harbour Lights";
    live_.media.artist = L"The Tides";
    live_.media.album = L"Night Ferry";
    live_.media.sourceName = L"Player";
    live_.media.sourceAppId = L"b";
    live_.media.position = 30 * 10000000LL;
    live_.media.endTime = 200 * 10000000LL;
    live_.media.thumbnail = Solid(8, 8, 0xFFE02020);
    live_.mediaSessions = {{L"a", L"A", L"A", false, nullptr}, {L"b", L"B", L"B", true, nullptr}};
    s_.mediaTabLyrics = true;
    const auto draw = [&](float p) {
        return Frame([&] { DrawMediaPage(PageAt(r_, live_, s_, now_, p)); });
    };
    ASSERT_TRUE(draw(0));
    // Cover at (94, 60) 64 x 64: red in its middle.
    EXPECT_GT(Rc(Px(126, 92)), 180u);
    EXPECT_LT(Gc(Px(126, 92)), 80u);
    EXPECT_GT(Ink(176, 74, 378, 94), 20);   // title
    EXPECT_GT(Ink(176, 94, 378, 110, 60), 10);  // artist
    EXPECT_GT(Ink(94, 146, 134, 162, 60), 5);   // elapsed time
    EXPECT_GT(Ink(386, 146, 426, 162, 60), 5);  // remaining time
    EXPECT_GT(A(Px(260, 188)), 5u);             // play/pause disc
    EXPECT_GT(Ink(240, 168, 280, 208), 20);     // and its glyph
    EXPECT_GT(A(Px(105, 188)), 10u);            // chip capsule
    EXPECT_GT(A(Px(412, 188)), 5u);             // lyrics button disc
    // Two chips, the playing one with its green dot at (133 + 9.5, 188 + 9.5).
    const std::uint32_t dot = Px(143, 198);
    EXPECT_GT(Gc(dot), Rc(dot) + 60);
    // One session: no capsule.
    live_.mediaSessions.resize(1);
    ASSERT_TRUE(draw(0));
    EXPECT_EQ(A(Px(92, 188)), 0u);
    // Paused: seven dots instead of the visual, the source line says so.
    live_.media.playing = false;
    ASSERT_TRUE(draw(0));
    EXPECT_GT(Ink(176, 125, 378, 139, 40), 5);
    // Lyrics mode: no normal contents, the small cover tile at (108, 52).
    live_.media.playing = true;
    ASSERT_TRUE(draw(1));
    EXPECT_EQ(Ink(176, 74, 378, 94), 0);
    EXPECT_GT(Rc(Px(121, 65)), 180u);
    EXPECT_LT(Rc(Px(126, 100)), 100u);
}

TEST_F(PaintTest, MediaPageDrawsTheStartOfTextsTooLongToRead) {
    live_.media.active = true;
    live_.media.playing = true;
    live_.media.sourceName = L"Player";
    live_.media.position = 30 * 10000000LL;
    live_.media.endTime = 200 * 10000000LL;
    const std::wstring start = L"Harbour Lights Dawn";
    std::wstring filler;
    while (filler.size() < 50000) filler += L" and the lights go on";
    auto page = [&](const std::wstring& title, const std::wstring& more, double now, float p = 0) {
        live_.media.title = title;
        live_.media.artist = live_.media.album = more;
        return Frame([&] { DrawMediaPage(PageAt(r_, live_, s_, now, p)); });
    };
    const int x0 = 176, y0 = 74, y1 = 94;  // the title box from (70 + 106, 40 + 34)
    // Twice: the page leaves its brushes at their resting opacities for the frames after.
    ASSERT_TRUE(page(start, L"The Tides", 10));
    ASSERT_TRUE(page(start, L"The Tides", 10.1));
    const MarqueeTextState& title = Slots(r_).mediaPage.title;
    const int startWidth = int(title.width);
    ASSERT_GT(startWidth, 40);
    ASSERT_LT(startWidth, 200);  // fits, so it is drawn from its start
    std::vector<std::uint32_t> want;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x0 + startWidth - 4; ++x) want.push_back(Px(x, y));

    const std::wstring longTitle = start + filler;
    ASSERT_TRUE(page(longTitle, filler, 20));
    EXPECT_EQ(title.text, longTitle);
    const double period = double(title.width) + 38;
    ASSERT_GT(period, 1000);
    // When the scroll comes round to the start, the start is drawn as a short title would be (at
    // 20 periods the scroll is exactly 0: the period is a float, 840 of them fit a double).
    ASSERT_TRUE(page(longTitle, filler, 20 * period));
    ASSERT_EQ(MarqueeScroll(title.width, 202, 20 * period, 42), 0.0f);
    int differ = 0;
    size_t i = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x0 + startWidth - 4; ++x, ++i) {
            if (std::abs(int(A(Px(x, y))) - int(A(want[i]))) > 8) ++differ;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(Ink(176, 94, 378, 110, 60), 10);  // artist
    EXPECT_GT(Ink(176, 108, 378, 124, 60), 10);  // album
    // The lyrics view's line of title and artist.
    ASSERT_TRUE(page(longTitle, filler, 30, 1));
    EXPECT_GT(Ink(144, 57, 412, 73, 60), 10);
}

TEST_F(PaintTest, MediaPageProgressStyles) {
    live_.media.active = true;
    live_.media.playing = true;
    live_.media.title = L"T";
    live_.media.position = 100 * 10000000LL;
    live_.media.endTime = 200 * 10000000LL;
    // Track from 142 to 378 at y 154: the knob at 260.
    for (int style : {0, 1, 2, 3}) {
        s_.progressStyle = style;
        ASSERT_TRUE(Frame([&] { DrawMediaPage(PageAt(r_, live_, s_, now_, 0)); }));
        EXPECT_GT(A(Px(260, 154)), 150u) << style;  // knob
        EXPECT_GT(A(Px(200, 154)) + A(Px(200, 152)) + A(Px(200, 156)), 60u) << style;  // played part
        EXPECT_GT(A(Px(340, 154)), 10u) << style;  // the rest
    }
    // Bar at the very start: no played segment before the knob.
    s_.progressStyle = 3;
    live_.media.position = 0;
    ASSERT_TRUE(Frame([&] { DrawMediaPage(PageAt(r_, live_, s_, now_, 0)); }));
    EXPECT_EQ(A(Px(139, 154)), 0u);
    EXPECT_GT(A(Px(142, 154)), 100u);
    // A drag grows the slim knob (radius 6.5 instead of 4.5).
    s_.progressStyle = 0;
    ASSERT_TRUE(Frame([&] { DrawMediaPage(PageAt(r_, live_, s_, now_, 0)); }));
    const unsigned rest = A(Px(142, 148));
    PointerState.seekDragging = true;
    PointerState.seekFraction = 0;
    ASSERT_TRUE(Frame([&] { DrawMediaPage(PageAt(r_, live_, s_, now_, 0)); }));
    PointerState.seekDragging = false;
    EXPECT_GT(A(Px(142, 148)), rest + 50);
}

TEST_F(PaintTest, LyricsPageKaraokeWithLetterGlow) {
    PausedSongWithSyncedLyrics();
    live_.lyrics.lines = std::make_shared<std::vector<LyricsLine>>(
        std::vector<LyricsLine>{{0, L"First line here"}, {8000, L"WWWWWWWWWWWW"}, {12000, L"Third"}});
    s_.karaokeLyrics = true;
    s_.karaokeLetterGlow = true;
    r_.palette.geometrySettled = true;
    // Page area: lines box from (94, 84) to (426, 210), centre y 147; the current line
    // (8 s to 12 s, half sung at 10 s) is drawn with letter glow: its ink is there.
    for (bool glow : {true, false}) {
        s_.karaokeLetterGlow = glow;
        ASSERT_TRUE(Frame([&] {
            r_.palette.geometrySettled = true;
            DrawLyricsPage(PageAt(r_, live_, s_, now_, 0));
        }));
        // The line starts at 94: its sung first half is bright, the rest dim.
        int right = 0;
        for (int x = 426; x > 94 && right == 0; --x) right = Ink(x - 1, 130, x, 165, 40) > 0 ? x : 0;
        const int mid = (94 + right) / 2;
        unsigned sung = 0, ahead = 0;
        for (int y = 130; y < 165; ++y) {
            for (int x = 94; x < mid - 12; ++x) sung = std::max(sung, Gc(Px(x, y)));
            for (int x = mid + 12; x < right; ++x) ahead = std::max(ahead, Gc(Px(x, y)));
        }
        EXPECT_GT(sung, ahead + 40) << glow;
        EXPECT_GT(ahead, 40u) << glow;
        EXPECT_GT(Ink(94, 48, 300, 80, 60), 5) << glow;  // heading
    }
    // Wrong track: no lines, the message.
    live_.lyrics.found = false;
    ASSERT_TRUE(Frame([&] { DrawLyricsPage(PageAt(r_, live_, s_, now_, 0)); }));
    EXPECT_GT(Ink(94, 84, 426, 110, 40), 5);
    EXPECT_EQ(Ink(94, 130, 426, 165, 150), 0);
}

TEST_F(PaintTest, LyricsPageCutsLinesTooLongToReadOnceAndDrawsTheirStart) {
    PausedSongWithSyncedLyrics();
    std::wstring endless;
    while (endless.size() < 50000) endless += L"On and on the road goes ";
    endless.resize(50000);
    std::wstring emoji;
    for (int i = 0; i < 20000; ++i) emoji += L"\U0001F3B5";
    const std::wstring marks = L"a" + std::wstring(49999, L'\u0301');
    struct Case {
        const char* name;
        const std::wstring& text;
        bool karaoke, glow;
    };
    const Case cases[] = {
        {"letter glow", endless, true, true},   {"karaoke wipe", endless, true, false},
        {"glow rings", endless, false, false},  {"emoji, letter glow", emoji, true, true},
        {"marks, glow rings", marks, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_.karaokeLyrics = c.karaoke;
        s_.karaokeLetterGlow = c.glow;
        live_.lyrics.lines = std::make_shared<std::vector<LyricsLine>>(
            std::vector<LyricsLine>{{0, L"First line here"}, {8000, c.text}, {12000, L"Third"}});
        // Shown as the line changes (the glow rings run) and then settled.
        const LyricsPageState& st = Slots(r_).lyricsPage;
        IDWriteTextLayout* first = nullptr;
        for (const double t : {0.0, 0.3, 1.0, 3.0}) {
            ASSERT_TRUE(Frame([&] {
                r_.palette.geometrySettled = true;
                DrawLyricsPage(PageAt(r_, live_, s_, now_ + t, 0));
            }));
            const auto line = st.lineCache.find(1);
            ASSERT_NE(line, st.lineCache.end());
            // Cut once, as a title is, and laid out once.
            EXPECT_EQ(line->second.text, CutForLine(c.text));
            IDWriteTextLayout* shown = line->second.shrunk ? line->second.shrunk.Get() : line->second.lyric.Get();
            ASSERT_NE(shown, nullptr);
            if (!first) first = shown;
            EXPECT_EQ(shown, first);
        }
        EXPECT_LE(CutForLine(c.text).size(), kLineTextMostUnits + 1);
        if (c.glow) {
            EXPECT_TRUE(st.letters.valid);
            EXPECT_LE(st.letters.boxes.size(), kLineTextMostUnits + 1);
        }
        // The line's row (from y 119, the small font at its top) shows its start across the lines
        // area (94 to 426).
        if (&c.text == &endless) {
            int left = -1, right = -1;
            for (int x = 94; x < 426; ++x) {
                if (Ink(x, 119, x + 1, 140, 40) == 0) continue;
                if (left < 0) left = x;
                right = x;
            }
            EXPECT_GE(left, 94);
            EXPECT_LT(left, 110);
            EXPECT_GT(right, 400);
        }
        now_ += 10;  // the next case starts afresh
    }
}

// The page asks for frames of its own only while the island settles or the page fades in: the
// expanded island repaints it anyway, and each asked frame also puts the window back on top.
TEST_F(PaintTest, LyricsPageAsksForFramesOnlyWhileTheIslandSettlesOrThePageAppears) {
    PausedSongWithSyncedLyrics();
    live_.lyrics.lines = std::make_shared<std::vector<LyricsLine>>(
        std::vector<LyricsLine>{{0, L"First line here"}, {8000, L"Second line"}, {12000, L"Third"}});
    struct Case {
        const char* name;
        bool fetching, karaoke;
        double from, to;  // the shown position of the first frame and of the later ones (s)
    };
    const Case cases[] = {
        {"fetching", true, false, 10, 10},
        {"a still line", false, false, 10, 10},
        {"a line change and its scroll", false, false, 10, 12.5},
        {"a karaoke line change", false, true, 10, 12.5},
        {"a jump of two lines", false, false, 1, 12.5},
    };
    const auto draw = [&](double t, bool settled) {
        RepaintFlag = false;
        EXPECT_TRUE(Frame([&] {
            r_.palette.geometrySettled = settled;
            DrawLyricsPage(PageAt(r_, live_, s_, now_ + t, 0));
        }));
        return RepaintFlag.exchange(false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live_.lyrics.fetching = c.fetching;
        s_.karaokeLyrics = c.karaoke;
        // Past the scroll (0.55 s) and the line change's glow (1.65 s), at 10 frames a second.
        std::vector<int> askedAt;
        for (int frame = 0; frame <= 25; ++frame) {
            live_.media.position = std::int64_t((frame == 0 ? c.from : c.to) * 1e7);
            if (draw(frame * 0.1, true)) askedAt.push_back(frame);
        }
        EXPECT_EQ(askedAt, std::vector<int>{}) << askedAt.size() << " frames asked for";
        // The island changes size: frames are asked for until the page has faded in again.
        for (int frame = 26; frame <= 28; ++frame) EXPECT_TRUE(draw(frame * 0.1, false)) << "frame " << frame;
        int asked = 0;
        for (int frame = 29; frame <= 37; ++frame) asked += draw(frame * 0.1, true) ? 1 : 0;
        EXPECT_GE(asked, 1);
        EXPECT_LE(asked, 6);  // a frame adds at most 0.05 s of the 0.3 s fade
        EXPECT_FALSE(draw(38 * 0.1, true));
        now_ += 10;  // the next case starts afresh
    }
    live_.lyrics.fetching = false;
}

TEST_F(PaintTest, LyricsPageWidensWithTheFramePop) {
    live_.media.active = true;
    live_.media.title = L"Song";
    live_.lyrics.found = false;
    // The leftmost column with ink (the message is drawn dim).
    auto leftmost = [&](int x0, int y0, int x1, int y1) {
        for (int x = x0; x < x1; ++x)
            if (Ink(x, y0, x + 1, y1, 40) > 0) return x;
        return -1;
    };
    // The page alone: heading and message start 190 x pop left of the centre (260), plus 26 and 24.
    std::vector<int> heading, message;
    for (float pop : {1.0f, 1.025f}) {
        ExpandedPageContext c = PageAt(r_, live_, s_, now_, 0);
        c.popScale = pop;
        ASSERT_TRUE(Frame([&] { DrawLyricsPage(c); }));
        heading.push_back(leftmost(70, 54, 300, 76));
        message.push_back(leftmost(70, 84, 300, 110));
    }
    ASSERT_GE(heading[0], 0);
    ASSERT_GE(message[0], 0);
    EXPECT_NEAR(heading[0] - heading[1], 190 * 0.025, 1.5);
    EXPECT_NEAR(message[0] - message[1], 190 * 0.025, 1.5);
    // Through the frame painter: the expanded media island with the lyrics page pinned first, at
    // rest and at the peak of its pop.
    s_.media = s_.lyrics = s_.lyricsPinnedFirst = true;
    LyricsPageAvailable = true;
    CurrentPage = 0;
    std::vector<int> framed;
    for (float pop : {1.0f, 1.025f}) {
        ASSERT_TRUE(Paint(ActivityKind::Media, D2D1::RectF(70, 40, 450, 224), pop));
        framed.push_back(leftmost(70, 50, 200, 80));
    }
    LyricsPageAvailable = false;
    ASSERT_GE(framed[0], 0);
    EXPECT_NEAR(framed[0] - framed[1], 190 * 0.025, 1.5);
}

TEST_F(PaintTest, MediaLyricsViewLinesAndMessages) {
    live_.media.active = true;
    live_.media.title = L"Song";
    live_.media.artist = L"Band";
    live_.media.position = 10 * 10000000LL;
    live_.lyrics.found = live_.lyrics.synced = true;
    live_.lyrics.titleKey = L"Song";
    live_.lyrics.artistKey = L"Band";
    live_.lyrics.lines = std::make_shared<std::vector<LyricsLine>>(
        std::vector<LyricsLine>{{0, L"One"}, {8000, L"The current line"}, {20000, L"Three"}});
    s_.karaokeLyrics = false;
    s_.accentBloom = 0;
    const auto view = [&] { return Frame([&] { DrawMediaLyricsView(PageAt(r_, live_, s_, now_, 1)); }); };
    ASSERT_TRUE(view());
    // The current line at cy = 117, bright.
    EXPECT_GT(Ink(100, 105, 420, 130, 150), 30);
    // No glow at zero bloom: a text-free point below the lines stays empty.
    EXPECT_EQ(A(Px(260, 178)), 0u);
    s_.accentBloom = 2;
    ASSERT_TRUE(view());
    EXPECT_GT(A(Px(260, 178)), 0u);
    // Lyrics of another track: the message, not the lines.
    live_.lyrics.titleKey = L"Other";
    ASSERT_TRUE(view());
    EXPECT_GT(Ink(100, 105, 420, 130, 40), 5);
    EXPECT_EQ(Ink(100, 105, 420, 130, 150), 0);
}

TEST_F(PaintTest, MediaTitleMorphsLetterByLetter) {
    live_.media.active = true;
    live_.media.playing = false;
    live_.media.artist = L"";
    live_.media.position = 0;
    live_.media.endTime = 100 * 10000000LL;
    r_.host.expandedMediaTransitions = true;
    const auto page = [&](const wchar_t* title, double now) {
        live_.media.title = title;
        return Frame([&] {
            r_.host.expandedMediaTransitions = s_.expandedMediaTransitions;
            DrawMediaPage(PageAt(r_, live_, s_, now, 0));
        });
    };
    // Frames every 0.1 s: a gap of 0.25 s would end the morph.
    const auto run = [&](const wchar_t* title, double from, double to) {
        for (double t = from; t < to - 1e-9; t += 0.1) {
            if (!page(title, t)) return false;
        }
        return page(title, to);
    };
    // The title box starts at x 176, y 74. Where "Help" ends and "Hello World" still has ink.
    std::vector<GlyphEntry> help, world;
    MarqueeInfo info;
    ASSERT_TRUE(SplitTextIntoGlyphs(r_, L"Help", 20, 202, 0, true, help, info));
    ASSERT_TRUE(SplitTextIntoGlyphs(r_, L"Hello World", 20, 202, 0, true, world, info));
    const int tail0 = 176 + int(std::ceil(help.back().x + help.back().width)) + 2;
    const int tail1 = 176 + int(world.back().x + world.back().width);
    ASSERT_GT(tail1 - tail0, 20);
    s_.expandedMediaTransitions = true;
    ASSERT_TRUE(run(L"Hello World", 10, 10.3));
    const int plainOld = Ink(tail0, 74, tail1, 94, 60);
    EXPECT_GT(plainOld, 10);
    EXPECT_EQ(Ink(176, 56, 340, 73, 30), 0);
    // The change: at its start the old letters still stand where they were.
    ASSERT_TRUE(page(L"Help", 10.35));
    EXPECT_NEAR(Ink(tail0, 74, tail1, 94, 60), plainOld, plainOld / 5 + 2);
    // Midway the unpaired old letters rise and fade above the box; the shared ones stay drawn.
    ASSERT_TRUE(run(L"Help", 10.45, 10.75));
    EXPECT_GT(Ink(tail0 - 10, 56, tail1 + 10, 74, 8), 0);
    EXPECT_GT(Ink(176, 74, tail0, 94, 60), 10);
    // After 1 s the plain new title: nothing where the old one ended, nothing above.
    ASSERT_TRUE(run(L"Help", 10.85, 11.45));
    EXPECT_EQ(Ink(tail0, 56, tail1, 94, 30), 0);
    const int plainNew = Ink(176, 74, tail0, 94, 60);
    EXPECT_GT(plainNew, 10);
    // Hidden for a second, then a new title: shown at once, without a morph.
    ASSERT_TRUE(page(L"Hello World", 13));
    EXPECT_GT(Ink(tail0, 74, tail1, 94, 60), plainOld / 2);
    EXPECT_EQ(Ink(176, 56, 340, 73, 30), 0);
    // With transitions off the change is immediate too.
    s_.expandedMediaTransitions = false;
    ASSERT_TRUE(run(L"Hello World", 14, 14.2));
    ASSERT_TRUE(page(L"Help", 14.3));
    EXPECT_EQ(Ink(tail0, 74, tail1, 94, 30), 0);
}
