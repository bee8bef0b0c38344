#include <gtest/gtest.h>

#include "shell/audio.h"
#include "support/fake_audio.h"

namespace vm {
namespace {

using test::FakeEndpointVolume;

TEST(VolumeStep, UpUnmutesDownKeepsMute) {
    struct Case { float level; BOOL muted; float step; float want_level; BOOL want_muted; };
    const Case cases[] = {
        {0.99f, TRUE, 0.02f, 1.0f, FALSE},   // up on a muted endpoint unmutes, capped at full
        {0.01f, TRUE, -0.02f, 0.0f, TRUE},   // down never touches the mute
        {0.01f, FALSE, -0.02f, 0.0f, FALSE},
        {0.5f, FALSE, 0.1f, 0.6f, FALSE},
        {0.5f, TRUE, 0.0f, 0.5f, TRUE},      // a zero step is not "up"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " muted=" << c.muted << " step=" << c.step);
        FakeEndpointVolume e;
        e.level = c.level;
        e.muted = c.muted;
        EXPECT_TRUE(step_endpoint_volume(e, c.step).ok());
        EXPECT_FLOAT_EQ(e.level, c.want_level);
        EXPECT_EQ(e.muted, c.want_muted);
        if (!c.muted || c.step <= 0) {
            EXPECT_EQ(e.mute_calls, 0);
        }
    }
}

TEST(VolumeStep, EndpointFailureIsReturned) {
    FakeEndpointVolume e;
    e.fail_set_level = E_NOTIMPL;  // as Wine's endpoints answer
    Status s = step_endpoint_volume(e, 0.02f);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, static_cast<long>(E_NOTIMPL));
}

}  // namespace
}  // namespace vm
