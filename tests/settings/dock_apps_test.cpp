// The pure rules of the app lists and the user's icon files, by tables.
#include <gtest/gtest.h>

#include <cstring>

#include "app_records.h"
#include "base/text_cut.h"
#include "dock/long_texts.h"
#include "dock_apps.h"
#include "icon_data.h"
#include "support/temp_dir.h"

namespace vm {
namespace {

// Checks base64 decoding, icon signatures, icon file names, app list order, previews, folder
// containment and text cutting against expected values. Most tests walk a table or a few literal
// calls; the file name test instead works out its hash with a second implementation kept here. The
// preview test paints images as R, G, B, A bytes and reads the result back as B, G, R, A, so the
// channel order flips between input and expectation. The tests share no state, and each can run
// alone.
std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(SettingsIconData, Base64DecodesLeniently) {
    // 20 bytes leave 2 over after the groups of three, so the text is 28 characters with a single
    // "=".
    const std::string padded = base64_encode(bytes_of("any carnal pleasure."));
    ASSERT_EQ(padded, "YW55IGNhcm5hbCBwbGVhc3VyZS4=");
    std::string wrapped;
    // Seven is no multiple of four, so the breaks fall inside base64 groups as well as between
    // them; the last piece is followed by whitespace too.
    for (size_t i = 0; i < padded.size(); i += 7) wrapped += padded.substr(i, 7) + "\r\n\t ";
    // In want, nullopt means the text is refused, which differs from an empty string: empty or
    // blank text decodes to zero bytes.
    struct Case { std::string text; std::optional<std::string> want; };
    const Case cases[] = {
        {padded, "any carnal pleasure."},
        {wrapped, "any carnal pleasure."},
        {"YW55IGNhcm5hbCBwbGVhc3VyZS4", "any carnal pleasure."},  // without its padding
        {"YW55\fIGNhcm5hbCBwbGVhc3VyZQ==", "any carnal pleasure"},
        {"", ""},
        {"  \n", ""},
        {"QQ", "A"},
        {"QR==", "A"},                      // the low bits of the last group are ignored
        {"QUJD", "ABC"},
        {"QUJDR", std::nullopt},            // 5 characters
        {"QUJDRA===", std::nullopt},        // a third "=" stays inside
        {"QU=JD", std::nullopt},
        {"data:image/png;base64,QUJD", std::nullopt},
        {"-_-_", std::nullopt},             // the URL-safe letters
        {"QUJD\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = base64_decode(c.text);
        // A mismatch ends the test here, so c.want holds a value whenever got does and can be
        // dereferenced below.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) { EXPECT_EQ(std::string(got->begin(), got->end()), *c.want); }
    }
    // Every byte value round-trips through the standard alphabet.
    std::vector<uint8_t> all(256);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    const std::string text = base64_encode(all);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos);
    EXPECT_EQ(base64_decode(text), all);
}

TEST(SettingsIconData, KindsByTheirSignatures) {
    // All eight bytes count: the case with the last one dropped must give None.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    struct Case { std::vector<uint8_t> bytes; IconKind want; };
    const Case cases[] = {
        {png, IconKind::Png},
        {{png.begin(), png.end() - 1}, IconKind::None},  // 7 bytes of the signature
        {bytes_of("icns"), IconKind::Icns},
        {bytes_of("icn"), IconKind::None},
        {bytes_of("ICNS"), IconKind::None},
        {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'}, IconKind::None},  // a JPEG
        {{}, IconKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(icon_kind(c.bytes), c.want) << c.bytes.size();
}

// SipHash-1-3, keys 0, written out from the algorithm's description.
uint64_t reference_siphash13(const std::vector<uint8_t>& m) {
    // The key halves would be XORed into these four words; with both zero the words stay as they
    // are.
    uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull, v2 = 0x6c7967656e657261ull, v3 = 0x7465646279746573ull;
    // b must lie between 1 and 63, since a shift by 64 is undefined; the rounds use 13, 16, 17, 21
    // and 32.
    auto rotl = [](uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    // Works on v0 to v3 by reference. The statements depend on each other's results, so their
    // order is part of the algorithm.
    auto round = [&] {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    };
    const size_t whole = m.size() / 8 * 8;
    // Each full 8 bytes form one little-endian word: k runs down from 7, so m[i] ends up lowest.
    // One round per word is the 1 in 1-3, and the three closing rounds are the 3.
    for (size_t i = 0; i < whole; i += 8) {
        uint64_t w = 0;
        for (int k = 7; k >= 0; --k) w = (w << 8) | m[i + k];
        v3 ^= w; round(); v0 ^= w;
    }
    // The last word carries the length modulo 256 in its top byte and the 0 to 7 leftover bytes
    // below it. For "exactly8" plus its end byte, 9 bytes in all, it is 0x09000000000000FF. It is
    // mixed in even when nothing is left over.
    uint64_t last = uint64_t(m.size() & 0xFF) << 56;
    for (size_t k = 0; k < m.size() - whole; ++k) last |= uint64_t(m[whole + k]) << (8 * k);
    v3 ^= last; round(); v0 ^= last;
    v2 ^= 0xFF;
    round(); round(); round();
    return v0 ^ v1 ^ v2 ^ v3;
}

TEST(SettingsIconData, FileNamesHashTheIdWithItsEndByte) {
    struct Case { std::string id; uint64_t ms; IconKind kind; std::string suffix; };
    const Case cases[] = {
        {"c:\\program files\\app\\app.exe", 1765860000123ull, IconKind::Png, "-1765860000123.png"},
        {"shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", 0, IconKind::Icns, "-0.icns"},
        {"", 42, IconKind::Png, "-42.png"},
        {"exactly8", 7, IconKind::Png, "-7.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<uint8_t> key(c.id.begin(), c.id.end());
        // 0xFF does not occur in UTF-8 text, so the end byte cannot be confused with part of an
        // id. It also means the empty id hashes one byte, not none.
        key.push_back(0xFF);
        // 16 digits and the terminating null. The zero padding in the format keeps the hash part
        // at a fixed width even when the value is small.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(reference_siphash13(key)));
        EXPECT_EQ(icon_file_name(c.id, c.ms, c.kind), std::string(hex) + c.suffix);
    }
}

TEST(SettingsIconData, AppListOrderAndCaseFolding) {
    Config config;
    config.pinned = {"C:\\Apps\\Editor.exe", "c:\\windows\\explorer.exe", "velmoran:start", "C:\\Å.exe"};
    config.recent = {"c:\\apps\\editor.exe", "c:\\recent.exe", "C:\\å.exe", ""};
    config.secondDock.pinned = {"C:\\Side.exe", "c:\\running.exe"};
    config.iconOverrides = {{"C:\\ZZ.exe", "x"}, {"c:\\side.exe", "y"}, {"C:\\Custom.exe", "z"}};
    const std::vector<std::string> running = {"c:\\running.exe", "c:\\running.exe", "c:\\apps\\editor.exe", "c:\\other.exe"};
    // Start and the explorer lead, wherever they were pinned. Then come the other pins, running
    // apps, recent ones, the second dock's pins and the icon overrides, Custom before ZZ. An id
    // equal but for ASCII case appears once, in its first spelling, so the pinned
    // "C:\\Apps\\Editor.exe" wins over the running and recent ones. An empty id is kept.
    const std::vector<std::string> want = {
        "velmoran:start", "c:\\windows\\explorer.exe", "C:\\Apps\\Editor.exe", "C:\\Å.exe",
        "c:\\running.exe", "c:\\other.exe", "c:\\recent.exe", "C:\\å.exe", "", "C:\\Side.exe",
        "C:\\Custom.exe", "C:\\ZZ.exe"};
    EXPECT_EQ(dock_app_ids(config, "c:\\windows\\explorer.exe", running), want);
    EXPECT_EQ(dock_app_ids(Config{}, "c:\\windows\\explorer.exe", {}),
              (std::vector<std::string>{"velmoran:start", "c:\\windows\\explorer.exe"}));

    EXPECT_TRUE(ascii_case_equal("C:\\A.EXE", "c:\\a.exe"));
    EXPECT_FALSE(ascii_case_equal("c:\\a.exe", "c:\\a.exe "));
    EXPECT_FALSE(ascii_case_equal("\xC3\x85", "\xC3\xA5"));  // Å and å stay apart

    Config pins;
    pins.pinned = {"C:\\WINDOWS\\Explorer.EXE", "velmoran:start", "c:\\a.exe", "c:\\a.exe", "c:\\windows\\explorer.exe"};
    // The explorer goes in either spelling, but the repeated a.exe stays twice, unlike in
    // dock_app_ids.
    EXPECT_EQ(main_pin_ids(pins, "c:\\windows\\explorer.exe"),
              (std::vector<std::string>{"velmoran:start", "c:\\a.exe", "c:\\a.exe"}));
}

// Colours are given unpremultiplied: white at alpha 8 is still 255, 255, 255 here.
RgbaImage solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    RgbaImage img{std::vector<uint8_t>(size_t(w) * h * 4), w, h};
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = b;
        img.pixels[i + 3] = a;
    }
    return img;
}

// B, G, R, A of the preview's centre.
std::array<uint8_t, 4> centre(const BgraBitmap& p) {
    // Row 32, column 32 of a preview 64 pixels wide, at byte offset 8320; another width would make
    // this a different pixel.
    const uint8_t* px = p.pixels.data() + (32 * 64 + 32) * 4;
    return {px[0], px[1], px[2], px[3]};
}

TEST(SettingsIconData, PreviewTakesTheRightImageTrimmedAndPadded) {
    // The smallest image of at least 64 pixels; without one, the largest (the later on a tie).
    const BgraBitmap a = override_preview({solid(16, 16, 255, 0, 0), solid(128, 128, 0, 0, 255), solid(256, 256, 0, 255, 0)});
    // Blue, from the 128 pixel image. The red one would read 0, 0, 255, 255 in this order.
    EXPECT_EQ(centre(a), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    const BgraBitmap b = override_preview({solid(16, 16, 255, 0, 0), solid(32, 32, 0, 255, 0), solid(32, 32, 0, 0, 255)});
    EXPECT_EQ(centre(b), (std::array<uint8_t, 4>{255, 0, 0, 255}));

    // 200 x 100 of visible content in 512 x 512 is padded to 217 x 217, then scaled to 64.
    RgbaImage sparse = solid(512, 512, 0, 0, 0, 8);  // alpha 8 counts as empty
    // The block sits off centre, so trimming shows: scaled untrimmed, it would be only 25 columns
    // wide and miss the middle row counted below.
    for (uint32_t y = 300; y < 400; ++y)
        for (uint32_t x = 10; x < 210; ++x) std::memcpy(&sparse.pixels[(size_t(y) * 512 + x) * 4], "\xff\xff\xff\xff", 4);
    const BgraBitmap c = override_preview({sparse});
    // The loops below index rows by 64, so a wrong width has to stop the test first.
    ASSERT_EQ(c.width, 64u);
    uint32_t opaque_columns = 0, opaque_rows = 0;
    // Counts along the middle row and the middle column, taking a pixel as covered above about
    // half alpha, so that soft scaled edges shift the count by little.
    for (uint32_t x = 0; x < 64; ++x) opaque_columns += c.pixels[(32 * 64 + x) * 4 + 3] > 128;
    for (uint32_t y = 0; y < 64; ++y) opaque_rows += c.pixels[(y * 64 + 32) * 4 + 3] > 128;
    EXPECT_NEAR(opaque_columns, 59, 1);  // 200 / 217 x 64
    EXPECT_NEAR(opaque_rows, 29.5, 1);   // 100 / 217 x 64
    // Colours are premultiplied: never above alpha.
    for (size_t i = 0; i < c.pixels.size(); i += 4)
        for (int k = 0; k < 3; ++k) ASSERT_LE(c.pixels[i + k], c.pixels[i + 3]);

    // Nothing of alpha 9 or more: scaled as it is, faint all over.
    const BgraBitmap d = override_preview({solid(128, 128, 255, 255, 255, 8)});
    EXPECT_EQ(centre(d)[3], 8);
    // The corner's alpha shows that no transparent padding was added around the image.
    EXPECT_EQ(d.pixels[3], 8);
}

TEST(SettingsIconData, PathsWithinAFolderByWholeComponents) {
    struct Case { std::wstring_view folder, file; bool want; };
    const Case cases[] = {
        {L"\\\\?\\C:\\Users\\u\\Velmoran\\icons", L"\\\\?\\C:\\Users\\u\\Velmoran\\icons\\a.png", true},
        {L"\\\\?\\C:\\Users\\u\\Velmoran\\icons", L"\\\\?\\C:\\Users\\u\\Velmoran\\icons\\sub\\a.png", true},
        {L"\\\\?\\C:\\Users\\u\\Velmoran\\icons", L"\\\\?\\C:\\Users\\u\\Velmoran\\icons2\\a.png", false},
        {L"\\\\?\\C:\\Users\\u\\Velmoran\\icons", L"\\\\?\\C:\\Users\\u\\Velmoran\\a.png", false},
        {L"\\\\?\\C:\\Users\\u\\Velmoran\\icons", L"\\\\?\\C:\\Users\\u\\Velmoran\\icons", false},
        {L"", L"C:\\a.png", false},
    };
    // Sharing leading text is not enough, as icons2 shows; the folder is not within itself, and an
    // empty folder contains nothing. The narrowing of the path serves only the failure message and
    // relies on ASCII paths.
    for (const Case& c : cases) EXPECT_EQ(path_within(c.folder, c.file), c.want) << std::string(c.file.begin(), c.file.end());
}

// A name or a path of any length reaches the page cut, while the id the page sends back (and
// config.json keeps) stays whole.
TEST(SettingsIconData, NamesAndPathsOfAnyLengthAreShownCut) {
    test::TempDir cache(L"vm-settings-names");
    for (const test::LongText& c : test::long_texts()) {
        SCOPED_TRACE(c.name);
        const std::string id = "C:\\Programs\\" + c.text + ".exe";
        const DockAppEntry entry = icon_preview_data_url(id, {}, cache.path());
        EXPECT_EQ(entry.id, id);
        // The name is the file's own part, without folder and ".exe", and is cut separately from
        // the whole id.
        EXPECT_EQ(entry.name, cut_for_line_utf8(c.text));
        EXPECT_EQ(entry.shown_id, cut_for_line_utf8(id));
        const std::string json = dock_app_entry_json(entry);
        // JSON doubles each backslash, hence four in this literal for one in the id. Only the
        // start is compared, because the rest may be cut.
        EXPECT_NE(json.find("\"shownId\":\"C:\\\\Programs\\\\"), std::string::npos);
        EXPECT_GT(json.size(), id.size());  // the whole id goes with it
    }
    // An ordinary entry reads as it always did.
    const DockAppEntry plain = icon_preview_data_url("C:\\Tools\\Notepad.exe", {}, cache.path());
    EXPECT_EQ(plain.name, "Notepad");
    // An id short enough to show whole gets no shownId key at all, so the key is optional in the
    // JSON.
    EXPECT_EQ(dock_app_entry_json(plain).find("shownId"), std::string::npos);
}

}  // namespace
}  // namespace vm
