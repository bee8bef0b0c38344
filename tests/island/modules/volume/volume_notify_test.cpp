// The volume notifications called directly (the system's callbacks never fire under Wine).
#include <gtest/gtest.h>

#include <mutex>

#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "settings/settings_load.h"
#include "volume/volume_notify.h"
#include "island/core/state/volume_state.h"

namespace {

using island_test::Live;
using island_test::SetVolumeModule;

using island_test::ResetVolumeState;

}  // namespace

TEST(VolumeActivity, Rounding) {
    struct Case { float level; int percent; };
    // Rounds to the nearest percent with halves going up, so 0.005 becomes 1 and 0.995 becomes
    // 100. Levels outside 0 to 1 are clamped, so 1.5 reads 100 and -0.2 reads 0.
    for (const Case c : {Case{0.0f, 0}, Case{0.004f, 0}, Case{0.005f, 1}, Case{0.5f, 50}, Case{0.994f, 99},
                         Case{0.995f, 100}, Case{1.0f, 100}, Case{1.5f, 100}, Case{-0.2f, 0}})
        EXPECT_EQ(VolumePercent(c.level), c.percent) << c.level;
}

TEST(VolumeActivity, StepsRaiseAndExtendIt) {
    ResetVolumeState();
    SetVolumeModule(true);
    // The arguments are the level, the mute state and whether a change may raise the activity. The
    // same call updates both the activity and the last-known system values.
    PublishVolumeLevel(0.30f, false, true);
    IslandLiveState s = Live();
    EXPECT_TRUE(s.volume.active);
    EXPECT_EQ(s.volume.level, 30);
    EXPECT_EQ(s.volume.label, L"System audio");
    // The activity ends 1.8 s after the publish. The wide tolerance absorbs the time spent between
    // the publish and this reading.
    EXPECT_NEAR(s.volume.endTime - SecondsSinceStart(), 1.8, 0.5);
    EXPECT_EQ(s.system.volumeLevel, 30);

    // The same values again: nothing moves.
    {
        std::lock_guard guard(LiveStateMutex);
        // An end time no publish would produce, so any refresh is visible. The braces release the
        // lock before the next publish and read.
        SharedLiveState().volume.endTime = 1.0;
    }
    // 0.301 still rounds to 30 percent, and the comparison is made on the percent, not on the raw
    // level.
    PublishVolumeLevel(0.301f, false, true);
    EXPECT_EQ(Live().volume.endTime, 1.0);
    // The next step refreshes percent and until.
    PublishVolumeLevel(0.32f, false, true);
    s = Live();
    EXPECT_EQ(s.volume.level, 32);
    EXPECT_GT(s.volume.endTime, SecondsSinceStart());
    // Muting alone raises it.
    {
        std::lock_guard guard(LiveStateMutex);
        // Only the activity is taken down. The last-known level stays at 32, so the next call
        // differs from it by the mute state alone.
        SharedLiveState().volume.active = false;
    }
    PublishVolumeLevel(0.32f, true, true);
    s = Live();
    EXPECT_TRUE(s.volume.active);
    EXPECT_TRUE(s.volume.muted);
    EXPECT_TRUE(s.system.volumeMuted);
    // Without raise (the seeding of a new device) only the last-known values move.
    ResetVolumeState();
    PublishVolumeLevel(0.7f, false, false);
    s = Live();
    EXPECT_FALSE(s.volume.active);
    EXPECT_EQ(s.system.volumeLevel, 70);
}

TEST(VolumeActivity, ModuleOffOnlyFollowsTheValues) {
    ResetVolumeState();
    SetVolumeModule(false);
    // Raise is requested, yet the disabled module keeps the activity down while level and mute are
    // still recorded.
    PublishVolumeLevel(0.45f, true, true);
    const IslandLiveState s = Live();
    EXPECT_FALSE(s.volume.active);
    EXPECT_EQ(s.system.volumeLevel, 45);
    EXPECT_TRUE(s.system.volumeMuted);
    // The setting is shared by the tests in this process, so it is left switched on.
    SetVolumeModule(true);
}

