/*
 * Turns the texts of island.ini into typed values in two steps. SettingsReader first fetches a
 * key's text from its IniSection, or from the default table when the key is absent; a Parse
 * function then converts that text. Number parsers rest on WToi and word parsers mostly on
 * Keyword. Bad text is not reported to the caller: it ends as a fallback or a clamped value, so a
 * setting can be used without an error check. Apart from the constant table nothing is shared, and
 * the parsers can run in any order.
 */
#include "settings/settings_keys.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cwctype>

namespace {

// Several defaults, such as "top-center", "bars" and "medium", are not known to their parser and
// work because unknown words get the same value. Many parsers also hold the default as a number,
// as do the member initialisers of IslandSettings, so a changed default must be changed in all of
// these places.
const std::vector<SettingsDefault> kDefaults = {
    {L"Appearance.Position", L"top-center"},
    {L"Appearance.TargetMonitor", L"primary"},
    {L"Appearance.OffsetX", L"0"},
    {L"Appearance.OffsetY", L"0"},
    {L"Appearance.SeparateExpandedOffsetY", L"0"},
    {L"Appearance.OffsetYExpanded", L"0"},
    {L"Appearance.BorderMergedMode", L"0"},
    {L"Appearance.ShapeStyle", L"default"},
    {L"Appearance.StripMode", L"0"},
    {L"Appearance.StripSensitivity", L"medium"},
    {L"Appearance.ProgressStyle", L"slim"},
    {L"Appearance.SpectrumStyle", L"bars"},
    {L"Appearance.SizeScale", L"1.0"},
    {L"Appearance.AutoDpiScale", L"1"},
    {L"Behavior.AlwaysOnTop", L"1"},
    {L"Behavior.ExpandOnHover", L"1"},
    {L"Behavior.AutoHideIdleSeconds", L"0"},
    {L"Behavior.AutoHideFullscreen", L"1"},
    {L"Behavior.UnhideOnHover", L"1"},
    {L"Animations.TargetFPS", L"auto"},
    {L"Animations.AnimationStyle", L"default"},
    {L"Animations.AnimationSpeed", L"normal"},
    {L"Animations.ExpandedMediaTransitions", L"0"},
    {L"Animations.PillCoverSpin", L"0"},
    {L"Themes.ThemePreset", L"obsidian"},
    {L"Themes.PillOpacity", L"96"},
    {L"Themes.TintIntensity", L"72"},
    {L"Themes.BackdropMaterial", L"none"},
    {L"Themes.BackdropFillOpacity", L"45"},
    {L"Themes.BackdropTint", L"55"},
    {L"Themes.MaterialDepth", L"1"},
    {L"Themes.DropShadow", L"1"},
    {L"Themes.AccentBloom", L"100"},
    {L"Themes.TextScale", L"100"},
    {L"Themes.AccentColorMode", L"auto"},
    {L"Themes.CustomAccentHex", L"#4cc9f0"},
    {L"Themes.CalendarAccent", L"red"},
    {L"Themes.ClockAccentGlow", L"1"},
    {L"Themes.FontFamily", L""},
    {L"Themes.ContourBorderMode", L"default"},
    {L"Themes.ContourBorderHex", L"#1E1E22"},
    {L"Themes.PillBgColor", L"#08080A"},
    {L"Themes.TextPrimaryColor", L"#FFFFFF"},
    {L"Themes.TextSecondaryColor", L"#9B9BA5"},
    {L"Indicators.PrivacyDots", L"1"},
    {L"Indicators.PrivacyDotsMic", L"1"},
    {L"Indicators.PrivacyDotsMicHex", L"#FF9500"},
    {L"Indicators.PrivacyDotsCam", L"1"},
    {L"Indicators.PrivacyDotsCamHex", L"#34C759"},
    {L"Modules.Media", L"1"},
    {L"Modules.MediaAutoExpand", L"0"},
    {L"Modules.MediaPillClock", L"1"},
    {L"Modules.Volume", L"1"},
    {L"Modules.Brightness", L"1"},
    {L"Modules.CapsLock", L"1"},
    {L"Modules.Battery", L"1"},
    {L"Modules.BluetoothIndicator", L"1"},
    {L"Modules.BluetoothShowBattery", L"1"},
    {L"Modules.Progress", L"1"},
    {L"Modules.TimerModule", L"1"},
    {L"Modules.Clipboard", L"1"},
    {L"Modules.StatusCountdownProgress", L"0"},
    {L"Modules.DoNotDisturbIndicator", L"1"},
    {L"Modules.NotificationRespectDnD", L"1"},
    {L"Velmoran.Notifications", L"1"},
    {L"Velmoran.NotificationFlash", L"1"},
    {L"Modules.HardwareMonitorModule", L"1"},
    {L"Modules.GameOverlay", L"0"},
    {L"Modules.ShowMetricText", L"0"},
    {L"Modules.Weather", L"1"},
    {L"Modules.WeatherCity", L""},
    {L"Velmoran.PillWeather", L"1"},
    {L"Modules.WeatherFahrenheit", L"0"},
    {L"Modules.MediaTabLyrics", L"0"},
    {L"Modules.Lyrics", L"0"},
    {L"Modules.LyricsVisualizer", L"1"},
    {L"Modules.KaraokeLyrics", L"1"},
    {L"Modules.KaraokeLetterGlow", L"1"},
    {L"Modules.LyricsOffsetMs", L"0"},
    {L"Modules.LyricsOffsetBluetoothMs", L"0"},
    {L"Modules.LyricsNeighborLinesVisible", L"0"},
    {L"Modules.LyricsCache", L"1"},
    {L"Modules.LyricsCacheMaxMB", L"25"},
    {L"Modules.Language", L"auto"},
    {L"Modules.ClockFormat", L"system"},
    {L"Modules.ShowSeconds", L"0"},
    {L"Modules.DateFormat", L""},
    {L"Modules.DateFirst", L"0"},
    {L"Modules.FirstDayOfWeek", L"auto"},
    {L"Modules.QuickLookup", L"0"},
    {L"Modules.FileTrayModule", L"0"},
    {L"Modules.FileTrayMaxItems", L"10"},
    {L"Modules.FileTrayNavigation", L"pager"},
    {L"Modules.FileTrayPersist", L"1"},
    {L"Modules.MediaExpandBlocklist", L""},
    {L"Modules.GameOverlayShowFps", L"1"},
    {L"Modules.GameOverlayShowCpu", L"1"},
    {L"Modules.GameOverlayShowGpu", L"1"},
    {L"Modules.GameOverlayShowRam", L"1"},
    {L"Modules.GameOverlayShowDisk", L"1"},
    {L"Modules.GameOverlayCompact", L"0"},
    {L"Modules.SongRecognition", L"1"},
    {L"Modules.SongRecognitionSource", L"system"},
    {L"Modules.SongRecognitionSeconds", L"8"},
    {L"Shortcuts.HideShowHotkeyEnabled", L"1"},
    {L"Shortcuts.HideShowModifiers", L"ctrl_alt"},
    {L"Shortcuts.HideShowKey", L"D"},
    {L"Shortcuts.LookupModifiers", L"ctrl_alt"},
    {L"Shortcuts.LookupKey", L"Space"},
    {L"Shortcuts.SongIdModifiers", L"ctrl_alt"},
    {L"Shortcuts.SongIdKey", L"R"},
};

// A set of characters to strip from both ends, not a sequence: blanks and both kinds of quote, in
// any mix.
constexpr std::wstring_view kQuoteTrim = L" \t\r\n\"'";

// A fixed ASCII set, independent of the locale. A no-break space is not in it, so WToi returns 0
// for text that starts with one.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

// The view does not own its text; the tables here point it at string literals. The word must be
// lower case, because Keyword lowers only the text it is given.
struct Word {
    std::wstring_view word;
    int value;
};

// The whole text must match, without trimming, so " bouncy" is unknown. `other` serves both
// unknown text and the default word that a table leaves out: "default" gives 1 in
// ParseAnimationStyle, and so does a typing error.
int Keyword(std::wstring_view text, std::initializer_list<Word> words, int other) {
    std::wstring lower = LowerText(text);
    for (const Word& w : words) {
        if (lower == w.word) return w.value;
    }
    return other;
}

// Windows virtual-key codes of A to Z and 0 to 9 equal their upper-case character codes, so "d"
// gives 0x44 without a table. Anything else is nullopt, which lets each caller choose its own
// fallback key.
std::optional<std::uint32_t> LetterOrDigitKey(std::wstring_view text) {
    if (text.size() != 1) return std::nullopt;
    wchar_t c = wchar_t(std::towupper(text[0]));
    if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return std::uint32_t(c);
    return std::nullopt;
}

}  // namespace

