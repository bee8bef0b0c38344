// The recognition worker in process: a scripted capture source, the web bench in place of the
// service and the image host, a recorder in place of the browser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "settings/island_settings.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "module_services.h"
#include "settings/settings_load.h"
#include "song/song_recognition.h"
#include "support/wait.h"
#include "support/web_bench.h"

using vm::test::WebBench;

namespace {

// 16 kHz float mono, delivered all at once or never.
class ToneSource final : public AudioCaptureSource {
public:
    // The format describes 32-bit float mono, so a frame is one four-byte value and the vector's
    // size is also the frame count.
    ToneSource(std::vector<float> values, bool deliver) : values_(std::move(values)), deliver_(deliver) {
        format_.tag = 3;
        format_.channels = 1;
        format_.bits = 32;
        format_.blockAlign = 4;
        format_.rate = 16000;
    }
    const CaptureFormat& Format() const override { return format_; }
    // The whole recording is offered as one packet until it has been released; after that, or when
    // deliver is false, the size is 0. The call still succeeds, so the reader sees a quiet stream
    // and not a broken device.
    bool NextPacketSize(std::uint32_t& frames) override {
        frames = deliver_ && !sent_ ? std::uint32_t(values_.size()) : 0;
        return true;
    }
    bool GetBuffer(const std::uint8_t*& data, std::uint32_t& frames, bool& silent) override {
        // The pointer leads into values_, so it is valid only while this source lives.
        data = reinterpret_cast<const std::uint8_t*>(values_.data());
        frames = std::uint32_t(values_.size());
        silent = false;
        return true;
    }
    // The packet counts as sent on release, not on GetBuffer, so asking for the size again before
    // the release still reports it.
    void ReleaseBuffer(std::uint32_t) override { sent_ = true; }

private:
    std::vector<float> values_;
    CaptureFormat format_;
    bool deliver_, sent_ = false;
};

std::vector<float> Music(std::size_t n) {
    static const double notes[] = {262, 330, 392, 523, 659, 784, 1047, 1319, 1568, 2093, 2637, 3136, 4186};
    std::vector<float> out(n);
    double phase[3] = {};
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0;
        for (int voice = 0; voice < 3; ++voice) {
            // At 16 kHz a step of 4000 samples is a quarter second. The running phase carries over
            // from one note to the next, which avoids clicks at the changes.
            phase[voice] += 2 * 3.14159265358979 * notes[(i / 4000 * (voice + 3) + voice * 5) % 13] / 16000;
            // Amplitudes of 0.1, 0.2 and 0.3 sum to at most 0.6, inside the float range of -1 to
            // 1.
            v += std::sin(phase[voice]) * 0.1 * (voice + 1);
        }
        out[i] = float(v);
    }
    return out;
}

std::string SmallBmp() {
    // A 24-bit row of two pixels is 6 bytes, padded to 8, so two rows need 16 bytes after the 54
    // bytes of headers.
    std::string b(54 + 16, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, std::uint32_t(b.size()));
    // The pixels start at byte 54; the fields after it give a 40-byte info header, 2 by 2 pixels,
    // one plane and 24 bits a pixel. Everything left at zero includes the compression field, which
    // means plain RGB.
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    b[26] = 1;
    b[28] = 24;
    for (int i = 54; i < 54 + 16; ++i) b[i] = char(0x80);
    return b;
}

// The list is filled from the openLink hook and read by the test, both under the mutex.
struct Recorder {
    std::mutex mutex;
    std::vector<std::wstring> links;
};

