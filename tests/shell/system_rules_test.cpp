/*
 * Checks rules that turn raw system readings into shell decisions, using plain values so that no
 * registry or device is touched. A missing reading is passed as nullopt and has a defined result
 * in each rule that accepts one.
 */
#include <gtest/gtest.h>

#include "shell/system_rules.h"

namespace vm {
namespace {

// Numbers below 22000 mean the old shell. Text that doesn't parse in full, such as "19045 " or a
// number beyond 32 bits, counts as new, though one leading "+" is accepted.
TEST(SystemRules, BuildNumberRule) {
    struct Case { std::optional<std::string_view> text; bool new_shell; };
    const Case cases[] = {
        {"19045", false}, {"10240", false}, {"21999", false}, {"+19045", false}, {"22000", true},
        {"22631", true},  {"26100", true},  {"", true},       {"abc", true},     {"19045 ", true},
        {"-1", true},     {"++1", true},    {"4294967296", true}, {std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? std::string(*c.text) : "(missing)");
        EXPECT_EQ(is_new_shell_build(c.text), c.new_shell);
    }
}

// Needs the first flag set, the second clear and a setting other than 0; a missing setting counts
// as on.
TEST(SystemRules, Transparency) {
    EXPECT_TRUE(transparency_allowed(true, false, std::nullopt));
    EXPECT_TRUE(transparency_allowed(true, false, 1u));
    EXPECT_FALSE(transparency_allowed(true, false, 0u));
    EXPECT_FALSE(transparency_allowed(true, true, 1u));
    EXPECT_FALSE(transparency_allowed(false, false, 1u));
    EXPECT_FALSE(transparency_allowed(false, false, std::nullopt));
}

// Levels run from 1 to 4: zero bars rise to 1, larger counts stop at 4, and an unknown count shows
// as full.
TEST(SystemRules, WifiLevelFromBars) {
    struct Case { std::optional<uint8_t> bars; uint8_t level; };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {200, 4}, {std::nullopt, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars ? int(*c.bars) : -1);
        EXPECT_EQ(wifi_level_from_bars(c.bars), c.level);
    }
}

TEST(SystemRules, VolumeStepsStayInRange) {
    // 0.99 + 0.02 = 1.01 is cut to 1.
    EXPECT_FLOAT_EQ(stepped_volume_level(0.99f, 0.02f), 1.0f);
    EXPECT_FLOAT_EQ(stepped_volume_level(0.01f, -0.02f), 0.0f);
    EXPECT_FLOAT_EQ(stepped_volume_level(0.5f, 0.02f), 0.52f);
    EXPECT_FLOAT_EQ(stepped_volume_level(0.5f, 0.0f), 0.5f);
}

}  // namespace
}  // namespace vm
