/*
 * Exercises program icons from the record format up to the shell: the binary record of a name and
 * its pixels, the naming rules, icons drawn by the real shell, the disk cache, pin checks and
 * shortcuts. The cache tests read records back as raw bytes with their own helpers, then plant or
 * damage records to tell a cache hit from a rebuild. A COM apartment registered at start-up spans
 * the whole run, because the shell calls depend on it.
 */
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "base/text.h"
#include "base/win.h"
#include "shell/program_icons.h"
#include "shell/program_icons_record.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Microsoft::WRL::ComPtr;

// Keeps the test thread in a single-threaded COM apartment from before the first test until after
// the last. CoInitializeEx applies to the calling thread only, so a test that starts its own
// thread must initialise COM there.
class ComApartment : public ::testing::Environment {
public:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};
// GoogleTest owns the registered object, so it must not be deleted here.
const auto* const kCom = ::testing::AddGlobalTestEnvironment(new ComApartment);

// Wine's ntdll exports wine_get_version and the Windows one does not, so finding the export tells
// the two apart.
bool under_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring windows_dir() {
    wchar_t dir[MAX_PATH];
    GetWindowsDirectoryW(dir, MAX_PATH);
    return dir;
}

// Returns an empty vector when the file can't be opened, so check the size before indexing. The
// final resize cuts the buffer to the bytes really read.
Bytes read_all(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    Bytes out(GetFileSize(h, nullptr));
    DWORD n = 0;
    if (!out.empty()) ReadFile(h, out.data(), DWORD(out.size()), &n, nullptr);
    CloseHandle(h);
    out.resize(n);
    return out;
}

// CREATE_ALWAYS truncates, so no tail of a longer earlier record survives. A failed ASSERT returns
// from this helper only; the calling test carries on.
void write_all(const std::wstring& path, const Bytes& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

// Decodes n bytes from `at`, lowest byte first: bytes 05 01 with n = 2 give 0x0105 = 261. There is
// no bounds check, so at + n must not pass the end, and n may be at most 8.
uint64_t le(const Bytes& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t(b[at + i]) << (8 * i);
    return v;
}

// Last-write time as whole Unix seconds. FILETIME counts 100 ns ticks from 1601, so the ticks up
// to 1970 are subtracted and the rest is divided by ten million. The path must exist.
uint64_t file_stamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d);
    const uint64_t t = uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32 | d.ftLastWriteTime.dwLowDateTime;
    return (t - 116444736000000000ull) / 10000000;
}

// Days since 1970 in UTC, so the number changes at midnight UTC and not at local midnight.
uint64_t today() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const uint64_t t = uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    return (t - 116444736000000000ull) / 10000000 / 86400;
}

