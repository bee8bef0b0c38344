// The WAV reader of song recognition's capture stand-in (VELMORAN_TEST_CAPTURE), then what the
// recording goes through: the capture loop over the file's packets, the conversion to 16 kHz
// and the fingerprint. The data found lies in the file, the rate is one a device offers; the loop
// keeps the file's frames, mixed to mono, up to its target, the conversion gives 16,000 samples a
// second of it, and a fingerprint does not depend on the one made before it.
//
// The source stops at the end of its file and the loop then gives up seconds + 3 s after it
// began, keeping what came. A fuzzed file is short, so it is recorded as it is (that end) and
// then with its data repeated frame by frame up to the recording's length, a file the reader
// takes like any other: that one is long enough for the fingerprint's peak search. The seed
// tone_bursts_16k.wav holds bursts whose peaks fall in every band and outside them.
#include <cmath>
#include <cstring>

#include "song/song_signature.h"
#include "song/wav_capture.h"
#include "fuzz_support.h"

namespace {

// 64 blocks of 128 samples at 16 kHz. The peak search needs 46 spectra for its first pass, and
// a peak must outsound the spectra around it in time: the first passes, taken while the
// transform's window still fills, are never louder than the ones after them.
constexpr float kSeconds = 0.5125f;
// A looped file stays within this many frames, bytes and frame-channel reads, so that a header
// with 65,535 channels of nothing, 64 KB frames or a rate of 768 kHz (a filter of 961 taps per
// output) costs about what 16 kHz does. Rates up to 127 kHz still record the whole length.
constexpr std::size_t kMaxLoopFrames = std::size_t(1) << 16;
constexpr std::size_t kMaxLoopBytes = std::size_t(4) << 20;
constexpr std::size_t kMaxLoopReads = std::size_t(1) << 20;
constexpr std::uint32_t kFingerprintEvery = 32;

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }

// One sample as the capture reads it: 32-bit float for a float format, else by its width.
float ModelSample(const std::uint8_t* p, const CaptureFormat& f) {
    const bool isFloat = f.tag == 3 || (f.tag == 0xFFFE && f.extensionSize >= 22 && f.floatSubformat);
    if (isFloat && f.bits == 32) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    if (f.bits == 16) return float(std::int16_t(p[0] | (p[1] << 8)) / 32768.0);
    if (f.bits == 24) {
        std::int32_t v = std::int32_t(p[0] | (p[1] << 8) | (p[2] << 16));
        if (v >= 0x800000) v -= 0x1000000;
        return float(v / 8388608.0);
    }
    if (f.bits == 32) return float(std::int32_t(Get32(p)) / 2147483648.0);
    return 0.0f;
}

float ModelFrame(const std::uint8_t* frame, const CaptureFormat& f) {
    const int channels = f.channels == 0 ? 1 : f.channels;
    double sum = 0;
    for (int c = 0; c < channels; ++c) sum += ModelSample(frame + std::size_t(c) * (f.bits / 8), f);
    return float(sum / channels);
}

