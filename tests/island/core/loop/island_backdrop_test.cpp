// The backdrop windows below a stand-in island window, with an accent that the system accepts
// (Wine refuses every one): shown for a pill, and hidden while a screen-snipping tool is the
// foreground program, so the blur stays out of the user's screenshot.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "base/composition_accent.h"
#include "island/core/island_test_util.h"
#include "loop/island_backdrop.h"
#include "loop/island_foreground.h"

using namespace island_test;

namespace {

class AcceptingAccent final : public vm::CompositionAccent {
public:
    bool available() override { return true; }
    bool set_accent(HWND, const vm::AccentPolicy& policy) override {
        states.push_back(int(policy.state));
        return true;
    }
    bool disable_transitions(HWND) override { return true; }
    std::vector<int> states;
};

}  // namespace

TEST(IslandBackdrops, HiddenWhileASnippingToolIsInFront) {
    HWND island = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"island",
                                  WS_POPUP | WS_VISIBLE, 492, 8, 936, 364, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(island, nullptr);
    AcceptingAccent accent;
    IslandBackdrops backdrops(accent);
    IslandSettings s;
    s.backdropMaterial = 2;  // acrylic
    s.alwaysOnTop = true;
    const std::vector<BackdropShape> shapes{{D2D1::RectF(400, 22, 536, 58), 18}};
    auto shown = [&] { return backdrops.SlotShown(0) && IsWindowVisible(backdrops.SlotWindow(0)); };
    backdrops.Update(island, POINT{492, 8}, s, shapes);
    ASSERT_TRUE(shown());

    TempFolder temp;
    struct Case {
        const wchar_t* program;
        bool snipping;
    };
    const Case cases[] = {
        {L"notes.exe", false},
        {L"SnippingTool.exe", true},
        {L"notes.exe", false},
        {L"ScreenClippingHost.exe", true},
        {L"SNIPPINGTOOL.EXE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::filesystem::path(c.program).string());
        Child front = StartProgramInFront(temp.path(), c.program);
        ASSERT_TRUE(front.started());
        ASSERT_TRUE(WaitUntil([&] { return ForegroundWindowOf(front.pid()) != nullptr; }));
        ASSERT_TRUE(WaitUntil([&] { return IsSnippingToolForeground() == c.snipping; }));
        accent.states.clear();
        backdrops.Update(island, POINT{492, 8}, s, shapes);
        EXPECT_EQ(shown(), !c.snipping);
        // Hidden, the window's accent is switched off; shown again, it is applied anew.
        EXPECT_EQ(accent.states, c.snipping ? std::vector<int>{0} : std::vector<int>{});
        // The next frame with the tool still in front changes nothing.
        backdrops.Update(island, POINT{492, 8}, s, shapes);
        EXPECT_EQ(shown(), !c.snipping);
        front.stop();
        ASSERT_TRUE(WaitUntil([&] { return !front.running(); }));
        // Gone: the next frame brings the backdrop back.
        ASSERT_TRUE(WaitUntil([&] { return !IsSnippingToolForeground(); }));
        accent.states.clear();
        backdrops.Update(island, POINT{492, 8}, s, shapes);
        EXPECT_TRUE(shown());
        EXPECT_EQ(accent.states, c.snipping ? std::vector<int>{4} : std::vector<int>{});
    }
    backdrops.Destroy();
    DestroyWindow(island);
}
