// The real island under Wine: without a session manager it shows no media and says nothing;
// with a sessions file (VELMORAN_TEST_MEDIA) its live state shows the chosen session, the
// session list in order, the position and the cover art; titles far too long to read leave the
// expanded media page answering.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "island/core/island_test_util.h"
#include "support/input.h"
#include "support/screen.h"
#include "support/web_bench.h"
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
    void Start(bool withMedia, std::vector<std::pair<std::wstring, std::wstring>> more = {}) {
        std::vector<std::pair<std::wstring, std::wstring>> env = {{L"APPDATA", temp_.path().wstring()},
                                                                  {L"VELMORAN_TEST_LIVE_STATE", dump_.wstring()}};
        if (withMedia) env.push_back({L"VELMORAN_TEST_MEDIA", (temp_.path() / L"media.txt").wstring()});
        env.insert(env.end(), more.begin(), more.end());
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
    // Empty when the island did not write it; an island that stopped answering fails the wait
    // that asks instead of holding the test.
    std::string Dump() {
        DWORD_PTR written = 0;
        if (!SendMessageTimeoutW(Window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0,
                                 SMTO_ABORTIFHUNG | SMTO_BLOCK, 10000, &written) ||
            written != 1) {
            return {};
        }
        return ReadBytes(dump_);
    }
    // How wide the run of the custom pill colour is on the screen row `below` the window's top.
    int BlueWidth(int below) const { return ColourRunWidth(Window(), below, vm::test::Rgb{0x30, 0x60, 0xC0}); }
    // `lead` goes before the text (a byte-order mark).
    void WriteSessions(const std::wstring& text, const std::string& lead = "") {
        WriteBytes(temp_.path() / L"media.tmp", lead + Utf8(text));
        MoveFileExW((temp_.path() / L"media.tmp").c_str(), (temp_.path() / L"media.txt").c_str(),
                    MOVEFILE_REPLACE_EXISTING);
    }

    TempFolder temp_;
    std::filesystem::path data_, dump_;
    // Outlives the island: its connections end only when the island does.
    vm::test::WebBench web_;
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

TEST_F(IslandMedia, TextsTooLongToReadLeaveTheOpenMediaPageAnswering) {
    // A click opens the page here, so the pointer resting over it keeps it open.
    WriteBytes(data_ / L"island.ini",
               "[Settings]\r\nModules.Weather=0\r\nThemes.ThemePreset=custom\r\nThemes.PillBgColor=#3060C0\r\n"
               "Animations.ExpandedMediaTransitions=1\r\nBehavior.ExpandOnHover=0\r\n");
    auto text = [](size_t length, const wchar_t* lead) {
        std::wstring t = lead;
        while (t.size() < length) t += L" on and on the road goes";
        t.resize(length - 1);
        return t + L".";  // the file's values are trimmed
    };
    // The file starts with a byte-order mark: its first session is the one that plays.
    auto sessions = [&](size_t length) {
        WriteSessions(L"[session]\napp=Spotify.exe\ncurrent=1\nplaying=1\ntitle=" + text(length, L"Title") +
                          L"\nartist=" + text(length, L"Artist") + L"\nalbum=" + text(length, L"Album") +
                          L"\nposition=600000000\nend=2400000000\n[session]\napp=C:\\Players\\mpv.exe\nplaying=0\n"
                          L"title=Other\n",
                      "\xEF\xBB\xBF");
    };
    sessions(400);
    Start(true, {{L"VELMORAN_TEST_WEB", web_.base_url()}});
    std::wstring seen;
    ASSERT_TRUE(WaitUntil([&] { return (seen = Text(Section(Dump(), "media"), "title")) == text(400, L"Title"); }))
        << seen.size() << " " << std::string(seen.begin(), seen.begin() + std::min<size_t>(seen.size(), 80));

    // The window is placed and the pill drawn (40 below the window's top) before it is aimed at.
    ASSERT_TRUE(WaitUntil([&] { return BlueWidth(40) > 0; }));
    RECT w{};
    GetWindowRect(Window(), &w);
    vm::test::glide_to(POINT{(w.left + w.right) / 2, w.top + 40});
    ASSERT_TRUE(WaitUntil([&] { return !(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TRANSPARENT); }));
    vm::test::send_buttons();
    // The media page is open: the island grows far wider than the pill, 100 below its top.
    ASSERT_TRUE(WaitUntil([&] { return BlueWidth(100) > 300; })) << BlueWidth(100);

    for (const size_t length : {size_t(400), size_t(5000), size_t(50000)}) {
        SCOPED_TRACE(testing::Message() << length << " characters");
        sessions(length);
        // The live state keeps the whole texts.
        ASSERT_TRUE(WaitUntil([&] {
            const std::string media = Section(Dump(), "media");
            return Text(media, "title") == text(length, L"Title") && Text(media, "album") == text(length, L"Album");
        }));
        // Frames of the page with these texts over a few media cycles (1.5 s each): every message
        // is answered within a second.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        int answered = 0;
        while (std::chrono::steady_clock::now() < until) {
            DWORD_PTR result = 0;
            ASSERT_NE(SendMessageTimeoutW(Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &result), 0)
                << "after " << answered << " answers";
            ++answered;
            Sleep(50);
        }
        EXPECT_GT(BlueWidth(100), 300);  // the page stayed open all along
        const std::string json = Dump();
        EXPECT_EQ(Text(Section(json, "media"), "artist"), text(length, L"Artist"));
        // The page's title line starts as the title does, holds no more than one line can show
        // (500 units and an ellipsis) and was drawn a moment ago.
        const std::string ui = Section(json, "ui");
        EXPECT_EQ(Text(ui, "pageTitle"), text(length, L"Title").substr(0, 64));
        EXPECT_EQ(JsonNumber(ui, "pageTitleUnits"), double(std::min<size_t>(length, 501)));
        const double age = JsonNumber(ui, "pageTitleAge").value_or(-1);
        EXPECT_TRUE(age >= 0 && age < 5) << age;
    }
    SetCursorPos(5, 1070);
}