// A picture counts as a real icon when it has the asked size and more than one colour.
void expect_real_icon(const vm::BgraBitmap& icon, uint32_t size) {
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    ASSERT_EQ(icon.pixels.size(), size_t(size) * size * 4);
    std::set<uint32_t> colours;
    size_t visible = 0;
    for (size_t i = 0; i < icon.pixels.size(); i += 4) {
        const uint8_t* p = icon.pixels.data() + i;
        // Premultiplied: no colour above its alpha.
        ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << i / 4;
        if (p[3]) ++visible;
        // Alpha is part of the packed value, so fully clear pixels count as one colour. It is
        // widened before the shift because 255 << 24 does not fit a signed int.
        colours.insert(uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    }
    // At 48 x 48 more than 288 pixels must have some alpha. With at least five distinct values
    // required as well, blank and flat pictures fail.
    EXPECT_GT(visible, size_t(size) * size / 8);
    EXPECT_GT(colours.size(), 4u);
}

// A name is 16 hex digits, a dash, the size in decimal and .bin. The two rows that differ only in
// variant get different digits, so the variant takes part in the hash. The literal is split after
// \xAF because the c of "code" is a hex digit and would be read as part of the escape.
TEST(ProgramIconRecord, FileNamesFromSipHash) {
    struct Case {
        const char* id;
        const char* variant;
        uint32_t size;
        const char* name;
    };
    // Checked against a separate implementation of SipHash-1-3.
    const Case cases[] = {
        {"abc", "", 32, "bb67319032895835-32.bin"},
        {"c:\\windows\\explorer.exe", "", 96, "fae68fc23a8c98fb-96.bin"},
        {"::{645FF040-5081-101B-9F08-00AA002F954E}", "full", 48, "9e6e0866de8b01c1-48.bin"},
        {"::{645FF040-5081-101B-9F08-00AA002F954E}", "empty", 48, "d6def010624f48d7-48.bin"},
        {"", "", 16, "70c23b4da06952c2-16.bin"},
        {"shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", "", 256, "9860fa523500147a-256.bin"},
        {"c:\\program files\\\xC3\xBCn\xC3\xAF" "code\\app.exe", "", 64, "4cfc8875dd5c1007-64.bin"},
    };
    for (const Case& c : cases) EXPECT_EQ(vm::program_icon_file_name(c.id, c.variant, c.size), c.name) << c.id;
}

// Pins the layout first, then changes one thing at a time and expects no result. Integers are
// little-endian: stamp at 4, width at 12, height at 16, name length in bytes at 20, then the name
// at 24 and the pixels right after it.
TEST(ProgramIconRecord, OnlyWholeValidRecordsAreRead) {
    vm::AppInfo info;
    info.name = "Caf\xC3\xA9";
    info.icon.width = 2;
    info.icon.height = 3;
    for (int i = 0; i < 24; ++i) info.icon.pixels.push_back(uint8_t(i * 10));
    const uint64_t stamp = 0x0102030405060708ull;
    const Bytes good = vm::build_icon_record(stamp, info);
    // 24 header bytes, 5 for the name because its last letter takes two bytes in UTF-8, and 2 x 3
    // x 4 = 24 for the pixels.
    ASSERT_EQ(good.size(), 24u + 5 + 24);
    EXPECT_EQ(Bytes(good.begin(), good.begin() + 4), (Bytes{'W', 'D', 'I', '1'}));
    EXPECT_EQ(le(good, 4, 8), stamp);
    EXPECT_EQ(le(good, 12, 4), 2u);
    EXPECT_EQ(le(good, 16, 4), 3u);
    EXPECT_EQ(le(good, 20, 4), 5u);

    auto back = vm::parse_icon_record(good, stamp);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->name, info.name);
    EXPECT_EQ(back->icon.width, 2u);
    EXPECT_EQ(back->icon.height, 3u);
    EXPECT_EQ(back->icon.pixels, info.icon.pixels);

    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        uint64_t stamp;
    };
    const Case cases[] = {
        {"another stamp", good, stamp + 1},
        {"another magic", with([](Bytes& b) { b[3] = '2'; }), stamp},
        {"pixels one byte short", Bytes(good.begin(), good.end() - 1), stamp},
        {"pixels one byte long", with([](Bytes& b) { b.push_back(0); }), stamp},
        {"name not UTF-8", with([](Bytes& b) { b[24 + 3] = 0xFF; }), stamp},
        {"name longer than the file", with([](Bytes& b) { b[20] = 200; }), stamp},
        {"header cut", Bytes(good.begin(), good.begin() + 23), stamp},
        {"empty", {}, stamp},
        {"sides that overflow", with([](Bytes& b) {
             // With the top bits set, width x height x 4 wraps to 24 in 32-bit arithmetic, exactly
             // the pixel bytes present. A parser that multiplied in 32 bits without a check would
             // accept this record.
             b[15] = 0x80;  // width 2^31 + 2
             b[19] = 0x80;  // height 2^31 + 3
         }), stamp},
    };
    for (const Case& c : cases) EXPECT_FALSE(vm::parse_icon_record(c.bytes, c.stamp).has_value()) << c.name;

    // An empty name and no pixels are still a record.
    EXPECT_TRUE(vm::parse_icon_record(vm::build_icon_record(7, {}), 7).has_value());
    // The bound for size 96 still leaves room for a 256 x 256 picture: 24 + 98301 + 262144 =
    // 360469 bytes.
    EXPECT_EQ(vm::max_icon_record_size(96), 24u + 32767u * 3 + 256u * 256 * 4);
}