const std::vector<SettingsDefault>& SettingsDefaults() { return kDefaults; }

// The match is case-sensitive, unlike the lookup in IniSection, so callers must spell a key
// exactly as the table does to get its default.
std::wstring_view SettingDefault(std::wstring_view key) {
    for (const SettingsDefault& d : kDefaults) {
        if (key == d.key) return d.value;
    }
    return {};
}

// Keys that differ only in case count as equal, since neither sorts before the other. The map uses
// this for both Set and Find, so "modules.media" and "Modules.Media" share one entry.
bool IniKeyLess::operator()(const std::wstring& a, const std::wstring& b) const {
    return LowerText(a) < LowerText(b);
}

// emplace leaves an existing entry alone, which is what makes the first occurrence win; assigning
// through operator[] would let the last one win.
void IniSection::Set(std::wstring key, std::wstring value) { values_.emplace(std::move(key), std::move(value)); }

// Tells a missing key (nullopt) from one that is present with an empty value, a difference Read
// depends on.
std::optional<std::wstring> IniSection::Find(std::wstring_view key) const {
    auto it = values_.find(std::wstring(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// The default replaces only a missing key. A key stored with an empty value returns the empty
// text, which each parser must cope with.
std::wstring SettingsReader::Read(std::wstring_view key) const {
    if (auto v = section_.Find(key)) return *v;
    return std::wstring(SettingDefault(key));
}

// An older name is tried only while the result is empty. Read already supplies the default, so a
// missing key with a non-empty default never gets as far as the older names; they matter for keys
// whose default is empty or whose stored value is.
std::wstring SettingsReader::ReadWithAliases(std::wstring_view key, std::wstring_view older1,
                                             std::wstring_view older2) const {
    std::wstring v = Read(key);
    if (!v.empty()) return v;
    if (!older1.empty()) {
        v = Read(older1);
        if (!v.empty()) return v;
    }
    if (!older2.empty()) v = Read(older2);
    return v;
}

int WToi(std::wstring_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    // Takes one sign at most, so "--5" has no digit next and gives 0.
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        v = v * 10 + (text[i] - L'0');
        // The cap is 2147483648, the magnitude of INT_MIN. It keeps the next multiplication by ten
        // well inside long long however many digits follow, and still lets a negative number reach
        // INT_MIN exactly; a positive one is cut to INT_MAX below.
        if (v > 1LL + INT_MAX) v = 1LL + INT_MAX;
    }
    if (negative) v = -v;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Any number other than zero is on, "-1" included. Words have no digits, so "true" and "on" read
// as off, as does empty text.
bool ParseSwitch(std::wstring_view text) { return WToi(text) != 0; }

// The limits are fractions, applied after the division: "96" becomes 0.96. Text without digits
// counts as 0 and so gives `lo`, not the key's default. `lo` must not exceed `hi`.
float ParsePercent(std::wstring_view text, float lo, float hi) {
    return std::clamp(float(WToi(text)) / 100.0f, lo, hi);
}

std::wstring LowerText(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = wchar_t(std::towlower(c));
    return out;
}

// The length check comes first because the loop indexes both texts with the same position.
bool EqualsIgnoreCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

std::wstring TrimText(std::wstring_view text, std::wstring_view chars) {
    size_t b = text.find_first_not_of(chars);
    // Text that is empty or made up only of `chars` ends here; the length calculation below needs
    // a real first and last position.
    if (b == std::wstring_view::npos) return {};
    size_t e = text.find_last_not_of(chars);
    return std::wstring(text.substr(b, e - b + 1));
}

int ParsePosition(std::wstring_view t) {
    return Keyword(t, {{L"top-left", 1}, {L"top-right", 2}, {L"bottom-center", 3}, {L"bottom-left", 4},
                       {L"bottom-right", 5}}, 0);
}

// Any text other than the two exact words is read as a number, so text without digits gives 0, the
// same as "primary". The index is not checked against the monitors present.
int ParseTargetMonitor(std::wstring_view t) {
    if (t == L"primary") return 0;
    if (t == L"follow") return -1;
    return WToi(t);
}

float ParseSizeScale(std::wstring_view t) {
    // Decimal with "." whatever the user's locale says; the number ends at the first other
    // character (so "1,25" is 1).
    size_t i = 0;
    while (i < t.size() && IsBlank(t[i])) ++i;
    std::string ascii;
    // from_chars accepts a minus but not a plus, so a plus is skipped and only a minus is copied.
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) {
        if (t[i] == L'-') ascii += '-';
        ++i;
    }
    for (; i < t.size(); ++i) {
        wchar_t c = t[i];
        // Everything that passes is ASCII, which keeps the narrowing to char below lossless.
        if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'e' || c == L'E' || c == L'+' || c == L'-')) break;
        ascii += char(c);
    }
    double v = 0;
    // Reads the longest valid number at the start, so "1.2-3" gives 1.2. Malformed or out-of-range
    // text such as "1e999" becomes 0 and then fails the range test.
    auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::general);
    if (r.ec != std::errc()) v = 0;
    // Both limits are exclusive, and a value outside them becomes 1.0 rather than the nearest
    // limit: "0.1" and "10" both give 1.0.
    if (v > 0.1 && v < 10.0) return float(v);
    return 1.0f;
}



