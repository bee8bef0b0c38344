/*
 * Checks how the pin reader combines a binary registry value with a folder of shortcuts into an
 * ordered list of ids. The fixture initializes COM, backs up the Favorites value and points
 * APPDATA at a scratch folder; a test then writes shortcuts there, plants UTF-16 names at chosen
 * byte offsets of a blob, stores the blob and reads the pins. The offsets, not the order in which
 * things are created, decide the expected order.
 */
#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "shell/taskbar_pins.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace vm::test;
using Microsoft::WRL::ComPtr;

constexpr wchar_t kTaskband[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Taskband";

// Writes ASCII as UTF-16LE without a terminator, two bytes a character: "App" at offset 51 would
// fill bytes 51 to 56. The offset may be odd, and at() throws instead of writing past the end of
// the blob.
void put_utf16(std::vector<uint8_t>& blob, size_t offset, std::string_view ascii) {
    for (size_t i = 0; i < ascii.size(); ++i) {
        blob.at(offset + 2 * i) = static_cast<uint8_t>(ascii[i]);
        blob.at(offset + 2 * i + 1) = 0;
    }
}

// Needs COM initialized on the calling thread, which SetUp sees to. Both interface pointers are
// released on return, ahead of the CoUninitialize in TearDown.
bool make_shortcut(const std::wstring& link, const std::wstring& target) {
    ComPtr<IShellLinkW> sl;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(sl.GetAddressOf()))))
        return false;
    sl->SetPath(target.c_str());
    ComPtr<IPersistFile> pf;
    return SUCCEEDED(sl.As(&pf)) && SUCCEEDED(pf->Save(link.c_str(), TRUE));
}

// The Favorites value and APPDATA belong to the test; the value is put back afterwards.
class TaskbarPinsTest : public testing::Test {
protected:
    void SetUp() override { init_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override {
        if (SUCCEEDED(init_)) CoUninitialize();
    }
    void set_favorites(const std::vector<uint8_t>& blob) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTaskband, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), 0);
        RegSetValueExW(key, L"Favorites", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
        RegCloseKey(key);
    }
    std::wstring pinned_folder() {
        std::wstring f = appdata_.path();
        for (const wchar_t* part : {L"\\Microsoft", L"\\Internet Explorer", L"\\Quick Launch", L"\\User Pinned",
                                    L"\\TaskBar"}) {
            // CreateDirectoryW makes one level only, so the path grows a folder at a time.
            f += part;
            CreateDirectoryW(f.c_str(), nullptr);
        }
        return f;
    }

    HRESULT init_ = E_FAIL;
    RegistryValueBackup favorites_{kTaskband, L"Favorites"};
    TempDir appdata_;
    // Must follow appdata_, whose path it takes: members are built in declaration order and
    // destroyed in reverse.
    EnvOverride env_{L"APPDATA", appdata_.path()};
};

TEST_F(TaskbarPinsTest, NoFavoritesValueOrNoAppDataGivesNone) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kTaskband, L"Favorites");
    EXPECT_EQ(read_taskbar_pins(), std::nullopt);
    set_favorites(std::vector<uint8_t>(16, 1));
    EnvOverride no_appdata(L"APPDATA", std::nullopt);
    EXPECT_EQ(read_taskbar_pins(), std::nullopt);
}

TEST_F(TaskbarPinsTest, WithoutShortcutFolderOnlyPackagedPins) {
    // Filler of 1 makes the bytes around the text read as characters such as U+0101, outside
    // ASCII. The name starts at an odd offset, so it is not aligned to two-byte units.
    std::vector<uint8_t> blob(200, 1);
    put_utf16(blob, 51, "Example.Notes_0123456789abc!App");
    set_favorites(blob);
    EXPECT_EQ(read_taskbar_pins(), (std::vector<std::string>{"shell:AppsFolder\\Example.Notes_0123456789abc!App"}));
}

TEST_F(TaskbarPinsTest, ShortcutsAndPackagedPinsInTaskbarOrder) {
    wchar_t win[MAX_PATH];
    UINT n = GetWindowsDirectoryW(win, MAX_PATH);
    const std::wstring windir(win, n);
    const std::wstring folder = pinned_folder();
    ASSERT_TRUE(make_shortcut(folder + L"\\Zeta.lnk", windir + L"\\System32\\NOTEPAD.EXE"));
    ASSERT_TRUE(make_shortcut(folder + L"\\Alpha.LNK", windir + L"\\regedit.exe"));
    ASSERT_TRUE(make_shortcut(folder + L"\\Unlisted.lnk", windir + L"\\System32\\cmd.exe"));
    // Leads to the same program as Zeta.lnk apart from case, so notepad must appear once, at the
    // earlier position.
    ASSERT_TRUE(make_shortcut(folder + L"\\Again.lnk", windir + L"\\System32\\notepad.exe"));
    ASSERT_TRUE(make_shortcut(folder + L"\\Gone.lnk", windir + L"\\no-such-program.exe"));
    // win.ini exists but is no program, so this shortcut gives no pin; Gone.lnk gives none because
    // its target is missing, though the blob lists it.
    ASSERT_TRUE(make_shortcut(folder + L"\\Doc.lnk", windir + L"\\win.ini"));
    ASSERT_TRUE(write_file(folder + L"\\notes.txt", "not a shortcut"));

    // By offset the names run zeta 121, packaged app 200, alpha 300, again 450, gone 500. Their
    // case differs from the file names, and cmd, whose shortcut is absent from the blob, comes
    // last.
    std::vector<uint8_t> blob(600, 1);
    put_utf16(blob, 300, "ALPHA.LNK");
    put_utf16(blob, 121, "zeta.lnk");
    put_utf16(blob, 200, "Example.Notes_0123456789abc!App");
    put_utf16(blob, 450, "again.lnk");
    put_utf16(blob, 500, "gone.lnk");
    set_favorites(blob);

    auto lower = [](std::wstring s) {
        std::string out;
        for (wchar_t c : s) out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return out;
    };
    EXPECT_EQ(read_taskbar_pins(), (std::vector<std::string>{
                                       lower(windir + L"\\system32\\notepad.exe"),
                                       "shell:AppsFolder\\Example.Notes_0123456789abc!App",
                                       lower(windir + L"\\regedit.exe"),
                                       lower(windir + L"\\system32\\cmd.exe"),
                                   }));
}

}  // namespace
}  // namespace vm
