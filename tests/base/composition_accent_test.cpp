#include <gtest/gtest.h>

#include "base/composition_accent.h"

namespace vm {
namespace {

TEST(CompositionAccent, OnlyWithTheEntryAboveBuild17133) {
    struct Case { bool entry, version; std::uint32_t build; bool allowed; };
    const Case cases[] = {
        {true, true, 17133, false},  // Windows 10 before version 1803
        {true, true, 17134, true},
        {true, true, 22631, true},
        {false, true, 22631, false},  // no entry
        {true, false, 0, false},      // the version could not be read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << c.version << " " << c.build);
        EXPECT_EQ(accent_allowed(c.entry, c.version, c.build), c.allowed);
    }
}

}  // namespace
}  // namespace vm