// 0 means auto, and zero, negative numbers and text without digits become 0 too. There is no upper
// limit here.
int ParseTargetFps(std::wstring_view t) {
    if (t == L"auto") return 0;
    int v = WToi(t);
    return v < 1 ? 0 : v;
}

int ParseAnimationStyle(std::wstring_view t) {
    return Keyword(t, {{L"smooth", 0}, {L"bouncy", 2}, {L"snappy", 3}}, 1);
}

// Compares by hand because Keyword can return only integers. "normal" and unknown words give 1.0.
float ParseAnimationSpeed(std::wstring_view t) {
    std::wstring lower = LowerText(t);
    if (lower == L"very-slow") return 0.5f;
    if (lower == L"slow") return 0.75f;
    if (lower == L"fast") return 1.35f;
    if (lower == L"very-fast") return 1.65f;
    if (lower == L"ultra-fast") return 2.0f;
    return 1.0f;
}

int ParseStripSensitivity(std::wstring_view t) {
    return Keyword(t, {{L"minimum", 0}, {L"low", 1}, {L"high", 3}, {L"maximum", 4}}, 2);
}

int ParseProgressStyle(std::wstring_view t) { return Keyword(t, {{L"wavy", 1}, {L"squiggle", 2}, {L"bar", 3}}, 0); }
int ParseSpectrumStyle(std::wstring_view t) { return Keyword(t, {{L"orb", 1}, {L"plasma", 2}, {L"led", 3}}, 0); }
int ParseBackdropMaterial(std::wstring_view t) { return Keyword(t, {{L"blur", 1}, {L"acrylic", 2}}, 0); }
int ParseAccentColorMode(std::wstring_view t) { return Keyword(t, {{L"system", 1}, {L"custom", 2}}, 0); }
// "red" and unknown words give 1; 0 is never returned.
int ParseCalendarAccent(std::wstring_view t) { return Keyword(t, {{L"system", 2}}, 1); }
int ParseContourBorderMode(std::wstring_view t) { return Keyword(t, {{L"auto", 1}, {L"borderless", 2}}, 0); }
// Sunday takes 0, so "auto" needs a value outside the days and gets -1.
int ParseFirstDayOfWeek(std::wstring_view t) { return Keyword(t, {{L"monday", 1}, {L"sunday", 0}}, -1); }

