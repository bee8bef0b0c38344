// The WAV reader of song recognition's capture stand-in (VELMORAN_TEST_CAPTURE), then what the
// recording goes through: the capture loop over the file's packets, the conversion to 16 kHz
// and the fingerprint. The data found lies in the file, the rate is one a device offers; the loop
// keeps at most its target, the conversion gives 16,000 samples a second of it.
#include <cmath>

#include "song/song_signature.h"
#include "song/wav_capture.h"
#include "fuzz_support.h"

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
    double now = 0;
    auto source = WavCaptureSource::Create(bytes, [&now] { return now; });
    FUZZ_CHECK(source != nullptr);
    CaptureLoopEnv env;
    env.now = [&now] { return now; };
    env.shouldAbort = [] { return false; };
    env.wait = [&now] { now += 0.015; };
    env.publishLevel = [](float) {};
    const float seconds = 0.25f;
    const CaptureResult result = RunCaptureLoop(*source, seconds, env);
    FUZZ_CHECK(!result.aborted && result.frames.size() <= CaptureTarget(seconds, format.rate));

    const std::vector<int16_t> samples = ConvertTo16k(result.frames, format.rate);
    // One output per 1/16000 s of input.
    const double expected = double(result.frames.size()) * 16000.0 / format.rate;
    FUZZ_CHECK(std::fabs(double(samples.size()) - expected) <= 1.0 + expected * 1e-9);
    (void)IsQuietRecording(samples);
    const SongSignature signature = BuildSongSignature(samples);
    FUZZ_CHECK(signature.consumed == (samples.size() >= 128 ? samples.size() / 128 * 128 : 0));
    (void)SongSignatureUri(signature);
    return 0;
}
