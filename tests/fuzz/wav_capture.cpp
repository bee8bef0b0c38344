// The WAV reader of song recognition's capture stand-in (VELMORAN_TEST_CAPTURE), then what the
// recording goes through: the capture loop over the file's packets, the conversion to 16 kHz
// and the fingerprint. The data found lies in the file; the loop keeps at most its target.
#include "song/song_signature.h"
#include "song/wav_capture.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    CaptureFormat format;
    size_t offset = 0, length = 0;
    if (!ParseWav(bytes, format, offset, length)) return 0;
    FUZZ_CHECK(offset <= bytes.size() && length <= bytes.size() - offset);

    // Devices offer up to a few hundred kHz; the loop reserves room for the whole recording at
    // the format's rate, so rates no device has are not run here.
    if (format.rate > 768000) return 0;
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
    (void)IsQuietRecording(samples);
    const SongSignature signature = BuildSongSignature(samples);
    (void)SongSignatureUri(signature);
    return 0;
}
