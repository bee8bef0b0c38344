#include <gtest/gtest.h>

#include "shell/audio.h"

namespace vm {
namespace {

// An endpoint that only keeps a level and a mute flag.
class FakeEndpoint final : public IAudioEndpointVolume {
public:
    float level = 0;
    BOOL muted = FALSE;
    int mute_calls = 0;
    HRESULT fail_set_level = S_OK;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float v, LPCGUID) override {
        if (FAILED(fail_set_level)) return fail_set_level;
        level = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* v) override { *v = level; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL m, LPCGUID) override { muted = m; ++mute_calls; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMute(BOOL* m) override { *m = muted; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }
};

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
        FakeEndpoint e;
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
    FakeEndpoint e;
    e.fail_set_level = E_NOTIMPL;  // as Wine's endpoints answer
    Status s = step_endpoint_volume(e, 0.02f);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, static_cast<long>(E_NOTIMPL));
}

}  // namespace
}  // namespace vm
