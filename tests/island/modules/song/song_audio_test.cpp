// Reading captured samples, the capture loop over a scripted source and an injected clock, the
// conversion to 16 kHz against a plain loop, and the request and answer texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>

#include "settings/settings_keys.h"
#include "song/song_audio.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

template <typename T>
std::vector<std::uint8_t> Bytes(std::initializer_list<T> values) {
    std::vector<std::uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), std::data(values), out.size());
    return out;
}

// blockAlign follows from the rest: 2 channels of 16 bits take 4 bytes. The extension fields keep
// their defaults, and tests that need an unusual block size set it afterwards.
CaptureFormat MakeFormat(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint32_t rate = 48000) {
    CaptureFormat f;
    f.tag = tag;
    f.channels = channels;
    f.bits = bits;
    f.rate = rate;
    f.blockAlign = std::uint16_t(channels * bits / 8);
    return f;
}

}  // namespace

TEST(SongCapture, SampleWidths) {
    CaptureFormat extensible = MakeFormat(0xFFFE, 1, 32);
    // The subformat counts only when the extension is long enough: at 22 bytes the sample is read
    // as float, at 21 as a 32-bit integer.
    extensible.extensionSize = 22;
    extensible.floatSubformat = true;
    CaptureFormat shortExtension = extensible;
    shortExtension.extensionSize = 21;
    struct Case { CaptureFormat f; std::vector<std::uint8_t> bytes; float want; };
    // An integer is divided by half its range: 2^30 / 2^31 is 0.5. In 24 bits the last byte is the
    // highest, so 00 00 80 is -8388608, which gives -1. The 8-bit row gives 0, as that width isn't
    // read.
    const Case cases[] = {
        {MakeFormat(3, 1, 32), Bytes<float>({0.25f}), 0.25f},
        {extensible, Bytes<float>({-0.5f}), -0.5f},
        {shortExtension, Bytes<std::int32_t>({1 << 30}), 0.5f},  // not float: a 32-bit integer
        {MakeFormat(1, 1, 16), Bytes<std::int16_t>({-32768}), -1.0f},
        {MakeFormat(1, 1, 16), Bytes<std::int16_t>({16384}), 0.5f},
        {MakeFormat(1, 1, 24), {0x00, 0x00, 0x80}, -1.0f},
        {MakeFormat(1, 1, 24), {0x00, 0x00, 0x40}, 0.5f},
        {MakeFormat(1, 1, 32), Bytes<std::int32_t>({-1073741824}), -0.5f},
        {MakeFormat(1, 1, 8), {0x7F}, 0.0f},
        {MakeFormat(3, 1, 64), Bytes<double>({0.5}), 0.0f},  // float tag, other width: 0
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ReadCaptureSample(c.bytes.data(), c.f), c.want);
}

TEST(SongCapture, FramesAreMixedToMono) {
    std::vector<float> out;
    const std::vector<std::uint8_t> stereo = Bytes<std::int16_t>({16384, -16384, 32767, 0});
    AppendMixedFrames(stereo.data(), 2, MakeFormat(1, 2, 16), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // 32767 / 32768 averaged with 0 is 0.499985, hence the tolerance.
    EXPECT_NEAR(out[1], 0.5f, 1e-4);
    // Frames are a block apart, whatever the samples take; no channels counts as one.
    CaptureFormat padded = MakeFormat(3, 1, 32);
    // The samples take 4 bytes and the block 8, so the 9.0 values lie in the gap and must not be
    // read.
    padded.blockAlign = 8;
    out.clear();
    const std::vector<std::uint8_t> two = Bytes<float>({0.1f, 9.0f, 0.2f, 9.0f});
    AppendMixedFrames(two.data(), 2, padded, out);
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f}));
    CaptureFormat none = MakeFormat(3, 0, 32);
    // With no channels MakeFormat's product is 0, so the block size is set by hand.
    none.blockAlign = 4;
    out.clear();
    AppendMixedFrames(two.data(), 1, none, out);
    EXPECT_EQ(out, (std::vector<float>{0.1f}));
}

