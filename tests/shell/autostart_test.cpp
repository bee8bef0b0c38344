/*
 * Switches starting with Windows on and off against the real registry and Task Scheduler, then
 * reads back what was left there. Switching on should leave a scheduled task and a flag of 1, or a
 * quoted Run value when no task can be made; switching off should clear both and write 0. The
 * fixture guards the registry values, sends temporary files to a scratch folder where leftovers
 * can be counted, and deletes the task after each test. Packaged startup is tried through a fake
 * with chosen answers, and the last test checks the message posted to the dock window.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include "base/text.h"
#include "shell/autostart.h"
#include "shell/dock_notify.h"
#include "shell/task_xml.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vm {
namespace {

using namespace vm::test;

constexpr wchar_t kProductKey[] = L"Software\\Velmoran";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The space makes quotes necessary in the Run value, and the "&" has to be escaped in the task's
// XML, so a missed step in either form shows up.
const std::wstring kDockPath = L"C:\\Program Files\\Velmoran & Co\\velmoran.exe";

// nullopt covers more than a missing value: the type filter also refuses anything but REG_SZ, and
// text too long for the buffer fails as well.
std::optional<std::wstring> run_value() {
    wchar_t buf[1024];
    // The registry counts bytes, not characters: 1024 wide characters make 2048.
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Velmoran", RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buf);
}

// Reads USERNAME afresh on each call, so the name follows an override in force. A task made under
// an override must be deleted while that override lasts.
std::wstring task_name() { return utf8_to_wide(autostart_task_name(wide_to_utf8(get_env(L"USERNAME").value_or(L"")))); }

// The file in which Task Scheduler keeps the task. Tests use it to read what was registered and to
// block its removal.
std::wstring task_store_file() {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return std::wstring(dir, n) + L"\\Tasks\\" + task_name();
}

// Lists the task documents left in a folder. No match and an unreadable folder both give an empty
// list.
std::vector<std::wstring> task_files_in(const std::wstring& folder) {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((folder + L"\\velmoran-autostart-*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return out;
    // FindFirstFileW has already filled in the first match, so it is stored before the next one is
    // asked for.
    do out.push_back(d.cFileName);
    while (FindNextFileW(h, &d));
    FindClose(h);
    return out;
}

// The product's values and the Run value are put back; the temporary folder is a scratch one.
class AutostartTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(is_packaged_process());
        // The backup members were built before SetUp runs, so the user's own value is already
        // saved when it is deleted here.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Velmoran");
    }
    // Runs after a failed assertion or a skip too, and before the members put the registry back.
    // The read-only mark that one test sets must go first, or the delete could be refused. The
    // result is ignored because the task is often gone already.
    void TearDown() override {
        SetFileAttributesW(task_store_file().c_str(), FILE_ATTRIBUTE_NORMAL);
        const std::wstring args[] = {L"/Delete", L"/TN", task_name(), L"/F"};
        run_schtasks(args);
    }

    RegistryValueBackup flag_{kProductKey, L"Autostart"};
    RegistryValueBackup run_{kRunKey, L"Velmoran"};
    // Declared ahead of the two overrides, which take its path. Members are destroyed in reverse,
    // so TMP and TEMP point back to their old folders before this one goes.
    TempDir temp_;
    EnvOverride tmp_{L"TMP", temp_.path()};
    EnvOverride temp_env_{L"TEMP", temp_.path()};
};

TEST_F(AutostartTest, OnRegistersTheTaskOffRemovesIt) {
    ASSERT_TRUE(get_env(L"USERNAME").has_value());
    Status on = apply_autostart(kDockPath);
    ASSERT_TRUE(on.ok()) << on.error().full();
    EXPECT_EQ(read_dword(kProductKey, L"Autostart"), 1u);
    // One mechanism at a time: with the task registered there must be no Run value as well.
    EXPECT_FALSE(run_value().has_value());
    EXPECT_EQ(scheduled_task_exists(task_name()), true);
    EXPECT_TRUE(autostart_enabled());
    EXPECT_TRUE(task_files_in(temp_.path()).empty());  // the task document is gone

    Status again = apply_autostart(kDockPath);  // replaces the task
    ASSERT_TRUE(again.ok()) << again.error().full();

    for (int round = 0; round < 2; ++round) {  // turning off twice succeeds both times
        SCOPED_TRACE(round);
        Status off = apply_autostart(std::nullopt);
        ASSERT_TRUE(off.ok()) << off.error().full();
        // Off is written as an explicit 0; the flag is not deleted.
        EXPECT_EQ(read_dword(kProductKey, L"Autostart"), 0u);
        EXPECT_EQ(scheduled_task_exists(task_name()), false);
        EXPECT_FALSE(run_value().has_value());
        EXPECT_FALSE(autostart_enabled());
    }
}

// Starts from an entry left in the Run key. If it survived next to the new task, two separate
// entries would start the dock at sign-in.
TEST_F(AutostartTest, RunValueReplacedByTheTask) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), 0);
    const std::wstring old = L"\"C:\\old\\velmoran.exe\"";
    // The size is in bytes and includes the terminator: the 21 characters here give (21 + 1) * 2 =
    // 44.
    RegSetValueExW(key, L"Velmoran", 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()),
                   static_cast<DWORD>((old.size() + 1) * 2));
    RegCloseKey(key);
    ASSERT_TRUE(apply_autostart(kDockPath).ok());
    EXPECT_FALSE(run_value().has_value());
    EXPECT_EQ(read_dword(kProductKey, L"Autostart"), 1u);
}

// With the flag off, only a Run value of the plain string type means start with Windows.
TEST_F(AutostartTest, OnlyAPlainStringRunValueCounts) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), 0);
    // With the flag at 0 it cannot be the reason for a true answer, so each result below depends
    // on the Run value alone.
    const DWORD off = 0;
    RegSetValueExW(key, L"Autostart", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
    RegCloseKey(key);
    // The three string cases share this text, so only the registry type can explain their
    // different answers.
    const std::wstring text = L"\"%SystemDrive%\\velmoran.exe\"";
    const DWORD number = 1;
    struct Case {
        DWORD type;
        const void* data;
        DWORD size;
        bool want;
    } cases[] = {
        {REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2), true},
        {REG_EXPAND_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2), false},
        {REG_MULTI_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2), false},
        {REG_DWORD, &number, sizeof number, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), 0);
        // Setting a value replaces its type along with its data, so the rounds need no delete
        // between them.
        ASSERT_EQ(RegSetValueExW(key, L"Velmoran", 0, c.type, static_cast<const BYTE*>(c.data), c.size), 0);
        RegCloseKey(key);
        EXPECT_EQ(autostart_enabled(), c.want);
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Velmoran");
    EXPECT_FALSE(autostart_enabled());
}

TEST_F(AutostartTest, WithoutUserNameTheRunValueIsUsed) {
    // nullopt removes the variable. The override ends with the test body, before TearDown, which
    // therefore works with the real user's task name again.
    EnvOverride no_user(L"USERNAME", std::nullopt);
    ASSERT_TRUE(apply_autostart(kDockPath).ok());
    // The quotes are part of the stored value, since the path holds a space. The "&" stays as it
    // is, because this is no XML.
    EXPECT_EQ(run_value(), L"\"" + kDockPath + L"\"");
    EXPECT_EQ(read_dword(kProductKey, L"Autostart"), 1u);
    Status off = apply_autostart(std::nullopt);  // asks to delete "Velmoran ()", which is not there
    // A task that does not exist counts as already removed, so switching off must not report the
    // failed lookup as an error.
    ASSERT_TRUE(off.ok()) << off.error().full();
    EXPECT_FALSE(run_value().has_value());
    EXPECT_EQ(read_dword(kProductKey, L"Autostart"), 0u);
}

TEST_F(AutostartTest, RefusedTaskFallsBackToTheRunValue) {
    // Task Scheduler cannot store a task whose name holds "*".
    EnvOverride odd_user(L"USERNAME", std::wstring(L"no*such"));
    // Built while the odd name is in force. TearDown runs after the override has ended and would
    // delete the task of the real name, not this one.
    const std::wstring args[] = {L"/Delete", L"/TN", task_name(), L"/F"};
    Status on = apply_autostart(kDockPath);
    // Falling back is a success for the caller, who gets no error although the task was refused.
    ASSERT_TRUE(on.ok()) << on.error().full();
    if (scheduled_task_exists(task_name()) == true) {
        run_schtasks(args);
        GTEST_SKIP() << "Task Scheduler accepted the name here";
    }
    EXPECT_EQ(run_value(), L"\"" + kDockPath + L"\"");
    EXPECT_EQ(read_dword(kProductKey, L"Autostart"), 1u);
    // The document has to be cleaned up on the refused path too, not only after a successful
    // registration.
    EXPECT_TRUE(task_files_in(temp_.path()).empty());
}

TEST_F(AutostartTest, PlantedTaskFileIsNeitherUsedNorTouched) {
    // Takes a name that can be predicted from the process id, such as velmoran-autostart-1234.xml
    // for process 1234. Switching on must still work, so the code has to write its document under
    // another name.
    const std::wstring planted = temp_.file(L"velmoran-autostart-" + std::to_wstring(GetCurrentProcessId()) + L".xml");
    ASSERT_TRUE(write_file(planted, "planted"));
    ASSERT_TRUE(apply_autostart(kDockPath).ok());
    EXPECT_EQ(read_file(planted), std::string("planted"));
    EXPECT_EQ(task_files_in(temp_.path()).size(), 1u);  // only the planted one
    // Task Scheduler read our document (Wine keeps only part of it, the description among it).
    std::optional<std::string> stored = read_file(task_store_file());
    ASSERT_TRUE(stored.has_value());
    const char description[] = "Starts the Velmoran dock when you sign in.";
    std::string utf16;
    // Puts a zero byte after each ASCII character, which is little-endian UTF-16: "St" becomes 53
    // 00 74 00. The store file may hold either encoding, so both are searched. The planted text
    // has no such description, so a match shows that our document was read.
    for (char c : std::string_view(description)) utf16 += std::string{c, '\0'};
    EXPECT_TRUE(stored->find(description) != std::string::npos || stored->find(utf16) != std::string::npos);
}

TEST_F(AutostartTest, TaskThatCannotBeRemovedIsAFailure) {
    ASSERT_TRUE(apply_autostart(kDockPath).ok());
    ASSERT_TRUE(file_exists(task_store_file()));
    // The obstacle: a store file marked read-only, which is meant to make Task Scheduler's delete
    // fail.
    ASSERT_TRUE(SetFileAttributesW(task_store_file().c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring args[] = {L"/Delete", L"/TN", task_name(), L"/F"};
    // A trial delete finds out whether the mark really blocks removal on this system. If it
    // succeeds the task is gone and the failure below cannot be produced, so the test is skipped.
    if (run_schtasks(args)) GTEST_SKIP() << "Task Scheduler removed a read-only task here";

    Status off = apply_autostart(std::nullopt);
    EXPECT_FALSE(off.ok());
    EXPECT_EQ(read_dword(kProductKey, L"Autostart"), 1u);  // still on: the task still starts the dock
    EXPECT_FALSE(run_value().has_value());
    EXPECT_EQ(scheduled_task_exists(task_name()), true);
}

TEST_F(AutostartTest, SchtasksNeverComesFromTheEnvironment) {
    TempDir fake_root;
    const std::wstring system32 = fake_root.file(L"System32");
    ASSERT_TRUE(CreateDirectoryW(system32.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(helper_path(L"shell_fake_schtasks.exe").c_str(), (system32 + L"\\schtasks.exe").c_str(), FALSE));
    const std::wstring marker = fake_root.file(L"marker");
    EnvOverride root(L"SystemRoot", fake_root.path());
    EnvOverride mark(L"VELMORAN_FAKE_MARKER", marker);

    // Both directions are tried under the false root, and both must still succeed with the real
    // program.
    ASSERT_TRUE(apply_autostart(kDockPath).ok());
    ASSERT_TRUE(apply_autostart(std::nullopt).ok());
    EXPECT_FALSE(file_exists(marker));
}

// A startup task whose answers the test chooses.
class FakeStartupTask : public StartupTask {
public:
    // Returned both as the current state and as the reply to an enable request, so asking to
    // enable changes nothing by itself, just as when Windows refuses.
    int answer = kStartupEnabled;
    // Counts the calls, to show that disabling happens once and only when asked for.
    int disabled = 0;
    Result<int> state() override { return answer; }
    Result<int> request_enable() override { return answer; }
    Status disable() override {
        ++disabled;
        return Ok{};
    }
};

TEST_F(AutostartTest, PackagedTaskStateIsMirrored) {
    FakeStartupTask task;
    // The flag follows what Windows answers, not what was wished for: every round asks for on, yet
    // the three disabled states must fail and store 0.
    struct Case { int state; bool ok; DWORD flag; };
    const Case cases[] = {{kStartupEnabled, true, 1},          {kStartupEnabledByPolicy, true, 1},
                          {kStartupDisabledByUser, false, 0},  {kStartupDisabledByPolicy, false, 0},
                          {kStartupDisabled, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        task.answer = c.state;
        Status s = apply_packaged_autostart(task, true);
        EXPECT_EQ(s.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(s.error().text, "Windows has Velmoran's startup entry turned off (Settings > Apps > Startup).");
            EXPECT_EQ(s.error().code, static_cast<long>(E_FAIL));
        }
        // The order of cases matters: the second leaves 1 behind, so the 0 after the third proves
        // that a refusal writes the flag rather than leaving it alone.
        EXPECT_EQ(read_dword(kProductKey, L"Autostart"), c.flag);
    }
    ASSERT_TRUE(apply_packaged_autostart(task, false).ok());
    // A count of exactly 1 also shows that none of the five enabling rounds called disable.
    EXPECT_EQ(task.disabled, 1);
    EXPECT_EQ(read_dword(kProductKey, L"Autostart"), 0u);
}

TEST(StartupTaskRuntime, UnavailableClassIsAnError) {
    // Only Wine is expected to lack the startup task class; on Windows itself the outcome may
    // differ.
    if (!running_under_wine()) GTEST_SKIP();
    HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto task = get_startup_task();
    EXPECT_FALSE(task.ok());
    // Each successful CoInitializeEx, S_FALSE included, needs its matching call. If the thread
    // already had another apartment mode the call failed, and there is nothing to undo.
    if (SUCCEEDED(init)) CoUninitialize();
}

TEST(DockNotify, PostsToTheDockWindowOrReportsItsAbsence) {
    // The result is an error code: 0 means posted, anything else that the message did not get
    // through.
    EXPECT_NE(notify_dock_config_changed(L"VelmoranTestNoSuchWindow"), 0u);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoranTestDockWindow";
    RegisterClassExW(&wc);
    // An ordinary top-level window, though never shown. A message-only window would not be found
    // by a plain search for its class.
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(notify_dock_config_changed(L"VelmoranTestDockWindow"), 0u);
    // The same text gives the same id throughout the session, so this string is the whole
    // agreement between sender and dock.
    const UINT id = RegisterWindowMessageW(L"Velmoran.ConfigChanged");
    MSG msg;
    // The window belongs to this thread, so a posted message is already in its queue and no wait
    // is needed. A sent message would go straight to the window procedure and never appear here.
    // Filtering on the id leaves other messages alone.
    ASSERT_TRUE(PeekMessageW(&msg, w, id, id, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(msg.lParam, 0);
    DestroyWindow(w);
}

}  // namespace
}  // namespace vm
