// The real island under Wine: a WAV file in place of the audio device, the web bench in place
// of the service, hotkey 3 posted to the island window; the run read back through the
// live-state dump.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>

#include "island/core/island_test_util.h"
#include "support/web_bench.h"
#include "web/json.h"

using namespace island_test;

namespace {

// 48 kHz stereo 16-bit: the island mixes and resamples it.
std::string MusicWav(double seconds) {
    // The frame count fixes every size below: 6 seconds gives 288000 frames, so 1152000 bytes of
    // data at four bytes a frame.
    const std::uint32_t rate = 48000, frames = std::uint32_t(seconds * rate);
    std::string data(frames * 4, '\0');
    static const double notes[] = {262, 330, 392, 523, 659, 784, 1047, 1319, 1568, 2093, 2637, 3136, 4186};
    double phase[3] = {};
    for (std::uint32_t i = 0; i < frames; ++i) {
        double v = 0;
        for (int voice = 0; voice < 3; ++voice) {
            // The note changes every 12000 frames, a quarter second, and each voice walks the
            // table at its own stride. In step 1 the three voices take entries 3, 9 and 15 % 13 =
            // 2: 523, 2093 and 392 Hz. Adding to the phase, instead of computing it from i, keeps
            // the wave continuous when the note changes.
            phase[voice] += 2 * 3.14159265358979 * notes[(i / 12000 * (voice + 3) + voice * 5) % 13] / rate;
            // The voices peak at 4000, 8000 and 12000, so their sum stays within 24000 and the
            // cast to 16 bits cannot overflow.
            v += std::sin(phase[voice]) * 4000 * (voice + 1);
        }
        const std::int16_t s = std::int16_t(v);
        std::memcpy(&data[i * 4], &s, 2);
        std::memcpy(&data[i * 4 + 2], &s, 2);
    }
    // The four underscores hold the place of the RIFF size, which is known only once the data is
    // appended.
    std::string wav = "RIFF____WAVEfmt ";
    auto put32 = [&](std::uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    put32(16);
    put16(1);
    put16(2);
    put32(rate);
    put32(rate * 4);
    put16(4);
    put16(16);
    wav += "data";
    put32(std::uint32_t(data.size()));
    wav += data;
    // The RIFF size leaves out its own eight-byte chunk header: 1152044 bytes in all give 1152036.
    const std::uint32_t riff = std::uint32_t(wav.size() - 8);
    std::memcpy(&wav[4], &riff, 4);
    return wav;
}

std::string Section(const std::string& json, const std::string& name) {
    const size_t at = json.find("\"" + name + "\":{");
    // The offset lands on the opening brace: a quote, the name, a quote and a colon come before
    // it, which is name.size() + 3 characters.
    return at == std::string::npos ? std::string() : JsonObjectAt(json, at + name.size() + 3);
}

}  // namespace

TEST(SongRecognitionProcess, HotkeyListensMatchesAndShowsTheSong) {
    vm::test::WebBench bench;
    vm::test::WebAnswer answer = vm::test::Reply(
        200, R"({"matches":[{"id":"9"}],"track":{"title":"Island Song","subtitle":"The Bench",)"
             R"("share":{"href":"https://s.example/island"}}})");
    answer.delay = std::chrono::milliseconds(3000);  // long enough to see the matching phase
    bench.answer("amp.shazam.com", "*", answer);

    TempFolder temp;
    const std::filesystem::path data = temp.path() / L"Velmoran", dump = temp.path() / L"live.json",
                                wav = temp.path() / L"capture.wav";
    std::filesystem::create_directories(data);
    // Four seconds of listening fit inside the six-second WAV, so the recording does not run out
    // first.
    WriteBytes(data / L"island.ini", "[Settings]\r\nModules.Weather=0\r\nModules.SongRecognitionSeconds=4\r\n");
    WriteBytes(wav, MusicWav(6));
    Child island = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                                {{L"APPDATA", temp.path().wstring()},
                                 {L"VELMORAN_TEST_LIVE_STATE", dump.wstring()},
                                 {L"VELMORAN_TEST_WEB", bench.base_url()},
                                 {L"VELMORAN_TEST_CAPTURE", wav.wstring()}});
    ASSERT_TRUE(island.started());
    // Looked up afresh on each call, because the window does not exist yet when the process has
    // just started.
    auto window = [] { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); };
    auto song = [&] {
        // SendMessageW returns only after the window has handled the message, so the file is read
        // after the dump. With no window or any answer but 1 the string is empty, and the poll
        // below simply tries again.
        if (SendMessageW(window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0) != 1) return std::string();
        return Section(ReadBytes(dump), "songRecognition");
    };
    // The phases pass while the test polls, so each sighting is kept in a flag and checked after
    // the match.
    bool sawListening = false, sawLevel = false, sawMatching = false;
    if (WaitUntil([&] { return window() != nullptr; })) {
        PostMessageW(window(), WM_HOTKEY, 3, 0);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::string s = song();
                if (s.find("\"active\":true") == std::string::npos) return false;
                if (s.find("\"state\":0") != std::string::npos) {
                    sawListening = true;
                    // The comma matters: a level such as 0.25 also begins with 0, and only an
                    // exact zero is followed directly by the comma.
                    if (s.find("\"inputLevel\":0,") == std::string::npos) sawLevel = true;
                }
                if (s.find("\"state\":1") != std::string::npos) sawMatching = true;
                return s.find("\"state\":2") != std::string::npos;
            },
            std::chrono::seconds(90)));
        const std::string s = song();
        EXPECT_NE(s.find("\"title\":\"Island Song\""), std::string::npos) << s;
        EXPECT_NE(s.find("\"artist\":\"The Bench\""), std::string::npos) << s;
        EXPECT_NE(s.find("\"shareLink\":\"https://s.example/island\""), std::string::npos) << s;
        EXPECT_TRUE(sawListening);
        EXPECT_TRUE(sawLevel);
        EXPECT_TRUE(sawMatching);
        // One request means the recognition call alone: the answer names no images, so there is no
        // cover to fetch. The assertion also guards the index below.
        ASSERT_EQ(bench.requests().size(), 1u);
        EXPECT_EQ(bench.requests()[0].method, "POST");
    } else {
        // This records the failure without leaving the test, so the island is still stopped below.
        ADD_FAILURE() << "no island window";
    }
    StopIsland(island);
}
