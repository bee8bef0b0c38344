#pragma once
// From a window point to the pill's own unscaled units, and what lies under such a point on
// the expanded media and file-tray pages (pure apart from the live readers at the end).
#include <cstdint>
#include <string>
#include <vector>

#include "settings/island_settings.h"

struct PillGeometryValue;

struct IslandPoint {
    bool valid = false;
    float x = 0, y = 0;
    float width = 0, height = 0;
    bool Expanded() const { return valid && height > 60; }
};

// `geometry` null when no consistent read succeeded; `nowTick` in GetTickCount64 milliseconds.
IslandPoint MapToIslandPoint(const PillGeometryValue* geometry, std::uint64_t nowTick, int windowX, int windowY);
// Over the published PillGeometry and the system tick.
IslandPoint ToIslandPoint(int windowX, int windowY);

// The media contents shrink towards (width / 2, 176) while the page turns into its lyrics view.
IslandPoint UndoMediaZoom(IslandPoint p, float lyricsProgress, bool undoY = true);

bool HitCoverArt(const IslandPoint& p, float lyricsProgress);
int HitTransportButton(const IslandPoint& p, float lyricsProgress);
float HitSeekBar(const IslandPoint& p, float lyricsProgress);
float SeekFractionAt(const IslandPoint& p, float lyricsProgress);
bool HitLyricsToggle(const IslandPoint& p, float lyricsProgress);

struct SessionChipHit {
    int chip = -1;
    bool isMore = false;
    bool isShownSession = false;
    std::wstring appId;
};
// Over the session list's app ids in order and the shown session's app id.
SessionChipHit ChipAt(const IslandPoint& p, float lyricsProgress, const std::vector<std::wstring>& sessionIds,
                      const std::wstring& shownId);
// Reads the sessions under LiveStateMutex.
SessionChipHit HitSessionChip(const IslandPoint& p, float lyricsProgress);

int ClampTrayScroll(int scroll, int count);
int HitTrayRow(const IslandPoint& p, int count, int scroll);
int HitTrayPagerArrow(const IslandPoint& p, int count, bool pagerOn);
bool HitTrayPasteButton(const IslandPoint& p);
bool HitTrayClearAll(const IslandPoint& p, int count);
bool HitTrayRemoveButton(const IslandPoint& p, int row);
// The tray item a visible row stands for (newest first).
int TrayItemForRow(int row, int count, int scroll);
// The page dot under the point, -1 for none.
int HitPageDot(const IslandPoint& p, int pageCount);

int MediaPageIndex(const IslandSettings& s, bool lyricsPageAvailable);
int FileTrayPageIndex(const IslandSettings& s, bool lyricsPageAvailable);

// The system's hit test: 1 (client) or -1 (transparent). `pill` null before the first present.
struct PillHitRectValue;
int IslandHitTest(const PillHitRectValue* pill, int clientW, int clientH, int x, int y, bool flushTop);
