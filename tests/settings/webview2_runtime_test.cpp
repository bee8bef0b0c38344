// Finding the installed WebView2 runtime: the choice among recorded installs (pure), and the
// registry and the client library read back through our layer in this test's own prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "fake_webview2_runtime.h"
#include "settings_test_util.h"
#include "webview2_loader.h"
#include "webview2_runtime.h"

namespace vm::wv2 {
namespace {

TEST(WebView2Runtime, VersionTextsParseOnlyAsFourNumbers) {
    struct Case {
        const wchar_t* text;
        // nullopt means the text must be refused. The ten-digit case shows a limit tighter than 32
        // bits: 1234567890 would fit in a signed 32-bit number and is still turned down.
        std::optional<RuntimeVersion> want;
    };
    const Case cases[] = {
        {L"120.0.2210.144", RuntimeVersion{120, 0, 2210, 144}},
        {L"1.0.0.0", RuntimeVersion{1, 0, 0, 0}},
        {L"0.0.0.0", std::nullopt},  // what an uninstall leaves
        {L"", std::nullopt},
        {L"120.0.2210", std::nullopt},
        {L"120.0.2210.144.1", std::nullopt},
        {L"120..2210.144", std::nullopt},
        {L"120.0.2210.144 ", std::nullopt},
        {L"..\\..\\x.1.2", std::nullopt},  // never a path
        {L"1.2.3.4\\..", std::nullopt},
        {L"1234567890.0.0.1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wide_to_utf8(c.text));
        // Comparing optionals looks at presence first, so a refused text can never equal a parsed
        // version, not even one of all zeros.
        EXPECT_EQ(parse_runtime_version(c.text), c.want);
    }
}

TEST(WebView2Runtime, CandidatesRunNewestFirstMachineBeforeUserAtTheSameVersion) {
    // The standard folders are handed in rather than looked up, so the table gives the same answer
    // on any machine and needs no files on disk.
    const RuntimeFolders folders{L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application",
                                 L"C:\\Users\\u\\AppData\\Local\\Microsoft\\EdgeWebView\\Application"};
    // A candidate's path is folder, version, then this tail. It names the x64 library, so the
    // expectations hold only where that architecture is chosen.
    const std::wstring lib = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    using S = InstallScope;
    struct Case {
        const char* name;
        std::vector<RuntimeInstall> installs;
        std::vector<RuntimeCandidate> want;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"machine at its standard folder",
         {{S::Machine, L"120.0.2210.144", L""}},
         {{L"120.0.2210.144", folders.machine + L"\\120.0.2210.144" + lib, S::Machine}}},
        {"a recorded folder counts, its trailing separator dropped",
         {{S::User, L"121.0.1.2", L"D:\\rt\\Application\\"}},
         {{L"121.0.1.2", L"D:\\rt\\Application\\121.0.1.2" + lib, S::User}}},
        {"a newer user install before an older machine one",
         {{S::Machine, L"120.0.2210.144", L""}, {S::User, L"120.0.2210.150", L""}},
         {{L"120.0.2210.150", folders.user + L"\\120.0.2210.150" + lib, S::User},
          {L"120.0.2210.144", folders.machine + L"\\120.0.2210.144" + lib, S::Machine}}},
        {"numbers compare as numbers, not text",
         {{S::Machine, L"99.0.1.0", L""}, {S::User, L"100.0.0.0", L""}},
         {{L"100.0.0.0", folders.user + L"\\100.0.0.0" + lib, S::User},
          {L"99.0.1.0", folders.machine + L"\\99.0.1.0" + lib, S::Machine}}},
        {"at the same version the machine install first",
         {{S::User, L"120.0.1.0", L""}, {S::Machine, L"120.0.1.0", L""}},
         {{L"120.0.1.0", folders.machine + L"\\120.0.1.0" + lib, S::Machine},
          {L"120.0.1.0", folders.user + L"\\120.0.1.0" + lib, S::User}}},
        {"uninstalled and broken records are left out",
         {{S::Machine, L"0.0.0.0", L""}, {S::User, L"abc", L""}, {S::User, L"1.2.3.4", L""}},
         {{L"1.2.3.4", folders.user + L"\\1.2.3.4" + lib, S::User}}},
        {"a relative recorded folder is not followed",
         {{S::User, L"1.2.3.4", L"EdgeWebView\\Application"}},
         {{L"1.2.3.4", folders.user + L"\\1.2.3.4" + lib, S::User}}},
        {"the same library twice comes once",
         {{S::Machine, L"1.2.3.4", L"D:\\rt"}, {S::Machine, L"1.2.3.4", L"d:\\RT\\"}},
         {{L"1.2.3.4", L"D:\\rt\\1.2.3.4" + lib, S::Machine}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Vector equality covers order and count too, so a swapped pair or a leftover duplicate
        // fails just as a wrong path does.
        EXPECT_EQ(runtime_candidates(c.installs, folders), c.want);
    }
    // Without a standard folder (no environment), only recorded folders remain.
    EXPECT_TRUE(runtime_candidates({{S::User, L"1.2.3.4", L""}}, RuntimeFolders{}).empty());
}

// Records the environment the runtime hands back.
class EnvironmentDone final : public EnvironmentCompletedHandler {
public:
    // Only the two interfaces this object has are handed out. The || binds tighter than ?:, so
    // either match yields this object. An unknown id must also clear *out, as COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        *out = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIidEnvironmentCompleted) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The counts are constants because the object lives on the test's stack: Release must never
    // delete it, and it has to outlive the runtime's use of it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Notes the outcome and whether an environment came with it. The pointer itself is not kept,
    // so no reference is needed.
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT hr, ICoreWebView2Environment* env) override {
        result = hr;
        got = env != nullptr;
        return S_OK;
    }
    // Empty until Invoke has run, which lets the waiting test tell "not called yet" from a call
    // that brought a failure code.
    std::optional<HRESULT> result;
    bool got = false;
};

// Keeps the fake runtime's log and the per-user standard folder inside a temporary folder. The
// installs themselves are recorded by the tests that need them.
class WebView2RuntimeInstalled : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any lookup, so that the fake library finds the log path in the environment
        // when it is loaded.
        SetEnvironmentVariableW(L"VELMORAN_FAKE_WEBVIEW2_LOG", (dir_ / L"runtime.log").c_str());
        SetEnvironmentVariableW(L"LOCALAPPDATA", (dir_ / L"local").c_str());
        CreateDirectoryW((dir_ / L"local").c_str(), nullptr);
    }
    // The environment belongs to the whole process, so the variable is deleted here; otherwise
    // later tests would inherit a path into a removed folder.
    void TearDown() override { SetEnvironmentVariableW(L"VELMORAN_FAKE_WEBVIEW2_LOG", nullptr); }
    test::TempDir dir_;
};

// This needs a registry without any recorded runtime: a real install on the machine would be found
// and fail the test.
TEST_F(WebView2RuntimeInstalled, NothingRecordedMeansNoRuntime) {
    auto runtime = find_webview2_runtime();
    ASSERT_FALSE(runtime.ok());
    EXPECT_EQ(runtime.error().text, "no WebView2 runtime is installed");
}

TEST_F(WebView2RuntimeInstalled, TheNewestRecordedInstallAnswersAndCreatesWithTheCallersArguments) {
    using Scope = test::FakeWebView2Install::Scope;
    // Both installs share 120.0.2210 and differ in the last number, so the user's 150 must win
    // over the machine's 144 even though machine installs come first at equal versions.
    test::FakeWebView2Install machine(Scope::Machine, dir_ / L"machine", L"120.0.2210.144");
    // Per user at the standard folder under LOCALAPPDATA, with no folder recorded.
    test::FakeWebView2Install user(Scope::User, dir_ / L"local\\Microsoft\\EdgeWebView\\Application",
                                   L"120.0.2210.150", false);
    ASSERT_TRUE(machine.ok() && user.ok());

    auto runtime = find_webview2_runtime();
    ASSERT_TRUE(runtime.ok()) << runtime.error().full();
    EXPECT_EQ(runtime.value()->version(), L"120.0.2210.150");

    EnvironmentDone done;
    IUnknown* options = &done;  // any object: it must arrive as given
    // S_OK only says that the request was taken. Whether an environment was made arrives later
    // through the handler.
    ASSERT_EQ(runtime.value()->create_environment(L"C:\\data\\WebView2", options, &done), S_OK);
    ASSERT_TRUE(test::wait_until([&] {
        // The completion can be delivered through this thread's message queue, so the wait has to
        // dispatch messages; merely sleeping here could leave the handler uncalled until the
        // deadline.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return done.result.has_value();
    }));
    EXPECT_EQ(*done.result, S_OK);
    EXPECT_TRUE(done.got);
    const std::string log = test::read_text(dir_ / L"runtime.log");
    // The log shows which library was really loaded, which the version alone would not prove. The
    // newline in the search text stops a longer path with the same beginning from matching.
    EXPECT_NE(log.find("client " + wide_to_utf8(user.client()) + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("create check=1 type=0 data=C:\\data\\WebView2 options=given handler=given\n"),
              std::string::npos) << log;
}

TEST_F(WebView2RuntimeInstalled, AnInstallWhoseLibraryIsGoneGivesWayToTheNext) {
    using Scope = test::FakeWebView2Install::Scope;
    test::FakeWebView2Install machine(Scope::Machine, dir_ / L"machine", L"120.0.1.0");
    test::FakeWebView2Install user(Scope::User, dir_ / L"user", L"121.0.1.0");
    ASSERT_TRUE(machine.ok() && user.ok());
    // Only the file goes. The registry record stays, so the lookup still meets this install and
    // must pass over it.
    ASSERT_TRUE(DeleteFileW(user.client().c_str()));
    auto runtime = find_webview2_runtime();
    ASSERT_TRUE(runtime.ok()) << runtime.error().full();
    EXPECT_EQ(runtime.value()->version(), L"120.0.1.0");
}

}  // namespace
}  // namespace vm::wv2