TEST(ProgramIconRecord, NameRulesAndBuckets) {
    struct Name {
        std::wstring text;
        std::string want;
    };
    // Blanks go first, wide and no-break ones included, then every trailing ".exe"; otherwise "
    // Tool.exe  " would keep its suffix. The match is case-sensitive, and the result can be empty.
    const Name names[] = {
        {L"  Tool.exe  ", "Tool"},
        {L"Tool.exe.exe", "Tool"},
        {L"Tool.EXE", "Tool.EXE"},
        {L"\u3000\u00A0Notepad\u2003\n", "Notepad"},
        {L"   ", ""},
        {L".exe", ""},
    };
    for (const Name& n : names) EXPECT_EQ(vm::clean_display_name(n.text), n.want) << vm::wide_to_utf8(n.text);

    struct Stem {
        std::wstring path;
        std::wstring want;
    };
    // The last dot starts the extension unless it leads the name; ".." stays whole too. A trailing
    // separator is ignored, both slashes work, and a drive root gives an empty stem.
    const Stem stems[] = {
        {L"c:\\apps\\My.Tool.exe", L"My.Tool"}, {L"c:\\apps\\tool", L"tool"},   {L"c:\\apps\\.hidden", L".hidden"},
        {L"c:\\apps\\..", L".."},                {L"c:\\apps\\folder\\", L"folder"}, {L"c:/x/y.txt", L"y"},
        {L"c:\\", L""},                          {L"", L""},                     {L"name.", L"name"},
    };
    for (const Stem& s : stems) EXPECT_EQ(vm::path_stem(s.path), s.want) << vm::wide_to_utf8(s.path);

    // A size is rounded up to the next bucket, 33 to 40 for example. 0 lands in the smallest, 16,
    // and sizes above 256 are held at 256.
    const std::pair<uint32_t, uint32_t> buckets[] = {{0, 16},  {16, 16},   {17, 20},  {33, 40},  {48, 48},
                                                     {49, 64}, {97, 128}, {128, 128}, {129, 256}, {1000, 256}};
    for (auto [size, want] : buckets) EXPECT_EQ(vm::icon_size_bucket(size), want) << size;
}

TEST(ProgramIcons, DisplayNames) {
    const std::wstring bin = vm::module_dir();
    vm::test::TempDir dir(L"vm-program-names");

    // A description with blanks only gives the file stem, never the shell's name.
    const std::wstring blank = dir.file(L"blank.tool");
    // icon_blank_described.exe and icon_tool_described.exe must lie next to the test binary. The
    // copy gets a new name, so the expected "blank" can only come from the path.
    ASSERT_TRUE(CopyFileW((bin + L"\\icon_blank_described.exe").c_str(), blank.c_str(), FALSE));
    // A file without a version resource is named by the shell, then trimmed of ".exe".
    const std::wstring plain = dir.file(L"My Tool.exe.exe");
    // 64 letters are no executable image, so there is no version resource to read.
    write_all(plain, Bytes(64, 'x'));

    struct Case {
        std::string id;
        std::string want;
    };
    const Case cases[] = {
        {vm::wide_to_utf8(bin + L"\\icon_tool_described.exe"), "Tool"},
        {vm::wide_to_utf8(blank), "blank"},
        {vm::wide_to_utf8(plain), "My Tool"},
        {"c:\\nowhere\\Some.App.exe", "Some.App"},
        {"c:\\nowhere\\.hidden", ".hidden"},
    };
    for (const Case& c : cases) EXPECT_EQ(vm::program_display_name(c.id), c.want) << c.id;
}