namespace {

// The reference for ConvertTo16k: a sinc low-pass under a raised-cosine window, summed directly,
// with each output visiting the whole input.
std::vector<std::int16_t> PlainResample(const std::vector<float>& v, double rate) {
    // Going down, the window widens and the cutoff drops with the ratio: 48000 gives r 3, h 30
    // input samples and c about 0.307. Going up they stay at 10 and 0.92, as for 8000 with r 0.5.
    const double r = rate / 16000, h = std::max(r, 1.0) * 10, c = std::min(1 / r, 1.0) * 0.92;
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < std::size_t(std::floor(v.size() / r)); ++i) {
        const double t = i * r;
        double sum = 0, ws = 0;
        for (long long j = 0; j < (long long)v.size(); ++j) {
            const double d = j - t;
            if (d < -h || d > h) continue;
            const double x = kPi * c * d;
            // The sinc is 0/0 at its centre, where its limit is 1. The cosine factor falls from 1
            // there to 0 at h, so samples enter and leave the sum without a step.
            const double w = (std::fabs(x) < 1e-9 ? 1 : std::sin(x) / x) * c * (0.5 + 0.5 * std::cos(kPi * d / h));
            sum += v[j] * w;
            ws += w;
        }
        // Dividing by the sum of the weights keeps a steady level unchanged, also at both ends
        // where part of the window lies outside the input.
        const double s = ws == 0 ? 0 : sum / ws * 32767;
        // Clamped before the cast, since a value outside 16 bits can't be converted.
        out.push_back(std::int16_t(std::trunc(std::clamp(s, -32768.0, 32767.0))));
    }
    return out;
}

}  // namespace

TEST(SongCapture, ConversionTo16k) {
    const std::vector<float> direct = {0.5f, -0.5f, 1.5f, -2.0f, 0.00002f, -0.99999f};
    // 0.5 * 32767 is 16383.5 and loses its fraction; 1.5 and -2.0 are held at the two ends;
    // 0.00002 comes to 0.66 and so to 0; -0.99999 comes to -32766.67.
    const std::vector<std::int16_t> want = {16383, -16383, 32767, -32768, 0, -32766};
    EXPECT_EQ(ConvertTo16k(direct, 16000), want);
    EXPECT_EQ(ConvertTo16k(direct, 16001), want);  // within 1 Hz: only converted
    EXPECT_TRUE(ConvertTo16k(direct, 7999).empty());
    EXPECT_TRUE(ConvertTo16k({}, 48000).empty());

    std::vector<float> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.8 * std::sin(i * 0.05) + 0.3 * std::sin(i * 0.9));
    // The ratios are 3, 2.75625 and 0.5, and then 16002, just past the 1 Hz within which samples
    // are only converted.
    for (double rate : {48000.0, 44100.0, 8000.0, 16002.0}) {
        SCOPED_TRACE(rate);
        const std::vector<std::int16_t> got = ConvertTo16k(tone, std::uint32_t(rate));
        const std::vector<std::int16_t> plain = PlainResample(tone, rate);
        ASSERT_EQ(got.size(), plain.size());
        // One unit is allowed because a small rounding difference can carry a value across a whole
        // number before it is truncated.
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], plain[i], 1) << i;
    }
    EXPECT_EQ(ConvertTo16k(tone, 48000).size(), 1600u);  // ratio 3
}

// A float capture or file can hold a NaN: it is a silent sample, at 16 kHz and through the
// resampler alike, and its neighbours keep their values.
TEST(SongCapture, ANaNSampleIsSilence) {
    const float nan = std::nanf("");
    EXPECT_EQ(ConvertTo16k({0.5f, nan, -0.5f}, 16000), (std::vector<std::int16_t>{16383, 0, -16383}));

    std::vector<float> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.8 * std::sin(i * 0.05));
    std::vector<float> silenced = tone;
    silenced[2400] = 0.0f;
    tone[2400] = nan;
    for (std::uint32_t rate : {48000u, 44100u}) {
        SCOPED_TRACE(rate);
        // Compared exactly. A NaN left in a sum would spoil each output whose window covers it.
        // The zero in silenced still has its weight counted, so the NaN has to act as a 0 and not
        // be left out.
        EXPECT_EQ(ConvertTo16k(tone, rate), ConvertTo16k(silenced, rate));
    }
}

TEST(SongCapture, Thresholds) {
    EXPECT_TRUE(IsQuietRecording({}));
    EXPECT_TRUE(IsQuietRecording({0, 19, -19}));
    EXPECT_FALSE(IsQuietRecording({0, -20}));
    struct Case { const wchar_t* text; int seconds; };
    // Text that gives no positive number means 8 seconds; other values are held between 4 and 15.
    for (const Case c : {Case{L"0", 8}, Case{L"-3", 8}, Case{L"abc", 8}, Case{L"1", 4}, Case{L"4", 4},
                         Case{L"9", 9}, Case{L"99", 15}})
        EXPECT_EQ(ParseSongRecognitionSeconds(c.text), c.seconds) << c.text;
}

