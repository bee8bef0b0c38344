// The weather page drawn offscreen by the renderer: the icon of each condition group read
// back at points only its shapes cover (strong or soft accent by the pixel's alpha), the
// divider, the tiles, the stale state and the brushes' opacities afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "state/island_shared.h"
#include "render/island_renderer.h"
#include "support/offscreen_island.h"
#include "views/pill_frame.h"
#include "weather/weather_page.h"

namespace {

// The top byte of a pixel is its alpha.
unsigned A(std::uint32_t p) { return p >> 24; }

// Soft and Strong are told apart by alpha alone. Is() leaves gaps between None, Soft and Strong,
// so an alpha of 50 or 180, typical of a blended edge, matches none of those three. Any accepts
// whatever is not fully transparent.
enum class Ink { None, Soft, Strong, Any };

class WeatherPage : public vm::test::OffscreenIslandTest {
protected:
    void SetUp() override {
        OpenRenderer(520, 240);
        // A fatal assertion inside OpenRenderer returns only from that function, so SetUp has to
        // stop by itself. The test body is then skipped.
        if (HasFatalFailure()) return;
        live_.weather.valid = true;
        live_.weather.areaName = L"Paris";
        live_.weather.temperature = 21;
        live_.weather.windSpeed = L"11";
        live_.weather.windDirection = L"NNE";
        live_.weather.humidity = L"52";
        live_.weather.feelsLike = L"19";
    }
    // Draws one whole frame, and the pixels are read after it returns. The description does not
    // follow the weather code, so the icon tests can leave it at its default.
    bool Draw(bool fresh, const std::wstring& description = L"Sunny") {
        const IslandRectI all{0, 0, 520, 240};
        if (!r_.BeginFrame(all)) return false;
        PrepareFramePalette(r_, s_, live_, 0);
        // The role brushes are built from the palette's accent, so the palette has to be prepared
        // first.
        r_.PrepareRoleBrushes(s_, r_.palette.accent);
        DrawWeatherPage(r_, live_, rect_, s_, fresh, description);
        return r_.EndFrame(POINT{0, 0}, 255, all, all, true, 0);
    }
    // Rows are CapacityWidth() pixels apart, which need not be the 520 that are drawn. Coordinates
    // are cut to whole pixels, so 87.5 reads row 87, and they must lie inside the surface.
    std::uint32_t Px(float x, float y) const { return r_.Pixels()[int(y) * r_.CapacityWidth() + int(x)]; }
    static bool Is(std::uint32_t p, Ink ink) {
        switch (ink) {
            case Ink::None: return A(p) < 30;
            case Ink::Soft: return A(p) > 70 && A(p) < 150;
            case Ink::Strong: return A(p) > 200;
            case Ink::Any: return A(p) > 0;
        }
        return false;
    }

    IslandSettings s_;
    IslandLiveState live_;
    D2D1_RECT_F rect_ = D2D1::RectF(20, 20, 500, 220);
    // The icon's centre, 48 right of and 82 below the corner of rect_, which makes it (68, 102).
    float cx_ = 20 + 48, cy_ = 20 + 82;
};

}  // namespace