TEST(ProgramIcons, ShellIconsAreRealPictures) {
    const std::wstring win = windows_dir();
    // The pairs must share one type for the list to compile, so the Recycle Bin id is wrapped in
    // std::wstring; a bare literal would make another pair type. The last entry is a folder.
    for (auto [path, size] : {std::pair{win + L"\\notepad.exe", 48u}, std::pair{win + L"\\explorer.exe", 96u},
                              std::pair{win + L"\\system32\\notepad.exe", 32u},
                              std::pair{std::wstring(L"::{645FF040-5081-101B-9F08-00AA002F954E}"), 48u},  // Recycle Bin
                              std::pair{win, 64u}}) {
        SCOPED_TRACE(vm::wide_to_utf8(path) + " at " + std::to_string(size));
        auto icon = vm::shell_item_icon(vm::wide_to_utf8(path), size);
        ASSERT_TRUE(icon.ok()) << icon.error().text();
        expect_real_icon(*icon, size);
    }

    auto missing = vm::shell_item_icon("c:\\nowhere\\missing.exe", 32);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, vm::ShellIconError::Kind::Generation);
    EXPECT_EQ(missing.error().text(), "el shell no pudo generar el icono de `c:\\nowhere\\missing.exe`");
    const vm::ShellIconError pixels{vm::ShellIconError::Kind::Pixels, "c:\\a.exe", 0, {}};
    EXPECT_EQ(pixels.text(), "no se pudieron leer los p\xC3\xADxeles del icono de `c:\\a.exe`");
}

// A 32 x 32 icon file without alpha: 24-bit colour, left half red, right half masked out.
Bytes masked_ico() {
    Bytes out = {0, 0, 1, 0, 1, 0};  // icon directory with one image
    // Each mask row is 32 bits, 4 bytes, and each colour row 96 bytes, so neither needs padding to
    // a multiple of four. That gives 40 + 3072 + 128 = 3240 bytes.
    const uint32_t colour = 32 * 32 * 3, mask = 32 * 4, size = 40 + colour + mask;
    auto put = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), {32, 32, 0, 0});
    put(1, 2);    // planes
    put(24, 2);   // bits
    put(size, 4);
    put(22, 4);   // offset of the image
    put(40, 4);   // BITMAPINFOHEADER
    put(32, 4);
    put(64, 4);   // colour and mask rows
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(colour + mask, 4);
    put(0, 16);
    // Bytes are in blue, green, red order, so the 255 is red.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) out.insert(out.end(), {0, 0, uint8_t(x < 16 ? 255 : 0)});
    // A set bit means transparent: the two 0xFF bytes cover columns 16 to 31.
    for (int y = 0; y < 32; ++y) out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
    return out;
}

TEST(ProgramIcons, IconsWithoutAlphaKeepTheirMask) {
    vm::test::TempDir dir(L"vm-masked-icon");
    const std::wstring path = dir.file(L"masked.ico");
    write_all(path, masked_ico());
    auto icon = vm::shell_item_icon(vm::wide_to_utf8(path), 32);
    ASSERT_TRUE(icon.ok()) << icon.error().text();
    ASSERT_EQ(icon->width, 32u);
    ASSERT_EQ(icon->height, 32u);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const uint8_t* p = icon->pixels.data() + (y * 32 + x) * 4;
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const std::vector<uint8_t> got(p, p + 4);
            ASSERT_EQ(got, x < 16 ? (std::vector<uint8_t>{0, 0, 255, 255}) : (std::vector<uint8_t>{0, 0, 0, 0}));
        }
}

