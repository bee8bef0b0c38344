/*
 * Works out the texts, fractions, scales and per-frame states used by the media page and its
 * lyrics view, leaving drawing to the caller. The session switch is a small state machine stepped
 * once per frame: it fades the old session out, commits the pick, waits for the live session to
 * match and fades the new one in. KaraokeFraction takes line ends from LyricLineEnd, and the
 * scroll spring and wave energy keep their state in variables the caller owns.
 */
#include "views/media_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/draw_rules.h"

std::wstring FormatTrackTime(double seconds) {
    // The negated comparison also catches NaN. Seconds are cut, not rounded: 59.9 gives 0:59, and
    // 3725 gives 62:05.
    if (!(seconds > 0) || !std::isfinite(seconds)) return L"0:00";
    const long long whole = (long long)seconds;
    wchar_t text[32];
    std::swprintf(text, 32, L"%lld:%02lld", whole / 60, whole % 60);
    return text;
}

ProgressTimes ComputeProgressTimes(std::int64_t position, std::int64_t duration, bool playing,
                                   std::uint64_t sampledAt, std::uint64_t nowTick, bool dragging, float dragFraction) {
    ProgressTimes t;
    double pos = double(position) / 1e7;
    if (playing && sampledAt > 0) pos += (double(nowTick) - double(sampledAt)) / 1000.0;
    t.duration = double(duration) / 1e7;
    // While dragging, the pointer's fraction replaces the playback position in both the bar and
    // the texts.
    if (dragging) {
        const float f = std::isfinite(dragFraction) ? std::clamp(dragFraction, 0.0f, 1.0f) : 0.0f;
        t.fraction = f;
        t.elapsed = f * t.duration;
    } else {
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow.
        t.elapsed = std::clamp(pos, 0.0, std::max(t.duration, 0.0));
        t.fraction = t.duration > 0 ? float(t.elapsed / t.duration) : 0.0f;
    }
    t.elapsedText = FormatTrackTime(t.elapsed);
    t.remainingText = L"-" + FormatTrackTime(t.duration - t.elapsed);
    return t;
}

std::vector<int> VisibleChips(int count, int shown) {
    std::vector<int> chips;
    if (count <= 3) {
        for (int i = 0; i < count; ++i) chips.push_back(i);
        return chips;
    }
    // Session 0 keeps the first place, and max stops it from appearing twice. Five sessions with 3
    // shown give 0, 3, -1; with 0 shown they give 0, 1, -1.
    return {0, std::max(shown, 1), -1};
}

SessionSwitchStep StepSessionSwitch(SessionSwitchFade& F, const SessionSwitchInput& in, double now,
                                    const std::function<void(const std::wstring&)>& pick) {
    SessionSwitchStep out;
    auto end = [&] {
        // Only phase 1 still owes its pick; phases 2 and 3 are entered after it was made.
        if (F.phase == 1) pick(F.pending);
        F.phase = 0;
    };
    // After more than 0.5 s without a frame the switch is finished at once rather than resumed
    // halfway.
    if (F.phase != 0 && F.lastDrawn >= 0 && now - F.lastDrawn > 0.5) end();
    F.lastDrawn = now;
    if (!in.transitions && F.phase != 0) end();
    // A request arriving during the fade-in leaves seen untouched, so it is taken up on the first
    // frame after that fade ends. During the fade-out it only replaces pending, and the fade
    // carries on.
    if (in.serial != F.seen && F.phase != 3) {
        F.seen = in.serial;
        F.pending = in.requested;
        F.direction = in.direction >= 0 ? 1.0f : -1.0f;
        if (!in.transitions) {
            pick(F.pending);
        } else if (F.phase == 2) {
            pick(F.pending);
            F.phaseStart = now;
        } else if (F.phase == 0) {
            F.phase = 1;
            F.phaseStart = now;
        }
    }
    const double t = now - F.phaseStart;
    switch (F.phase) {
        case 1: {
            // Halfway through, u = 0.5 gives opacity 0.75 and an offset of 3.5 against the
            // direction.
            const float u = std::clamp(float(t / 0.17), 0.0f, 1.0f);
            out.opacity = 1 - u * u;
            out.offset = -14 * F.direction * u * u;
            if (u >= 1) {
                pick(F.pending);
                F.phase = 2;
                F.phaseStart = now;
                out.opacity = 0;
            }
            break;
        }
        case 2:
            out.opacity = 0;
            out.offset = -14 * F.direction;
            // The 1.5 s limit brings the page back even if the picked session never becomes the
            // shown one.
            if (in.shownAppId == F.pending || t > 1.5) {
                out.forget = true;
                F.phase = 3;
                F.phaseStart = now;
            }
            break;
        case 3: {
            const float u = std::clamp(float(t / 0.24), 0.0f, 1.0f);
            // The new content enters from the side opposite to the exit and slows as it lands: at
            // u = 0.5, e is 0.875 and the offset 1.75.
            const float e = 1 - (1 - u) * (1 - u) * (1 - u);
            out.opacity = e;
            out.offset = 14 * F.direction * (1 - e);
            if (u >= 1) {
                F.phase = 0;
                out.opacity = 1;
                out.offset = 0;
            }
            break;
        }
        default: break;
    }
    out.animating = F.phase != 0;
    return out;
}

