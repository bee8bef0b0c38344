// The spectrum's band tables, analyses of tones against a plain transform, the level history,
// and the capture thread's states over a scripted stream and an injected clock.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

#include "spectrum/spectrum.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Mono or multichannel 32-bit float layout, with a block of 4 bytes per channel, so stereo gives
// 8. Other layouts are made by copying the result and changing tag and bits, and passing 0
// channels gives the format the level code has to reject.
CaptureFormat FloatFormat(std::uint32_t rate, std::uint16_t channels = 1) {
    CaptureFormat f;
    f.tag = 3;
    f.channels = channels;
    f.bits = 32;
    f.blockAlign = std::uint16_t(4 * channels);
    f.rate = rate;
    return f;
}

}  // namespace

TEST(SpectrumBands, Tables) {
    struct Case { std::uint32_t rate; int band, first, end; };
    // Bands are half-open bin ranges over a 1024-sample transform, so at 48000 a bin is 46.875 Hz
    // wide and at 16000 it is 15.625 Hz. Bands 0 and 1 may share bin 1, because a narrow low band
    // still gets a whole bin. A rate of 7999 gives the same ranges as 48000, while 8000 and up are
    // taken as they are.
    const Case cases[] = {{48000, 0, 1, 2}, {48000, 1, 1, 2}, {48000, 2, 1, 3}, {48000, 10, 10, 14},
                          {48000, 23, 264, 338}, {16000, 0, 2, 4}, {16000, 23, 413, 512},
                          {7999, 0, 1, 2}, {7999, 23, 264, 338}};
    for (const Case& c : cases) {
        const SpectrumBandTable t = ComputeSpectrumBands(c.rate);
        EXPECT_EQ(t.first[c.band], c.first) << c.rate << " band " << c.band;
        EXPECT_EQ(t.end[c.band], c.end) << c.rate << " band " << c.band;
    }
    // Bin 0 is the constant offset and bins from 512 up mirror the lower half, so neither may
    // enter a band. An empty band would make the average in the raw values divide by zero.
    for (std::uint32_t rate : {8000u, 11025u, 16000u, 44100u, 48000u, 96000u, 192000u}) {
        const SpectrumBandTable t = ComputeSpectrumBands(rate);
        for (int k = 0; k < kSpectrumBandCount; ++k) {
            EXPECT_GE(t.first[k], 1);
            EXPECT_LE(t.end[k], 512);
            EXPECT_GT(t.end[k], t.first[k]);
        }
    }
}

TEST(SpectrumBands, BufferLevel) {
    const float floats[] = {0.1f, -0.1f, 0.1f, -0.1f};
    const std::int16_t shorts[] = {16384, -16384};
    CaptureFormat f16 = FloatFormat(48000, 2);
    f16.tag = 1;
    f16.bits = 16;
    CaptureFormat f24 = f16;
    f24.bits = 24;
    CaptureFormat noChannels = FloatFormat(48000, 0);
    auto bytes = [](const void* p) { return static_cast<const std::uint8_t*>(p); };
    const CaptureFormat stereo = FloatFormat(48000, 2);
    // The rms of samples at plus and minus 0.1 is 0.1, and the gain of 4 makes it 0.4.
    EXPECT_NEAR(AudioBufferLevel(bytes(floats), 2, &stereo), 0.4f, 1e-6);
    EXPECT_NEAR(AudioBufferLevel(bytes(shorts), 1, &f16), 1.0f, 1e-6);  // rms 0.5 x 4, clamped
    // A sample width the level code does not read counts as silence, as do the zero frames, null
    // pointers and zero channels below.
    EXPECT_EQ(AudioBufferLevel(bytes(shorts), 1, &f24), 0.0f);
    EXPECT_EQ(AudioBufferLevel(bytes(floats), 0, &stereo), 0.0f);
    EXPECT_EQ(AudioBufferLevel(nullptr, 2, &stereo), 0.0f);
    EXPECT_EQ(AudioBufferLevel(bytes(floats), 2, nullptr), 0.0f);
    EXPECT_EQ(AudioBufferLevel(bytes(floats), 2, &noChannels), 0.0f);
}

