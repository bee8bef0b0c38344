// The test switch VELMORAN_TEST_LIVE_STATE, read here once and nowhere else: when it names a
// file, "Velmoran.TestDumpLiveState" sent to the island window writes the live state there as
// JSON. Unset, the message is never registered and nothing answers it.
#include "testing/test_live_state.h"

#include <mutex>
#include <string>
#include <vector>

#include "settings/settings_load.h"
#include "state/island_shared.h"
#include "state/lookup_input.h"
#include "state/live_state_json.h"
#include "views/view_slots.h"

namespace {

const std::wstring& DumpPath() {
    static const std::wstring path = [] {
        wchar_t buf[MAX_PATH] = {};
        const DWORD n = GetEnvironmentVariableW(L"VELMORAN_TEST_LIVE_STATE", buf, MAX_PATH);
        return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
    }();
    return path;
}

// UI thread only, as the dump itself.
IslandRenderer* Renderer = nullptr;

int LayoutUnits(IDWriteTextLayout* layout) {
    int units = 0;
    UINT32 count = 0;
    layout->GetLineMetrics(nullptr, 0, &count);
    std::vector<DWRITE_LINE_METRICS> lines(count);
    if (count > 0 && SUCCEEDED(layout->GetLineMetrics(lines.data(), count, &count))) {
        for (const DWRITE_LINE_METRICS& m : lines) units += int(m.length);
    }
    return units;
}

// What the media page's title line and the lyrics page's current line hold: the start of their
// text and the units of their layout.
void DescribeLines(UiStateDump& ui) {
    if (!Renderer || !Renderer->viewSlots) return;
    const MediaPageState& page = Renderer->viewSlots->mediaPage;
    const MarqueeTextState& line = page.title;
    if (line.layout) {
        ui.pageTitle = line.text.substr(0, 64);
        ui.pageTitleUnits = LayoutUnits(line.layout.Get());
        const double drawn = page.morph.clock.lastDrawn;
        ui.pageTitleAge = drawn < 0 ? -1 : SecondsSinceStart() - drawn;
    }
    const LyricsPageState& lyrics = Renderer->viewSlots->lyricsPage;
    const auto current = lyrics.lineCache.find(lyrics.current);
    if (current == lyrics.lineCache.end()) return;
    const LyricsPageLine& shown = current->second;
    IDWriteTextLayout* layout = shown.shrunk ? shown.shrunk.Get() : shown.lyric ? shown.lyric.Get() : shown.plain.Get();
    if (!layout) return;
    ui.lyricsLine = shown.text.substr(0, 64);
    ui.lyricsLineUnits = LayoutUnits(layout);
    ui.lyricsLineAge = lyrics.lastDrawn < 0 ? -1 : SecondsSinceStart() - lyrics.lastDrawn;
}

}  // namespace

void SetLiveStateRenderer(IslandRenderer* renderer) { Renderer = renderer; }

UINT TestDumpLiveStateMessageId() {
    static const UINT id = DumpPath().empty() ? 0 : RegisterWindowMessageW(L"Velmoran.TestDumpLiveState");
    return id;
}

LRESULT DumpLiveStateForTest() {
    if (DumpPath().empty()) return 0;
    IslandLiveState copy;
    {
        std::lock_guard guard(LiveStateMutex);
        copy = SharedLiveState();
    }
    UiStateDump ui;
    ui.currentPage = CurrentPageIndex(GetSettingsSnapshot());
    ui.textEntryActive = TextEntryActive;
    ui.lookupText = LookupInput.text;
    ui.lookupCaret = LookupInput.caret;
    DescribeLines(ui);
    ui.loopPasses = LoopWakeCount.load();
    ui.loopBusyNs = LoopBusyNs.load();
    const std::string json = LiveStateToJson(copy, ui);
    const std::wstring temp = DumpPath() + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    const bool ok = WriteFile(file, json.data(), DWORD(json.size()), &written, nullptr) && written == json.size();
    CloseHandle(file);
    // Replaced whole, so a reader never sees half a dump.
    if (!ok || !MoveFileExW(temp.c_str(), DumpPath().c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return 0;
    }
    return 1;
}