TEST(VolumeNotifyClient, InterfacesAndCount) {
    // The client starts with one reference, owned by this test and given up in the last line.
    VolumeNotifyClient* client = VolumeNotifyClient::Create();
    // A non-null start value shows whether QueryInterface really writes the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(client->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER);
    ASSERT_EQ(client->QueryInterface(__uuidof(IUnknown), &out), S_OK);
    // COM requires the same IUnknown pointer from every interface of an object, and here it is the
    // callback's. The cast matters because the two base interfaces sit at different addresses.
    EXPECT_EQ(out, static_cast<IAudioEndpointVolumeCallback*>(client));
    ASSERT_EQ(client->QueryInterface(__uuidof(IAudioEndpointVolumeCallback), &out), S_OK);
    EXPECT_EQ(out, static_cast<IAudioEndpointVolumeCallback*>(client));
    ASSERT_EQ(client->QueryInterface(__uuidof(IMMNotificationClient), &out), S_OK);
    // A void pointer must be cast to exactly the interface that was asked for, since no address
    // adjustment happens here. DeviceNotifications() returns that same address without taking a
    // reference, as the counts below confirm.
    IMMNotificationClient* device = static_cast<IMMNotificationClient*>(out);
    EXPECT_EQ(device, client->DeviceNotifications());
    // Set again so that the null required on failure cannot be left over from earlier.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(device->QueryInterface(__uuidof(IDispatch), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // One count for both interfaces: 1 + three references taken above.
    EXPECT_EQ(device->AddRef(), 5u);
    // Released through the other interface than the one just counted up, and the shared count
    // still falls.
    EXPECT_EQ(client->Release(), 4u);
    void* back = nullptr;
    // This query brings the count back to 5. The four releases that follow leave the original
    // reference, which the notifications below rely on.
    ASSERT_EQ(device->QueryInterface(__uuidof(IUnknown), &back), S_OK);
    EXPECT_EQ(back, static_cast<IAudioEndpointVolumeCallback*>(client));
    EXPECT_EQ(device->Release(), 4u);
    EXPECT_EQ(device->Release(), 3u);
    EXPECT_EQ(client->Release(), 2u);
    EXPECT_EQ(client->Release(), 1u);

    // Notifications: a null pointer is ignored; data publishes with raise.
    ResetVolumeState();
    SetVolumeModule(true);
    EXPECT_EQ(client->OnNotify(nullptr), S_OK);
    EXPECT_FALSE(Live().volume.active);
    // Zeroed first, so the fields not set here hold no random values.
    AUDIO_VOLUME_NOTIFICATION_DATA data = {};
    data.bMuted = TRUE;
    data.fMasterVolume = 0.6f;
    EXPECT_EQ(client->OnNotify(&data), S_OK);
    EXPECT_TRUE(Live().volume.active);
    EXPECT_EQ(Live().volume.level, 60);

    // Only the console output's default change re-binds.
    struct Case { EDataFlow flow; ERole role; bool rebinds; };
    for (const Case c : {Case{eRender, eConsole, true}, Case{eRender, eCommunications, false},
                         Case{eCapture, eConsole, false}, Case{eRender, eMultimedia, false}}) {
        // Cleared on every pass, because the flag stays set after a change: the first case would
        // otherwise leave it true for the three that expect false.
        AudioDeviceChangedFlag = false;
        EXPECT_EQ(device->OnDefaultDeviceChanged(c.flow, c.role, L"{id}"), S_OK);
        EXPECT_EQ(AudioDeviceChangedFlag.load(), c.rebinds) << c.flow << " " << c.role;
    }
    EXPECT_EQ(device->OnDeviceAdded(L"x"), S_OK);
    EXPECT_EQ(device->OnDeviceRemoved(L"x"), S_OK);
    EXPECT_EQ(device->OnDeviceStateChanged(L"x", 1), S_OK);
    // The count reaches zero, so neither client nor device may be used after this.
    EXPECT_EQ(client->Release(), 0u);
}
