/*
 * Turns the live state into an ordered list of kinds to show, ends what has run out and works out
 * the expanded pages. StepLiveState ages the shared record and keeps a snapshot in step,
 * CollectActivities reads such a snapshot, and DecideFrame takes the first two kinds as main and
 * secondary pill. Nothing here locks, so a caller passing the shared record must hold its mutex,
 * as DismissActivities does.
 */
#include "state/activity_choice.h"

#include <algorithm>
#include <cwctype>


bool IsTransientKind(ActivityKind kind) {
    int k = int(kind);
    // The mask has one bit per kind starting at 3: 0x1AFF accepts 3 to 10, 12, 14 and 15 and
    // refuses 11 and 13. Renumbering ActivityKind means recomputing it. The range test comes first
    // because a negative or oversized shift is undefined.
    return k >= 3 && k <= 15 && ((0x1AFF >> (k - 3)) & 1);
}

bool MediaExpandBlocked(const MediaInfo& media, const std::vector<std::wstring>& blocklist) {
    if (blocklist.empty()) return false;
    // The line breaks stop an entry from matching across the end of one field and the start of the
    // next.
    std::wstring text = media.sourceName + L"\n" + media.sourceAppId + L"\n" + media.title;
    for (wchar_t& c : text) c = wchar_t(std::towlower(c));
    // Only the media text was lowered, so entries must already be lower case. Empty entries are
    // skipped because find would locate them in every text and block all media.
    return std::any_of(blocklist.begin(), blocklist.end(),
                       [&](const std::wstring& e) { return !e.empty() && text.find(e) != std::wstring::npos; });
}

std::vector<ActivityKind> CollectActivities(const FrameSnapshot& s, const IslandSettings& o, double now) {
    std::vector<ActivityKind> kinds;
    CollectActivities(s, o, now, kinds);
    return kinds;
}

void CollectActivities(const FrameSnapshot& s, const IslandSettings& o, double now, std::vector<ActivityKind>& kinds) {
    kinds.clear();
    auto add = [&](bool on, ActivityKind k) {
        if (on) kinds.push_back(k);
    };
    // The order of these calls is the priority order, so moving a line changes which pill wins.
    // Each end time is tested here too, which hides an expired activity even if its flag is still
    // set.
    add(o.quickLookup && s.lookup.active && now < s.lookup.endTime, ActivityKind::Lookup);
    add(o.songRecognition && s.songRecognition.active && now < s.songRecognition.deadline, ActivityKind::SongRecognition);
    add(s.clipboard.active && now < s.clipboard.endTime, ActivityKind::Clipboard);
    add(o.capsLock && s.lockKeys.active && now < s.lockKeys.endTime, ActivityKind::LockKeys);
    add(s.device.active && now < s.device.endTime, ActivityKind::Device);
    add(o.bluetoothIndicator && s.bluetooth.active && now < s.bluetooth.endTime, ActivityKind::Bluetooth);
    add(o.doNotDisturbIndicator && s.doNotDisturb.active && now < s.doNotDisturb.endTime, ActivityKind::DoNotDisturb);
    add(o.volume && s.volume.active && now < s.volume.endTime, ActivityKind::Volume);
    add(o.brightness && s.brightness.active && now < s.brightness.endTime, ActivityKind::Brightness);
    add(s.notification.active && now < s.notification.endTime, ActivityKind::Notification);
    add(o.battery && s.battery.active && now < s.battery.endTime, ActivityKind::Battery);
    // Progress has no end time and stays until its flag is cleared.
    add(o.progress && s.progress.active, ActivityKind::Progress);
    add(o.timerModule && ((s.timer.done && now < s.timer.doneUntil) || s.timer.active), ActivityKind::Timer);
    add(o.media && s.media.active && !MediaExpandBlocked(s.media, o.mediaExpandBlocklist), ActivityKind::Media);
    if (kinds.empty()) kinds.push_back(ActivityKind::Idle);
}

bool StepLiveState(IslandLiveState& shared, FrameSnapshot& snapshot, double now) {
    bool changed = false;
    return StepLiveState(shared, snapshot, now, true, changed);
}

bool StepLiveState(IslandLiveState& shared, FrameSnapshot& snapshot, double now, bool copy, bool& changedShared) {
    // Copied before the timer step, so a timer change below is missing from this snapshot;
    // changedShared reports that.
    if (copy) snapshot = shared;
    changedShared = false;
    bool finished = false;
    FocusTimerState& t = shared.timer;
    if (t.active && t.running && now >= t.endTime) {
        t.active = t.running = false;
        t.done = true;
        // With an end time of 100 and a step at 100.5, the finished timer shows until 106.5. The
        // check that follows therefore cannot clear it in the same step.
        t.doneUntil = now + 6;
        finished = true;
        changedShared = true;
    }
    if (t.done && now >= t.doneUntil) {
        t.done = false;
        changedShared = true;
    }
    // An expired activity ends in both records alike.
    auto sweep = [now](bool& sharedActive, double end, bool& copyActive) {
        // changedShared stays false here because both records receive the same write.
        if (sharedActive && now >= end) sharedActive = copyActive = false;
    };
    sweep(shared.clipboard.active, shared.clipboard.endTime, snapshot.clipboard.active);
    sweep(shared.notification.active, shared.notification.endTime, snapshot.notification.active);
    sweep(shared.volume.active, shared.volume.endTime, snapshot.volume.active);
    sweep(shared.brightness.active, shared.brightness.endTime, snapshot.brightness.active);
    sweep(shared.lockKeys.active, shared.lockKeys.endTime, snapshot.lockKeys.active);
    sweep(shared.battery.active, shared.battery.endTime, snapshot.battery.active);
    sweep(shared.device.active, shared.device.endTime, snapshot.device.active);
    return finished;
}

void DismissTransients(IslandLiveState& s) {
    s.clipboard.active = s.notification.active = s.volume.active = s.brightness.active = false;
    s.progress.active = s.lockKeys.active = s.device.active = s.bluetooth.active = s.battery.active = false;
}

std::vector<int> MediaPageList(const IslandSettings& o) {
    std::vector<int> pages;
    if (o.lyrics && o.lyricsPinnedFirst) pages.push_back(int(IslandPage::Lyrics));
    pages.push_back(int(IslandPage::Media));
    pages.push_back(int(IslandPage::Calendar));
    if (o.weather) pages.push_back(int(IslandPage::Weather));
    if (o.hardwareMonitor) pages.push_back(int(IslandPage::HardwareMonitor));
    if (o.fileTray) pages.push_back(int(IslandPage::FileTray));
    if (o.lyrics && !o.lyricsPinnedFirst) pages.push_back(int(IslandPage::Lyrics));
    return pages;
}

int PageCount(const IslandSettings& o, bool lyricsPageAvailable) {
    // Must agree with MediaPageList once an unavailable lyrics page is removed. Media and Calendar
    // are the fixed 2; weather and hardware monitor make it 4.
    int n = 2 + o.weather + o.hardwareMonitor + o.fileTray + (o.lyrics && lyricsPageAvailable ? 1 : 0);
    return n < 2 ? 1 : n;
}

// The remainder keeps the sign of c, hence the added n: page -1 of 4 gives 3, and page 5 gives 1.
// A count of zero returns before the division.
int NormalisePage(int c, int n) { return n <= 0 ? 0 : (n + c % n) % n; }
