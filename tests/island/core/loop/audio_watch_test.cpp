// The audio endpoint watch against Core Audio fakes standing where Windows would answer: what
// the volume client is registered with and in which order, the re-binding after the default
// output changed, the release at the end, and a volume change through the registered client
// reaching the Volume activity. Under Wine the system never calls the client back.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "loop/audio_endpoint_watch.h"
#include "loop/ui_polls_win.h"
#include "settings/settings_load.h"
#include "state/activity_choice.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "support/fake_audio.h"
#include "island/core/state/volume_state.h"

namespace {

using vm::test::AudioLog;
using vm::test::FakeAudioDevice;
using vm::test::FakeDeviceEnumerator;

class FakeAudioSource final : public AudioDeviceSource {
public:
    explicit FakeAudioSource(FakeDeviceEnumerator& e) : enumerator_(e) {}
    int made = 0;
    HRESULT fail = S_OK;
    HRESULT CreateEnumerator(IMMDeviceEnumerator** out) override {
        ++made;
        *out = nullptr;
        if (FAILED(fail)) return fail;
        enumerator_.AddRef();
        *out = &enumerator_;
        return S_OK;
    }

private:
    FakeDeviceEnumerator& enumerator_;
};

using island_test::Live;
using island_test::SetVolumeModule;

using island_test::ResetVolumeState;

// What the pill would choose now.
std::vector<ActivityKind> ActivitiesNow() {
    FrameSnapshot snapshot;
    const double now = SecondsSinceStart();
    {
        std::lock_guard guard(LiveStateMutex);
        StepLiveState(SharedLiveState(), snapshot, now);
    }
    return CollectActivities(snapshot, GetSettingsSnapshot(), now);
}

bool Has(const std::vector<ActivityKind>& kinds, ActivityKind k) {
    return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// A pass of the polls that touches only the audio watch's part of the schedule.
void RunPolls(UiPolls& polls, bool calm = false) {
    UiPollFrame frame;
    frame.calm = calm;
    frame.visibleWanted = calm;
    polls.Run(nullptr, GetSettingsSnapshot(), frame, SecondsSinceStart());
}

class AudioWatchTest : public testing::Test {
protected:
    void SetUp() override {
        ResetVolumeState();
        SetVolumeModule(true);
        OutputIsBluetooth = false;
        speakers.volume.level = 0.4f;
        enumerator.default_render = &speakers;
    }
    AudioLog log;
    FakeDeviceEnumerator enumerator{&log};
    FakeAudioDevice speakers{"speakers", &log};
    FakeAudioDevice headphones{"headphones", &log, L"BTHENUM"};
    FakeAudioSource source{enumerator};
};

TEST_F(AudioWatchTest, RegistersWithTheEnumeratorThenTheEndpointAndUnregistersInTheSameOrder) {
    {
        AudioEndpointWatch watch(source);
        watch.Bind();
        EXPECT_EQ(log, (AudioLog{"enumerator register", "default endpoint", "speakers volume register"}));
        EXPECT_TRUE(watch.HoldsEndpointVolume());
        ASSERT_NE(enumerator.client, nullptr);
        ASSERT_NE(speakers.volume.client, nullptr);
        // One client answers both: the device client belongs to the same object.
        IMMNotificationClient* device = nullptr;
        ASSERT_EQ(speakers.volume.client->QueryInterface(__uuidof(IMMNotificationClient), reinterpret_cast<void**>(&device)),
                  S_OK);
        EXPECT_EQ(device, enumerator.client);
        device->Release();
        // The level read at binding is the baseline, not an activity.
        EXPECT_EQ(Live().system.volumeLevel, 40);
        EXPECT_FALSE(Live().volume.active);

        log.clear();
        watch.Release();
        EXPECT_EQ(log, (AudioLog{"speakers volume unregister", "enumerator unregister"}));
        EXPECT_FALSE(watch.HoldsEndpointVolume());
        log.clear();
    }
    // Released once: the end of the watch unregisters nothing twice, and holds nothing.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(enumerator.held(), 0u);
    EXPECT_EQ(speakers.held(), 0u);
    EXPECT_EQ(speakers.volume.held(), 0u);
    EXPECT_EQ(source.made, 1);
}

TEST_F(AudioWatchTest, AVolumeChangeThroughTheRegisteredClientShowsTheVolumeActivity) {
    AudioEndpointWatch watch(source);
    watch.Bind();
    EXPECT_FALSE(Has(ActivitiesNow(), ActivityKind::Volume));

    ASSERT_TRUE(speakers.volume.change(0.65f, false));
    IslandLiveState s = Live();
    EXPECT_TRUE(s.volume.active);
    EXPECT_EQ(s.volume.level, 65);
    EXPECT_FALSE(s.volume.muted);
    EXPECT_EQ(s.volume.label, L"System audio");
    EXPECT_EQ(s.system.volumeLevel, 65);
    EXPECT_TRUE(Has(ActivitiesNow(), ActivityKind::Volume));

    // Muting at the same level shows it muted.
    ASSERT_TRUE(speakers.volume.change(0.65f, true));
    s = Live();
    EXPECT_TRUE(s.volume.muted);
    EXPECT_TRUE(s.system.volumeMuted);
    watch.Release();
}

TEST_F(AudioWatchTest, ADefaultOutputChangeRebindsOnTheNextPass) {
    UiPolls polls(source);
    AudioDeviceChanged = true;  // as at start
    RunPolls(polls);
    ASSERT_NE(speakers.volume.client, nullptr);

    // Another role's change is not the island's output.
    log.clear();
    AudioDeviceChanged = false;
    ASSERT_TRUE(enumerator.switch_default(&speakers, eRender, eCommunications));
    EXPECT_FALSE(AudioDeviceChanged);
    RunPolls(polls);
    EXPECT_TRUE(log.empty());

    // Bluetooth headphones become the default output: the client moves to them.
    RepaintFlag = false;
    ASSERT_TRUE(enumerator.switch_default(&headphones));
    EXPECT_TRUE(AudioDeviceChanged);
    RunPolls(polls);
    EXPECT_FALSE(AudioDeviceChanged);
    EXPECT_EQ(log, (AudioLog{"speakers volume unregister", "default endpoint", "headphones volume register"}));
    EXPECT_EQ(source.made, 1);  // the enumerator and its registration are kept
    EXPECT_EQ(speakers.volume.client, nullptr);
    EXPECT_EQ(speakers.held(), 0u);
    EXPECT_TRUE(OutputIsBluetooth);
    EXPECT_TRUE(RepaintFlag);

    // Changes now come from the headphones only.
    ResetVolumeState();
    EXPECT_FALSE(speakers.volume.change(0.9f, false));
    ASSERT_TRUE(headphones.volume.change(0.2f, false));
    EXPECT_TRUE(Live().volume.active);
    EXPECT_EQ(Live().volume.level, 20);

    log.clear();
    polls.ReleaseAudioWatch();
    EXPECT_EQ(log, (AudioLog{"headphones volume unregister", "enumerator unregister"}));
    EXPECT_EQ(enumerator.held(), 0u);
    EXPECT_EQ(headphones.volume.held(), 0u);
}

TEST_F(AudioWatchTest, AFailedBindingHoldsNoEndpointAndIsTriedAgain) {
    struct Case {
        const char* name;
        HRESULT create, activate, reg, read;
        bool noDefault;
        AudioLog log;
    };
    const Case cases[] = {
        {"no enumerator", E_FAIL, S_OK, S_OK, S_OK, false, {}},
        {"no default output", S_OK, S_OK, S_OK, S_OK, true, {"enumerator register", "default endpoint"}},
        {"activation fails", S_OK, E_NOINTERFACE, S_OK, S_OK, false, {"enumerator register", "default endpoint"}},
        {"registration fails", S_OK, S_OK, E_FAIL, S_OK, false,
         {"enumerator register", "default endpoint", "speakers volume register"}},
        {"reading fails", S_OK, S_OK, S_OK, E_NOTIMPL, false,
         {"enumerator register", "default endpoint", "speakers volume register", "speakers volume unregister"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        source.made = 0;
        source.fail = c.create;
        speakers.fail_activate = c.activate;
        speakers.volume.fail_register = c.reg;
        speakers.volume.fail_read = c.read;
        enumerator.default_render = c.noDefault ? nullptr : &speakers;
        OutputIsBluetooth = true;
        UiPolls polls(source);
        AudioDeviceChanged = true;
        RunPolls(polls);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(speakers.volume.client, nullptr);
        EXPECT_EQ(speakers.volume.held(), 0u);
        EXPECT_EQ(speakers.held(), 0u);
        if (c.noDefault) { EXPECT_FALSE(OutputIsBluetooth); }
        // The hardware sample finds no endpoint volume and asks for the watch again.
        EXPECT_FALSE(AudioDeviceChanged);
        RunPolls(polls, true);
        EXPECT_TRUE(AudioDeviceChanged);

        // Mended, the next pass binds.
        source.fail = S_OK;
        speakers.fail_activate = S_OK;
        speakers.volume.fail_register = S_OK;
        speakers.volume.fail_read = S_OK;
        enumerator.default_render = &speakers;
        RunPolls(polls);
        EXPECT_NE(speakers.volume.client, nullptr);
        EXPECT_NE(enumerator.client, nullptr);
        polls.ReleaseAudioWatch();
        EXPECT_EQ(enumerator.held(), 0u);
        EXPECT_EQ(speakers.volume.held(), 0u);
    }
}

}  // namespace