namespace {

// A capture device played from a script. Each entry of polls holds the packets one poll finds, and
// a size of 0 ends that poll. A packet is taken by NextPacketSize, GetBuffer and ReleaseBuffer, in
// that order.
struct ScriptedSource : AudioCaptureSource {
    // At 1000 frames a second a frame is a millisecond, so 4 seconds is 4000 frames.
    CaptureFormat format = MakeFormat(3, 1, 32, 1000);
    struct Packet { std::vector<float> values; bool silent = false; bool noData = false; bool failGet = false; };
    std::deque<std::deque<Packet>> polls;
    void Poll(std::deque<Packet> packets) { polls.push_back(std::move(packets)); }  // the packets each poll finds
    // Points at the front of polls while that poll is being read and is null between polls.
    std::deque<Packet>* current = nullptr;
    bool failSize = false;
    const CaptureFormat& Format() const override { return format; }
    bool NextPacketSize(std::uint32_t& frames) override {
        if (failSize) return false;
        if (!current) {
            // A script that has run out gives empty polls from then on, so a test can run to its
            // deadline.
            if (polls.empty()) {
                frames = 0;
                return true;
            }
            current = &polls.front();
        }
        // The finished poll is dropped along with the 0 that ends it, and the next call begins the
        // next one. An empty Poll({}) thus takes up one whole poll.
        if (current->empty()) {
            polls.pop_front();
            current = nullptr;
            frames = 0;
            return true;
        }
        frames = std::uint32_t(current->front().values.size());
        return true;
    }
    // Needs a packet announced by NextPacketSize, because current is used unchecked. The data
    // points into that packet and lasts until ReleaseBuffer removes it.
    bool GetBuffer(const std::uint8_t*& data, std::uint32_t& frames, bool& silent) override {
        Packet& p = current->front();
        // The failed packet is removed here with what is left of its poll; otherwise the next call
        // would find the same failure again.
        if (p.failGet) {
            current->pop_front();
            polls.pop_front();
            current = nullptr;
            return false;
        }
        data = p.noData ? nullptr : reinterpret_cast<const std::uint8_t*>(p.values.data());
        frames = std::uint32_t(p.values.size());
        silent = p.silent;
        return true;
    }
    void ReleaseBuffer(std::uint32_t) override { current->pop_front(); }
};

// Time moves only in wait, 15 ms at a time, so a run doesn't depend on the machine's speed. The
// lambdas hold this, so the rig has to outlive the environment made from it.
struct LoopRig {
    double clock = 0;
    int polls = 0, abortAfter = -1;
    std::vector<std::pair<double, float>> published;
    CaptureLoopEnv Env() {
        CaptureLoopEnv e;
        e.now = [this] { return clock; };
        e.shouldAbort = [this] { return abortAfter >= 0 && polls >= abortAfter; };
        e.wait = [this] {
            ++polls;
            clock += 0.015;
        };
        e.publishLevel = [this](float l) { published.push_back({clock, l}); };
        return e;
    }
};

}  // namespace

TEST(SongCapture, TheLoopStopsAtTheTargetKeepingNoMore) {
    ScriptedSource s;
    // Twenty packets hold 6000 frames, more than the 4000 wanted. Thirteen give 3900, and the
    // fourteenth is taken for 100 of its 300.
    for (int i = 0; i < 20; ++i) s.Poll({{std::vector<float>(300, 0.1f)}});
    LoopRig rig;
    const CaptureResult r = RunCaptureLoop(s, 4, rig.Env());
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.frames.size(), 4000u);
    EXPECT_LE(r.frames.capacity(), 4000u);  // the packet past the target is not held
    EXPECT_EQ(rig.polls, 14);
}