int ParseLyricsOffset(std::wstring_view t) { return std::clamp(WToi(t), -3000, 3000); }

int ParseLyricsCacheMaxMb(std::wstring_view t) {
    // Only the exact text "0" yields 0, so it must be tested before the numeric check, which turns
    // other values below 1, and text without digits, into 25. "5000" is cut to 1024.
    if (t == L"0") return 0;
    if (t.empty()) return 25;
    int v = WToi(t);
    if (v < 1) return 25;
    return std::min(v, 1024);
}

// Zero or text without digits gives 1, the lower limit, not the table's default of 10.
int ParseFileTrayMaxItems(std::wstring_view t) { return std::clamp(WToi(t), 1, 25); }

int ParseSongRecognitionSeconds(std::wstring_view t) {
    int v = WToi(t);
    // Values below 1 and text without digits take the default of 8, while 1 to 3 are raised to 4
    // and "60" is cut to 15.
    if (v < 1) return 8;
    return std::clamp(v, 4, 15);
}

std::wstring ParseFontFamily(std::wstring_view t) { return TrimText(t, kQuoteTrim); }

// The low bits add up: alt 1, ctrl 2, shift 4, win 8, so ctrl_alt_shift ends in 7. Every result
// also carries 0x4000, which a new combination must keep. "ctrl_alt" is not listed and gets 0x4003
// as the fallback.
std::uint32_t ParseModifiers(std::wstring_view t) {
    return std::uint32_t(Keyword(t, {{L"ctrl_shift", 0x4006}, {L"alt_shift", 0x4005}, {L"win_alt", 0x4009},
                                     {L"ctrl_alt_shift", 0x4007}}, 0x4003));
}

