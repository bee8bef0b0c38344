// Banner hiding: the prefix's real registry end to end, then a scripted registry for the
// write-ahead backup, failed writes, a backup that cannot be saved, and a broken file.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "base/text.h"
#include "notifications/banner_hiding.h"
#include "support/environment.h"
#include "support/files.h"

namespace vm::test {
namespace {

const std::wstring kSettings = L"Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings";

std::wstring key_of(const std::wstring& app) { return kSettings + L"\\" + app; }

// An empty optional deletes the value but leaves the app's key in place, which gives the tests an
// app that has a key and no ShowBanner. The delete's result is ignored, since the value may not be
// there to begin with. A failed ASSERT leaves just this helper, and the calling test runs on.
void set_banner(const std::wstring& app, std::optional<DWORD> value) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_of(app).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    if (value) RegSetValueExW(k, L"ShowBanner", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD));
    else RegDeleteValueW(k, L"ShowBanner");
    RegCloseKey(k);
}

std::optional<DWORD> banner(const std::wstring& app) { return read_dword(key_of(app).c_str(), L"ShowBanner"); }

std::wstring backup_file(const UserFolders& f) { return f.appdata() + L"\\Velmoran\\windows-banners.json"; }

class NotificationBanners : public ::testing::Test {
protected:
    void SetUp() override {
        set_banner_registry(real_banner_registry());
        forget_banner_backup();
        CreateDirectoryW((folders.appdata() + L"\\Velmoran").c_str(), nullptr);
    }
    void TearDown() override {
        // A test's scripted registry is gone by now.
        set_banner_registry(real_banner_registry());
        forget_banner_backup();
        // Puts back what the test left hidden, before the loop below takes the app keys away.
        restore_all_banners();
        // The tree delete also takes VmTest.Parent\Child, which RegDeleteKeyW alone could not do:
        // it refuses a key that still has subkeys.
        for (const wchar_t* app : kApps) {
            RegDeleteTreeW(HKEY_CURRENT_USER, key_of(app).c_str());
            RegDeleteKeyW(HKEY_CURRENT_USER, key_of(app).c_str());
        }
        set_banner_registry(real_banner_registry());
        forget_banner_backup();
    }
    // An app key that a test creates in the real registry has to be listed here, or it stays
    // behind in the user's hive after the run.
    static constexpr const wchar_t* kApps[] = {L"VmTest.Plain", L"VmTest.On", L"VmTest.Off", L"Windows.SystemToast.VmTest",
                                               L"VmTest.Changed", L"VmTest.Nul", L"VmTest.Parent"};
    UserFolders folders;
};

TEST_F(NotificationBanners, HidingAndRestoringInTheRegistry) {
    set_banner(L"VmTest.Plain", std::nullopt);
    set_banner(L"VmTest.On", 1);
    // Already 0 before hiding: it must not enter the backup, so the restore below leaves it at 0
    // and does not switch it on.
    set_banner(L"VmTest.Off", 0);
    set_banner(L"Windows.SystemToast.VmTest", 1);
    set_banner(L"VmTest.Changed", 1);

    apply_banner_hiding(true);
    EXPECT_TRUE(banner_hiding_active());
    EXPECT_EQ(banner(L"VmTest.Plain"), std::optional<DWORD>(0));
    EXPECT_EQ(banner(L"VmTest.On"), std::optional<DWORD>(0));
    EXPECT_EQ(banner(L"VmTest.Off"), std::optional<DWORD>(0));
    EXPECT_EQ(banner(L"Windows.SystemToast.VmTest"), std::optional<DWORD>(1));
    auto text = read_file(backup_file(folders));
    ASSERT_TRUE(text);
    auto saved = parse_banner_backup(*text);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->count("VmTest.Plain"), 1u);
    // The null entry records that the value was absent. Restoring then has to delete ShowBanner,
    // not write a number, and that is why the check after the restore uses value_exists.
    EXPECT_EQ(saved->at("VmTest.Plain"), std::nullopt);
    EXPECT_EQ(saved->at("VmTest.On"), std::optional<std::uint32_t>(1));
    EXPECT_EQ(saved->count("VmTest.Off"), 0u);
    EXPECT_EQ(saved->count("Windows.SystemToast.VmTest"), 0u);

    set_banner(L"VmTest.Changed", 1);  // the user switched it back on meanwhile
    apply_banner_hiding(false);
    EXPECT_FALSE(banner_hiding_active());
    EXPECT_FALSE(value_exists(key_of(L"VmTest.Plain").c_str(), L"ShowBanner"));
    EXPECT_EQ(banner(L"VmTest.On"), std::optional<DWORD>(1));
    EXPECT_EQ(banner(L"VmTest.Off"), std::optional<DWORD>(0));
    EXPECT_EQ(banner(L"VmTest.Changed"), std::optional<DWORD>(1));
    EXPECT_FALSE(file_exists(backup_file(folders)));
}