TEST(SpectrumBands, LevelHistory) {
    AudioLevels a;
    AddLevelValue(a, 1.0f);
    // A rising value takes 0.7 of the new input: 0 x 0.3 + 1 x 0.7. A falling one keeps 0.85 of
    // the previous entry, so the history jumps up quickly and sinks slowly.
    EXPECT_FLOAT_EQ(a.levels[0], 0.7f);
    AddLevelValue(a, 0.0f);
    EXPECT_FLOAT_EQ(a.levels[1], 0.7f * 0.85f);
    AddLevelValue(a, 0.2f);
    EXPECT_FLOAT_EQ(a.levels[2], 0.595f * 0.85f + 0.2f * 0.15f);
    // These bring the total to 49 in a ring of 48. The count keeps growing past the ring's size,
    // and the newest entry is found at (count - 1) % 48, here 0.
    for (int i = 0; i < 46; ++i) AddLevelValue(a, 0.0f);
    EXPECT_EQ(a.count, 49u);
    EXPECT_LT(a.levels[0], 0.01f);  // the ring wrapped: slot 0 holds the newest
}

namespace {

// The raw band values from the text with a plain double-precision DFT.
std::vector<double> ReferenceRaw(const std::vector<float>& last1024, const SpectrumBandTable& t) {
    std::vector<double> raw(kSpectrumBandCount);
    std::vector<double> power(512);
    for (int k = 0; k < 512; ++k) {
        std::complex<double> sum;
        for (int n = 0; n < 1024; ++n) {
            // Hann window over 1023 intervals, so both end samples are weighted zero. The analyzer
            // must use the same divisor to stay within the test's tolerance.
            const double w = 0.5 - 0.5 * std::cos(2 * kPi * n / 1023);
            sum += last1024[n] * w * std::polar(1.0, -2 * kPi * k * n / 1024);
        }
        // std::norm is the squared magnitude, so the values averaged below are powers and the
        // square root is taken only once per band.
        power[k] = std::norm(sum);
    }
    for (int b = 0; b < kSpectrumBandCount; ++b) {
        double total = 0, most = 0;
        for (int k = t.first[b]; k < t.end[b]; ++k) {
            total += power[k];
            most = std::max(most, power[k]);
        }
        // Half the mean power and half the strongest bin, so a lone tone in a wide band is not
        // averaged away. A sine of amplitude 1 under this window peaks near 1024 / 4 = 256, which
        // the division brings back to about 1. The tilt runs from 1 at band 0 to 3.2 at band 23.
        raw[b] = std::sqrt(0.5 * total / (t.end[b] - t.first[b]) + 0.5 * most) / 256 * (1 + 2.2 * b / 23);
    }
    return raw;
}

}  // namespace

TEST(SpectrumAnalysis, TonesAgainstAReference) {
    for (double hz : {440.0, 1000.0, 5000.0}) {
        SCOPED_TRACE(hz);
        SpectrumAnalyzer a;
        a.SetRate(48000);
        std::vector<float> samples(1024);
        for (int i = 0; i < 1024; ++i) samples[i] = float(0.5 * std::sin(2 * kPi * hz * i / 48000));
        for (float v : samples) a.PushSample(v);  // two analyses, the second over these 1024
        float raw[kSpectrumBandCount];
        a.RawBands(raw);
        // The analyzer works every 512 samples, so its latest result covers exactly this buffer.
        // The reference borrows the analyzer's own band table, which leaves the arithmetic as the
        // thing compared.
        const std::vector<double> want = ReferenceRaw(samples, a.Table());
        int loudest = 0;
        for (int k = 0; k < kSpectrumBandCount; ++k) {
            // The absolute part of the tolerance matters for bands far from the tone, whose
            // expected values are close to zero.
            EXPECT_NEAR(raw[k], want[k], 1e-3 + want[k] * 1e-3) << k;
            if (want[k] > want[loudest]) loudest = k;
        }
        // 1000 Hz falls at bin 21.33, so the loudest band may miss it by one bin at most.
        const double bin = hz / 46.875;
        EXPECT_LE(a.Table().first[loudest], bin + 1);
        EXPECT_GE(a.Table().end[loudest], bin - 1);
        // Loud enough for the gate: the loudest band is drawn near full height.
        EXPECT_GT(a.Bands()[loudest], 0.5f);
        // The tracker starts at 0.04, loses a factor of 0.9985 at each analysis and is lifted at
        // once by anything louder.
        EXPECT_NEAR(a.Peak(), std::max(0.04 * 0.9985 * 0.9985, want[loudest]), want[loudest] * 1e-3);
    }
}

