// The hardware page's tiles, the network counter's loopback filter and the page offscreen.
#include <gtest/gtest.h>

#include <windows.h>
#include <pdhmsg.h>

#include <cstring>
#include <vector>

#include "hardware/hardware_tiles.h"
#include "hardware/network_counter.h"
#include "island/modules/page_canvas.h"
#include "views/page_frame.h"

namespace {

struct FakeItem {
    const wchar_t* name;
    double value;
};
// The fake has the signature of the Pdh function, which leaves no room for test data, so its input
// is kept in these two globals. Sum sets both before each call.
std::vector<FakeItem> Items;
PDH_STATUS SecondStatus = ERROR_SUCCESS;

// Lays the items out as Pdh does: the array, then the names after it.
PDH_STATUS WINAPI FakeArray(PDH_HCOUNTER, DWORD, LPDWORD bytes, LPDWORD count, PPDH_FMT_COUNTERVALUE_ITEM_W out) {
    // Names are counted in bytes with their terminators; an item without a name adds nothing.
    size_t names = 0;
    for (const FakeItem& i : Items) names += i.name ? (wcslen(i.name) + 1) * sizeof(wchar_t) : 0;
    const DWORD need = DWORD(Items.size() * sizeof(PDH_FMT_COUNTERVALUE_ITEM_W) + names);
    *count = DWORD(Items.size());
    // The first call of the pair has no buffer and only asks for the size. With items it answers
    // PDH_MORE_DATA, the normal reply there; with none it succeeds with zero bytes.
    if (!out) {
        *bytes = Items.empty() ? 0 : need;
        return Items.empty() ? ERROR_SUCCESS : PDH_MORE_DATA;
    }
    // Lets the size query succeed and the fetch itself fail, a path of its own in the caller.
    if (SecondStatus != ERROR_SUCCESS) return SecondStatus;
    // The text area starts right behind the last array element, and the size given by the first
    // call covers both.
    auto* text = reinterpret_cast<wchar_t*>(out + Items.size());
    for (size_t i = 0; i < Items.size(); ++i) {
        out[i].FmtValue.doubleValue = Items[i].value;
        out[i].FmtValue.CStatus = PDH_CSTATUS_INVALID_DATA;  // an item's own status is not looked at
        out[i].szName = nullptr;
        if (!Items[i].name) continue;
        std::wcscpy(text, Items[i].name);
        out[i].szName = text;
        text += wcslen(Items[i].name) + 1;
    }
    return ERROR_SUCCESS;
}

double Sum(std::vector<FakeItem> items, PDH_STATUS second = ERROR_SUCCESS) {
    Items = std::move(items);
    SecondStatus = second;
    return SumNetworkCounterWith(nullptr, FakeArray);
}

}  // namespace

TEST(NetworkCounter, LoopbackFilterIsCaseSensitive) {
    // The sum is 1000 + 7 + 0.5: Loopback with a capital L is left out, the lower-case spelling
    // counts, and the item without a name is skipped.
    EXPECT_DOUBLE_EQ(Sum({{L"Intel Ethernet", 1000}, {L"Software Loopback Interface 1", 5000},
                          {L"my loopback adapter", 7}, {nullptr, 900}, {L"Wi-Fi", 0.5}}),
                     1007.5);
    EXPECT_DOUBLE_EQ(Sum({}), 0.0);
    // When the fetch fails the result is 0, even though an item of 3 is waiting.
    EXPECT_DOUBLE_EQ(Sum({{L"Wi-Fi", 3}}, PDH_INVALID_DATA), 0.0);
}

