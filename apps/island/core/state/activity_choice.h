#pragma once
// Which activity the pill shows, the per-frame step over the live state and the expanded
// pages (pure).
#include <vector>

#include "island_kinds.h"
#include "settings/island_settings.h"
#include "state/live_state.h"


bool IsTransientKind(ActivityKind kind);

// Kinds on show in priority order; never empty (Idle alone when nothing is live).
std::vector<ActivityKind> CollectActivities(const FrameSnapshot& snapshot, const IslandSettings& settings, double now);
// The same into a list the caller keeps, so a frame allocates nothing.
void CollectActivities(const FrameSnapshot& snapshot, const IslandSettings& settings, double now,
                       std::vector<ActivityKind>& kinds);

// Timer completion and the expiry sweep on the shared record, mirrored into the snapshot;
// true when the timer has just finished (the caller surfaces the island).
bool StepLiveState(IslandLiveState& shared, FrameSnapshot& snapshot, double now);
// The same step over a snapshot that may already hold the shared record: `copy` false leaves
// the snapshot as it is and applies the expiry to both. `changedShared` tells whether the step
// wrote to the shared record anything the snapshot does not hold.
bool StepLiveState(IslandLiveState& shared, FrameSnapshot& snapshot, double now, bool copy, bool& changedShared);

// Ends the transient banners (the caller writes ProgressPercent = -1 under the same lock).
void DismissTransients(IslandLiveState& state);

bool MediaExpandBlocked(const MediaInfo& media, const std::vector<std::wstring>& blocklist);

// The expanded media pages in order, and the page count and current page.
std::vector<int> MediaPageList(const IslandSettings& settings);
int PageCount(const IslandSettings& settings, bool lyricsPageAvailable);
int NormalisePage(int current, int count);
