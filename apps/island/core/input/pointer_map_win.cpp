// The live readers of the pointer mapping.
#include "input/pointer_map.h"

#include "state/island_shared.h"
#include "state/live_state.h"

IslandPoint ToIslandPoint(int windowX, int windowY) {
    PillGeometryValue g;
    // A failed read goes on as null, so the mapping gets no half-read geometry.
    const bool ok = ReadPillGeometry(g, 8);
    return MapToIslandPoint(ok ? &g : nullptr, GetTickCount64(), windowX, windowY);
}

SessionChipHit HitSessionChip(const IslandPoint& p, float progress) {
    if (!p.Expanded()) return {};
    std::vector<std::wstring> ids;
    std::wstring shown;
    {
        // One lock covers the ids and the shown id, so both belong to the same moment; ChipAt then
        // works on the copies with the lock released.
        std::lock_guard guard(LiveStateMutex);
        const IslandLiveState& live = SharedLiveState();
        for (const MediaSessionEntry& e : live.mediaSessions) ids.push_back(e.sourceAppId);
        shown = live.media.sourceAppId;
    }
    return ChipAt(p, progress, ids, shown);
}
