#pragma once
// Which media session the user asked the island to show: the preferred source of the "Media
// source" menu, the session picked on a chip, and the chip slide in progress. Written by the
// media commands on the UI thread, read by the media thread each cycle and by the painter.
// A serial is incremented inside the lock with the text it announces; the lock is never held
// together with LiveStateMutex.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace MediaSelection {

extern std::mutex MediaSelectionMutex;
extern std::wstring PreferredMediaSource;  // empty: Auto
extern std::wstring PickedMediaSession;    // empty: none
extern std::wstring PendingSessionSwitch;  // the chip the expanded page slides to
extern std::atomic<std::int32_t> MediaSelectionSerial;
extern std::atomic<double> MediaSelectionTime;  // SecondsSinceStart of the last change
extern std::atomic<std::int32_t> SessionSwitchSerial;
extern std::atomic<std::int32_t> SessionSwitchDirection;  // -1 or +1

struct Choice {
    std::wstring preferred, picked;
};
Choice CopyChoice();
std::wstring CopyPendingSessionSwitch();

}  // namespace MediaSelection
