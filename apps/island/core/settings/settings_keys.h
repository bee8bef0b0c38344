#pragma once
// The keys of island.ini: built-in defaults, older names and the rules that turn their texts
// into values (pure; the file itself is read in island_files_win.cpp).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One key and its built-in default, in the fixed order of the file's key table.
struct SettingsDefault {
    const wchar_t* key;
    const wchar_t* value;
};
const std::vector<SettingsDefault>& SettingsDefaults();
// The built-in default of a key; the empty text for the older names and unknown keys.
std::wstring_view SettingDefault(std::wstring_view key);

// Key lookup as the system's profile functions do it: case-insensitive.
struct IniKeyLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// The values of one section as they were in the file when it was read.
class IniSection {
public:
    void Set(std::wstring key, std::wstring value);  // first occurrence wins
    std::optional<std::wstring> Find(std::wstring_view key) const;

private:
    std::map<std::wstring, std::wstring, IniKeyLess> values_;
};

// Reads keys of one island.ini snapshot with their defaults and older names.
class SettingsReader {
public:
    explicit SettingsReader(IniSection section) : section_(std::move(section)) {}
    std::wstring Read(std::wstring_view key) const;  // value, or the key's default when missing
    std::wstring ReadWithAliases(std::wstring_view key, std::wstring_view older1,
                                 std::wstring_view older2 = {}) const;

private:
    IniSection section_;
};

// Text-to-number rules of the C library's _wtoi: leading blanks and sign, digits, stop at the
// first other character, 0 without digits; out of range saturates.
int WToi(std::wstring_view text);
bool ParseSwitch(std::wstring_view text);
float ParsePercent(std::wstring_view text, float lo, float hi);
std::wstring LowerText(std::wstring_view text);  // towlower on each unit
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b);
std::wstring TrimText(std::wstring_view text, std::wstring_view chars);

int ParsePosition(std::wstring_view text);
int ParseTargetMonitor(std::wstring_view text);
float ParseSizeScale(std::wstring_view text);
int ParseTargetFps(std::wstring_view text);
int ParseAnimationStyle(std::wstring_view text);
float ParseAnimationSpeed(std::wstring_view text);
int ParseStripSensitivity(std::wstring_view text);
int ParseProgressStyle(std::wstring_view text);
int ParseSpectrumStyle(std::wstring_view text);
int ParseBackdropMaterial(std::wstring_view text);
int ParseAccentColorMode(std::wstring_view text);
int ParseCalendarAccent(std::wstring_view text);
int ParseContourBorderMode(std::wstring_view text);
int ParseFirstDayOfWeek(std::wstring_view text);
int ParseLyricsOffset(std::wstring_view text);
int ParseLyricsCacheMaxMb(std::wstring_view text);
int ParseFileTrayMaxItems(std::wstring_view text);
int ParseSongRecognitionSeconds(std::wstring_view text);
std::wstring ParseFontFamily(std::wstring_view text);
std::uint32_t ParseModifiers(std::wstring_view text);
std::uint32_t ParseHideShowKey(std::wstring_view text);
std::uint32_t ParseLookupKey(std::wstring_view text);
std::uint32_t ParseSongIdKey(std::wstring_view text);
std::vector<std::wstring> ParseBlocklist(std::wstring_view text);
// 0..11 from "Modules.Language"; `localeName` is asked only for "auto".
int LanguageIndex(std::wstring_view language, std::wstring_view localeName);
