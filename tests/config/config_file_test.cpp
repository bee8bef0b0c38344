/*
 * Checks how the configuration is found, loaded, saved and updated on a real disk, also by two
 * processes at once. The fixture points APPDATA at a fresh folder for each test and restores it
 * afterwards, so calls that find their own path work on test files. The tests then compare raw
 * bytes and folder listings with what the calls report. Where a rival process is needed,
 * config_helper.exe is started and judged by its exit code and the files it leaves.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/win.h"
#include "config/config.h"

namespace vm {
namespace {

// The text returned when the file cannot be opened keeps a missing file apart from an empty one,
// which reads as an empty string. The checks on the lock file rest on that.
std::string read_bytes(const std::wstring& path) {
    UniqueHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
    if (!h) return "<missing>";
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h.get(), buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
    return out;
}

void write_bytes(const std::wstring& path, std::string_view bytes) {
    UniqueHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(h.valid());
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives bare names, folders included, in the file system's own order; callers therefore compare
// lists of one name or none.
std::vector<std::wstring> names_in(const std::wstring& dir, const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring n = fd.cFileName;
        if (n != L"." && n != L"..") names.push_back(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

void remove_tree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring n = fd.cFileName;
            // Without this skip the recursion would enter the same folder without end or climb to
            // the parent. The continue still runs FindNextFileW, as it jumps to the loop's
            // condition.
            if (n == L"." || n == L"..") continue;
            std::wstring full = dir + L"\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) remove_tree(full);
            else DeleteFileW(full.c_str());
        } while (FindNextFileW(h, &fd));
        // An open search handle would keep the folder from going away, so it is closed before
        // RemoveDirectoryW.
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

// Runs the helper exe beside this test with the given arguments.
UniqueHandle start_helper(const std::wstring& args) {
    std::wstring exe = module_dir() + L"\\config_helper.exe";
    // The program's path fills argv[0], since the helper reads its command from argv[1].
    // CreateProcessW may write to this buffer, so it cannot be a constant.
    std::wstring cmd = L"\"" + exe + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        return {};
    }
    CloseHandle(pi.hThread);
    return UniqueHandle(pi.hProcess);
}

// Waits up to two minutes. A timeout gives 0xDEAD, which is none of the helper's own codes (0 to
// 5), so a hung helper fails the caller's check.
DWORD wait_exit(const UniqueHandle& process) {
    if (WaitForSingleObject(process.get(), 120000) != WAIT_OBJECT_0) return 0xDEAD;
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code;
}

// Adds the quotes and escapes nothing, so the text must hold no quote and must not end in a
// backslash, which would swallow the closing quote.
std::wstring quote_arg(const std::wstring& s) { return L"\"" + s + L"\""; }

// Each test gets its own APPDATA under the temporary folder.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Counter, process id and tick count keep the folder apart from those of other tests and
        // runs. CreateDirectoryW fails on an existing folder, so a clash stops the test.
        static std::atomic<int> n{0};
        wchar_t tmp[MAX_PATH + 1];
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, tmp), 0u);
        root_ = std::wstring(tmp) + L"vm-config-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(n++) + L"-" + std::to_wstring(GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        saved_appdata_ = get_env(L"APPDATA");
        SetEnvironmentVariableW(L"APPDATA", root_.c_str());
        dir_ = root_ + L"\\Velmoran";
        path_ = dir_ + L"\\config.json";
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"APPDATA", saved_appdata_ ? saved_appdata_->c_str() : nullptr);
        remove_tree(root_);
    }

    std::wstring root_, dir_, path_;
    std::optional<std::wstring> saved_appdata_;
};

TEST_F(ConfigFile, PathsBesideTheConfiguration) {
    EXPECT_EQ(config_path(), path_);
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    EXPECT_EQ(config_path(), L"Velmoran\\config.json");
    SetEnvironmentVariableW(L"APPDATA", L"");
    EXPECT_EQ(config_path(), L"Velmoran\\config.json");

    struct Case {
        std::wstring_view appdata, path;
    };
    const Case cases[] = {
        {L"C:\\users\\u\\AppData\\Roaming", L"C:\\users\\u\\AppData\\Roaming\\Velmoran\\config.json"},
        {L"C:\\data\\", L"C:\\data\\Velmoran\\config.json"},
        {L"C:/data/", L"C:/data/Velmoran\\config.json"},
        {L"\\\\server\\share", L"\\\\server\\share\\Velmoran\\config.json"},
        {L"D:", L"D:Velmoran\\config.json"},
        {L"", L"Velmoran\\config.json"},
    };
    for (const Case& c : cases) EXPECT_EQ(config_path_under(std::wstring(c.appdata)), c.path);

    EXPECT_EQ(config_lock_path(L"C:\\a.b\\Velmoran\\config.json"), L"C:\\a.b\\Velmoran\\config.lock");
    EXPECT_EQ(config_temp_path(L"C:\\a.b\\Velmoran\\config.json", 4312, 0), L"C:\\a.b\\Velmoran\\config.4312.0.tmp");
    EXPECT_EQ(config_temp_path(L"Velmoran\\config.json", 7, 18446744073709551615ull),
              L"Velmoran\\config.7.18446744073709551615.tmp");
    EXPECT_EQ(config_lock_path(L"C:\\a.b\\config"), L"C:\\a.b\\config.lock");
    EXPECT_EQ(config_dir(L"Velmoran\\config.json"), L"Velmoran");
    EXPECT_EQ(config_dir(L"C:\\config.json"), L"C:\\");
    EXPECT_EQ(config_dir(L"config.json"), L"");
}

TEST_F(ConfigFile, MissingFileOrFolderIsAbsent) {
    // Missing folders count as a missing file. The result is a success without a value, so a
    // caller can start from defaults and keep errors for files that exist but cannot be used.
    for (const std::wstring& p : {path_, root_ + L"\\no\\such\\folder\\config.json", std::wstring(L"Q:\\nope\\config.json")}) {
        auto r = load_config(p);
        ASSERT_TRUE(r.ok()) << r.error().full();
        EXPECT_FALSE(r->has_value());
    }
}

TEST_F(ConfigFile, UnreadableOrInvalidFilesAreErrors) {
    struct Case {
        std::string_view name;
        std::string bytes;
        ConfigError::Kind kind;
    };
    // Bytes that are not UTF-8 are reported like a failed read (Io); the others are valid UTF-8
    // that does not form a configuration (Parse).
    const Case cases[] = {
        {"not UTF-8", "{\"theme\": \"\xFF\"}", ConfigError::Kind::Io},
        {"empty", "", ConfigError::Kind::Parse},
        {"object and more", "{} x", ConfigError::Kind::Parse},
        {"byte-order mark", "\xEF\xBB\xBF{}", ConfigError::Kind::Parse},
        {"wrong type", "{\"iconSize\": \"48\"}", ConfigError::Kind::Parse},
    };
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    const std::string shown = wide_to_utf8(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path_, c.bytes);
        auto r = load_config(path_);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().path, path_);
        if (c.kind == ConfigError::Kind::Io) {
            EXPECT_EQ(r.error().text(), "could not access `" + shown + "`");
        } else {
            EXPECT_EQ(r.error().text(), "`" + shown + "` is not a valid configuration");
            EXPECT_NE(r.error().source.find("at line 1 column"), std::string::npos) << r.error().source;
        }
        EXPECT_FALSE(r.error().source.empty());
        EXPECT_EQ(r.error().full(), r.error().text() + ": " + r.error().source);
        EXPECT_EQ(read_bytes(path_), c.bytes);  // a failed load changes nothing
    }

    // A folder where the file should be.
    DeleteFileW(path_.c_str());
    // Something is there but cannot be read as a file, so this must be an error and not the absent
    // result that a missing file gives.
    ASSERT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
    auto r = load_config(path_);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ConfigError::Kind::Io);
    EXPECT_EQ(ConfigError::serialize("x").text(), "could not serialize configuration");
}

TEST_F(ConfigFile, LoadNormalises) {
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    write_bytes(path_, R"({"iconSize": 10, "language": "es", "checkUpdates": true, "auto_hide": true})");
    auto r = load_config(path_);
    ASSERT_TRUE(r.ok()) << r.error().full();
    ASSERT_TRUE(r->has_value());
    // 10 is below the range and rises to 24, while magnifiedSize stays at its default 77. The
    // parser itself accepts "es" and true; loading then turns them into En and false. auto_hide is
    // read as a second spelling of autoHide.
    EXPECT_EQ((*r)->iconSize, 24u);
    EXPECT_EQ((*r)->magnifiedSize, 77u);
    EXPECT_EQ((*r)->language, Language::En);
    EXPECT_FALSE((*r)->checkUpdates);
    EXPECT_TRUE((*r)->autoHide);
}

TEST_F(ConfigFile, SaveReplacesTheFileWhole) {
    const std::wstring deep = root_ + L"\\a\\b\\config.json";
    Config c = Config::defaults();
    c.pinned = {"C:\\Windows\\notepad.exe"};
    auto saved = save_config(deep, c);
    ASSERT_TRUE(saved.ok()) << saved.error().full();
    EXPECT_EQ(read_bytes(deep), *config_to_json(c));
    EXPECT_TRUE(names_in(root_ + L"\\a\\b", L"*.tmp").empty());

    c.iconSize = 400;  // written as given, not normalised
    ASSERT_TRUE(save_config(deep, c).ok());
    EXPECT_EQ(read_bytes(deep), *config_to_json(c));
    EXPECT_EQ(names_in(root_ + L"\\a\\b", L"*"), std::vector<std::wstring>{L"config.json"});
    auto back = load_config(deep);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ((*back)->iconSize, 128u);
}

TEST_F(ConfigFile, FailedRenameKeepsTheOldFileAndNoTemporary) {
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    write_bytes(path_, "{\"iconSize\": 50}");
    {
        // Held without delete sharing, so the replace cannot happen on Windows either.
        UniqueHandle holder(
            CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.valid());
        auto r = save_config(path_, Config::defaults());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ConfigError::Kind::Io);
        EXPECT_EQ(r.error().text(), "could not access `" + wide_to_utf8(path_) + "`");
        // The source names the failing call, which places the failure at the final rename, after
        // the temporary file was made.
        EXPECT_NE(r.error().source.find("MoveFileExW"), std::string::npos) << r.error().source;
    }
    EXPECT_TRUE(names_in(dir_, L"*.tmp").empty());
    EXPECT_EQ(read_bytes(path_), "{\"iconSize\": 50}");
}

TEST_F(ConfigFile, FolderThatCannotBeMadeIsIo) {
    write_bytes(root_ + L"\\file", "x");
    // A plain file stands where a folder is needed. Both kinds of write must report the
    // configuration's path, not that of the folder or lock file they could not make.
    const std::wstring blocked = root_ + L"\\file\\Velmoran\\config.json";
    auto saved = save_config(blocked, Config::defaults());
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, ConfigError::Kind::Io);
    EXPECT_EQ(saved.error().path, blocked);

    auto updated = update_config_at(blocked, [](Config&) {});
    ASSERT_FALSE(updated.ok());
    EXPECT_EQ(updated.error().kind, ConfigError::Kind::Io);
    EXPECT_EQ(updated.error().path, blocked);
}

TEST_F(ConfigFile, TemporaryNamesCarryPidAndCounter) {
    const std::wstring out = root_ + L"\\out.txt";
    UniqueHandle child = start_helper(L"temp-names " + quote_arg(path_) + L" " + quote_arg(out));
    ASSERT_TRUE(child.valid());
    DWORD pid = GetProcessId(child.get());
    ASSERT_EQ(wait_exit(child), 0u);
    // The second save hit the folder planted at config.<pid>.1.tmp; the third took counter 2.
    EXPECT_EQ(read_bytes(out), std::to_string(pid) + " ok io ok");
    EXPECT_TRUE(exists(config_temp_path(path_, pid, 1)));
    // The temporaries with counters 0 and 2 became config.json, and the failed save left the
    // planted folder alone.
    EXPECT_EQ(names_in(dir_, L"*.tmp"), std::vector<std::wstring>{L"config." + std::to_wstring(pid) + L".1.tmp"});
    EXPECT_EQ(read_bytes(path_), *config_to_json(Config::defaults()));
}

TEST_F(ConfigFile, LockedWriteStartsFromDefaultsAndNormalises) {
    auto r = update_config([](Config& c) {
        c.iconSize = 500;
        c.pinned.push_back("a");
    });
    ASSERT_TRUE(r.ok()) << r.error().full();
    // There is no file yet, so the change applies to the defaults. 500 falls to the upper limit
    // 128, and magnifiedSize rises with it from 77 to 128.
    EXPECT_EQ(r->iconSize, 128u);
    Config want = Config::defaults();
    want.iconSize = 128;
    want.magnifiedSize = 128;
    want.pinned = {"a"};
    EXPECT_EQ(*r, want);
    EXPECT_EQ(read_bytes(path_), *config_to_json(want));
    // Empty, not missing: the lock file stays in place after the lock is let go.
    EXPECT_EQ(read_bytes(dir_ + L"\\config.lock"), "");

    // A broken file is never overwritten by a locked write.
    write_bytes(path_, "{\"iconSize\": 1.5}");
    auto broken = update_config([](Config& c) { c.pinned.push_back("b"); });
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, ConfigError::Kind::Parse);
    EXPECT_EQ(read_bytes(path_), "{\"iconSize\": 1.5}");
    EXPECT_TRUE(exists(dir_ + L"\\config.lock"));
}

TEST_F(ConfigFile, LockedWriteWithoutAppdataUsesTheCurrentFolder) {
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    auto r = update_config([](Config& c) { c.recent.push_back("r"); });
    // Restored before the first assertion on the result, so a failure cannot leave the process
    // inside root_, which TearDown could then not remove.
    SetCurrentDirectoryW(cwd);
    ASSERT_TRUE(r.ok()) << r.error().full();
    auto back = load_config(path_);
    ASSERT_TRUE(back.ok());
    ASSERT_TRUE(back->has_value());
    EXPECT_EQ((*back)->recent, AppIdList{"r"});
    EXPECT_EQ(read_bytes(dir_ + L"\\config.lock"), "");
}

TEST_F(ConfigFile, SecondWriterWaitsForTheLock) {
    const std::wstring ready = root_ + L"\\ready";
    auto lock = lock_config_at(path_);
    ASSERT_TRUE(lock.ok()) << lock.error().full();

    // The helper writes the ready file just before its first locked write, so seeing it means the
    // process is up and about to ask for the lock.
    UniqueHandle child = start_helper(L"update " + quote_arg(path_) + L" second 1 " + quote_arg(ready));
    ASSERT_TRUE(child.valid());
    for (int i = 0; i < 600 && !exists(ready); ++i) Sleep(100);
    ASSERT_TRUE(exists(ready));
    // While this handle holds the lock the other process cannot finish, however long it runs.
    EXPECT_EQ(WaitForSingleObject(child.get(), 1000), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(read_bytes(path_), "<missing>");

    auto loaded = load_config(path_);
    ASSERT_TRUE(loaded.ok());
    Config c = loaded->value_or(Config::defaults());
    c.pinned.push_back("first");
    ASSERT_TRUE(save_config(path_, normalize_config(c)).ok());
    // Has to come before the wait below, or the helper would stay blocked until wait_exit gives
    // up.
    lock->release();

    ASSERT_EQ(wait_exit(child), 0u);
    auto final_record = load_config(path_);
    ASSERT_TRUE(final_record.ok());
    // Finding "first" before "second0" shows that the helper read the file after the release; had
    // it read earlier, its save would have dropped "first".
    EXPECT_EQ((*final_record)->pinned, (AppIdList{"first", "second0"}));
    EXPECT_EQ(read_bytes(dir_ + L"\\config.lock"), "");
}

TEST_F(ConfigFile, WritersInTwoProcessesLoseNothing) {
    constexpr int kEach = 25;
    // Both helpers start from no file and add 25 pins each. If one read the record outside the
    // lock, its save could drop a pin the other had just added, leaving fewer than 50.
    UniqueHandle a = start_helper(L"update " + quote_arg(path_) + L" a " + std::to_wstring(kEach));
    UniqueHandle b = start_helper(L"update " + quote_arg(path_) + L" b " + std::to_wstring(kEach));
    ASSERT_TRUE(a.valid() && b.valid());
    EXPECT_EQ(wait_exit(a), 0u);
    EXPECT_EQ(wait_exit(b), 0u);

    auto r = load_config(path_);
    ASSERT_TRUE(r.ok()) << r.error().full();
    ASSERT_TRUE(r->has_value());
    const AppIdList& pins = (*r)->pinned;
    ASSERT_EQ(pins.size(), 2u * kEach);
    // The two sequences may mix freely, as in a0, b0, a1, but within one process the numbers must
    // rise without a gap.
    int next_a = 0, next_b = 0;
    for (const std::string& id : pins) {
        if (id[0] == 'a') EXPECT_EQ(id, "a" + std::to_string(next_a++));
        else EXPECT_EQ(id, "b" + std::to_string(next_b++));
    }
    EXPECT_EQ(next_a, kEach);
    EXPECT_EQ(next_b, kEach);
    EXPECT_EQ(read_bytes(dir_ + L"\\config.lock"), "");
    EXPECT_TRUE(names_in(dir_, L"*.tmp").empty());
}

}  // namespace
}  // namespace vm