// A backup another program wrote: keys the dock never hides are not written back, not even
// the app a NUL would cut the key's name down to, nor a nested key; nor does a notification's
// app id with a NUL hide that app.
TEST_F(NotificationBanners, RestoreWritesOnlyKeysTheDockHides) {
    // All four start at 0, the state in which a restore does write. A value still 0 afterwards
    // therefore shows that its key was refused, not that a user's change was respected.
    set_banner(L"VmTest.On", 0);
    set_banner(L"VmTest.Nul", 0);
    set_banner(L"VmTest.Parent\\Child", 0);
    set_banner(L"Windows.SystemToast.VmTest", 0);
    ASSERT_TRUE(write_file(backup_file(folders),
                           R"({"VmTest.On": 1, "VmTest.Nul\u0000x": null, "VmTest.Parent\\Child": 1,)"
                           R"( "Windows.SystemToast.VmTest": 1})"));
    restore_all_banners();
    EXPECT_EQ(banner(L"VmTest.On"), std::optional<DWORD>(1));
    EXPECT_EQ(banner(L"VmTest.Nul"), std::optional<DWORD>(0));
    EXPECT_EQ(banner(L"VmTest.Parent\\Child"), std::optional<DWORD>(0));
    EXPECT_EQ(banner(L"Windows.SystemToast.VmTest"), std::optional<DWORD>(0));
    // Refused entries do not count as still to be restored, so the file goes although three of the
    // four were never written.
    EXPECT_FALSE(file_exists(backup_file(folders)));

    set_banner(L"VmTest.Nul", 1);
    // The length is given because a plain C string would end at the NUL: 10 characters of
    // VmTest.Nul, the NUL and the x make 12.
    hide_new_app_banners(std::string("VmTest.Nul\0x", 12));
    EXPECT_EQ(banner(L"VmTest.Nul"), std::optional<DWORD>(1));
    EXPECT_FALSE(file_exists(backup_file(folders)));
}

// A registry in memory that can refuse writes and log them.
struct FakeRegistry {
    // Taken inside the three callbacks. The test bodies read and change the members directly,
    // between calls into the code under test.
    std::mutex lock;
    // A key missing here and a key mapped to nullopt both read as "no value", but just the second
    // is listed by app_keys.
    std::map<std::string, std::optional<std::uint32_t>> values;
    std::set<std::string> refuse;
    std::vector<std::string> writes;
    // The callbacks hold a pointer to this object, so it must neither move nor be destroyed while
    // the registry made here can still be called.
    BannerRegistry make() {
        BannerRegistry r;
        r.read_show_banner = [this](const std::string& k) {
            std::lock_guard g(lock);
            auto it = values.find(k);
            return it == values.end() ? std::nullopt : it->second;
        };
        r.write_show_banner = [this](const std::string& k, std::optional<std::uint32_t> v) {
            std::lock_guard g(lock);
            // Logged before the refusal is decided, so the list holds attempts: a refused write
            // shows up in it as well.
            writes.push_back(k + "=" + (v ? std::to_string(*v) : "none"));
            if (refuse.count(k)) return false;
            values[k] = v;
            return true;
        };
        r.app_keys = [this]() {
            std::lock_guard g(lock);
            std::vector<std::string> keys;
            for (auto& [k, v] : values) keys.push_back(k);
            return std::optional(keys);
        };
        return r;
    }
};

TEST_F(NotificationBanners, BackupIsWrittenFirstAndFailedWritesLeaveIt) {
    FakeRegistry reg;
    // A.app and c.app are hidden and stay in the backup. The write to B.app is refused, so nothing
    // was changed there and its null entry is taken out again. The lower-case c sorts after the
    // capitals, as the keys go in byte order.
    reg.values = {{"A.app", 1}, {"B.app", std::nullopt}, {"c.app", 1}};
    reg.refuse = {"B.app"};
    set_banner_registry(reg.make());
    apply_banner_hiding(true);
    EXPECT_EQ(read_file(backup_file(folders)).value_or(""), "{\n  \"A.app\": 1,\n  \"c.app\": 1\n}");
    EXPECT_EQ(reg.values["A.app"], std::optional<std::uint32_t>(0));
    EXPECT_EQ(reg.values["B.app"], std::nullopt);

    // A new app's first notification: kept first, then hidden.
    reg.values["D.app"] = 1;
    hide_new_app_banners("D.app");
    hide_new_app_banners("Windows.SystemToast.X");
    EXPECT_EQ(reg.values["D.app"], std::optional<std::uint32_t>(0));
    EXPECT_NE(read_file(backup_file(folders)).value_or("").find("\"D.app\": 1"), std::string::npos);
}