std::uint32_t ParseHideShowKey(std::wstring_view t) { return LetterOrDigitKey(t).value_or(0x44); }

// "Space" is longer than one character, so it reaches 0x20, the space key, through the fallback,
// as does any unknown text.
std::uint32_t ParseLookupKey(std::wstring_view t) { return LetterOrDigitKey(TrimText(t, kQuoteTrim)).value_or(0x20); }

std::uint32_t ParseSongIdKey(std::wstring_view raw) {
    std::wstring t = TrimText(raw, kQuoteTrim);
    if (t.empty()) return 0x52;
    // Space has to be named here because the fallback of this key is R, not space.
    if (EqualsIgnoreCase(t, L"space")) return 0x20;
    // Must precede the function-key test, so that a lone "F" means the letter key.
    if (t.size() == 1) return LetterOrDigitKey(t).value_or(0x52);
    if (t[0] == L'F' || t[0] == L'f') {
        std::wstring_view digits = std::wstring_view(t).substr(1);
        // WToi stops at the first non-digit, so without the digit check "F5x" would pass as F5.
        // Accepted numbers map F1 to 0x70 and F12 to 0x7B; "F13" falls through to R.
        if (!digits.empty() && digits.size() <= 2 &&
            std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
            int n = WToi(digits);
            if (n >= 1 && n <= 12) return std::uint32_t(0x70 + n - 1);
        }
    }
    return 0x52;
}

// Reduces each comma-separated entry to a lower-case program name: "C:\Games\Foo.EXE, bar" gives
// "foo" and "bar". Order and duplicates are kept, and empty entries are dropped.
std::vector<std::wstring> ParseBlocklist(std::wstring_view text) {
    std::vector<std::wstring> list;
    size_t start = 0;
    // `start` equals the size for empty text or after a trailing comma; substr allows that and the
    // empty piece is dropped.
    while (start <= text.size()) {
        size_t comma = text.find(L',', start);
        std::wstring_view piece = text.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - start);
        std::wstring entry = LowerText(TrimText(piece, L" \t\r\n"));
        if (!entry.empty()) {
            size_t slash = entry.find_last_of(L"\\/");
            // An entry that ends in a slash is kept whole, since cutting there would leave
            // nothing.
            if (slash != std::wstring::npos && slash + 1 < entry.size()) entry = entry.substr(slash + 1);
            // Requires more than the extension itself, so a bare ".exe" is not cut down to an
            // empty name.
            if (entry.size() > 4) {
                std::wstring_view tail = std::wstring_view(entry).substr(entry.size() - 4);
                if (tail == L".exe" || tail == L".com") entry.resize(entry.size() - 4);
            }
            if (!entry.empty()) list.push_back(std::move(entry));
        }
        if (comma == std::wstring_view::npos) break;
        start = comma + 1;
    }
    return list;
}

int LanguageIndex(std::wstring_view language, std::wstring_view localeName) {
    // The position in this array is the returned index, so reordering would change the meaning of
    // every later index. A new code also needs the loop limit of 12 raised.
    static constexpr std::wstring_view kCodes[] = {L"en", L"fr", L"es", L"de", L"pt", L"it",
                                                   L"ru", L"tr", L"hi", L"zh", L"ja", L"ko"};
    // An empty setting is treated like "auto". Only the first two characters count afterwards, so
    // "fr-CA" gives 1; a name that is too short or unknown gives 0, English.
    std::wstring_view name = language.empty() || EqualsIgnoreCase(language, L"auto") ? localeName : language;
    if (name.size() < 2) return 0;
    for (int i = 0; i < 12; ++i) {
        if (EqualsIgnoreCase(name.substr(0, 2), kCodes[i])) return i;
    }
    return 0;
}