TEST(ProgramIcons, CacheWritesAndRebuildsRecords) {
    vm::test::TempDir dir(L"vm-icon-cache");
    const std::wstring cache = dir.file(L"Velmoran\\icons");  // parents missing
    const std::string id = "c:\\windows\\explorer.exe";
    const std::wstring file = cache + L"\\fae68fc23a8c98fb-96.bin";

    auto first = vm::program_icon_cached(cache, id, "", 96);
    ASSERT_TRUE(first.ok()) << first.error().text();
    expect_real_icon(first->icon, 96);
    EXPECT_EQ(first->name, vm::program_display_name(id));
    EXPECT_FALSE(first->name.empty());

    const Bytes record = read_all(file);
    ASSERT_EQ(record.size(), 24 + first->name.size() + 96 * 96 * 4);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4), "WDI1");
    EXPECT_EQ(le(record, 4, 8), file_stamp(L"c:\\windows\\explorer.exe"));
    EXPECT_EQ(le(record, 12, 4), 96u);
    EXPECT_EQ(le(record, 16, 4), 96u);
    EXPECT_EQ(le(record, 20, 4), first->name.size());
    EXPECT_EQ(std::string(record.begin() + 24, record.begin() + 24 + first->name.size()), first->name);
    EXPECT_EQ(Bytes(record.begin() + 24 + first->name.size(), record.end()), first->icon.pixels);

    // A valid record is used as it is: no shell call would give these pixels or this name.
    vm::AppInfo planted;
    planted.name = "Planted";
    planted.icon.width = planted.icon.height = 2;
    planted.icon.pixels = Bytes(16, 0x42);
    // The stamp comes from the genuine record, so the planted one counts as current. Its picture
    // is 2 x 2 although 96 was asked: a hit returns the stored size.
    write_all(file, vm::build_icon_record(le(record, 4, 8), planted));
    auto cached = vm::program_icon_cached(cache, id, "", 96);
    ASSERT_TRUE(cached.ok());
    EXPECT_EQ(cached->name, "Planted");
    EXPECT_EQ(cached->icon.pixels, planted.icon.pixels);

    auto damaged = [&](auto change) {
        Bytes b = record;
        change(b);
        return b;
    };
    // Flipping the lowest stamp bit moves the time by one second, 0xC0 never occurs in valid
    // UTF-8, and the last case is one byte over the maximum.
    const std::pair<const char*, Bytes> cases[] = {
        {"another magic", damaged([](Bytes& b) { b[0] = 'X'; })},
        {"another stamp", damaged([](Bytes& b) { b[4] ^= 1; })},
        {"name bytes not UTF-8", damaged([](Bytes& b) { b[24] = 0xC0; })},
        {"one byte short", Bytes(record.begin(), record.end() - 1)},
        {"one byte long", damaged([](Bytes& b) { b.push_back(1); })},
        {"larger than any record", damaged([](Bytes& b) { b.resize(vm::max_icon_record_size(96) + 1); })},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        write_all(file, bytes);
        auto rebuilt = vm::program_icon_cached(cache, id, "", 96);
        ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().text();
        EXPECT_EQ(rebuilt->icon.pixels, first->icon.pixels);
        // The rebuilt file must match the first byte for byte, so this also needs the shell to
        // draw the same picture each time.
        EXPECT_EQ(read_all(file), record);
    }

    // Without a file behind the id nothing is cached.
    auto missing = vm::program_icon_cached(cache, "c:\\nowhere\\missing.exe", "", 32);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(GetFileAttributesW((cache + L"\\" + vm::utf8_to_wide(vm::program_icon_file_name("c:\\nowhere\\missing.exe", "", 32))).c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST(ProgramIcons, StampsFollowFileTimesAndDays) {
    vm::test::TempDir dir(L"vm-icon-stamps");
    const std::wstring cache = dir.file(L"icons");

    // A folder has no file time: its records carry the day number and last one day.
    const std::string folder = vm::wide_to_utf8(windows_dir());
    auto first = vm::program_icon_cached(cache, folder, "", 32);
    ASSERT_TRUE(first.ok()) << first.error().text();
    const std::wstring folder_file = cache + L"\\" + vm::utf8_to_wide(vm::program_icon_file_name(folder, "", 32));
    const Bytes record = read_all(folder_file);
    ASSERT_GE(record.size(), 24u);
    const uint64_t day = le(record, 4, 8);
    // The second form covers midnight UTC passing between the request and this check.
    EXPECT_TRUE(day == today() || day + 1 == today()) << day;

    vm::AppInfo planted{"Planted", {Bytes(4, 9), 1, 1}};
    // Only the stamp is out of date; the 1 x 1 picture and the name are valid, so a rebuild can
    // have no other cause.
    write_all(folder_file, vm::build_icon_record(day - 1, planted));
    auto rebuilt = vm::program_icon_cached(cache, folder, "", 32);
    ASSERT_TRUE(rebuilt.ok());
    EXPECT_NE(rebuilt->name, "Planted");

    // A program file replaced (new last-write time) is rebuilt on the next request.
    const std::wstring program = dir.file(L"prog.exe");
    ASSERT_TRUE(CopyFileW((windows_dir() + L"\\notepad.exe").c_str(), program.c_str(), FALSE));
    const std::string id = vm::wide_to_utf8(program);
    const std::wstring file = cache + L"\\" + vm::utf8_to_wide(vm::program_icon_file_name(id, "", 32));
    ASSERT_TRUE(vm::program_icon_cached(cache, id, "", 32).ok());
    // Served while the stamp matches, which shows that the later rebuild comes from the changed
    // file time and not from a bad record.
    write_all(file, vm::build_icon_record(file_stamp(program), planted));
    EXPECT_EQ(vm::program_icon_cached(cache, id, "", 32)->name, "Planted");

    HANDLE h = CreateFileW(program.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    // One unit of the high half is 2^32 ticks of 100 ns, about 429 seconds, well above the
    // one-second step of the stamp.
    later.dwHighDateTime += 1;  // some days ahead
    SetFileTime(h, nullptr, nullptr, &later);
    CloseHandle(h);
    auto fresh = vm::program_icon_cached(cache, id, "", 32);
    ASSERT_TRUE(fresh.ok());
    EXPECT_NE(fresh->name, "Planted");
    EXPECT_EQ(le(read_all(file), 4, 8), file_stamp(program));
}

TEST(ProgramIcons, PinTargets) {
    vm::test::TempDir dir(L"vm-pin-targets");
    const std::string here = vm::wide_to_utf8(dir.path());
    struct Case {
        std::string id;
        bool want;
    };
    // A drive path gives false when the file or its parent folder is missing. Ids that can't be
    // decided that way, such as relative paths, other schemes and the empty string, give true.
    const Case cases[] = {
        {"c:\\windows\\notepad.exe", true},
        {"C:\\WINDOWS", true},
        {"c:\\nowhere\\missing.exe", false},
        {here + "\\missing.exe", false},
        {"\\\\server\\share\\app.exe", true},  // UNC paths are never touched
        // A path the file system refuses for another reason than "not found" keeps its pin.
        {"c:\\bad<name>.exe", true},
        {"velmoran:start", true},
        {"relative\\app.exe", true},
        {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(vm::pin_target_exists(c.id), c.want) << c.id;
    // Wine's shell makes an item for any AppsFolder name, so only Windows can tell.
    if (!under_wine()) {
        EXPECT_FALSE(vm::pin_target_exists("shell:AppsFolder\\Velmoran.Missing_0000000000000!App"));
    }
}

TEST(ProgramIcons, ShortcutTargets) {
    vm::test::TempDir dir(L"vm-shortcuts");
    // Makes a shell link, lets `set` fill it and writes it through IPersistFile. ASSERT needs a
    // function that returns void, and a failure leaves only the lambda.
    auto save = [&](const std::wstring& lnk, auto set) {
        ComPtr<IShellLinkW> link;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))));
        set(link.Get());
        ComPtr<IPersistFile> file;
        ASSERT_TRUE(SUCCEEDED(link.As(&file)));
        ASSERT_TRUE(SUCCEEDED(file->Save(lnk.c_str(), TRUE)));
    };
    const std::wstring notepad = windows_dir() + L"\\notepad.exe";
    save(dir.file(L"notepad.lnk"), [&](IShellLinkW* l) { l->SetPath(notepad.c_str()); });
    auto target = vm::resolve_shortcut(vm::wide_to_utf8(dir.file(L"notepad.lnk")));
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(vm::ascii_lower(*target), vm::ascii_lower(vm::wide_to_utf8(notepad)));

    // A shortcut to a shell object without a file-system path.
    save(dir.file(L"drives.lnk"), [](IShellLinkW* l) {
        // The Computer folder is a virtual item, so the link has no path to give. The ID list
        // belongs to the caller and is freed with CoTaskMemFree.
        PIDLIST_ABSOLUTE pidl = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderIDList(FOLDERID_ComputerFolder, 0, nullptr, &pidl)));
        l->SetIDList(pidl);
        CoTaskMemFree(pidl);
    });
    EXPECT_FALSE(vm::resolve_shortcut(vm::wide_to_utf8(dir.file(L"drives.lnk"))).has_value());
    EXPECT_FALSE(vm::resolve_shortcut(vm::wide_to_utf8(dir.file(L"missing.lnk"))).has_value());
    write_all(dir.file(L"junk.lnk"), Bytes(100, 7));
    EXPECT_FALSE(vm::resolve_shortcut(vm::wide_to_utf8(dir.file(L"junk.lnk"))).has_value());
}

}  // namespace
