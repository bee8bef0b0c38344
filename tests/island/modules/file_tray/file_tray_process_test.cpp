// The real island under Wine with the file tray on: a prepared items file is loaded at start
// (read back through the live-state dump), and with persistence off the file is deleted.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include "island/core/island_test_util.h"

using namespace island_test;

namespace {

// The per-user folder name the island uses: the process token's user SID.
std::wstring UserSid() {
    // Stays the folder name when the token or its SID cannot be read.
    std::wstring sid = L"default";
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
    DWORD size = 0;
    // The first call has no buffer and fails by design; it is made to learn the size, which stays
    // 0 if even that fails and then skips the second call.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size ? size : 1);
    LPWSTR text = nullptr;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        // The conversion allocates the string, so it is copied before LocalFree gives it back.
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

class FileTrayProcess : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = temp_.path() / L"Velmoran";
        tray_ = data_ / L"filetray" / UserSid();
        std::filesystem::create_directories(tray_);
        items_ = tray_ / L"items.dat";
        dump_ = temp_.path() / L"live.json";
    }
    // Writes the settings and starts the island, so a test must put its items file in place before
    // calling this. The extra settings lines land in the same [Settings] section.
    void Start(const std::string& settings) {
        WriteBytes(data_ / L"island.ini", "[Settings]\r\nModules.Weather=0\r\nModules.FileTrayModule=1\r\n" + settings);
        island_ = Child::start(BinDir() + L"\\velmoran-island.exe", L"",
                               {{L"APPDATA", temp_.path().wstring()},
                                {L"VELMORAN_PARENT_PID", std::to_wstring(GetCurrentProcessId())},
                                {L"VELMORAN_TEST_LIVE_STATE", dump_.wstring()}});
        ASSERT_TRUE(island_.started());
        // A started process has no window yet; messages sent before it exists would go nowhere.
        ASSERT_TRUE(WaitUntil([&] { return Window() != nullptr && IsWindowVisible(Window()); }, std::chrono::seconds(90)));
    }
    void TearDown() override {
        StopIsland(island_);
    }
    HWND Window() const { return FindWindowW(L"Velmoran.NativeIsland", L"Velmoran Island"); }
    std::string Dump() {
        // SendMessageW returns after the window has handled the message, so the file can be read
        // at once. Any reply but 1 gives an empty string, on which the tests' searches fail.
        if (SendMessageW(Window(), RegisterWindowMessageW(L"Velmoran.TestDumpLiveState"), 0, 0) != 1) return {};
        return ReadBytes(dump_);
    }

    // Members are destroyed in reverse order, so the child object goes before the folder its
    // process used.
    TempFolder temp_;
    std::filesystem::path data_, tray_, items_, dump_;
    Child island_;
};

TEST_F(FileTrayProcess, APreparedItemsFileIsLoadedAtStart) {
    const std::filesystem::path kept = temp_.path() / L"kept.txt";
    WriteBytes(kept, "four");
    std::string escaped;
    // Backslash is the escape sign of the items file, so each one in the path is written twice.
    for (char c : kept.string()) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // Three lines are valid and the last, without a second tab, is not counted. With a capacity of
    // 2 the oldest valid one, "old", falls out, leaving the file and the note.
    const std::string file = "VTLFT 1\nT\told\tdropped by the capacity\nF\t" + escaped +
                             "\nT\tnote\tline one\\nline two\nT\tno second tab\n";
    WriteBytes(items_, file);
    Start("Modules.FileTrayMaxItems=2\r\n");
    const std::string dump = Dump();
    const size_t tray = dump.find("\"fileTray\":[");
    ASSERT_NE(tray, std::string::npos) << dump.substr(0, 200);
    const std::string items = dump.substr(tray);
    EXPECT_NE(items.find("\"label\":\"kept.txt\""), std::string::npos) << items;
    EXPECT_NE(items.find("\"size\":4"), std::string::npos) << items;
    EXPECT_NE(items.find("\"text\":\"line one\\u000aline two\""), std::string::npos) << items;
    EXPECT_EQ(items.find("dropped by the capacity"), std::string::npos) << items;
    EXPECT_EQ(ReadBytes(items_), file) << "loading leaves the file as it is";
}

TEST_F(FileTrayProcess, WithPersistenceOffTheItemsFileIsDeleted) {
    WriteBytes(items_, "VTLFT 1\nT\tnote\tkept?\n");
    Start("Modules.FileTrayPersist=0\r\n");
    // The window may be visible before the deletion is done, so the file is polled for up to 60
    // seconds.
    EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(items_); }, std::chrono::seconds(60)));
    const std::string dump = Dump();
    EXPECT_NE(dump.find("\"fileTray\":[]"), std::string::npos);
}

}  // namespace
