// The consent-store scan over registry keys of the test's own, in HKCU and HKLM.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "privacy/app_names.h"
#include "privacy/consent_store.h"

namespace {

// The process id keeps two runs at the same time out of each other's keys. The path ends in a
// backslash because capability and application are appended directly.
const std::wstring kBase = L"Software\\VelmoranTests\\ConsentStore" + std::to_wstring(GetCurrentProcessId()) + L"\\";

// Creates the missing keys along the path; with a null name it makes the key and no value. A
// failed ASSERT leaves only this function, so the calling test goes on. The 64-bit view is named
// so that the keys land in the same place whatever the test is built as.
void Write(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (name) RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

// A start that isn't zero with a stop of zero means in use. Writing again for the same application
// replaces its times, which is how the tests stop one.
void Times(HKEY root, const std::wstring& app, std::uint64_t start, std::uint64_t stop) {
    Write(root, kBase + app, L"LastUsedTimeStart", REG_QWORD, &start, 8);
    Write(root, kBase + app, L"LastUsedTimeStop", REG_QWORD, &stop, 8);
}

class ConsentStore : public ::testing::Test {
protected:
    // Tests in one process share kBase, so keys left behind in either root could answer the next
    // test's query.
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kBase.c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kBase.c_str());
    }
    // Starts from an empty name, because the scan keeps one that is already there.
    static std::pair<bool, std::wstring> Query(const wchar_t* capability) {
        std::wstring name;
        const bool used = QueryCapabilityInUseAt(kBase, capability, name);
        return {used, name};
    }
};

}  // namespace

TEST_F(ConsentStore, PackagedAndNonPackagedApplicationsInUse) {
    Times(HKEY_CURRENT_USER, L"webcam\\Microsoft.WindowsCamera_8wekyb3d8bbwe", 132000000000000000ull, 0);
    EXPECT_EQ(Query(L"webcam"), std::make_pair(true, std::wstring(L"Camera")));

    // Two applications under one capability: the one with stop 9 is passed over and the one with
    // stop 0 gives the name.
    Times(HKEY_CURRENT_USER, L"microphone\\NonPackaged\\C:#Program Files#Mozilla Firefox#firefox.exe", 5, 0);
    Times(HKEY_CURRENT_USER, L"microphone\\NonPackaged\\C:#Tools#recorder.EXE", 5, 9);  // stopped
    EXPECT_EQ(Query(L"microphone"), std::make_pair(true, std::wstring(L"Firefox")));

    // Stopped, never started, or nothing at all: not in use.
    Times(HKEY_CURRENT_USER, L"webcam\\Microsoft.WindowsCamera_8wekyb3d8bbwe", 5, 6);
    EXPECT_EQ(Query(L"webcam"), std::make_pair(false, std::wstring()));
    Times(HKEY_CURRENT_USER, L"webcam\\Microsoft.WindowsCamera_8wekyb3d8bbwe", 0, 0);
    EXPECT_FALSE(Query(L"webcam").first);
    EXPECT_FALSE(Query(L"nosuchcapability").first);
}

TEST_F(ConsentStore, ValueTypesAndSizes) {
    struct Case {
        const char* what;
        DWORD stopType, stopSize, startType, startSize;
        bool want;
    };
    // Two elements give 16 bytes, as much as the longest row writes. Read at 4 or 8 bytes they are
    // still 0 and 77, so a row is refused for its type or size and not for its value.
    const std::uint64_t zero[2] = {0, 0}, start[2] = {77, 0};
    // After the first row, each changes one of the two values and leaves the other valid.
    for (const Case& c : {Case{"qwords", REG_QWORD, 8, REG_QWORD, 8, true},
                          Case{"stop a dword", REG_DWORD, 4, REG_QWORD, 8, false},
                          Case{"stop binary of 8", REG_BINARY, 8, REG_QWORD, 8, false},
                          Case{"start a dword", REG_QWORD, 8, REG_DWORD, 4, false},
                          Case{"start binary of 16", REG_QWORD, 8, REG_BINARY, 16, false},
                          Case{"stop too long", REG_BINARY, 16, REG_QWORD, 8, false}}) {
        const std::wstring app = L"webcam\\App.Case_x";
        RegDeleteTreeW(HKEY_CURRENT_USER, kBase.c_str());
        Write(HKEY_CURRENT_USER, kBase + app, L"LastUsedTimeStop", c.stopType, zero, c.stopSize);
        Write(HKEY_CURRENT_USER, kBase + app, L"LastUsedTimeStart", c.startType, start, c.startSize);
        EXPECT_EQ(Query(L"webcam").first, c.want) << c.what;
    }
    // A missing stop value: not in use, whatever the start says.
    RegDeleteTreeW(HKEY_CURRENT_USER, kBase.c_str());
    const std::uint64_t s = 9;
    Write(HKEY_CURRENT_USER, kBase + L"webcam\\App.NoStop_x", L"LastUsedTimeStart", REG_QWORD, &s, 8);
    EXPECT_FALSE(Query(L"webcam").first);
}

