#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/favorites_blob.h"

namespace vm {
namespace {

// A synthetic Favorites value: filler bytes with UTF-16LE texts placed at chosen offsets.
class Blob {
public:
    explicit Blob(size_t size, uint8_t fill = 0x01) : bytes_(size, fill) {}
    Blob& put(size_t offset, std::string_view ascii) {
        for (size_t i = 0; i < ascii.size(); ++i) {
            bytes_.at(offset + 2 * i) = static_cast<uint8_t>(ascii[i]);
            bytes_.at(offset + 2 * i + 1) = 0;
        }
        return *this;
    }
    Blob& raw(size_t offset, uint8_t b) {
        bytes_.at(offset) = b;
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

TEST(FavoritesBlob, AumidRunRule) {
    struct Case { std::string_view run; bool id; };
    const Case cases[] = {
        {"Example.Notes_0123456789abc!App", true},
        {"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", true},
        {"A_123!B", false},                // publisher id too short
        {"_0123456789abc!App", false},     // "_" first
        {"X_0123456789abc!", false},       // nothing after "!"
        {"X_0123456789abc!A!B", false},    // a second "!"
        {"X_0123456789ABC!App", false},    // capitals in the publisher id
        {"X_01234567_9abc!App", false},    // the last "_" before "!" is the one that must stand 14 before it
        {"A_b_0123456789abc!App", true},   // an earlier "_" belongs to the family name
        {"NoBang_0123456789abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.run));
        EXPECT_EQ(is_aumid_run(c.run), c.id);
    }
}

TEST(FavoritesBlob, PackagedRunsAtEvenAndOddOffsetsInOffsetOrder) {
    Blob blob(400);
    blob.put(201, "Example.Notes_0123456789abc!App");   // odd: found by the second scan
    blob.put(40, "Microsoft.Paint_8wekyb3d8bbwe!App");  // even, earlier
    blob.put(120, "X_0123456789ABC!App");               // rejected run, skipped whole
    blob.put(300, "Nope_0123456789abc!");               // nothing after "!"
    std::vector<PinCandidate> got = packaged_pin_candidates(blob.bytes());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].position, 40u);
    EXPECT_EQ(got[0].app_id, "shell:AppsFolder\\Microsoft.Paint_8wekyb3d8bbwe!App");
    EXPECT_EQ(got[1].position, 201u);
    EXPECT_EQ(got[1].app_id, "shell:AppsFolder\\Example.Notes_0123456789abc!App");
}

TEST(FavoritesBlob, RunsEndAtNonIdUnitsAndTheOddLastByteIsIgnored) {
    // A run glued to a longer word is judged as a whole.
    Blob blob(64);
    blob.put(0, "Zz-X_0123456789abc!App");  // the whole run "Zz-X_..." is still a valid id
    blob.raw(44, 0x00).raw(45, 0xD8);       // a surrogate unit ends the run
    std::vector<PinCandidate> got = packaged_pin_candidates(blob.bytes());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].app_id, "shell:AppsFolder\\Zz-X_0123456789abc!App");
    EXPECT_EQ(got[0].position, 0u);

    std::vector<uint8_t> odd = Blob(0).bytes();
    EXPECT_TRUE(packaged_pin_candidates(odd).empty());
    std::vector<uint8_t> one = {0x41};
    EXPECT_TRUE(packaged_pin_candidates(one).empty());
}

TEST(FavoritesBlob, ShortcutNamesFoundCaseInsensitivelyAtAnyAlignment) {
    Blob blob(500);
    blob.put(300, "Notepad.lnk");
    blob.put(121, "PAINT.LNK");  // odd offset, upper case in the blob
    EXPECT_EQ(shortcut_name_position(blob.bytes(), "Notepad.lnk"), 300u);
    EXPECT_EQ(shortcut_name_position(blob.bytes(), "paint.lnk"), 121u);
    EXPECT_EQ(shortcut_name_position(blob.bytes(), "Other.lnk"), kNoPinPosition);
    EXPECT_EQ(shortcut_name_position(blob.bytes(), "bad\xFF.lnk"), kNoPinPosition);
}

TEST(FavoritesBlob, ShortcutFileNames) {
    struct Case { std::string_view name; bool lnk; };
    const Case cases[] = {{"App.lnk", true}, {"App.LNK", true}, {"a.b.Lnk", true}, {".lnk", false},
                          {"App.lnk2", false}, {"App.ln", false}, {"App", false}, {"App.url", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(is_shortcut_file_name(c.name), c.lnk);
    }
}

TEST(FavoritesBlob, OrderByPositionStableAndWithoutRepeats) {
    std::vector<PinCandidate> desktop = {
        {300, "c:\\a.exe"},
        {120, "c:\\b.exe"},
        {kNoPinPosition, "c:\\c.exe"},
        {kNoPinPosition, "c:\\d.exe"},
        {200, "c:\\a.exe"},  // the same program by a second shortcut: kept at the earlier place
    };
    std::vector<PinCandidate> packaged = {{150, "shell:AppsFolder\\P_0123456789abc!A"},
                                          {400, "shell:AppsFolder\\P_0123456789abc!A"}};
    EXPECT_EQ(order_taskbar_pins(desktop, packaged),
              (std::vector<std::string>{"c:\\b.exe", "shell:AppsFolder\\P_0123456789abc!A", "c:\\a.exe", "c:\\c.exe",
                                        "c:\\d.exe"}));
    // Equal positions keep desktop before packaged.
    EXPECT_EQ(order_taskbar_pins({{10, "c:\\x.exe"}}, {{10, "shell:AppsFolder\\Q_0123456789abc!A"}}),
              (std::vector<std::string>{"c:\\x.exe", "shell:AppsFolder\\Q_0123456789abc!A"}));
}

}  // namespace
}  // namespace vm
