/*
 * Advances small animation states and derives lyric, page-list and notice values as plain data,
 * drawing nothing. The step functions compare the current time in seconds with the time kept in
 * the caller's struct, move the value and store the new time, so a state has to be stepped on each
 * frame that shows it. In several of them a gap of 0.25 s or more counts as a fresh appearance,
 * and the value then snaps instead of animating. Their results tell the caller whether another
 * frame is needed.
 */
#include "views/media_motion.h"

#include <algorithm>
#include <cmath>

#include "settings/island_settings.h"
#include "state/live_state.h"

double SmoothstepD(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

std::vector<float> PausedDotCentres(float left, float w) {
    // Counts the dots that fit at a pitch of 4.5, then widens the cells to fill the box. A width
    // of 32 gives 7 slots, q = 6 and gap = (32 - 15) / 7, about 2.43. Below 6.5 a single dot sits
    // in the middle.
    const int slots = int(std::floor((w + 2.5f) / 4.5f));
    const int q = slots < 2 ? 0 : slots - 1;
    const float gap = (w - 2.5f * float(q)) / float(q + 1);
    std::vector<float> xs;
    for (int j = 0; j <= q; ++j) xs.push_back(left + gap / 2 + float(j) * (gap + 2.5f));
    return xs;
}

int LyricLineIndexAt(const std::vector<LyricsLine>& lines, std::int64_t pos) {
    // The binary search needs the lines sorted by startMs. With starts 1000 and 3000, pos 3000
    // gives 1 and pos 999 gives -1; of lines sharing a start, the last wins.
    const auto it = std::upper_bound(lines.begin(), lines.end(), pos,
                                     [](std::int64_t p, const LyricsLine& l) { return p < l.startMs; });
    return int(it - lines.begin()) - 1;
}

std::int64_t LyricLineEnd(const std::vector<LyricsLine>& lines, int n, std::int64_t endMs) {
    if (n < 0 || size_t(n) >= lines.size()) return 0;
    if (size_t(n) + 1 < lines.size()) return lines[size_t(n) + 1].startMs;
    return endMs >= 1 ? endMs : lines[size_t(n)].startMs + 4000;
}

float LyricLineSlideX(float xl, float bw, float width, std::int64_t pos, std::int64_t t1, std::int64_t t2) {
    double f = 0.88;
    // The line rests for the first 12 % of its time and reaches its end position at 82 %, because
    // f / 0.7 is 0 at 0.12 and 1 at 0.82. A line without length uses 0.88 and so shows its end.
    if (t2 > t1) f = std::clamp(double(pos - t1) / double(t2 - t1), 0.0, 1.0) - 0.12;
    return xl - (width - bw) * float(SmoothstepD(std::clamp(f / 0.7, 0.0, 1.0)));
}

bool StepLyricsAppear(LyricsAppear& a, double now, bool geometrySettled) {
    const bool recent = a.time >= 0 && now - a.time < 0.25;
    const float dt = recent ? float(std::clamp(now - a.time, 0.001, 0.05)) : 0.0f;
    // The time is stored while the size still changes too, so the first settled frame counts as
    // recent and ramps up from 0 instead of snapping to 1.
    a.time = now;
    if (!geometrySettled) a.level = 0;
    else a.level = recent ? std::min(1.0f, a.level + dt / 0.3f) : 1.0f;
    return !geometrySettled || a.level < 1;
}

std::int64_t LyricPositionMs(std::int64_t position, bool playing, std::uint64_t sampledAt, std::uint64_t tick,
                             int offsetMs) {
    double pos = double(position) / 1e7;
    // Both ticks become double before the subtraction, since unsigned values would wrap if the
    // sample were newer than tick. A position of 10 s sampled 200 ms ago with offset 0 ends near
    // 10690 ms, including the 0.49 s lead that applies only while playing.
    if (playing && sampledAt > 0) pos += (double(tick) - double(sampledAt)) / 1000;
    if (playing) pos += double(offsetMs) / 1000 + 0.49;
    return std::max<std::int64_t>(std::int64_t(pos * 1000), 0);
}

float RecentSkipDirection(double lastSkipTime, float dir, double now) {
    return lastSkipTime >= 0 && now - lastSkipTime < 6 ? (dir < 0 ? -1.0f : 1.0f) : 1.0f;
}

CoverStep StepCover(CoverMotion& m, double now, std::uint64_t key, const std::wstring& title, bool spinOn, float d) {
    CoverStep out;
    const double previous = m.previousDraw;
    m.previousDraw = now;
    // The first draw, a long gap or spinOn being off takes the other branch, which adopts key and
    // title without a transition.
    if (m.ready && previous >= 0 && now - previous < 0.25 && spinOn) {
        if (key != m.key) {
            // A key that changes during a transition, or changes to 0, is only recorded below; the
            // running transition is not restarted.
            if (key != 0 && m.start < 0) {
                out.keepOld = true;
                m.start = now;
                m.kind = 0;
                m.direction = d;
                m.lastStart = now;
                m.pendingSpin = -1;
            }
            m.key = key;
        }
        if (title != m.title) {
            const bool wasEmpty = m.title.empty();
            m.title = title;
            // A title that changes without its cover arms a spin that waits 0.9 s; a swap starting
            // meanwhile cancels it. The 1.6 s limit keeps a title arriving just after its cover's
            // swap from arming a second transition.
            if (!wasEmpty && !title.empty() && m.start < 0 && now - m.lastStart > 1.6) m.pendingSpin = now;
        }
        if (m.pendingSpin >= 0) {
            if (m.start >= 0) {
                m.pendingSpin = -1;
            } else if (now - m.pendingSpin >= 0.9) {
                m.pendingSpin = -1;
                out.releaseOld = true;
                m.start = now;
                m.kind = 1;
                m.direction = d;
                m.lastStart = now;
            } else {
                out.running = true;
            }
        }
    } else {
        m.ready = true;
        m.key = key;
        m.title = title;
        m.start = -1;
        m.pendingSpin = -1;
        out.releaseAll = true;
    }
    if (m.start >= 0) {
        // A transition started in this same call has u = 0, so its first frame already reports
        // progress and running.
        const double u = (now - m.start) / (m.kind == 1 ? 0.55 : 0.95);
        if (u >= 1) {
            m.start = -1;
            out.releaseOld = true;
        } else {
            out.progress = float(u);
            out.running = true;
        }
    }
    return out;
}

bool StepPageSpring(PageSpring& s, int n, int index, int mode, double now) {
    if (n <= 0) {
        s.running = false;
        return false;
    }
    const int i = std::clamp(index, 0, n - 1);
    // A resting spring has an old previous time, so its first frame uses a nominal 1/120 s.
    double dt = s.running ? std::clamp(now - s.previous, 0.001, 0.05) : 1.0 / 120;
    s.previous = now;
    // Positions from another mode or page count mean nothing here, so the spring is placed on its
    // page at rest.
    if (!s.setUp || s.mode != mode || s.count != n) {
        s.setUp = true;
        s.x = s.t = float(i);
        s.u = 0;
        s.direction = 1;
        s.mode = mode;
        s.count = n;
    }
    if (float(i) != s.t) {
        s.direction = float(i) > s.t ? 1 : -1;
        s.t = float(i);
    }
    if (s.x != s.t || s.u != 0) {
        // Steps of at most 4 ms keep the integration stable and alike at different frame rates; a
        // 0.05 s frame takes 13. The 1e-9 limit absorbs rounding left in dt.
        while (dt > 1e-9) {
            const double h = std::min(0.004, dt);
            dt -= h;
            const float a = -250 * (s.x - s.t) - 31 * s.u;
            s.u += a * float(h);
            s.x += s.u * float(h);
            // At the first and last page the position is held and outward speed removed, so an
            // overshoot never leaves the page range.
            if (s.x < 0) {
                s.x = 0;
                if (s.u < 0) s.u = 0;
            }
            if (s.x > float(n - 1)) {
                s.x = float(n - 1);
                if (s.u > 0) s.u = 0;
            }
        }
        // Snapping to exact values is what lets the exact comparisons below report the spring as
        // stopped.
        if (std::fabs(s.x - s.t) < 0.0008f && std::fabs(s.u) < 0.02f) {
            s.x = s.t;
            s.u = 0;
        }
    }
    s.running = s.x != s.t || s.u != 0;
    return s.running;
}

namespace {
bool Timed(const TimedValue& v, double now) { return v.previous >= 0 && now - v.previous < 0.25; }
double Step(const TimedValue& v, double now) { return std::clamp(now - v.previous, 0.001, 0.05); }
}  // namespace

bool StepMediaReveal(TimedValue& q, float e, bool onMediaPage, double now) {
    bool moving = false;
    // Only growth is animated, at full range in 0.26 s; a falling expansion is followed at once.
    if (!Timed(q, now) || !onMediaPage || e <= q.value) {
        q.value = e;
    } else {
        q.value = std::min(q.value + float(Step(q, now) / 0.26), e);
        moving = true;
    }
    q.previous = now;
    return moving;
}

bool StepFullReveal(TimedValue& fade, float reveal, bool timed, double now) {
    bool moving = false;
    // The fade begins only once the reveal is complete and takes 0.2 s; any smaller reveal puts it
    // back to 0.
    if (reveal >= 1) {
        if (!timed) fade.value = 1;
        else fade.value = std::min(1.0f, fade.value + float(std::clamp(now - fade.previous, 0.001, 0.05) / 0.2));
        moving = fade.value < 1;
    } else {
        fade.value = 0;
    }
    fade.previous = now;
    return moving;
}

bool StepLyricsBlend(TimedValue& b, bool on, bool shown, float H, double now) {
    if (!on) {
        b.value = 0;
        b.previous = -1;
        return false;
    }
    const float target = shown ? 1.0f : 0.0f;
    bool moving = false;
    if (H < 52) {
        b.value = target;
        // Clearing the time makes the next frame at a height of 52 or more snap to its target
        // rather than blend.
        b.previous = -1;
        return false;
    }
    if (Timed(b, now)) {
        const float step = float(Step(b, now) / 0.32);
        b.value = b.value < target ? std::min(target, b.value + step) : std::max(target, b.value - step);
        moving = b.value != target;
    } else {
        b.value = target;
    }
    b.previous = now;
    return moving;
}

bool WatchSize(SizeWatch& w, float W, float H, double now) {
    // The stored size moves only on a registered change, so slow drift adds up until it passes
    // 0.25 and restarts the 0.15 s wait.
    if (std::fabs(W - w.width) > 0.25f || std::fabs(H - w.height) > 0.25f) {
        w.width = W;
        w.height = H;
        w.changedAt = now;
    }
    return now - w.changedAt > 0.15;
}

std::vector<std::uint32_t> MediaPageList(const IslandSettings& s, bool lyricsAvailable) {
    std::vector<std::uint32_t> list;
    // Page 5 is listed at most once: in front when pinned, otherwise at the end.
    const bool first = s.lyrics && s.lyricsPinnedFirst && lyricsAvailable;
    if (first) list.push_back(5);
    list.push_back(0);
    list.push_back(1);
    if (s.weather) list.push_back(2);
    if (s.hardwareMonitor) list.push_back(3);
    if (s.fileTray) list.push_back(4);
    if (s.lyrics && lyricsAvailable && !first) list.push_back(5);
    return list;
}

std::vector<std::uint32_t> WidgetPageList(const IslandSettings& s) {
    std::vector<std::uint32_t> list{3, 0};
    if (s.weather) list.push_back(1);
    if (s.hardwareMonitor) list.push_back(2);
    if (s.fileTray) list.push_back(4);
    return list;
}

PrivacyNotice PrivacyNoticeFor(bool mic, bool cam, const std::wstring& micApp, const std::wstring& camApp) {
    PrivacyNotice n;
    if (mic && cam) {
        n.cameraColour = true;
        // One name covers both devices when the apps match or the microphone's app is unknown; two
        // different names are joined instead.
        if (!camApp.empty() && (micApp.empty() || micApp == camApp)) n.text = camApp + L" is using camera & microphone";
        else if (!camApp.empty()) n.text = camApp + L" & " + micApp + L" using camera & mic";
        else if (!micApp.empty()) n.text = micApp + L" is using camera & microphone";
        else n.text = L"Camera & microphone in use";
    } else if (cam) {
        n.cameraColour = true;
        n.text = camApp.empty() ? std::wstring(L"Camera in use") : camApp + L" is using your camera";
    } else if (mic) {
        n.text = micApp.empty() ? std::wstring(L"Microphone in use") : micApp + L" is using your microphone";
    }
    return n;
}