// Seconds times rate, kept in 32 bits: past them it stays at the largest count, not wrapped.
TEST(SongCapture, TheTargetHoldsInThirtyTwoBits) {
    struct Case {
        float seconds;
        std::uint32_t rate, frames;
    };
    // 286331154 is the first rate to pass the limit at 15 seconds, with a product of 4294967310.
    // Zero and negative seconds give no frames.
    const Case cases[] = {
        {0.25f, 48000, 12000},       {15, 768000, 11520000},         {4, 4294967295u, 4294967295u},
        {15, 286331154, 4294967295u}, {0, 48000, 0},                  {-1, 48000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(CaptureTarget(c.seconds, c.rate), c.frames);
    }
}

TEST(SongCapture, TheLoopEndsAfterSecondsPlusThreeWithWhatItHas) {
    ScriptedSource s;
    // The values aren't zero, so the zeros expected below come from the two flags. After these 50
    // frames the script is empty and the target of 4000 stays out of reach.
    s.Poll({{std::vector<float>(30, 0.2f), false, true}, {std::vector<float>(20, 0.5f), true}});
    LoopRig rig;
    const CaptureResult r = RunCaptureLoop(s, 4, rig.Env());
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(r.frames.size(), 50u);  // a packet without data and a silent one: zeros
    for (float v : r.frames) EXPECT_EQ(v, 0.0f);
    // 467 waits of 15 ms come to 7.005 s, the first past 4 + 3.
    EXPECT_GT(rig.clock, 7.0);
    EXPECT_LT(rig.clock, 7.1);
}

TEST(SongCapture, CancelAborts) {
    ScriptedSource s;
    LoopRig rig;
    rig.abortAfter = 3;
    const CaptureResult r = RunCaptureLoop(s, 4, rig.Env());
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(rig.polls, 3);
}

TEST(SongCapture, TheLevelMeter) {
    ScriptedSource s;
    // rms 0.1 gives a target of 0.5; the level moves half way each poll, then decays by 0.85.
    for (int i = 0; i < 3; ++i) s.Poll({{std::vector<float>(10, 0.1f)}, {std::vector<float>(10, -0.1f)}});
    // The three polls before this take the level to 0.25, 0.375 and 0.4375. This empty one and the
    // failing one after it each multiply it by 0.85.
    s.Poll({});
    s.Poll({{std::vector<float>(5, 0.0f), false, false, true}});  // failing GetBuffer: nothing added
    LoopRig rig;
    rig.abortAfter = 6;
    RunCaptureLoop(s, 100, rig.Env());
    // Published at the first poll, then once 0.05 s have passed: the fifth poll at 15 ms each.
    ASSERT_EQ(rig.published.size(), 2u);
    // This one goes out at 0.015 s. The fourth poll is only 0.045 s later, the fifth 0.06 s.
    EXPECT_FLOAT_EQ(rig.published[0].second, 0.25f);
    EXPECT_NEAR(rig.published[1].second, 0.4375f * 0.85f * 0.85f, 1e-6);

    ScriptedSource failing;
    // A size that can't be read doesn't end the run: the level stays at 0 and is still published.
    failing.failSize = true;
    LoopRig rig2;
    rig2.abortAfter = 1;
    RunCaptureLoop(failing, 100, rig2.Env());
    ASSERT_EQ(rig2.published.size(), 1u);
    EXPECT_EQ(rig2.published[0].second, 0.0f);
}

TEST(SongRequest, BodyPathAndUuid) {
    EXPECT_EQ(SongRequestBody(7992, 1700000000123ull, "data:x"),
              "{\"geolocation\":{\"altitude\":300.0,\"latitude\":45.0,\"longitude\":2.0},\"signature\":{\"samplems\":7992,"
              "\"timestamp\":1700000000123,\"uri\":\"data:x\"},\"timestamp\":1700000000123,\"timezone\":\"Europe/Paris\"}");
    EXPECT_EQ(SongRequestPath("A", "B"),
              L"/discovery/v5/en/US/android/-/tag/A/B?sync=true&webv3=true&sampling=true&connected=&shazamapiversion=v3"
              L"&sharehub=true&hubv5minorversion=v5.1&hidelb=true&video=v3");
    // The first two bytes make the fourth group and the other six the last.
    const std::uint8_t d4[8] = {0xAB, 0xCD, 0x01, 0x23, 0x45, 0x67, 0x89, 0xEF};
    EXPECT_EQ(FormatRequestUuid(0x1a2b3c4d, 0xe5f6, 0x0708, d4), "1A2B3C4D-E5F6-0708-ABCD-0123456789EF");
    const std::uint8_t zero[8] = {};
    EXPECT_EQ(FormatRequestUuid(5, 0, 0, zero), "00000005-0000-0000-0000-000000000000");
}

TEST(SongAnswer, JsonLookups) {
    // The name "a" occurs at the top, in the nested object and inside a string that holds JSON;
    // only the first may answer.
    const std::string t = R"({"a" : "x\"y", "n":{"a":"inner","b":[1,{"c":2}]},"s":"{\"a\":1}","c" :  3, "t":)";
    EXPECT_EQ(JsonStringAt(t, "a"), L"x\"y");
    EXPECT_EQ(t[std::size_t(JsonValueAt(t, "n"))], '{');
    EXPECT_EQ(JsonValueAt(t, "b"), -1);  // only keys of the outermost object
    EXPECT_EQ(JsonValueAt(t, "c"), (long long)t.find('3'));
    EXPECT_EQ(JsonValueAt(t, "t"), -1);  // the text ends after the colon
    EXPECT_EQ(JsonStringAt(t, "c"), L"");
    EXPECT_EQ(JsonStringAt(R"({"k":"open)", "k"), L"open");  // no closing quote: the rest
    EXPECT_EQ(JsonValueAt(R"({"ab":1})", "a"), -1);
}

TEST(SongAnswer, Outcomes) {
    const std::string track =
        R"({"matches":[{"id":"1"}],"track":{"title":"Song \u00e9","subtitle":"Band","url":"https://u.example/t",)"
        R"("images":{"coverart":"https://img.example/c.jpg","coverarthq":"https://img.example/hq.jpg"},)"
        R"("share":{"href":"https://s.example/x"}}})";
    struct Case { bool answered; int status; std::string body; bool match; SongPhase phase; const wchar_t* text; double seconds; };
    // The answer itself is judged first, then the status, then the body, so 500 fails in spite of
    // a complete track. An object with no matches is no match, but one with matches and no track,
    // or a track without a title, is an unexpected response.
    const Case cases[] = {
        {false, 0, "", false, SongPhase::Failed, L"Couldn't reach Shazam", 6},
        {true, 200, track, true, SongPhase::Matched, L"", 12},
        {true, 200, R"({"matches":[ 	])", false, SongPhase::NoMatch, L"No match found", 6},
        {true, 200, "{}", false, SongPhase::NoMatch, L"No match found", 6},
        {true, 200, "  [1]", false, SongPhase::Failed, L"Unexpected response from Shazam", 6},
        {true, 200, "", false, SongPhase::Failed, L"Unexpected response from Shazam", 6},
        {true, 200, R"({"matches":[{}]})", false, SongPhase::Failed, L"Unexpected response from Shazam", 6},
        {true, 200, R"({"track":{"subtitle":"x"}})", false, SongPhase::Failed, L"Unexpected response from Shazam", 6},
        {true, 429, "", false, SongPhase::Failed, L"Shazam is rate limiting - try again soon", 7},
        {true, 500, track, false, SongPhase::Failed, L"Shazam returned an error", 6},
        {true, 404, "", false, SongPhase::Failed, L"Shazam returned an error", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + " " + std::to_string(c.status));
        SongMatch m;
        const SongOutcome o = DecideSongOutcome(c.answered, c.status, c.body, m);
        EXPECT_EQ(o.match, c.match);
        EXPECT_EQ(o.phase, c.phase);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.seconds, c.seconds);
    }
    SongMatch m;
    ASSERT_EQ(ParseSongMatch(track, m), 0);
    EXPECT_EQ(m.title, L"Song \u00e9");
    EXPECT_EQ(m.artist, L"Band");
    EXPECT_EQ(m.coverArtUrl, L"https://img.example/hq.jpg");
    EXPECT_EQ(m.link, L"https://s.example/x");
    // Without "coverarthq" the plain cover; without "href" the track's url; without images none.
    ASSERT_EQ(ParseSongMatch(R"({"track":{"title":"T","url":"https://u.example/t","images":{"coverart":"https://c/x"},"share":{}}})", m), 0);
    EXPECT_EQ(m.coverArtUrl, L"https://c/x");
    EXPECT_EQ(m.link, L"https://u.example/t");
    // m still holds the cover and link of the parse before, so this one has to clear them.
    ASSERT_EQ(ParseSongMatch(R"({"track":{"title":"T"}})", m), 0);
    EXPECT_EQ(m.coverArtUrl, L"");
    EXPECT_EQ(m.link, L"");
}

TEST(SongAnswer, CoverArtUrls) {
    struct Case { const wchar_t* url; bool ok; const wchar_t* host; const wchar_t* path; };
    // A query stays with the path. Without https, a host or a path the url is refused, and both
    // results stay empty.
    const Case cases[] = {{L"https://img.example/a/b.jpg?x=1", true, L"img.example", L"/a/b.jpg?x=1"},
                          {L"https://img.example", false, L"", L""},
                          {L"https:///x", false, L"", L""},
                          {L"http://img.example/a", false, L"", L""},
                          {L"", false, L"", L""}};
    for (const Case& c : cases) {
        std::wstring host, path;
        EXPECT_EQ(SplitHttpsUrl(c.url, host, path), c.ok) << c.url;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(path, c.path);
    }
}
