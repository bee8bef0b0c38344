// The media cycle. Every system call can fail: the few with a fallback are caught where they
// happen, any other ends the cycle, which still publishes what it has (the session list only
// when the enumeration succeeded).
#include "media/media_tracker.h"

#include <algorithm>
#include <cstdlib>

#include "state/island_shared.h"
#include "base/text_cut.h"
#include "media/media_names.h"
#include "media/media_selection.h"

namespace {

constexpr std::int64_t kLateReport = 15000000;   // 1.5 s behind the published position
constexpr std::int64_t kJumpAgreement = 5000000;  // 0.5 s
constexpr std::int64_t kMaxReportAge = 100000000; // under 10 s
// Seconds after a track change in which the cover is still read again each cycle, as the first
// read may find none or an outdated one.
constexpr double kArtWindow = 3.0;
// Seconds after a selection change in which a different source is not treated as a new track.
constexpr double kManualSwitchWindow = 4.0;

bool HasPixels(const SharedPixels& p) { return p && !p->empty(); }

bool Contains(const std::vector<std::wstring>& list, const std::wstring& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The return value says whether the status could be read, `playing` holds the answer. A null
// session is a success that is not playing.
bool IsSessionPlaying(MediaSession* session, bool& playing) {
    playing = false;
    if (!session) return true;
    int status = 0;
    if (!session->PlaybackStatus(status)) return false;
    playing = status == kPlaybackPlaying;
    return true;
}

// One row per app id; several sessions of the same app are merged into it.
struct AppRow {
    std::wstring id;
    bool playing = false;
};

// The work of one cycle. The record and the list are built in members and handed over by Publish
// under one lock, so readers do not see a half-made record. What must outlast the cycle is kept in
// the MediaTracker.
class Cycle {
public:
    Cycle(MediaTracker& t, MediaSessionSource& s, MediaClock& c, MediaCycleHost& h, MediaPublished p)
        : t_(t), source_(s), clock_(c), host_(h), pub_(p) {}

    void Run() {
        // Publish also runs when there is no manager: the still empty record then replaces the
        // shown media, while the published list stays as it was.
        if (source_.Manager()) Track();
        Publish();
    }

private:
    void Track() {
        std::vector<AppRow> apps;
        const bool enumerated = Enumerate(apps);
        if (enumerated) {
            OrderStarts(apps, CurrentAppId());
            BuildList(apps);
        }
        // Target must come after OrderStarts, whose start serials and session order it compares.
        MediaSessionRef shown = ShownSession(Target());
        // A failure past the choice publishes the record as far as it got, and not the list.
        if (shown && !ReadShown(*shown)) listValid_ = false;
    }

    // Returns false at the first session that is null or cannot name its app. The rows gathered so
    // far are then not used by Track.
    bool Enumerate(std::vector<AppRow>& apps) {
        std::vector<MediaSessionRef> sessions;
        if (!source_.Sessions(sessions)) return false;
        for (const MediaSessionRef& s : sessions) {
            std::wstring id;
            if (!s || !s->AppId(id)) return false;
            if (id.empty()) continue;
            bool playing = false;
            // A session whose status cannot be read stays in the list as not playing.
            if (!IsSessionPlaying(s.get(), playing)) playing = false;
            auto row = std::find_if(apps.begin(), apps.end(), [&](const AppRow& r) { return r.id == id; });
            if (row == apps.end()) apps.push_back({id, playing});
            else row->playing = row->playing || playing;
        }
        return true;
    }

    // A failure gives an empty id. That matches no row, since Enumerate leaves out empty ids.
    std::wstring CurrentAppId() {
        MediaSessionRef current;
        std::wstring id;
        if (!source_.CurrentSession(current) || !current || !current->AppId(id)) return {};
        return id;
    }

    // Gives each app that went from not playing to playing the next number of a running counter,
    // so a higher serial means a later start.
    void OrderStarts(const std::vector<AppRow>& apps, const std::wstring& currentId) {
        auto listed = [&](const std::wstring& id) {
            return std::any_of(apps.begin(), apps.end(), [&](const AppRow& r) { return r.id == id; });
        };
        // Apps that are gone are forgotten, so one that comes back playing counts as a new start.
        std::erase_if(t_.wasPlaying, [&](const auto& e) { return !listed(e.first); });
        std::erase_if(t_.startSerial, [&](const auto& e) { return !listed(e.first); });
        std::vector<std::wstring> started;
        for (const AppRow& r : apps) {
            auto was = t_.wasPlaying.find(r.id);
            // Compares with the previous cycle, so wasPlaying may be overwritten only after this
            // loop.
            if (r.playing && (was == t_.wasPlaying.end() || !was->second)) started.push_back(r.id);
        }
        for (const AppRow& r : apps) t_.wasPlaying[r.id] = r.playing;
        // Of players that start together, the one Windows calls current counts as the latest.
        std::stable_partition(started.begin(), started.end(), [&](const std::wstring& id) { return id != currentId; });
        // With the counter at 4, and A and B starting together while A is current, the partition
        // gives B, A; B gets 5 and A gets 6, so A is the latest.
        for (const std::wstring& id : started) t_.startSerial[id] = ++t_.startCounter;

        // Apps keep their place while they are listed and new ones go to the end, so rows do not
        // move when the system reorders its sessions.
        std::erase_if(t_.sessionOrder, [&](const std::wstring& id) { return !listed(id); });
        for (const AppRow& r : apps)
            if (!Contains(t_.sessionOrder, r.id)) t_.sessionOrder.push_back(r.id);
        std::erase_if(t_.iconCache, [&](const auto& e) { return !Contains(t_.sessionOrder, e.first); });
        std::erase_if(t_.iconRetry, [&](const auto& e) { return !Contains(t_.sessionOrder, e.first); });
    }

    void BuildList(const std::vector<AppRow>& apps) {
        for (const std::wstring& id : t_.sessionOrder) {
            MediaSessionEntry row;
            row.sourceAppId = id;
            row.displayName = vm::cut_for_line(ResolveMediaSourceName(id));
            row.badge = SourceBadgeText(row.displayName);
            row.playing = std::any_of(apps.begin(), apps.end(), [&](const AppRow& r) { return r.id == id && r.playing; });
            SharedPixels& icon = t_.iconCache[id];
            if (!HasPixels(icon)) {
                std::int32_t& retry = t_.iconRetry[id];
                // A missing icon is asked for at once and then on every ninth cycle: the fetch
                // sets 8, eight cycles count down to 0, and the next one fetches again.
                if (retry < 1) {
                    icon = host_.SessionAppIcon(id);
                    retry = 8;
                } else {
                    --retry;
                }
            }
            row.icon = icon;
            list_.push_back(std::move(row));
        }
        listValid_ = true;
    }

    std::uint64_t SerialOf(const std::wstring& id) const {
        auto it = t_.startSerial.find(id);
        return it == t_.startSerial.end() ? 0 : it->second;
    }

    // Chooses the app to show: first the user's pick, then the preferred source, then the playing
    // app that started last. Without a fresh list only the preference can be used. Empty leaves
    // the choice to ShownSession.
    std::wstring Target() {
        if (!listValid_) return MediaSelection::CopyChoice().preferred;
        const std::wstring preferred = MediaSelection::CopyChoice().preferred;
        const std::int32_t serial = MediaSelection::MediaSelectionSerial.load();
        if (serial != t_.seenSelectionSerial) {
            t_.seenSelectionSerial = serial;
            t_.pickedAppId = MediaSelection::CopyChoice().picked;
            // Starts already counted, those of this very cycle included, are not later than the
            // pick and so do not end it.
            t_.pickedAt = t_.startCounter;
        }
        if (!t_.pickedAppId.empty()) {
            // Any player that starts after the pick ends it: with pickedAt at 7, a start numbered
            // 8 takes over.
            const bool startedSince = std::any_of(t_.sessionOrder.begin(), t_.sessionOrder.end(),
                                                  [&](const std::wstring& id) { return SerialOf(id) > t_.pickedAt; });
            if (Contains(t_.sessionOrder, t_.pickedAppId) && !startedSince) return t_.pickedAppId;
            // Dropped for good, not just for this cycle; another pick needs a new selection
            // serial.
            t_.pickedAppId.clear();
        }
        if (!preferred.empty() && Contains(t_.sessionOrder, preferred)) return preferred;
        if (t_.sessionOrder.empty()) return {};
        auto playing = [&](const std::wstring& id) {
            auto it = t_.wasPlaying.find(id);
            return it != t_.wasPlaying.end() && it->second;
        };
        std::wstring best = t_.sessionOrder.front();
        for (size_t i = 1; i < t_.sessionOrder.size(); ++i) {
            const std::wstring& id = t_.sessionOrder[i];
            const bool plays = playing(id), bestPlays = playing(best);
            // Playing beats paused, and among equals the later start wins. On a tie the app listed
            // earlier stays.
            if ((plays && !bestPlays) || (plays == bestPlays && SerialOf(id) > SerialOf(best))) best = id;
        }
        // If nothing plays and the best app was never seen starting, no app is named.
        return playing(best) || SerialOf(best) != 0 ? best : std::wstring();
    }

    // Looks for the target's first session. Failing that, it takes the current session if it
    // plays, then the first playing one, then the current one even if paused, which may be null.
    MediaSessionRef ShownSession(const std::wstring& target) {
        std::vector<MediaSessionRef> sessions;
        const bool listed = source_.Sessions(sessions);
        if (!target.empty() && listed) {
            for (const MediaSessionRef& s : sessions) {
                std::wstring id;
                // A failure ends this search but not the choice; the fallbacks below still apply.
                if (!s || !s->AppId(id)) break;
                if (id == target) return s;
            }
        }
        MediaSessionRef current;
        if (!source_.CurrentSession(current)) current = nullptr;
        bool playing = false;
        if (current && IsSessionPlaying(current.get(), playing) && playing) return current;
        if (listed) {
            for (const MediaSessionRef& s : sessions) {
                if (!s || !IsSessionPlaying(s.get(), playing)) break;
                if (playing) return s;
            }
        }
        return current;
    }

    // Fills the record step by step and returns false at the first failed read that has no
    // fallback. Fields set before that stay and are published.
    bool ReadShown(MediaSession& session) {
        MediaPropertiesValue props;
        int status = 0;
        std::optional<MediaTimelineValue> timeline;
        if (!session.Properties(props) || !session.PlaybackStatus(status) || !session.Timeline(timeline)) return false;
        MediaInfo& m = rec_;
        m.active = true;
        m.playing = status == kPlaybackPlaying;
        m.title = props.title;
        m.artist = props.artist;
        m.album = props.album;
        // Position reads m.playing, so the status must be in the record by now.
        if (timeline) Position(*timeline);

        if (!session.AppId(m.sourceAppId)) return false;
        m.sourceName = vm::cut_for_line(ResolveMediaSourceName(m.sourceAppId));
        if (m.title.empty() && m.sourceName == L"VLC") m.title = host_.VlcTitle();

        MediaInfo seen;
        {
            // Just the fields needed later are copied, because the icon, badge and cover calls
            // that follow should not run with the live state locked.
            std::lock_guard guard(pub_.lock);
            const MediaInfo& p = pub_.live.media;
            seen.sourceAppId = p.sourceAppId;
            seen.appIcon = p.appIcon;
            seen.iconId = p.iconId;
            seen.sourceBadge = p.sourceBadge;
            seen.title = p.title;
            seen.artist = p.artist;
            seen.thumbnail = p.thumbnail;
            seen.thumbnailId = p.thumbnailId;
            seen.thumbnailChangedAt = p.thumbnailChangedAt;
            seen.trackChangedAt = p.trackChangedAt;
            seen.playing = p.playing;
        }
        if (m.sourceAppId != seen.sourceAppId) {
            // The badge is worked out only when the source changes, so a browser's badge stays the
            // same while its app id does.
            m.sourceBadge = IsBrowserAppId(m.sourceAppId) ? host_.BrowserBadge(m.sourceAppId) : SourceBadgeText(m.sourceName);
            m.appIcon = host_.SessionAppIcon(m.sourceAppId);
        } else {
            m.sourceBadge = seen.sourceBadge;
            // An icon that came back without pixels is asked for again in each cycle until one
            // arrives.
            m.appIcon = HasPixels(seen.appIcon) ? seen.appIcon : host_.SessionAppIcon(m.sourceAppId);
        }
        m.iconId = m.appIcon ? m.appIcon->id : 0;
        return CoverArt(session, props, seen);
    }

    // Turns a report into the position to publish and holds back reports that lag behind the one
    // already shown.
    void Position(const MediaTimelineValue& tl) {
        MediaInfo& m = rec_;
        std::int64_t reported = tl.position;
        const std::int64_t end = tl.endTime;
        if (m.playing && tl.lastUpdated) {
            const std::int64_t age = clock_.PreciseSystemTime() - *tl.lastUpdated;
            // A playing session's report is moved on by its age: 30 s reported 4 s ago becomes 34
            // s. A time stamp in the future or 10 s old or more is not used.
            if (age >= 1 && age < kMaxReportAge) reported += age;
        }
        std::lock_guard guard(pub_.lock);
        const MediaInfo& p = pub_.live.media;
        const std::uint64_t now = clock_.TickCount();
        std::int64_t taken = reported;
        if (m.playing && p.playing && end == p.endTime) {
            // Ticks are milliseconds, so 10000 turns them into 100-ns units. Published at 60 s and
            // sampled 1500 ms ago, 61.5 s is expected, and a report of 60 s or more is accepted.
            const std::int64_t expected = p.position + std::int64_t(now - p.positionSampledAt) * 10000;
            if (reported >= expected - kLateReport) {
                t_.jumpCandidate = -1;
            } else if (t_.jumpCandidate >= 0 &&
                       std::llabs((reported - t_.jumpCandidate) - std::int64_t(now - t_.jumpCandidateTick) * 10000) <
                           kJumpAgreement) {
                t_.jumpCandidate = -1;  // two reports agree with the elapsed time: a real jump back
            } else {
                // The position runs on as expected while the late report waits as a candidate for
                // the next cycle.
                taken = expected;
                t_.jumpCandidate = reported;
                t_.jumpCandidateTick = now;
            }
        } else {
            t_.jumpCandidate = -1;
        }
        // An unchanged report keeps its old sample time. With a new one, a session that repeats 60
        // s would start from 60 s again each cycle instead of running on.
        if (taken == p.position && end == p.endTime && p.playing == m.playing) {
            m.position = p.position;
            m.endTime = p.endTime;
            m.positionSampledAt = p.positionSampledAt;
        } else {
            m.position = taken;
            m.endTime = end;
            m.positionSampledAt = now;
        }
    }

    // Takes over the seen picture or reads a new one. False is returned just for a failed read;
    // having no picture is a success.
    bool CoverArt(MediaSession& session, const MediaPropertiesValue& props, const MediaInfo& seen) {
        MediaInfo& m = rec_;
        const bool sameTrack = m.sourceAppId == seen.sourceAppId && m.title == seen.title && m.artist == seen.artist;
        // Resuming after a pause counts as a change too, so the cover is then read anew.
        const bool changed = !sameTrack || (!seen.playing && m.playing);
        auto keepSeen = [&] {
            m.thumbnail = seen.thumbnail;
            m.thumbnailId = seen.thumbnailId;
            m.thumbnailChangedAt = seen.thumbnailChangedAt;
        };
        if (!changed) {
            m.trackChangedAt = seen.trackChangedAt;
            // Once the window is over and a picture is there, it is reused, which spares reading
            // and decoding the cover in each cycle.
            if (clock_.Seconds() - m.trackChangedAt > kArtWindow && HasPixels(seen.thumbnail)) {
                keepSeen();
                return true;
            }
        } else {
            // An untitled or paused track does not start a new window; it keeps the earlier time.
            m.trackChangedAt = !m.title.empty() && m.playing ? clock_.Seconds() : seen.trackChangedAt;
        }
        SharedPixels picture;
        if (props.hasThumbnail) {
            std::vector<std::uint8_t> bytes;
            switch (session.Thumbnail(bytes)) {
            case ThumbnailRead::Failed: return false;
            case ThumbnailRead::Bytes:
                if (!bytes.empty() && bytes.size() <= kMaxThumbnailBytes) picture = host_.DecodeImage(bytes);
                break;
            case ThumbnailRead::None: break;
            }
        }
        if (HasPixels(picture)) {
            m.thumbnail = picture;
            m.thumbnailId = picture->id;
            m.thumbnailChangedAt = clock_.Seconds();
        } else if (!changed && HasPixels(seen.thumbnail)) {
            keepSeen();
        }
        // Otherwise no art: a new track never inherits the previous track's picture.
        return true;
    }

    void Publish() {
        MediaInfo& m = rec_;
        bool surface = false;
        {
            // The comparison with the published record and its replacement share one lock, so no
            // other writer can come between them.
            std::lock_guard guard(pub_.lock);
            const MediaInfo& p = pub_.live.media;
            const double now = clock_.Seconds();
            if (!p.sourceAppId.empty() && p.sourceAppId != m.sourceAppId &&
                now - MediaSelection::MediaSelectionTime.load() < kManualSwitchWindow) {
                m.trackChangedAt = p.trackChangedAt;  // the user switched sources: no new track
            } else {
                // A new track is surfaced only if it has a title and plays, and if the title, the
                // artist or the playing state differs from what is published.
                surface = !m.title.empty() && m.playing && (m.title != p.title || m.artist != p.artist || !p.playing);
                if (surface) {
                    m.trackChangedAt = now;
                    host_.ShowFirstPage();
                }
            }
            // The art changes within a track only after the position went back.
            if (m.active && HasPixels(p.thumbnail) && m.title == p.title && m.artist == p.artist &&
                m.position >= p.position) {
                // This also replaces a picture CoverArt has just read, along with its id and time.
                // A new one gets through when none was published or when the position is lower
                // than before.
                m.thumbnail = p.thumbnail;
                m.thumbnailId = p.thumbnailId;
                m.thumbnailChangedAt = p.thumbnailChangedAt;
            }
            // `p` refers to this same object, so all comparisons with the old record must be done
            // before the move.
            pub_.live.media = std::move(m);
            // After a failure the earlier list stays published rather than a partial one.
            if (listValid_) pub_.live.mediaSessions = std::move(list_);
        }
        // Called after the lock is released, because the host takes SettingsMutex and may surface
        // the island from here.
        if (surface) host_.NewTrackSurfaced();
    }

    MediaTracker& t_;
    MediaSessionSource& source_;
    MediaClock& clock_;
    MediaCycleHost& host_;
    MediaPublished pub_;
    MediaInfo rec_;
    std::vector<MediaSessionEntry> list_;
    bool listValid_ = false;
};

}  // namespace

void RunMediaCycle(MediaTracker& tracker, MediaSessionSource& source, MediaClock& clock, MediaCycleHost& host,
                   MediaPublished published) {
    // The Cycle lasts for this one call; the tracker carries serials, icons and the pick over to
    // the next.
    Cycle(tracker, source, clock, host, published).Run();
}
