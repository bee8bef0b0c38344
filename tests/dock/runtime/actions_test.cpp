// Dock actions: files handed to an app, launch failures reported on standard error, and
// minimising only what can be minimised.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "actions/action_rules.h"
#include "runtime/app_rules.h"
#include "runtime/dock_services.h"
#include "bar/recompose.h"

namespace vm {
namespace {

// Covers dock actions at two levels. The first tests check the pure rules that build argument
// strings, recognise packaged app ids and choose between opening a file with an app or by its
// default. The others run perform_action for real: the fixture points the process's standard error
// at a file so that failure messages can be read back, and the window tests create windows of
// their own and look at their state afterwards. Those windows belong to the test's thread, which
// therefore has to handle their messages while it waits.
TEST(RunActions, FilesBecomeQuotedArguments) {
    struct Case {
        std::vector<std::string> files;
        std::string want;
    } cases[] = {
        {{}, ""},
        {{"C:\\a.txt"}, "\"C:\\a.txt\""},
        {{"C:\\my docs\\a.txt", "D:\\dir\\"}, "\"C:\\my docs\\a.txt\" \"D:\\dir\\\\\""},
        {{"a\\\\\"b"}, "\"a\\\\\\\\\\\"b\""},  // two backslashes before a quote: five, then the quote
        {{""}, "\"\""},
        {{"cañón.txt"}, "\"cañón.txt\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(open_with_files_arguments(c.files), c.want);
    }
}

TEST(RunActions, PackagedAppIds) {
    EXPECT_EQ(packaged_app_model_id("shell:AppsFolder\\Contoso.App_8wekyb3d8bbwe!App"),
              "Contoso.App_8wekyb3d8bbwe!App");
    // An empty id is still a match, unlike the cases below, which give no value: the prefix needs
    // its final backslash and is compared with case.
    EXPECT_EQ(packaged_app_model_id("shell:AppsFolder\\"), "");  // exactly the prefix still counts
    EXPECT_FALSE(packaged_app_model_id("shell:AppsFolder"));
    EXPECT_FALSE(packaged_app_model_id("c:\\windows\\notepad.exe"));
    EXPECT_FALSE(packaged_app_model_id("SHELL:APPSFOLDER\\x"));
}

TEST(RunActions, OpenItemWithTheAppOrItsDefault) {
    DockAction with = open_item_action(true, "c:\\tools\\edit.exe", "C:\\docs\\a.txt");
    EXPECT_EQ(with.kind, DockAction::Kind::OpenWithFiles);
    EXPECT_EQ(with.app_id, "c:\\tools\\edit.exe");
    EXPECT_EQ(with.files, std::vector<std::string>{"C:\\docs\\a.txt"});
    // Without the app, the file itself becomes the target in app_id and the list of files stays
    // empty.
    DockAction plain = open_item_action(false, "c:\\tools\\edit.exe", "C:\\docs\\a.txt");
    EXPECT_EQ(plain.kind, DockAction::Kind::Open);
    EXPECT_EQ(plain.app_id, "C:\\docs\\a.txt");
    EXPECT_TRUE(plain.files.empty());
}

// Standard error goes to a file while an action runs.
class RunActionErrors : public ::testing::Test {
protected:
    void SetUp() override {
        // Paired with CoUninitialize in TearDown, on the same thread.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        // The process id keeps two runs at the same time out of each other's folder.
        dir_ = std::filesystem::path(tmp) / (L"vmactions-" + std::to_wstring(GetCurrentProcessId()));
        std::filesystem::create_directories(dir_);
        // Read sharing lets written() open the file while this handle is still open for writing,
        // and CREATE_ALWAYS empties whatever an earlier test left.
        file_ = CreateFileW((dir_ / L"stderr.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            0, nullptr);
        ASSERT_NE(file_, INVALID_HANDLE_VALUE);
        saved_ = GetStdHandle(STD_ERROR_HANDLE);
        SetStdHandle(STD_ERROR_HANDLE, file_);
    }
    void TearDown() override {
        // Standard error is put back before the file is closed, so it never refers to a closed
        // handle. The file is closed before the folder is removed, because Windows will not delete
        // a file held open without delete sharing.
        SetStdHandle(STD_ERROR_HANDLE, saved_);
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        CoUninitialize();
    }
    std::string written() {
        // Binary mode keeps the bytes as written, so the comparison covers the exact line ending.
        std::ifstream in(dir_ / L"stderr.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE saved_ = nullptr;
};

TEST_F(RunActionErrors, PackagedAppWithOnlyMissingFilesReportsCodeZero) {
    DockAction a;
    a.kind = DockAction::Kind::OpenWithFiles;
    a.app_id = "shell:AppsFolder\\Contoso.App_8wekyb3d8bbwe!App";
    // Neither file is ever created, so no file is left to hand to the app, and the failure is
    // reported with code 0.
    a.files = {(dir_ / L"missing-1.txt").string(), (dir_ / L"missing-2.txt").string()};
    perform_action(a);
    EXPECT_EQ(written(), "velmoran: no se pudo abrir `shell:AppsFolder\\Contoso.App_8wekyb3d8bbwe!App` (código 0 "
                         "del shell)\n");
}

TEST_F(RunActionErrors, MissingProgramReportsItsTarget) {
    std::string missing = (dir_ / L"no-such-program.exe").string();
    DockAction with_files;
    with_files.kind = DockAction::Kind::OpenWithFiles;
    with_files.app_id = missing;
    with_files.files = {"C:\\a b.txt"};
    perform_action(with_files);
    DockAction open;
    open.kind = DockAction::Kind::Open;
    open.app_id = missing;
    perform_action(open);
    std::string text = written();
    // Stops before the number, so the test does not depend on which code the shell gives.
    std::string line = "velmoran: no se pudo abrir `" + missing + "` (código ";
    size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    // Searching from one past the first match demands a second report: one from opening with files
    // and one from the plain open.
    EXPECT_NE(text.find(line, first + 1), std::string::npos) << text;
    EXPECT_NE(text.find(" del shell)\n"), std::string::npos) << text;
}

TEST_F(RunActionErrors, ExplorerNeverGetsAPathWithAQuote) {
    // A quote would end the quoted argument and add arguments of its own.
    DockAction a;
    a.kind = DockAction::Kind::ShowInExplorer;
    // The quote after C:\a would close the argument early and leave /e,C:\other as a separate
    // switch. The action is expected to fail with code 2 and to report the path unchanged.
    a.path = "C:\\a\" /e,C:\\other\"";
    perform_action(a);
    EXPECT_EQ(written(), "velmoran: no se pudo abrir `" + a.path + "` (código 2 del shell)\n");
    EXPECT_EQ(explorer_select_parameters("C:\\docs\\a b.txt"), "/select,\"C:\\docs\\a b.txt\"");
}

TEST(RunActionWindows, MinimizeLeavesHiddenAndMinimisedWindowsAlone) {
    auto make = [](DWORD style) {
        return CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | style, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    };
    // Created without WS_VISIBLE; minimising it would make it appear on the taskbar side of
    // things, so it must stay both hidden and not iconic.
    HWND hidden = make(0);
    HWND minimised = make(WS_VISIBLE | WS_MINIMIZE);
    HWND shown = make(WS_VISIBLE);
    ASSERT_TRUE(hidden && minimised && shown);
    DockAction a;
    a.kind = DockAction::Kind::Minimize;
    a.windows = {hidden, minimised, shown};
    perform_action(a);
    // The minimise is asynchronous: wait for the one window it applies to.
    for (DWORD end = GetTickCount() + 30000; !IsIconic(shown) && GetTickCount() < end;) {
        // The windows belong to this thread, so the minimise can only take effect while its
        // messages are handled. The loop gives up after 30 seconds and leaves the failure to the
        // checks below.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(20);
    }
    EXPECT_TRUE(IsIconic(shown));
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_FALSE(IsIconic(hidden));
    EXPECT_TRUE(IsIconic(minimised));
    for (HWND w : {hidden, minimised, shown}) DestroyWindow(w);
}

TEST(RunActionWindows, ActivateBringsTheFirstOpenWindowForward) {
    auto make = [](DWORD style) {
        return CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE | style, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    };
    HWND minimised = make(WS_MINIMIZE);
    HWND open = make(0);
    ASSERT_TRUE(minimised && open);
    DockAction a;
    a.kind = DockAction::Kind::Activate;
    // The minimised window comes first on purpose: simply taking the first of the list would
    // restore it and fail the check.
    a.windows = {minimised, open};
    perform_action(a);
    EXPECT_TRUE(IsIconic(minimised));  // an open window of the app was there to show
    EXPECT_FALSE(IsIconic(open));
    a.windows = {minimised};
    perform_action(a);
    EXPECT_FALSE(IsIconic(minimised));  // all minimised: the first one comes back
    for (HWND w : {minimised, open}) DestroyWindow(w);
}

}  // namespace
}  // namespace vm