// Each test drives the real worker through replaced hooks: UseSource picks what is captured and
// sends web calls to bench_, Run waits for the end and returns a copy of the record. The worker's
// flags and settings are globals, so SetUp puts them in a known state and TearDown stops the
// worker before the next test.
class SongRecognitionRun : public ::testing::Test {
protected:
    void SetUp() override {
        IslandRunning = true;
        ManuallyHidden = false;
        // An end far in the past keeps a start from being refused for coming within a second of
        // the last run, which an earlier test may have finished just now.
        SongRecognitionLastEnd = -100.0;
        Settings([](IslandSettings& s) {
            s.songRecognition = true;
            s.songRecognitionSeconds = 4;
            s.songRecognitionFromMic = false;
        });
        UseSource(Music(16000 * 4), true);
    }
    void TearDown() override {
        // The order matters: cancel, wait for the worker to finish, and only then put the default
        // hooks back. The openLink hook holds a pointer to this fixture, so it must not outlive
        // it.
        SongRecognitionCancel = true;
        EXPECT_TRUE(vm::test::wait_until([] { return !SongRecognitionRunning.load(); }));
        SetSongRecognitionHooks(DefaultSongRecognitionHooks());
        IslandRunning = false;
    }
    // The published settings are shared with the code under test, so they are changed only under
    // their mutex.
    static void Settings(const std::function<void(IslandSettings&)>& change) {
        std::lock_guard guard(SettingsMutex);
        change(PublishedSettings());
    }
    // Replaces the capture, address and browser hooks and leaves the others at their defaults.
    // With open false the source is null, which plays a device that cannot be opened.
    void UseSource(std::vector<float> values, bool deliver, bool open = true) {
        SongRecognitionHooks h = DefaultSongRecognitionHooks();
        // The samples are captured by value and every opening builds a new ToneSource, so a second
        // run gets the full recording again. The microphone argument is ignored.
        h.openSource = [values, deliver, open](bool) -> std::unique_ptr<AudioCaptureSource> {
            if (!open) return nullptr;
            return std::make_unique<ToneSource>(values, deliver);
        };
        const std::uint16_t port = bench_.port();
        // Each host and path is turned into a target on the bench's port, so requests for the
        // service and for the image host both arrive at bench_.
        h.resolve = [port](const std::wstring& host, const std::wstring& path) { return WebTargetFor(host, path, port); };
        h.openLink = [this](const std::wstring& link) {
            std::lock_guard guard(recorder_.mutex);
            recorder_.links.push_back(link);
        };
        SetSongRecognitionHooks(h);
    }
    static SongRecognitionState State() {
        // Returns a copy made under the lock, so the caller can inspect it while a worker goes on
        // writing.
        std::lock_guard guard(LiveStateMutex);
        return SharedLiveState().songRecognition;
    }
    // One run to its end; the record afterwards.
    SongRecognitionState Run() {
        SongRecognitionLastEnd = -100.0;
        StartSongRecognition(nullptr);
        // Waiting for the flag to clear is enough because a start sets it before returning; the
        // wait cannot end before the run has begun.
        EXPECT_TRUE(vm::test::wait_until([] { return !SongRecognitionRunning.load(); }));
        return State();
    }
    WebBench bench_;
    Recorder recorder_;
};

// Both cover sizes are present, so the request for /hq.bmp below shows that the larger one is
// chosen.
const char kMatch[] =
    R"({"matches":[{"id":"1"}],"track":{"title":"Night Drive","subtitle":"The Testers","url":"https://t.example/u",)"
    R"("images":{"coverart":"https://img.example/c.bmp","coverarthq":"https://img.example/hq.bmp"},)"
    R"("share":{"href":"https://s.example/song"}}})";

}  // namespace