TEST_F(WeatherPage, EachConditionGroupDrawsItsIcon) {
    struct Probe {
        float dx, dy;
        Ink ink;
    };
    struct Case {
        const char* name;
        int code;
        std::vector<Probe> probes;
    };
    // The probes are offsets from the icon's centre, chosen so that icons sharing a shape still
    // differ. At (-5, 10.56), for example, fog has soft ink while thunder and rain have none.
    const Case cases[] = {
        {"sun", 113, {{0, 0, Ink::Strong}, {19, 0, Ink::Strong}, {0, 19, Ink::Strong}, {0, -14.5f, Ink::None}}},
        {"partly cloudy", 116, {{1.8f, -1.4f, Ink::Strong}, {-20.8f, -8.8f, Ink::Soft}, {19, 0, Ink::None}}},
        {"cloudy", 119, {{1.4f, -1.1f, Ink::Strong}, {-0.4f, -14, Ink::Soft}}},
        {"fog", 248, {{0, -11, Ink::Strong}, {-5, 10.56f, Ink::Soft}, {0, 17.16f, Ink::Soft}}},
        {"thunder", 389, {{1.5f, 12, Ink::Strong}, {0, -12.5f, Ink::Soft}, {-5, 10.56f, Ink::None}}},
        {"rain", 296, {{0, -12, Ink::Strong}, {0.44f, 16.28f, Ink::Soft}, {-5, 10.56f, Ink::None}, {5, 17.6f, Ink::None}}},
        {"snow", 338, {{0, -12, Ink::Strong}, {2.6f, 17.6f, Ink::Soft}, {0.44f, 12, Ink::None}}},
        {"thermometer (unknown code)", 999, {{0, 11.44f, Ink::Strong}, {0, -14, Ink::Soft}, {19, 0, Ink::None}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases redraw the same surface, so a None probe also catches ink left by the previous
        // icon: (19, 0) is strong for the sun and must be empty for the next one.
        live_.weather.weatherCode = c.code;
        ASSERT_TRUE(Draw(true));
        for (const Probe& p : c.probes) {
            const std::uint32_t px = Px(cx_ + p.dx, cy_ + p.dy);
            EXPECT_TRUE(Is(px, p.ink)) << "at " << p.dx << "," << p.dy << " alpha " << A(px);
        }
    }
}

TEST_F(WeatherPage, DividerTilesAndTheStaleState) {
    live_.weather.weatherCode = 113;
    ASSERT_TRUE(Draw(true));
    const float mid = (rect_.top + rect_.bottom) / 2;
    // The divider is at x = 220, halfway down at y = 120, and 7 pixels further right the page is
    // empty again.
    EXPECT_TRUE(Is(Px(rect_.left + 200, mid), Ink::Any));
    EXPECT_TRUE(Is(Px(rect_.left + 207, mid), Ink::None));
    // Three tiles from (T+B)/2 - 67, 40 high, 47 apart; their right ends carry no text.
    const float x = rect_.right - 24, first = mid - 67;
    const std::uint32_t tile = Px(x, first + 20);
    EXPECT_TRUE(Is(tile, Ink::Any));
    for (int i = 1; i < 3; ++i) EXPECT_EQ(Px(x, first + 20 + 47.0f * i), tile);
    EXPECT_TRUE(Is(Px(x, first + 43.5f), Ink::None));
    EXPECT_TRUE(Is(Px(x, first + 47 * 2 + 43.5f), Ink::None));

    // Stale data: the thermometer whatever the code, and the brushes back at their opacities.
    ASSERT_TRUE(Draw(false, L"Loading..."));
    EXPECT_TRUE(Is(Px(cx_, cy_ + 11.44f), Ink::Strong));
    EXPECT_TRUE(Is(Px(cx_ + 19, cy_), Ink::None));
    // The brushes are shared through the renderer, so an opacity left changed would show in
    // whatever is drawn with them next.
    EXPECT_FLOAT_EQ(r_.Roles().primary->GetOpacity(), 0.96f);
    EXPECT_FLOAT_EQ(r_.Roles().secondary->GetOpacity(), 0.75f);
}

TEST_F(WeatherPage, TheDescriptionFormatFollowsTheTextLength) {
    live_.weather.weatherCode = 113;
    // The order goes down through the sizes and then up again, so the format must be replaced in
    // both directions. Ending on 40 sets up the check below.
    const std::pair<size_t, float> steps[] = {{10, 13.5f}, {23, 12.5f}, {59, 9.8f}, {40, 11.5f}};
    for (const auto& s : steps) {
        ASSERT_TRUE(Draw(true, std::wstring(s.first, L'a')));
        ASSERT_TRUE(r_.page.weatherDescriptionFormat);
        EXPECT_FLOAT_EQ(r_.page.weatherDescriptionSize, s.second);
        EXPECT_FLOAT_EQ(r_.page.weatherDescriptionFormat->GetFontSize(), s.second);
    }
    // Kept while the size stays.
    IDWriteTextFormat* kept = r_.page.weatherDescriptionFormat.Get();
    // 41 characters fall in the same step as 40, so the existing format has to be reused.
    // Comparing pointers shows this, as an equal size alone would not.
    ASSERT_TRUE(Draw(true, std::wstring(41, L'b')));
    EXPECT_EQ(r_.page.weatherDescriptionFormat.Get(), kept);
}