// The empty key too would name the settings key itself.
TEST_F(NotificationBanners, RestoreWritesNoKeyTheDockNeverHides) {
    FakeRegistry reg;
    reg.values = {{"", 0}, {"A.app", 0}, {std::string("A.app\0x", 7), 0}, {"P\\C", 0}, {"Windows.Defender.X", 0}};
    set_banner_registry(reg.make());
    ASSERT_TRUE(write_file(backup_file(folders), R"({"": 1, "A.app": 1, "A.app\u0000x": 2, "P\\C": 3,)"
                                                 R"( "Windows.Defender.X": 4})"));
    restore_all_banners();
    EXPECT_EQ(reg.writes, (std::vector<std::string>{"A.app=1"}));
    EXPECT_FALSE(file_exists(backup_file(folders)));
}

TEST_F(NotificationBanners, NothingChangesWhenTheBackupCannotBeSaved) {
    FakeRegistry reg;
    reg.values = {{"A.app", 1}};
    set_banner_registry(reg.make());
    // The backup's folder is a file: nothing can be saved there.
    RemoveDirectoryW((folders.appdata() + L"\\Velmoran").c_str());
    // Works once the folder that SetUp made is gone. RemoveDirectoryW takes an empty folder, and
    // no backup has been written yet.
    ASSERT_TRUE(write_file(folders.appdata() + L"\\Velmoran", "x"));
    apply_banner_hiding(true);
    hide_new_app_banners("A.app");
    // The log includes refused attempts, so an empty one proves that no write was even tried.
    EXPECT_TRUE(reg.writes.empty());
    EXPECT_EQ(reg.values["A.app"], std::optional<std::uint32_t>(1));
    DeleteFileW((folders.appdata() + L"\\Velmoran").c_str());
}

TEST_F(NotificationBanners, RestoreRules) {
    FakeRegistry reg;
    // Kept.app is still 0 and gets its 1 back. Changed.app is 1, not 0, so the 5 in the file is
    // dropped. Gone.app has no value any more and is left alone too. Stuck.app is 0, but its write
    // fails.
    reg.values = {{"Kept.app", 0}, {"Changed.app", 1}, {"Gone.app", std::nullopt}, {"Stuck.app", 0}};
    reg.refuse = {"Stuck.app"};
    set_banner_registry(reg.make());
    ASSERT_TRUE(write_file(backup_file(folders),
                           "{\"Kept.app\": 1, \"Changed.app\": 5, \"Gone.app\": null, \"Stuck.app\": 2}"));
    restore_all_banners();
    EXPECT_EQ(reg.writes, (std::vector<std::string>{"Kept.app=1", "Stuck.app=2"}));
    EXPECT_EQ(reg.values["Kept.app"], std::optional<std::uint32_t>(1));
    // The failed one stays for the next restore, in this or a later process.
    EXPECT_EQ(read_file(backup_file(folders)).value_or(""), "{\n  \"Stuck.app\": 2\n}");
    reg.refuse.clear();
    // Drops what is held in memory, so the next restore has to start from the file, as a new
    // process would.
    forget_banner_backup();
    restore_all_banners();
    EXPECT_EQ(reg.values["Stuck.app"], std::optional<std::uint32_t>(2));
    EXPECT_FALSE(file_exists(backup_file(folders)));
}

TEST_F(NotificationBanners, EachBrokenBackupIsKeptUnderANameOfItsOwn) {
    FakeRegistry reg;
    // A.app is 0, so a readable entry for it would be written back. That is what gives the empty
    // write log below its meaning.
    reg.values = {{"A.app", 0}};
    set_banner_registry(reg.make());
    const std::wstring file = backup_file(folders);
    // Three broken files in a row: none replaces one put aside before.
    const std::vector<std::pair<std::string, std::wstring>> rounds = {
        {"{\"A.app\": -1}", file + L".invalid"},
        {"{\"A.app\": \"1\"}", file + L".invalid.2"},
        {"not json", file + L".invalid.3"},
    };
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        SCOPED_TRACE(rounds[i].first);
        forget_banner_backup();
        ASSERT_TRUE(write_file(file, rounds[i].first));
        restore_all_banners();
        EXPECT_TRUE(reg.writes.empty());  // read as empty: nothing restored from it
        EXPECT_FALSE(file_exists(file));
        for (std::size_t k = 0; k <= i; ++k)
            EXPECT_EQ(read_file(rounds[k].second).value_or("(missing)"), rounds[k].first);
        // The name after the one just used must still be free: after round one that is .invalid.2,
        // after the last it is .invalid.4.
        EXPECT_FALSE(file_exists(i + 1 < rounds.size() ? rounds[i + 1].second : file + L".invalid.4"));
    }
    // Hiding afterwards writes a fresh file; the ones put aside stay.
    reg.values["B.app"] = 1;
    apply_banner_hiding(true);
    // A.app is missing from the new file because it is already 0 and there is nothing to hide.
    EXPECT_EQ(read_file(file).value_or(""), "{\n  \"B.app\": 1\n}");
    for (const auto& [text, name] : rounds) EXPECT_EQ(read_file(name).value_or("(missing)"), text);
}

}  // namespace
}  // namespace vm::test