TEST_F(SongRecognitionRun, TheRequestAndAMatch) {
    bench_.answer("amp.shazam.com", "*", vm::test::Reply(200, kMatch));
    bench_.answer("img.example", "/hq.bmp", vm::test::Reply(200, SmallBmp()));
    const SongRecognitionState s = Run();
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.state, int(SongPhase::Matched));
    EXPECT_EQ(s.title, L"Night Drive");
    EXPECT_EQ(s.artist, L"The Testers");
    EXPECT_EQ(s.shareLink, L"https://s.example/song");
    ASSERT_TRUE(s.coverArt);
    // The width comes from the two-pixel bitmap, which shows that the image was fetched and
    // decoded as well as linked.
    EXPECT_EQ(s.coverArt->width, 2u);
    // The meter must be back at zero once listening is over.
    EXPECT_EQ(s.inputLevel, 0.0f);
    // A match stays up for 12 seconds from its end; the tolerance covers the time that passes
    // before this check.
    EXPECT_NEAR(s.deadline - SecondsSinceStart(), 12, 2);

    const auto requests = bench_.requests();
    // The first request is the recognition call and the second the cover; the assertion guards
    // both indexes.
    ASSERT_EQ(requests.size(), 2u);
    const vm::test::WebRequestRecord& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.host, "amp.shazam.com");
    const std::string prefix = "/discovery/v5/en/US/android/-/tag/";
    ASSERT_EQ(post.path.rfind(prefix, 0), 0u);
    // Two 36-character identifiers and the slash between them make 73 characters.
    const std::string uuids = post.path.substr(prefix.size(), 73);
    for (std::size_t i = 0; i < uuids.size(); ++i) {
        // Dashes sit at 8, 13, 18 and 23 of each identifier. The second starts at 37, so its
        // dashes are at 45, 50, 55 and 60; the other characters must be uppercase hex digits.
        if (i == 8 || i == 13 || i == 18 || i == 23 || i == 45 || i == 50 || i == 55 || i == 60) EXPECT_EQ(uuids[i], '-');
        else if (i == 36) EXPECT_EQ(uuids[i], '/');
        else EXPECT_TRUE(std::isdigit((unsigned char)uuids[i]) || (uuids[i] >= 'A' && uuids[i] <= 'F')) << uuids;
    }
    EXPECT_EQ(post.path.substr(prefix.size() + 73),
              "?sync=true&webv3=true&sampling=true&connected=&shazamapiversion=v3&sharehub=true"
              "&hubv5minorversion=v5.1&hidelb=true&video=v3");
    EXPECT_EQ(post.header("User-Agent"), "Dalvik/2.1.0 (Linux; U; Android 9; SM-G960F Build/PPR1.180610.011)");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_EQ(post.header("Content-Language"), "en_US");
    // The body: members in order, no whitespace, one timestamp twice, the signature's length.
    const std::string& body = post.body;
    EXPECT_EQ(body.find_first_of(" \t\r\n"), std::string::npos);
    const std::string head = "{\"geolocation\":{\"altitude\":300.0,\"latitude\":45.0,\"longitude\":2.0},\"signature\":{\"samplems\":";
    ASSERT_EQ(body.rfind(head, 0), 0u);
    // The length is in milliseconds: 64000 samples at 16000 a second are 4000.
    EXPECT_EQ(body.compare(head.size(), 5, "4000,"), 0);  // 64000 samples
    const std::size_t ts = body.find("\"timestamp\":"), uri = body.find(",\"uri\":\"data:audio/vnd.shazam.sig;base64,");
    ASSERT_NE(ts, std::string::npos);
    ASSERT_NE(uri, std::string::npos);
    // The key with its quotes and colon is 12 characters long, so this cuts out just the number of
    // the first timestamp.
    const std::string t = body.substr(ts + 12, uri - ts - 12);
    // More than 12 digits tells milliseconds since 1970 from seconds, which have 10.
    EXPECT_GT(t.size(), 12u);
    // The expected ending is built from the first timestamp, so it matches only if the outer one
    // is the same number.
    const std::string tail = "\"},\"timestamp\":" + t + ",\"timezone\":\"Europe/Paris\"}";
    EXPECT_EQ(body.compare(body.size() - tail.size(), tail.size(), tail), 0) << body.substr(body.size() - 80);

    EXPECT_EQ(requests[1].host, "img.example");
    EXPECT_EQ(requests[1].path, "/hq.bmp");
    EXPECT_EQ(requests[1].header("User-Agent"), post.header("User-Agent"));

    // A click opens the link and ends the activity.
    OpenSongResultLink();
    // The activity ends with the click itself; no wait is needed here.
    EXPECT_FALSE(State().active);
    std::lock_guard guard(recorder_.mutex);
    EXPECT_EQ(recorder_.links, std::vector<std::wstring>{L"https://s.example/song"});
}

TEST_F(SongRecognitionRun, EveryAnswerRow) {
    // Each row pairs a service answer with the phase, the text and the seconds that the text stays
    // up. The signature is the same good one throughout, so only the answer decides the outcome.
    struct Case { vm::test::WebAnswer answer; SongPhase phase; const wchar_t* message; double seconds; };
    const Case cases[] = {
        {vm::test::Reply(200, R"({"matches":[ ]})"), SongPhase::NoMatch, L"No match found", 6},
        {vm::test::Reply(200, "[]"), SongPhase::Failed, L"Unexpected response from Shazam", 6},
        {vm::test::Reply(429, ""), SongPhase::Failed, L"Shazam is rate limiting - try again soon", 7},
        {vm::test::Reply(503, ""), SongPhase::Failed, L"Shazam returned an error", 6},
        {vm::test::NoAnswer(), SongPhase::Failed, L"Couldn't reach Shazam", 6},
    };
    for (const Case& c : cases) {
        // Narrowing character by character works because the messages are plain ASCII; the text
        // then names the failing row.
        SCOPED_TRACE(std::string(c.message, c.message + wcslen(c.message)));
        bench_.answer("amp.shazam.com", "*", c.answer);
        const SongRecognitionState s = Run();
        EXPECT_TRUE(s.active);
        EXPECT_EQ(s.state, int(c.phase));
        EXPECT_EQ(s.message, c.message);
        EXPECT_NEAR(s.deadline - SecondsSinceStart(), c.seconds, 2);
    }
}