TEST(SpectrumAnalysis, PeakTrackerAndDecay) {
    SpectrumAnalyzer a;
    a.SetRate(48000);
    for (int i = 0; i < 1024; ++i) a.PushSample(float(0.8 * std::sin(2 * kPi * 1000 * i / 48000)));
    const float loud = a.Peak();
    EXPECT_GT(loud, 0.04f);
    // Three more analyses. The first still sees 512 samples of the tone, but windowed to less than
    // its full strength, so the tracker only decays.
    for (int i = 0; i < 512 * 3; ++i) a.PushSample(0.0f);
    EXPECT_NEAR(a.Peak(), loud * 0.9985f * 0.9985f * 0.9985f, loud * 1e-5);
    float before[kSpectrumBandCount];
    // Copied out first, because Decay changes the values that Bands() points to.
    std::memcpy(before, a.Bands(), sizeof before);
    a.Decay();
    for (int k = 0; k < kSpectrumBandCount; ++k) EXPECT_FLOAT_EQ(a.Bands()[k], before[k] * 0.88f);
    // Near silence is not amplified past 50 times: the tracker counts as at least 0.02.
    SpectrumAnalyzer quiet;
    // No SetRate here: the analyzer works with its initial rate. At a gain of 50, an amplitude of
    // 1e-5 becomes 5e-4, or 0.0016 with the steepest tilt, well under the limit.
    for (int i = 0; i < 1024; ++i) quiet.PushSample(float(1e-5 * std::sin(2 * kPi * 1000 * i / 48000)));
    for (int k = 0; k < kSpectrumBandCount; ++k) EXPECT_LT(quiet.Bands()[k], 0.01f);
}

namespace {

// A scripted world for the capture loop, run on the test's own thread. Time passes only inside
// wait, so seconds of polling cost nothing and the counters are exact. Tests set the flags and
// stopWhen, call Run, then read the counters.
struct Rig {
    double clock = 0;
    int opens = 0, alive = 0, waits16 = 0, waits250 = 0, waits2500 = 0, bandPublishes = 0;
    bool wanted = true, bandsWanted = true, playing = false, openFails = false;
    bool delivers = true, silent = false;
    // Asked after each wait, and true ends the loop. It must be set before Run, since calling an
    // empty std::function throws. It may also change the rig midway.
    std::function<bool(Rig&)> stopWhen;
    AudioLevels levels;
    float bands[kSpectrumBandCount] = {};
    // 480 mono frames are 10 ms at 48000, and 0.3 x 4 clamps to a full level.
    std::vector<float> packet = std::vector<float>(480, 0.3f);

    struct Source final : AudioCaptureSource {
        Rig& rig;
        CaptureFormat format = FloatFormat(48000);
        bool pending = false;
        // The constructor and destructor keep the number of open streams, which shows when the
        // loop lets go of one.
        explicit Source(Rig& r) : rig(r) { ++rig.alive; }
        ~Source() override { --rig.alive; }
        const CaptureFormat& Format() const override { return format; }
        bool NextPacketSize(std::uint32_t& frames) override {
            // Alternates between one packet and none, so a loop that drains until zero gets
            // exactly one packet per poll and then stops. With delivers off it always reports
            // zero.
            pending = !pending && rig.delivers;
            frames = pending ? std::uint32_t(rig.packet.size()) : 0;
            return true;
        }
        bool GetBuffer(const std::uint8_t*& data, std::uint32_t& frames, bool& silent) override {
            data = reinterpret_cast<const std::uint8_t*>(rig.packet.data());
            frames = std::uint32_t(rig.packet.size());
            // The samples stay at 0.3 even when flagged silent, so a loop that ignored the flag
            // would show loud levels.
            silent = rig.silent;
            return true;
        }
        void ReleaseBuffer(std::uint32_t) override {}
    };

    SpectrumEnv Env() {
        SpectrumEnv e;
        e.open = [this]() -> std::unique_ptr<AudioCaptureSource> {
            ++opens;
            if (openFails) return nullptr;
            return std::make_unique<Source>(*this);
        };
        e.wait = [this](int ms) {
            clock += ms / 1000.0;
            (ms == 16 ? waits16 : ms == 250 ? waits250 : waits2500)++;
            return stopWhen(*this);
        };
        e.wanted = [this] { return wanted; };
        e.bandsWanted = [this] { return bandsWanted; };
        e.mediaPlaying = [this] { return playing; };
        e.now = [this] { return clock; };
        e.addLevel = [this](float x) { AddLevelValue(levels, x); };
        e.publishBands = [this](const float* b) {
            ++bandPublishes;
            // The size is that of the member array; b is only a pointer.
            std::memcpy(bands, b, sizeof bands);
        };
        return e;
    }
    void Run() {
        SpectrumAnalyzer analyzer;
        RunSpectrumCapture(analyzer, Env());
    }
};

}  // namespace