bool SameValue(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<float> Record(const std::vector<std::uint8_t>& file, float seconds) {
    double now = 0;
    auto source = WavCaptureSource::Create(file, [&now] { return now; });
    FUZZ_CHECK(source != nullptr);
    CaptureLoopEnv env;
    env.now = [&now] { return now; };
    env.shouldAbort = [] { return false; };
    env.wait = [&now] { now += 0.015; };
    env.publishLevel = [](float level) { FUZZ_CHECK(!(level < 0) && !(level > 1)); };
    CaptureResult result = RunCaptureLoop(*source, seconds, env);
    FUZZ_CHECK(!result.aborted);
    return std::move(result.frames);
}

// The recording holds the file's first frames, each the mean of its channels, up to the target.
void CheckKept(const std::vector<float>& kept, const std::vector<std::uint8_t>& file, std::size_t offset,
               std::size_t frames, const CaptureFormat& f, float seconds) {
    const std::size_t target = CaptureTarget(seconds, f.rate);
    FUZZ_CHECK(kept.size() == std::min(target, frames));
    for (std::size_t i = 0; i < kept.size(); ++i)
        FUZZ_CHECK(SameValue(kept[i], ModelFrame(file.data() + offset + i * f.blockAlign, f)));
}

// Another recording, loud in every bin: a ring slot it wrote and the next run did not zero would
// hold more than that run's own spectra there.
std::vector<std::int16_t> LoudNoise(std::size_t count) {
    std::vector<std::int16_t> out(count);
    std::uint32_t x = 12345;
    for (auto& s : out) {
        x = x * 1664525u + 1013904223u;
        s = std::int16_t(x >> 16);
    }
    return out;
}

// The band of a peak's frequency, by the limits in Hz.
int ModelBand(std::uint16_t bin) {
    const double f = bin * 16000.0 / 2 / 1024 / 64;
    if (f < 250 || f > 5500) return -1;
    return f < 520 ? 0 : f < 1450 ? 1 : f < 3500 ? 2 : 3;
}

// FNV-1a of the input.
std::uint32_t Hash(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    CaptureFormat format;
    size_t offset = 0, length = 0;
    if (!ParseWav(bytes, format, offset, length)) return 0;
    FUZZ_CHECK(offset <= bytes.size() && length <= bytes.size() - offset);

    FUZZ_CHECK(format.rate >= kMinWavRate && format.rate <= kMaxWavRate);
    // The longest recording the island asks for holds in 32 bits, growing with its seconds.
    std::uint32_t last = 0;
    for (float s = 4; s <= 15; s += 1) {
        const std::uint32_t target = CaptureTarget(s, format.rate);
        FUZZ_CHECK(target >= last && target <= std::uint64_t(s) * format.rate);
        last = target;
    }

    // The file as it is: past its end the source has nothing, and the loop ends with what came.
    const std::size_t frames = length / format.blockAlign;
    const std::size_t target = CaptureTarget(kSeconds, format.rate);
    std::vector<float> kept = Record(bytes, kSeconds);
    CheckKept(kept, bytes, offset, frames, format, kSeconds);

    // The fingerprint of a recording long enough for its peak search costs 46 transforms of 2048
    // points or more, a hundred times the rest: one input in kFingerprintEvery, chosen by its
    // bytes, pays them, so the fuzzer still runs over a thousand inputs a second. That input is
    // recorded again with its data repeated to the recording's length, within the budget.
    const bool fingerprint = Hash(bytes) % kFingerprintEvery == 0;
    const std::size_t channels = format.channels == 0 ? 1 : format.channels;
    const std::size_t room = std::min({kMaxLoopFrames, kMaxLoopBytes / format.blockAlign, kMaxLoopReads / channels});
    const std::size_t looped = std::min(target, room);
    if (fingerprint && frames > 0 && frames < looped) {
        std::vector<uint8_t> file(bytes.begin(), bytes.begin() + std::ptrdiff_t(offset));
        const std::size_t frameBytes = format.blockAlign, dataBytes = looped * frameBytes;
        file.resize(offset + dataBytes);
        for (std::size_t at = 0; at < dataBytes; at += frames * frameBytes)
            std::memcpy(&file[offset + at], &bytes[offset], std::min(frames * frameBytes, dataBytes - at));
        for (int i = 0; i < 4; ++i) file[offset - 4 + i] = std::uint8_t(dataBytes >> (8 * i));
        CaptureFormat again;
        std::size_t offsetAgain = 0, lengthAgain = 0;
        FUZZ_CHECK(ParseWav(file, again, offsetAgain, lengthAgain) && offsetAgain == offset && lengthAgain == dataBytes);
        kept = Record(file, kSeconds);
        CheckKept(kept, file, offset, looped, format, kSeconds);
    }

    const std::vector<int16_t> samples = ConvertTo16k(kept, format.rate);
    // One output per 1/16000 s of input.
    const double expected = double(kept.size()) * 16000.0 / format.rate;
    FUZZ_CHECK(std::fabs(double(samples.size()) - expected) <= 1.0 + expected * 1e-9);
    (void)IsQuietRecording(samples);
    if (!fingerprint) return 0;

    const SongSignature signature = BuildSongSignature(samples);
    const std::uint32_t blocks = std::uint32_t(samples.size() / 128);
    FUZZ_CHECK(signature.consumed == blocks * 128);
    // The last 45 spectra are never searched; peaks come by pass, then by bin, each in its band.
    FUZZ_CHECK(blocks > 45 || signature.PeakCount() == 0);
    for (int band = 0; band < 4; ++band) {
        const std::vector<SongPeak>& peaks = signature.bands[band];
        for (std::size_t i = 0; i < peaks.size(); ++i) {
            FUZZ_CHECK(peaks[i].pass + 46 <= blocks && ModelBand(peaks[i].bin) == band);
            if (i > 0)
                FUZZ_CHECK(peaks[i - 1].pass < peaks[i].pass ||
                           (peaks[i - 1].pass == peaks[i].pass && peaks[i - 1].bin < peaks[i].bin));
        }
    }
    (void)SongSignatureUri(signature);

    // The fingerprint keeps its rings between runs and zeroes what a run wrote: another
    // recording made in between must not reach this one's peaks (what it left could only hide
    // some). The first time in a process that recording writes every slot of the rings; after
    // that a short one, which writes the slots every recording starts with.
    static bool ringsFilled = false;
    if (signature.PeakCount() > 0) {
        (void)BuildSongSignature(LoudNoise((ringsFilled ? 8 : 300) * 128));
        ringsFilled = true;
        FUZZ_CHECK(BuildSongSignature(samples) == signature);
    }
    return 0;
}
