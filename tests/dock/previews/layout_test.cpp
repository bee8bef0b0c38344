// The previews popup's geometry and timing as tables: card sizes, the choice of lines, the
// placement on each edge inside the work area, fades, hit tests and the thumbnail rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "previews/preview_layout.h"

namespace vm {
namespace {

// Checks the popup's geometry and timing functions on plain numbers, without creating a window.
// Thumbnail widths go into layout_previews, which returns card and thumbnail boxes relative to the
// panel; place_previews then puts a panel of a given size on the screen, and hit_preview_card and
// preview_thumb_destination work on such boxes. The table tests trace each row, so a failure names
// its case. Most layouts here use this work area and the width of a 16:9 source.
constexpr ScreenRect kWork{0, 0, 1920, 1080};
const float k169 = preview_thumb_width(1920, 1080);

// The width is the 116 height times the source's aspect, held between 150 and 220. 1920x1080 gives
// 116 * 16 / 9 = 206.22; a size with a zero or negative side falls back to 1.6, so 185.6; 5000x100
// would give 5800 and stops at 220.
TEST(PreviewsLayout, ThumbnailWidthFollowsTheSourceWithinLimits) {
    struct Case {
        std::int32_t w, h;
        float want;
    } cases[] = {{1920, 1080, 206.2222f}, {0, 0, 185.6f}, {800, -1, 185.6f}, {5000, 100, 220}, {100, 2000, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_NEAR(preview_thumb_width(c.w, c.h), c.want, 0.01f);
    }
}

// A card is its thumbnail plus 14 wide and 149 high, with gaps of 8 and a margin of 10 all round.
// Eight cards take 8 * 220.22 + 7 * 8 + 20 = 1837.78, which still fits one row; twelve in two rows
// of six take 6 * 220.22 + 5 * 8 + 20 = 1381.33.
TEST(PreviewsLayout, LinesAndSizesOnAHorizontalDock) {
    struct Case {
        std::size_t count;
        std::size_t lines;
        float size, width, height;
    } cases[] = {
        {1, 1, 1, 240.22f, 169},
        {8, 1, 1, 1837.78f, 169},
        // One row would scale the cards to 0.69; two rows reach 1, more than 1.15 times that.
        {12, 2, 1, 1361.33f + 20, 149 * 2 + 8 + 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto layout = layout_previews(std::vector<float>(c.count, k169), true, kWork, 1);
        EXPECT_EQ(layout.lines, c.lines);
        EXPECT_NEAR(layout.size, c.size, 0.001f);
        EXPECT_NEAR(layout.width, c.width, 0.02f);
        EXPECT_NEAR(layout.height, c.height, 0.02f);
        ASSERT_EQ(layout.cards.size(), c.count);
        EXPECT_NEAR(layout.cards[0].card.width(), 220.22f, 0.01f);
        EXPECT_FLOAT_EQ(layout.cards[0].card.left, 10);
        EXPECT_FLOAT_EQ(layout.cards[0].card.top, 10);
    }
}

TEST(PreviewsLayout, CardsScaleDownWhenNoLineChoiceFits) {
    // Sixteen wide cards: four rows at most, and the cross limit (70 % of the height) binds.
    const auto layout = layout_previews(std::vector<float>(16, 220), true, {0, 0, 1280, 720}, 1);
    // At size 1 a card is 220 + 14 = 234 wide. Three rows need six cards across, 6 * 234 + 40 + 20
    // = 1464, more than the 1280 there is; four rows are 4 * 149 + 24 + 20 = 640 high, more than
    // 70 % of 720, which is 504.
    EXPECT_LT(layout.size, 1);
    for (const auto& box : layout.cards) {
        // The outer margin stays 10 even when the cards shrink.
        EXPECT_LE(box.card.right + 10, layout.width + 0.01f);
        EXPECT_NEAR(box.card.height(), 149 * layout.size, 0.01f);
        // The thumbnail is centred across the card, 26 N below its top.
        EXPECT_NEAR(box.thumb.left - box.card.left, box.card.right - box.thumb.right, 0.01f);
        EXPECT_NEAR(box.thumb.top - box.card.top, 26 * layout.size, 0.01f);
    }
}

// Cards share the width of the widest one, 220 + 14 = 234, while each thumbnail keeps its own. The
// tops step by 149 + 8: 10, 167, 324.
TEST(PreviewsLayout, VerticalDockStacksCardsOfTheWidestWidth) {
    const std::vector<float> widths{150, 220, 185.6f};
    const auto layout = layout_previews(widths, false, kWork, 1);
    ASSERT_EQ(layout.cards.size(), 3u);
    EXPECT_EQ(layout.lines, 1u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(layout.cards[i].card.left, 10);
        EXPECT_FLOAT_EQ(layout.cards[i].card.width(), 234);
        EXPECT_FLOAT_EQ(layout.cards[i].card.top, 10 + i * (149 + 8.0f));
        EXPECT_FLOAT_EQ(layout.cards[i].thumb.width(), widths[i]);
    }
    EXPECT_FLOAT_EQ(layout.width, 254);
    EXPECT_FLOAT_EQ(layout.height, 10 + 3 * 149 + 16 + 10);
}

// The panel is centred on the anchor along the dock and stands 10 off it, times the scale. For the
// bottom edge that is 960 - 120 = 840 on the left and 1000 - 10 = 990 below. Near a corner it is
// pushed back to 6 px inside the work area: an anchor at 20 would start at -100 and gets 6. At 150
// % the gap is 15, and 169 * 1.5 = 253.5 becomes 254.
TEST(PreviewsLayout, PlacementOnEachEdgeStaysInsideTheWorkArea) {
    struct Case {
        const char* name;
        ScreenPoint anchor;
        std::uint8_t edge;
        float scale;
        ScreenRect want;
    } cases[] = {
        {"bottom", {960, 1000}, 0, 1, {840, 821, 1080, 990}},
        {"top", {960, 80}, 1, 1, {840, 90, 1080, 259}},
        {"left", {80, 540}, 2, 1, {90, 456, 330, 625}},
        {"right", {1840, 540}, 3, 1, {1590, 456, 1830, 625}},
        {"bottom, at the left corner", {20, 1000}, 0, 1, {6, 821, 246, 990}},
        {"bottom, at the right corner", {1915, 1000}, 0, 1, {1674, 821, 1914, 990}},
        {"top, 150 %", {960, 120}, 1, 1.5f, {780, 135, 1140, 389}},
        {"right, too high", {1840, 10}, 3, 1, {1590, 6, 1830, 175}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(place_previews(c.anchor, c.edge, 240, 169, c.scale, kWork), c.want);
    }
    // A panel larger than the work area starts at its margin.
    EXPECT_EQ(place_previews({960, 1000}, 0, 3000, 169, 1, kWork).left, 6);
}

// Both fades follow a cubic ease-out, 0.16 s in and 0.12 s out. Halfway in gives 1 - 0.5^3 =
// 0.875. The fade-out starts from the opacity it is given, so a popup closed before it is fully
// shown does not jump: 0.8 * 0.5^3 = 0.1.
TEST(PreviewsLayout, FadesEaseAndEnd) {
    EXPECT_FLOAT_EQ(previews_fade_in(0), 0);
    EXPECT_NEAR(previews_fade_in(0.08f), 0.875f, 1e-5f);
    EXPECT_FLOAT_EQ(previews_fade_in(0.16f), 1);
    EXPECT_FLOAT_EQ(previews_fade_in(5), 1);
    EXPECT_FLOAT_EQ(previews_fade_out(1, 0), 1);
    EXPECT_NEAR(previews_fade_out(0.8f, 0.06f), 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(previews_fade_out(1, 0.12f), 0);
    EXPECT_EQ(previews_alpha(1), 255);
    // 127.5 rounds up.
    EXPECT_EQ(previews_alpha(0.5f), 128);
    EXPECT_EQ(previews_alpha(-1), 0);
}

// The close circle is centred 14 in from the card's right and 12.5 below its top, here (216,
// 22.5). It is tested before the card: y 32.5 is exactly 10 away and still hits it, 33 falls
// through to the card.
TEST(PreviewsLayout, CardAndCloseButtonHits) {
    const std::vector<PreviewCardBox> cards{{{10, 10, 230, 159}, {}}, {{238, 10, 458, 159}, {}}};
    struct Case {
        float x, y;
        std::optional<PreviewHit> want;
    } cases[] = {
        {10, 10, PreviewHit{0, PreviewHoverPart::Card}},     // edges count
        {230, 159, PreviewHit{0, PreviewHoverPart::Card}},
        {234, 50, std::nullopt},                             // the gap between cards
        {216, 22.5f, PreviewHit{0, PreviewHoverPart::Close}},  // the close centre
        {216, 32.5f, PreviewHit{0, PreviewHoverPart::Close}},  // radius 10
        {216, 33, PreviewHit{0, PreviewHoverPart::Card}},
        {444, 22.5f, PreviewHit{1, PreviewHoverPart::Close}},
        {5, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(hit_preview_card(cards, c.x, c.y), c.want);
    }
}

// The area is relative to the panel, the result to the window, which adds 24 on the left and top
// before scaling: 17 + 24 = 41, and at 150 % 41 * 1.5 = 61.5, rounded to 62. The wide source keeps
// the full width and gets a height of 206.22 / 4 = 51.56, centred on 118, so 92 to 144.
TEST(PreviewsLayout, ThumbnailDestinationKeepsTheSourceAspect) {
    const RectF area{17, 36, 223.22f, 152};  // 206.22 x 116
    struct Case {
        std::int32_t w, h;
        float scale;
        ScreenRect want;
    } cases[] = {
        {1920, 1080, 1, {41, 60, 247, 176}},  // 16:9 fills the area
        {0, 0, 1, {51, 60, 237, 176}},        // unknown: 1.6, full height
        {1000, 1000, 1, {86, 60, 202, 176}},  // square: full height, centred
        {4000, 1000, 1, {41, 92, 247, 144}},  // wide: full width, centred
        {1920, 1080, 1.5f, {62, 90, 371, 264}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.scale);
        EXPECT_EQ(preview_thumb_destination(area, c.w, c.h, c.scale), c.want);
    }
}

// The whole image decides: one pixel with alpha is enough to premultiply them all, so 200 becomes
// 200 * 128 / 255 = 100 and a pixel of alpha 0 turns black. Only when all alphas are 0 is the
// image taken to have none and made opaque with its colours kept.
TEST(PreviewsLayout, IconPixelsArePremultipliedOrMadeOpaque) {
    std::vector<std::uint8_t> with_alpha{200, 100, 50, 128, 255, 255, 255, 0};
    premultiply_icon_pixels(with_alpha);
    EXPECT_EQ(with_alpha, (std::vector<std::uint8_t>{100, 50, 25, 128, 0, 0, 0, 0}));
    std::vector<std::uint8_t> no_alpha{10, 20, 30, 0, 40, 50, 60, 0};
    premultiply_icon_pixels(no_alpha);
    EXPECT_EQ(no_alpha, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
}

}  // namespace
}  // namespace vm