TEST(SpectrumCapture, UnwantedNeverOpens) {
    Rig rig;
    rig.wanted = false;
    rig.stopWhen = [](Rig& r) { return r.waits250 >= 5; };
    rig.Run();
    EXPECT_EQ(rig.opens, 0);
    EXPECT_EQ(rig.levels.count, 0u);
}

TEST(SpectrumCapture, ClearedWantClosesWithinAPoll) {
    Rig rig;
    bool closedInTime = false;
    rig.stopWhen = [&](Rig& r) {
        // The want is cleared during the tenth wait, before that poll's packet is read, so nine
        // packets reach the history.
        if (r.waits16 == 10) r.wanted = false;
        // Checked at the first idle wait, because after Run the source is gone in any case.
        if (r.waits250 == 1) closedInTime = r.alive == 0 && r.waits16 == 10;
        return r.waits250 >= 2;
    };
    rig.Run();
    EXPECT_EQ(rig.opens, 1);
    EXPECT_TRUE(closedInTime);
    EXPECT_EQ(rig.levels.count, 9u * (480 / 64 + 1));  // 8 chunks of 64 frames per packet
    EXPECT_GT(rig.bandPublishes, 0);
}

TEST(SpectrumCapture, AStalledStreamReopensOnlyWhileMediaPlays) {
    for (bool playing : {true, false}) {
        Rig rig;
        rig.delivers = false;
        rig.playing = playing;
        // With opens 5 to 6 s apart, 12.5 s has room for the first and two more.
        rig.stopWhen = [](Rig& r) { return r.clock > 12.5; };
        rig.Run();
        EXPECT_EQ(rig.opens, playing ? 3 : 1) << playing;  // after 5 s without packets each (checked once a second)
    }
}

TEST(SpectrumCapture, FailedOpensRetryEveryTwoAndAHalfSeconds) {
    Rig rig;
    rig.openFails = true;
    rig.stopWhen = [](Rig& r) { return r.waits2500 >= 3; };
    rig.Run();
    // Each attempt comes before its wait, so the stop in the third wait leaves three.
    EXPECT_EQ(rig.opens, 3);
    EXPECT_EQ(rig.waits16, 0);
    EXPECT_EQ(rig.levels.count, 0u);
    EXPECT_EQ(rig.bandPublishes, 0);
}

TEST(SpectrumCapture, BarsAndLedMoveOnlyTheHistory) {
    Rig rig;
    rig.bandsWanted = false;
    rig.stopWhen = [](Rig& r) { return r.waits16 >= 20; };
    rig.Run();
    EXPECT_EQ(rig.bandPublishes, 0);
    EXPECT_GT(rig.levels.count, 0u);
    // The rig's bands start at zero and only publishBands writes them.
    for (float b : rig.bands) EXPECT_EQ(b, 0.0f);
}

TEST(SpectrumCapture, SilenceDecays) {
    Rig rig;
    rig.stopWhen = [](Rig& r) { return r.waits16 >= 40; };
    rig.Run();
    const float lastLevel = rig.levels.levels[(rig.levels.count - 1) % 48];
    EXPECT_GT(lastLevel, 0.5f);

    // Silent packets: each one and each quiet poll decays bands by 0.88 and the history by 0.85.
    Rig quiet;
    quiet.silent = true;
    quiet.stopWhen = [](Rig& r) { return r.waits16 >= 3; };
    // A seeded entry gives the decay something to act on: 0.85 to the fourth power is about 0.522.
    quiet.levels.levels[0] = 1.0f;
    quiet.levels.count = 1;
    quiet.Run();
    // Two polls ran (the stop came in the third wait): a silent packet plus the quiet poll each.
    EXPECT_EQ(quiet.levels.count, 5u);
    EXPECT_NEAR(quiet.levels.levels[4], std::pow(0.85f, 4), 1e-6);
    EXPECT_EQ(quiet.bandPublishes, 4);
}
