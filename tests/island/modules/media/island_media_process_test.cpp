// The real island under Wine: without a session manager it shows no media and says nothing;
// with a sessions file (VELMORAN_TEST_MEDIA) its live state shows the chosen session, the
// session list in order, the position and the cover art.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "island/core/island_test_util.h"
#include "web/json.h"

using namespace island_test;

namespace {

std::string Section(const std::string& json, const std::string& name) {
    const size_t at = json.find("\"" + name + "\":{");
    return at == std::string::npos ? std::string() : JsonObjectAt(json, at + name.size() + 3);
}

std::wstring Text(const std::string& section, const std::string& key) {
    std::string raw;
    return JsonFindString(section, key, raw) ? JsonUnescape(raw) : L"<none>";
}

std::string Utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// An uncompressed 24-bit bitmap of the given size.
std::string Bitmap(int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    const std::uint32_t pixels = std::uint32_t(stride * height), size = 54 + pixels;
    std::string b(size, '\0');
    auto put = [&](size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixels, 4);
    for (size_t i = 54; i < b.size(); ++i) b[i] = char(0x60);
    return b;
}

class IslandMedia : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        std::filesystem::create_directories(data_);
        WriteBytes(data_ / L"island.ini", "[Settings]\r\nModules.Weather=0\r\n");
        dump_ = temp_.path() / L"live.json";
    }
    void Start(bool withMedia) {
        std::vector<std::pair<std::wstring, std::wstring>> env = {{L"APPDATA", temp_.path().wstring()},
                                                                  {L"VELMORAN_TEST_LIVE_STATE", dump_.wstring()}};
        if (withMedia) env.push_back({L"VELMORAN_TEST_MEDIA", (temp_.path() / L"media.txt").wstring()});
        island_ = start_captured(BinDir() + L"\\velmoran-island.exe", {}, env);
        ASSERT_TRUE(island_);
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }))
            << (Window() != nullptr) << " " << island_->err();
    }
    void TearDown() override {
        if (island_) Stop();
    }
    std::string Stop() {
        SignalIslandStop();
        if (!island_->wait(std::chrono::seconds(30))) island_->terminate();
        std::string err = island_->err();
        island_.reset();
        return err;
    }
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    std::string Dump() {
        if (SendMessageW(Window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0) != 1) return {};
        return ReadBytes(dump_);
    }
    void WriteSessions(const std::wstring& text) {
        WriteBytes(temp_.path() / L"media.tmp", Utf8(text));
        MoveFileExW((temp_.path() / L"media.tmp").c_str(), (temp_.path() / L"media.txt").c_str(),
                    MOVEFILE_REPLACE_EXISTING);
    }

    TempFolder temp_;
    std::filesystem::path data_, dump_;
    std::unique_ptr<Started> island_;
};

}  // namespace

TEST_F(IslandMedia, WithoutASessionManagerNoMediaIsShownAndNothingIsSaid) {
    Start(false);
    for (int i = 0; i < 3; ++i) {
        const std::string media = Section(Dump(), "media");
        ASSERT_FALSE(media.empty());
        EXPECT_NE(media.find("\"active\":false"), std::string::npos) << media;
    }
    EXPECT_EQ(Stop().find("media"), std::string::npos);
}

TEST_F(IslandMedia, ASessionsFileIsFollowed) {
    const std::wstring cover = (temp_.path() / L"cover.bmp").wstring();
    WriteBytes(cover, Bitmap(6, 4));
    const std::wstring paused = L"[session]\napp=Spotify.exe\nplaying=0\ntitle=Paused Song\nartist=A\n";
    WriteSessions(paused +
                  L"# the current one plays\n[session]\napp=C:\\Players\\mpv.exe\ncurrent=1\nplaying=1\n"
                  L"title=Playing Song\nartist=B\nalbum=Album\nposition=600000000\nend=2400000000\ncover=" +
                  cover + L"\n");
    Start(true);
    std::string json;
    ASSERT_TRUE(WaitUntil([&] {
        json = Dump();
        return Section(json, "media").find("\"thumbnail\":{") != std::string::npos;
    })) << json;
    const std::string media = Section(json, "media");
    EXPECT_EQ(Text(media, "sourceAppId"), L"C:\\Players\\mpv.exe");
    EXPECT_EQ(Text(media, "sourceName"), L"Mpv");
    EXPECT_EQ(Text(media, "title"), L"Playing Song");
    EXPECT_EQ(Text(media, "album"), L"Album");
    EXPECT_NE(media.find("\"playing\":true"), std::string::npos);
    // Reported at 60 s and never updated: the position runs on from there while it plays.
    const size_t at = media.find("\"position\":");
    ASSERT_NE(at, std::string::npos);
    const long long position = std::atoll(media.c_str() + at + 11);
    EXPECT_GE(position, 600000000LL) << media;
    EXPECT_LT(position, 2400000000LL);
    EXPECT_NE(media.find("\"endTime\":2400000000"), std::string::npos);
    EXPECT_NE(media.find("\"thumbnail\":{\"width\":6,\"height\":4"), std::string::npos) << media;
    const size_t list = json.find("\"mediaSessions\":[");
    ASSERT_NE(list, std::string::npos);
    const size_t spotify = json.find("\"displayName\":\"Spotify\"", list);
    const size_t mpv = json.find("\"displayName\":\"Mpv\"", list);
    ASSERT_NE(spotify, std::string::npos);
    ASSERT_NE(mpv, std::string::npos);
    EXPECT_LT(spotify, mpv);

    // The paused player starts: it is the latest to start, so the island follows it.
    WriteSessions(L"[session]\napp=Spotify.exe\nplaying=1\ntitle=Now Playing\nartist=A\n"
                  L"[session]\napp=C:\\Players\\mpv.exe\ncurrent=1\nplaying=1\ntitle=Playing Song\nartist=B\n");
    EXPECT_TRUE(WaitUntil([&] { return Text(Section(Dump(), "media"), "title") == L"Now Playing"; }));
    EXPECT_EQ(Text(Section(Dump(), "media"), "sourceName"), L"Spotify");
}
