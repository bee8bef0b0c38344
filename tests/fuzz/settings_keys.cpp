// island.ini's keys: one whole load of the island's settings from a hand-edited file (every
// key's rule, the state file's choices, the migrations), and each text rule on its own.
#include <map>

#include "settings/ini_text.h"
#include "settings/island_settings.h"
#include "settings/settings_keys.h"
#include "fuzz_support.h"

namespace {

// Splits each input into a short text, an integer and the remaining bytes, so one run covers both
// the single-value parsers and a full load. The text goes through each parser alone; the bytes
// become the ini section that BuildIslandSettings reads together with a MemoryState seeded from
// the integer. Most results are discarded, since those calls only have to return; the percentage
// and the language index are also checked for range.
class MemoryState final : public IslandStateStore {
public:
    // The fallback is for a missing key only: a stored 0 comes back as 0.
    int ReadStateInt(std::wstring_view key, int fallback) override {
        auto it = values_.find(std::wstring(key));
        return it == values_.end() ? fallback : it->second;
    }
    void WriteStateInt(std::wstring_view key, int value) override { values_[std::wstring(key)] = value; }

private:
    std::map<std::wstring, int> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::wstring one = ConsumeUnits(p, 64);
    const int stateChoice = p.ConsumeIntegral<int>();
    const std::string file = p.ConsumeRemainingBytesAsString();

    // Each rule on a text of its own.
    (void)WToi(one);
    (void)ParseSwitch(one);
    const float percent = ParsePercent(one, 0.25f, 2.0f);
    // A NaN fails here too, because both comparisons with it are false.
    FUZZ_CHECK(percent >= 0.25f && percent <= 2.0f);
    (void)TrimText(one, L" \t\"");
    (void)ParsePosition(one), (void)ParseTargetMonitor(one), (void)ParseSizeScale(one), (void)ParseTargetFps(one);
    (void)ParseAnimationStyle(one), (void)ParseAnimationSpeed(one), (void)ParseStripSensitivity(one);
    (void)ParseProgressStyle(one), (void)ParseSpectrumStyle(one), (void)ParseBackdropMaterial(one);
    (void)ParseAccentColorMode(one), (void)ParseCalendarAccent(one), (void)ParseContourBorderMode(one);
    (void)ParseFirstDayOfWeek(one), (void)ParseLyricsOffset(one), (void)ParseLyricsCacheMaxMb(one);
    (void)ParseFileTrayMaxItems(one), (void)ParseSongRecognitionSeconds(one), (void)ParseFontFamily(one);
    (void)ParseModifiers(one), (void)ParseHideShowKey(one), (void)ParseLookupKey(one), (void)ParseSongIdKey(one);
    (void)ParseBlocklist(one);
    const int language = LanguageIndex(one, one);
    FUZZ_CHECK(language >= 0 && language <= 11);

    // A whole load.
    const SettingsReader ini(ParseIniSection(DecodeIniBytes(file, Latin1), L"Settings"));
    MemoryState state;
    // Seeded before the load, which reads the store. The integer is unrestricted, so negative and
    // huge choices reach the load as well as valid ones.
    state.WriteStateInt(L"ThemePreset", stateChoice);
    state.WriteStateInt(L"ShapeStyle", stateChoice);
    SettingsLoadMemory memory;
    SettingsLoadContext context;
    // Fixed answers make the result depend on the input alone, not on the machine running it.
    context.dpiFactor = [](int) { return 1.5; };
    context.localeName = [] { return std::wstring(L"fr-CA"); };
    const SettingsLoadResult loaded = BuildIslandSettings(ini, state, memory, context);
    IslandSettings themed = loaded.settings;
    // The cast comes before the remainder so the preset stays within 0 to 7: -1 becomes 4294967295
    // and gives 7, while a signed -1 % 8 would give -1.
    ApplyThemePreset(themed, int(unsigned(stateChoice) % 8), ini);
    (void)CompareSettings(loaded.settings, themed);
    return 0;
}