// All four runs end before the network: silence, a level under the threshold, a signal without
// peaks, and a device that does not open. The empty request list at the end proves it for the
// whole set.
TEST_F(SongRecognitionRun, TheCaptureOutcomes) {
    struct Case { std::vector<float> values; bool open; SongPhase phase; const wchar_t* message; };
    const Case cases[] = {
        {std::vector<float>(16000 * 4, 0.0f), true, SongPhase::NoAudio, L"No audio detected"},
        {std::vector<float>(16000 * 4, 0.0005f), true, SongPhase::NoAudio, L"No audio detected"},  // 16 < 20
        {std::vector<float>(16000 * 4, 0.5f), true, SongPhase::NoMatch, L"Not enough detail in the audio"},
        {{}, false, SongPhase::Failed, L"Couldn't open the audio device"},
    };
    for (const Case& c : cases) {
        UseSource(c.values, true, c.open);
        const SongRecognitionState s = Run();
        EXPECT_EQ(s.state, int(c.phase));
        EXPECT_EQ(s.message, c.message);
    }
    EXPECT_TRUE(bench_.requests().empty());
}

TEST_F(SongRecognitionRun, RunControl) {
    UseSource({}, false);  // a stream that never delivers: the run listens until cancelled
    // The counter is global and earlier tests have moved it, so the checks compare with this
    // starting value.
    const std::uint64_t before = SongRecognitionGeneration.load();
    StartSongRecognition(nullptr);
    EXPECT_TRUE(SongRecognitionRunning.load());
    SongRecognitionState s = State();
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.state, int(SongPhase::Listening));
    EXPECT_EQ(s.listenSeconds, 4.0f);
    // Both times come from the record and not from the clock, so the distance of 29 seconds can be
    // checked almost exactly.
    EXPECT_NEAR(s.deadline - s.startedAt, 29, 1e-9);
    EXPECT_EQ(SongRecognitionGeneration.load(), before + 1);
    // A second press cancels without a text.
    StartSongRecognition(nullptr);
    ASSERT_TRUE(vm::test::wait_until([] { return !SongRecognitionRunning.load(); }));
    s = State();
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(s.message.empty());
    // Within a second of the end a press does nothing.
    StartSongRecognition(nullptr);
    // The flag alone could also be clear after a very short run; the unchanged generation shows
    // that none was started.
    EXPECT_FALSE(SongRecognitionRunning.load());
    EXPECT_EQ(SongRecognitionGeneration.load(), before + 1);

    // Hidden by the user, or the module off: nothing.
    SongRecognitionLastEnd = -100.0;
    ManuallyHidden = true;
    StartSongRecognition(nullptr);
    EXPECT_FALSE(SongRecognitionRunning.load());
    // Shown again before the module is switched off, so that each condition is tested by itself.
    ManuallyHidden = false;
    Settings([](IslandSettings& st) { st.songRecognition = false; });
    StartSongRecognition(nullptr);
    EXPECT_FALSE(SongRecognitionRunning.load());
    EXPECT_EQ(SongRecognitionGeneration.load(), before + 1);
}

TEST_F(SongRecognitionRun, NoWorkerThreadShowsAFailure) {
    SongRecognitionHooks h = DefaultSongRecognitionHooks();
    // The hook reports that no thread could be started and never calls the function it is given,
    // so the failure must be recorded by StartSongRecognition itself.
    h.startThread = [](std::function<void()>) { return false; };
    SetSongRecognitionHooks(h);
    StartSongRecognition(nullptr);
    // The flag must be given back on this path too, or every later press would be taken for a
    // cancel.
    EXPECT_FALSE(SongRecognitionRunning.load());
    const SongRecognitionState s = State();
    EXPECT_EQ(s.state, int(SongPhase::Failed));
    EXPECT_EQ(s.message, L"Song recognition failed");
    EXPECT_NEAR(s.deadline - SecondsSinceStart(), 5, 1);
}

TEST_F(SongRecognitionRun, AClickOnANonHttpsLinkOnlyCloses) {
    bench_.answer("amp.shazam.com", "*",
                  vm::test::Reply(200, R"({"track":{"title":"T","share":{"href":"file:///c:/x.exe"}}})"));
    SongRecognitionState s = Run();
    ASSERT_EQ(s.state, int(SongPhase::Matched));
    EXPECT_FALSE(s.coverArt);
    OpenSongResultLink();
    EXPECT_FALSE(State().active);
    std::lock_guard guard(recorder_.mutex);
    // The link is checked at the click, not when the answer is read: the run matched, yet nothing
    // was opened.
    EXPECT_TRUE(recorder_.links.empty());
}