TEST_F(ConsentStore, CurrentUserBeforeLocalMachine) {
    // Writing to HKLM takes elevated rights; without them the ASSERT in Write fails.
    Times(HKEY_LOCAL_MACHINE, L"webcam\\NonPackaged\\C:#Apps#zoom.exe", 3, 0);
    EXPECT_EQ(Query(L"webcam"), std::make_pair(true, std::wstring(L"Zoom")));
    Times(HKEY_CURRENT_USER, L"webcam\\NonPackaged\\C:#Apps#Discord.exe", 3, 0);
    EXPECT_EQ(Query(L"webcam"), std::make_pair(true, std::wstring(L"Discord")));
    // HKCU's application stops: HKLM's answers again.
    Times(HKEY_CURRENT_USER, L"webcam\\NonPackaged\\C:#Apps#Discord.exe", 3, 4);
    EXPECT_EQ(Query(L"webcam"), std::make_pair(true, std::wstring(L"Zoom")));
}

TEST_F(ConsentStore, ANameAlreadyGivenIsKept) {
    Times(HKEY_CURRENT_USER, L"webcam\\App.One_x", 3, 0);
    // Query can't be used here, since it begins with an empty name.
    std::wstring name = L"Given";
    EXPECT_TRUE(QueryCapabilityInUseAt(kBase, L"webcam", name));
    EXPECT_EQ(name, L"Given");
}

TEST(FriendlyAppName, Rules) {
    struct Case { const wchar_t* key; const wchar_t* want; };
    // A package key is cut at its underscore and loses a leading Microsoft and Windows, unless
    // nothing would be left. A path key keeps what follows the last # and drops .exe in either
    // case; some programs then get a fuller name, as OBS64 becomes OBS Studio. A name that is only
    // .exe stays whole.
    for (const Case& c : {Case{L"Microsoft.WindowsCamera_8wekyb3d8bbwe", L"Camera"},
                          {L"Microsoft.Windows.Photos_8wekyb3d8bbwe", L"Photos"},
                          {L"Microsoft.SkypeApp_kzf8qxf38zg5c", L"SkypeApp"},
                          {L"Microsoft.Windows_x", L"Windows"},  // "Windows" alone is kept
                          {L"MSTeams_8wekyb3d8bbwe", L"MSTeams"},
                          {L"Zoom_abc", L"Zoom"},
                          {L"NoUnderscore", L"NoUnderscore"},
                          {L"C:#Program Files#Google#Chrome#Application#chrome.exe", L"Google Chrome"},
                          {L"C:#x#OBS64.EXE", L"OBS Studio"},
                          {L"C:#x#fl.exe", L"FL Studio"},
                          {L"C:#x#CiscoCollabHost.exe", L"Webex"},
                          {L"C:#x#MyRecorder.exe", L"MyRecorder"},
                          {L"C:#x#tool", L"tool"},
                          {L"C:#x#.exe", L".exe"},
                          {L"C:#x#a.exe", L"a"}}) {
        EXPECT_EQ(FriendlyAppName(c.key), c.want) << std::string(c.key, c.key + wcslen(c.key));
    }
}