TEST(HardwareTiles, TextsBarsAndColours) {
    HardwareStats s;
    s.cpu = 75;
    s.networkSent = 1.26f;
    s.networkReceived = 0;
    s.ramUsed = 6.04f;
    s.ramTotal = 15.9f;
    // A negative load stands for an unknown one: the tile shows two dashes and has no bar.
    s.gpu = -1;
    // The tile shows the used share, so 20 % free becomes 80 % and a fraction of 0.8.
    s.diskFree = 20;
    auto t = BuildHardwareTiles(s);
    const wchar_t* labels[6] = {L"CPU", L"NET UP", L"RAM", L"NET DOWN", L"GPU", L"DISK"};
    const unsigned glyphs[6] = {3, 6, 4, 7, 5, 8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(t[i].label, labels[i]);
        EXPECT_EQ(t[i].glyph, glyphs[i]);
    }
    EXPECT_EQ(t[0].value, L"75%");
    EXPECT_EQ(t[1].value, L"1.3 Mbps");
    EXPECT_EQ(t[3].value, L"0.0 Mbps");
    EXPECT_EQ(t[2].value, L"6.0 / 15.9 GB");
    EXPECT_EQ(t[4].value, L"--");
    EXPECT_EQ(t[5].value, L"80%");
    EXPECT_FALSE(t[1].hasBar || t[3].hasBar || t[4].hasBar);
    EXPECT_TRUE(t[0].hasBar && t[2].hasBar && t[5].hasBar);
    EXPECT_FLOAT_EQ(t[5].fraction, 0.8f);

    // A memory total this small gives no bar. Loads outside 0 to 100 keep their bar but are
    // clamped, 140 to a full one and -5 to an empty one.
    s.ramTotal = 0.01f;
    s.gpu = 140;
    s.cpu = -5;
    t = BuildHardwareTiles(s);
    EXPECT_FALSE(t[2].hasBar);
    EXPECT_TRUE(t[4].hasBar);
    EXPECT_FLOAT_EQ(t[4].fraction, 1.0f);
    EXPECT_FLOAT_EQ(t[0].fraction, 0.0f);

    const IslandColor accent{0.2f, 0.4f, 1.0f, 1};
    struct Case { bool bar; float fraction; float r, g, b; };
    // The steps include their lower bound: amber from 0.75, red from 0.9. A tile without a bar
    // keeps the accent whatever its fraction. The alpha passed in is scaled by 0.85.
    for (const Case& c : {Case{true, 0.74f, 0.2f, 0.4f, 1.0f}, {true, 0.75f, 1.0f, 0.69f, 0.13f},
                          {true, 0.89f, 1.0f, 0.69f, 0.13f}, {true, 0.9f, 1.0f, 0.35f, 0.32f},
                          {false, 1.0f, 0.2f, 0.4f, 1.0f}}) {
        HardwareTile tile;
        tile.hasBar = c.bar;
        tile.fraction = c.fraction;
        const IslandColor got = HardwareTileColour(tile, accent, 0.8f);
        EXPECT_FLOAT_EQ(got.r, c.r) << c.fraction;
        EXPECT_FLOAT_EQ(got.g, c.g) << c.fraction;
        EXPECT_FLOAT_EQ(got.b, c.b) << c.fraction;
        EXPECT_FLOAT_EQ(got.a, 0.8f * 0.85f);
    }
    // The full bar is 39 units shorter than the width given, here 100, so 0.005 fills 0.5 units
    // and counts as nothing, while 0.006 fills 0.6.
    EXPECT_FLOAT_EQ(HardwareBarFill(139, 0.005f), 0.0f);  // exactly 0.5 units
    EXPECT_FLOAT_EQ(HardwareBarFill(139, 0.006f), 0.6f);
    EXPECT_FLOAT_EQ(HardwareBarFill(139, 1.0f), 100.0f);
}

class HardwarePage : public PageCanvas {
protected:
    bool Draw() {
        return Frame({0.0f, 0.3f, 1.0f, 1}, [&] { DrawHardwarePage(r_, live_, D2D1::RectF(0, 0, 360, 200)); });
    }
    // A point on tile i's bar, `along` units from its start.
    std::uint32_t Bar(int i, int along) {
        // Repeats the page's layout, two columns with rows 44 units apart, so it has to change
        // along with it. Tile 5 is in the right column of the third row: x = 24 + 160.5 = 184.5
        // and y = 38 + 88 = 126, which puts its bar at y 159.
        const float w = (360.0f - 57) / 2, x = 24 + float(i % 2) * (w + 9), y = 38 + float(i / 2) * 44;
        return Px(int(x + 30 + along), int(y + 33));
    }
};

TEST_F(HardwarePage, BarColoursTrackAndTiles) {
    struct Case { int cpu; bool red, amber, accent; };
    for (const Case& c : {Case{95, true, false, false}, {80, false, true, false}, {50, false, false, true}}) {
        live_.system.cpu = c.cpu;
        live_.system.diskFree = 20;
        live_.system.ramTotal = 0;
        live_.system.gpu = -1;
        ASSERT_TRUE(Draw());
        const std::uint32_t p = Bar(0, 5);
        // Each colour test is compared with the expected flag, so a case also proves that the
        // other two colours are absent.
        EXPECT_EQ(R(p) > 200 && G(p) < 120, c.red) << c.cpu;
        EXPECT_EQ(R(p) > 200 && G(p) > 140 && G(p) < 200 && B(p) < 80, c.amber) << c.cpu;
        EXPECT_EQ(B(p) > 200 && R(p) < 40, c.accent) << c.cpu;
        const std::uint32_t disk = Bar(5, 5);  // 80 % used: amber
        EXPECT_TRUE(R(disk) > 200 && G(disk) > 140 && B(disk) < 80);
    }
    // Without a bar (no memory total, unknown graphics, the network tiles) the bar's place stays card.
    for (int i : {1, 2, 3, 4}) EXPECT_EQ(Bar(i, 5), Bar(i, 60)) << i;
    // The second point lies in the same tile, 13 pixels above the bar, so a bar that was not drawn
    // at all would show here.
    EXPECT_NE(Bar(0, 5), Px(24 + 30 + 5, 38 + 20));
    // A filled part of 0.5 units or less: only the track.
    live_.system.cpu = 0;
    ASSERT_TRUE(Draw());
    // Near the start and far along must match, as both show bare track; the low blue then rules
    // out the accent colour.
    EXPECT_EQ(Bar(0, 2), Bar(0, 100));
    EXPECT_LT(B(Bar(0, 2)), 200u);
    // The title and a value carry ink.
    EXPECT_GT(Peak(24, 16, 200, 32), 100u);
    EXPECT_GT(Peak(54, 53, 170, 68), 100u);
}