bool StepWaveEnergy(WaveEnergy& E, bool playing, double now) {
    const float target = playing ? 1.0f : 0.0f;
    bool moving = false;
    if (E.last < 0 || now - E.last >= 0.25) {
        E.value = target;
    } else {
        // The exponential step, with a time constant of 0.16 s, gives the same curve at different
        // frame rates; the 0.004 snap ends it.
        E.value += (target - E.value) * (1 - float(std::exp(-(now - E.last) / 0.16)));
        if (std::fabs(target - E.value) < 0.004f) E.value = target;
        else moving = true;
    }
    E.last = now;
    return moving;
}

std::wstring SourceLineText(const std::wstring& pattern, const std::wstring& source) {
    std::wstring text = pattern;
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, source);
    return text;
}

#include "state/live_state.h"
#include "views/media_motion.h"

float KaraokeFraction(const std::vector<LyricsLine>& lines, int index, std::int64_t posMs, std::int64_t durationMs) {
    if (index < 0 || size_t(index) >= lines.size()) return 0;
    const std::int64_t s = lines[size_t(index)].startMs;
    const std::int64_t e = LyricLineEnd(lines, index, durationMs);
    // Lines sharing a start time have no length; returning here also avoids dividing by zero.
    if (e <= s) return 1;
    return std::clamp(float(double(posMs - s) / double(e - s)), 0.0f, 1.0f);
}

bool BuildLetterBoxes(const std::vector<LetterCluster>& clusters, float top, float height,
                      const std::function<std::pair<float, float>(unsigned, unsigned)>& extent,
                      std::vector<LetterBox>& boxes) {
    boxes.clear();
    bool any = false;
    unsigned at = 0;
    for (const LetterCluster& c : clusters) {
        LetterBox b;
        b.position = at;
        b.length = c.length;
        // Whitespace, empty and unmeasured clusters still get an entry with skip set, so box
        // indexes match cluster indexes and at stays in step with the text.
        if (c.length > 0 && !c.whitespace) {
            const auto [left, width] = extent(at, c.length);
            if (width > 0 && std::isfinite(left)) {
                b.skip = false;
                b.left = left;
                b.right = left + width;
                b.top = top;
                b.bottom = top + height;
                any = true;
            }
        }
        boxes.push_back(b);
        at += c.length;
    }
    return any;
}

void StepLyricsScroll(float& position, float& velocity, float target, double dt) {
    if (std::fabs(position - target) > 8) {
        position = target;
        velocity = 0;
    }
    double left = dt;
    while (left > 1e-9) {
        const double h = std::min(0.004, left);
        // Velocity is updated first and the position then uses the new value, which keeps this
        // spring steady at steps of up to 4 ms.
        velocity += float(((position - target) * -190.0 + velocity * -26.0) * h);
        position += float(velocity * h);
        left -= h;
    }
    if (std::fabs(position - target) < 0.0015f && std::fabs(velocity) < 0.01f) {
        position = target;
        velocity = 0;
    }
}

float LyricsViewLineScale(float f, float w, float available) {
    float s = 0.8f + 0.28f * f;
    // With f = 1, w = 300 and 270 available, s = 1.08 would need 324, so it drops to 270 / 300 =
    // 0.9.
    if (w > 0 && available < s * w) s = std::max(0.62f * s, available / w);
    return s;
}

float LyricsViewLineOffset(float d) {
    const float a = std::fabs(d);
    // The neighbouring line is 25 away and each further one adds 14, so d = 3 gives 53. Both
    // formulas meet at 25.
    const float off = a <= 1 ? 25 * a : 25 + 14 * (a - 1);
    return d < 0 ? -off : off;
}
