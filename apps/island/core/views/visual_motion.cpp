/*
 * Turns time, track texts, audio bands and clicks into the numbers a painter needs, and draws
 * nothing itself. The two Step functions advance a state the caller keeps, once per frame; both
 * measure the gap since their previous call, so after a long pause the track change and the
 * play/pause morph are skipped instead of played late. ShapeBar takes the change progress and
 * direction that StepNowPlayingVisual leaves in its state. The triangle outlines go from corner
 * points through flattening to clipping, and the finished shapes are kept in function-local
 * statics.
 */
#include "views/visual_motion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

float Smooth(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3 - 2 * x);
}
// Cubic ease in and out. Both branches give 0.5 at x = 0.5, so the curve has no jump; 0.25 gives
// 0.0625.
float Ease(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x < 0.5f ? 4 * x * x * x : 1 - std::pow(2 - 2 * x, 3.0f) / 2;
}

std::uint64_t HashText(const std::wstring& s) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the UTF-16 units
    for (wchar_t c : s) {
        h ^= std::uint64_t(std::uint16_t(c));
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

// The factor 31 makes the order count, so swapping title and artist gives a different sum.
// Overflow simply wraps, as the type is unsigned.
std::uint64_t TrackHash(const std::wstring& title, const std::wstring& artist) {
    return HashText(title) * 31 + HashText(artist);
}

float StepNowPlayingVisual(NowPlayingVisualState& v, const std::wstring& title, const std::wstring& artist,
                           const float* bands, double now, double lastSkipTime, float lastSkipDirection) {
    const double gap = now - v.lastFrame;
    // The first frame and a gap of 0.25 s or more count as a fresh start, stepped as if 16 ms had
    // passed.
    const bool valid = v.lastFrame >= 0 && gap < 0.25;
    const double dt = valid ? gap : 0.016;
    v.lastFrame = now;
    const float g = float(std::clamp(dt, 0.001, 0.05));
    const std::uint64_t hash = TrackHash(title, artist);
    if (valid && v.initialised) {
        // An empty title leaves the old hash in place, so texts that vanish for a moment and come
        // back unchanged start no animation.
        if (hash != v.trackHash && !title.empty()) {
            v.trackHash = hash;
            // Another change within 0.35 s updates the hash but lets the running animation go on,
            // for example when the artist arrives just after the title.
            if (!(v.changeStart >= 0 && now - v.changeStart < 0.35)) {
                v.changeStart = now;
                v.changeDirection = lastSkipTime >= 0 && now - lastSkipTime < 6 ? (lastSkipDirection < 0 ? -1.0f : 1.0f) : 1.0f;
                for (int i = 0; i < 24; ++i) {
                    v.barSpeeds[size_t(i)] = 0;
                    v.barHeights[size_t(i)] *= 0.6f;
                }
            }
        }
    } else {
        // On a fresh start the current track counts as already shown, so no change animation plays
        // for it.
        v.initialised = true;
        v.trackHash = hash;
        v.changeStart = -1;
        if (!valid) {
            v.barHeights.fill(0);
            v.barSpeeds.fill(0);
            v.slow = 0;
            v.kick = 0;
        }
    }
    v.changeProgress = -1;
    if (v.changeStart >= 0) {
        const double p = (now - v.changeStart) / 1.15;
        if (p >= 1) v.changeStart = -1;
        else v.changeProgress = float(p);
    }
    // Null bands count as silence; otherwise at least four values must be readable.
    const float bass = bands ? (bands[0] + bands[1] + bands[2] + bands[3]) / 4 : 0.0f;
    // The factor 1 - exp(-g / tau) makes the followers approach at the same speed at any frame
    // rate. This slow one, with tau 0.45 s, is the average a beat must rise above.
    v.slow += float(1 - std::exp(-g / 0.45)) * (bass - v.slow);
    // A beat starts 0.04 above the average and is at full strength 0.3525 above it: (0.3525 -
    // 0.04) * 3.2 = 1.
    const float k = std::clamp((bass - v.slow - 0.04f) * 3.2f, 0.0f, 1.0f);
    v.kick = std::max(k, float(std::exp(-g / 0.18)) * v.kick);
    v.fast += float(1 - std::exp(-g / 0.07)) * (bass - v.fast);
    // In silence the phase still creeps on at 1.6 per second; with kick and fast both at 1 it runs
    // at 14.6.
    v.phase += (8 * v.kick + 5 * v.fast + 1.6f) * g;
    return g;
}

BarPlan PlanBars(float w) {
    BarPlan p;
    // Bars are nominally 2 wide with gaps of 2.5, then widened to fill w exactly. For w = 40, 42.5
    // / 4.5 gives 9 bars of (40 - 20) / 9 = 2.22.
    p.count = std::clamp(int((w + 2.5f) / 4.5f), 1, 32);
    p.width = (w - 2.5f * float(p.count - 1)) / float(p.count);
    return p;
}

LedPlan PlanLed(float w, float h) {
    LedPlan p;
    // The same scheme with gaps of 1.8 between columns and 1 between rows. A 40 by 20 area gets 9
    // columns of 2.84 and 5 rows of 3.2; small areas fall back to 3 columns or 4 rows.
    p.columns = std::min(int((w + 1.8f) / 4.4f), 14);
    if (p.columns < 4) p.columns = 3;
    p.rows = std::min(int(h / 3.6f), 8);
    if (p.rows < 5) p.rows = 4;
    p.cellWidth = (w - 1.8f * float(p.columns - 1)) / float(p.columns);
    p.cellHeight = (h - float(p.rows - 1)) / float(p.rows);
    return p;
}

namespace {
float RingAt(const float* ring, long long index) {
    long long i = index % 48;
    // The remainder of a negative index is negative in C++. BarLevel with 32 bars, count 0 and j =
    // 0 asks for -80, which becomes -32 and then entry 16.
    if (i < 0) i += 48;
    return std::clamp(ring ? ring[i] : 0.0f, 0.03f, 1.0f);
}
}  // namespace

float BarLevel(const float* ring, std::uint64_t count, int n, int j) {
    // Neighbouring bars are 4 samples apart and the last one reads 4 before count. With count 50
    // and 10 bars, bar 0 reads entry 10 and bar 9 reads entry 46.
    return RingAt(ring, (long long)(count % 48) + 48 - 4LL * n + 4LL * j);
}

float LedLevel(const float* ring, std::uint64_t count, int c, int j) {
    // Columns are 3 samples apart, so the 14 columns PlanLed allows at most span 42 of the 48
    // entries and none repeats.
    return RingAt(ring, (long long)(count % 48) + 96 - 3LL * (c - j));
}

BarShape ShapeBar(float M, float L, int n, int j, float t, float dir) {
    BarShape b;
    b.height = std::max(M * L, 3.0f);
    // A single bar is left at rest too, as its position below would divide by zero.
    if (t < 0 || n < 2) return b;
    float pos = float(j) / float(n - 1);
    if (dir < 0) pos = 1 - pos;
    // Each bar has its own clock v: the first starts at t = 0, the last at t = 0.34, and the last
    // reaches 1 just as t does.
    const float v = (t - 0.34f * pos) / 0.66f;
    float scale = 1;
    if (v < 0) {
        scale = 1;
    } else if (v < 0.22f) {
        scale = 1 - Smooth(v / 0.22f);
    } else {
        const float s = std::clamp((v - 0.22f) / 0.78f, 0.0f, 1.0f);
        // The bar shrinks to nothing by v = 0.22, then springs back past its height. Halfway along
        // at t = 0.5, v is 0.5, s is 0.36 and the scale about 1.13.
        scale = 1 - std::exp(-5.5f * s) * std::cos(9.5f * s);
        b.flash = std::exp(-6 * s);
    }
    b.height = std::max(b.height * std::clamp(scale, 0.0f, 1.5f), 2.0f);
    return b;
}

int RoundHalfAway(float v) { return int(std::lround(v)); }

bool StepTransport(TransportButtonState& s, const TransportInputs& in, double now) {
    const double dt = s.lastUpdate > 0 ? std::clamp(now - s.lastUpdate, 0.001, 0.05) : 0.016;
    s.lastUpdate = now;
    bool running = false;
    for (int i = 0; i < 3; ++i) {
        float& a = s.press[size_t(i)];
        const float target = in.pressed == i ? 1.0f : 0.0f;
        // Pressing reacts three times as fast as letting go.
        const double tau = target > a ? 0.025 : 0.075;
        a += (target - a) * float(1 - std::exp(-dt / tau));
        // The exponential never quite arrives, so the value snaps to its target; otherwise the
        // function would go on reporting a running animation.
        if (std::fabs(a - target) < 0.002f) a = target;
        else running = true;
    }
    const float target = in.playing ? 0.0f : 1.0f;
    const double previous = s.lastMorph;
    s.lastMorph = now;
    // The morph is only animated between closely spaced frames with transitions on; in other cases
    // the value jumps to the target. A reversal midway starts from the value reached, so the shape
    // doesn't jump.
    if (s.initialised && previous >= 0 && now - previous < 0.25 && in.transitions) {
        if (target != s.morphTo) {
            s.morphFrom = s.morphValue;
            s.morphTo = target;
            s.morphStart = now;
        }
    } else {
        s.initialised = true;
        s.morphValue = s.morphFrom = s.morphTo = target;
        s.morphStart = -1;
    }
    if (s.morphStart >= 0) {
        const double u = (now - s.morphStart) / 0.34;
        if (u >= 1) {
            s.morphValue = s.morphTo;
            s.morphStart = -1;
        } else {
            s.morphValue = s.morphFrom + (s.morphTo - s.morphFrom) * Ease(float(u));
            running = true;
        }
    }
    const std::uint32_t counters[2] = {in.previousClicks, in.nextClicks};
    for (int i = 0; i < 2; ++i) {
        // Comparing for inequality also catches a counter that wrapped. Several clicks between two
        // frames count as one skip, and if both counters changed, next decides the direction.
        if (counters[i] != s.seen[size_t(i)]) {
            s.seen[size_t(i)] = counters[i];
            s.lastSkipTime = now;
            s.lastSkipDirection = i == 0 ? -1.0f : 1.0f;
            double& start = s.skipStart[size_t(i)];
            // Quick clicks restart a slide only once half of its 0.46 s has passed, so it isn't
            // held at its beginning. The skip itself is recorded even without transitions.
            if (in.transitions && (start < 0 || (now - start) / 0.46 >= 0.5)) start = now;
        }
        double& start = s.skipStart[size_t(i)];
        if (start >= 0) {
            const double u = (now - start) / 0.46;
            if (u >= 1) {
                start = -1;
                s.skipProgress[size_t(i)] = -1;
            } else {
                s.skipProgress[size_t(i)] = float(u);
                running = true;
            }
        } else {
            s.skipProgress[size_t(i)] = -1;
        }
    }
    return running;
}

// Points 0 to 3 are the left bar and 4 to 7 the right one. PlayShape keeps the same order, so
// points with equal indices belong together.
const std::array<Point2, 8>& PauseShape() {
    static const std::array<Point2, 8> shape = {
        Point2{-5, -6}, {-3.6f, -6}, {-3.6f, 6}, {-5, 6}, {3.6f, -6}, {5, -6}, {5, 6}, {3.6f, 6}};
    return shape;
}

const std::array<Point2, 8>& PlayShape() {
    // The triangle and its edge midpoints pulled toward the incentre so the inradius shrinks by 1.5.
    static const std::array<Point2, 8> shape = [] {
        const Point2 A{-5.5f, -7.5f}, B{-5.5f, 7.5f}, C{7.5f, 0}, M1{1, -3.75f}, M2{1, 3.75f};
        auto len = [](Point2 p, Point2 q) { return std::hypot(double(p.x - q.x), double(p.y - q.y)); };
        const double a = len(B, C), b = len(A, C), c = len(A, B);
        const double per = a + b + c;
        const double ix = (a * A.x + b * B.x + c * C.x) / per, iy = (a * A.y + b * B.y + c * C.y) / per;
        const double area = std::fabs(double(B.x - A.x) * (C.y - A.y) - double(C.x - A.x) * (B.y - A.y)) / 2;
        const double r = 2 * area / per;
        // Scaling about the incentre by (r - 1.5) / r moves each side inward by 1.5. Here r is
        // about 4.33 and k about 0.65, which takes the left side from x = -5.5 to -4.
        const double k = (r - 1.5) / r;
        auto in = [&](Point2 p) { return Point2{float(ix + (p.x - ix) * k), float(iy + (p.y - iy) * k)}; };
        const Point2 a2 = in(A), b2 = in(B), c2 = in(C), m1 = in(M1), m2 = in(M2);
        // The triangle is split at the edge midpoints into two four-point halves; the right half
        // repeats its tip to fill the fourth point.
        return std::array<Point2, 8>{a2, m1, m2, b2, m1, c2, c2, m2};
    }();
    return shape;
}

RoundedTriangle BuildRoundedTrianglePoints(float x0) {
    RoundedTriangle t;
    t.v = {Point2{x0, -6.24f}, Point2{x0, 6.24f}, Point2{x0 + 7.8124795f, 0}};
    // These are distances from the vertex along both edges, where the corner curve begins and
    // ends; the tip on the right is cut further back.
    const float radius[3] = {1.3728f, 1.3728f, 1.7472f};
    for (int i = 0; i < 3; ++i) {
        const Point2 v = t.v[size_t(i)], next = t.v[size_t((i + 1) % 3)], prev = t.v[size_t((i + 2) % 3)];
        auto toward = [&](Point2 to) {
            const float dx = to.x - v.x, dy = to.y - v.y, l = std::hypot(dx, dy);
            return Point2{v.x + radius[i] * dx / l, v.y + radius[i] * dy / l};
        };
        t.a[size_t(i)] = toward(next);
        t.b[size_t(i)] = toward(prev);
    }
    return t;
}

std::vector<Point2> FlattenRoundedTriangle(const RoundedTriangle& t, float tol) {
    std::vector<Point2> out;
    auto quad = [&](Point2 p0, Point2 c, Point2 p1) {
        const float dx = p0.x - 2 * c.x + p1.x, dy = p0.y - 2 * c.y + p1.y;
        const int n = std::max(1, int(std::ceil(std::sqrt(std::hypot(dx, dy) / (8 * tol)))));
        // Starts at 1 because the caller has already added the curve's first point.
        for (int k = 1; k <= n; ++k) {
            const float u = float(k) / float(n), w = 1 - u;
            out.push_back({w * w * p0.x + 2 * w * u * c.x + u * u * p1.x, w * w * p0.y + 2 * w * u * c.y + u * u * p1.y});
        }
    };
    // a0, line b1, curve to a1 about V1, line b2, curve to a2 about V2, line b0, curve to a0 about V0.
    out.push_back(t.a[0]);
    out.push_back(t.b[1]);
    quad(t.b[1], t.v[1], t.a[1]);
    out.push_back(t.b[2]);
    quad(t.b[2], t.v[2], t.a[2]);
    out.push_back(t.b[0]);
    quad(t.b[0], t.v[0], t.a[0]);
    out.pop_back();  // back at a0
    return out;
}

namespace {

// Orientation-free half-plane clip (Sutherland-Hodgman) keeping points where side(p) >= 0.
template <class Side>
std::vector<Point2> Clip(const std::vector<Point2>& poly, Side side) {
    std::vector<Point2> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point2 p = poly[i], q = poly[(i + 1) % poly.size()];
        const double sp = side(p), sq = side(q);
        if (sp >= 0) out.push_back(p);
        if ((sp >= 0) != (sq >= 0)) {
            // The signs differ here, so the divisor can't be zero. Sides of 3 and -1 put the
            // crossing at 0.75 of the way from p to q.
            const float f = float(sp / (sp - sq));
            out.push_back({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f});
        }
    }
    return out;
}

// Shoelace formula; the sign tells the winding direction, which NotchedTriangleOutline relies on.
double PolygonArea(const std::vector<Point2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point2 u = p[i], w = p[(i + 1) % p.size()];
        a += double(u.x) * w.y - double(w.x) * u.y;
    }
    return a / 2;
}

}  // namespace

const std::vector<std::vector<Point2>>& NotchedTriangleOutline() {
    static const std::vector<std::vector<Point2>> pieces = [] {
        const std::vector<Point2> back = FlattenRoundedTriangle(BuildRoundedTrianglePoints(0), 0.05f);
        std::vector<Point2> front = FlattenRoundedTriangle(BuildRoundedTrianglePoints(5.62848f), 0.05f);
        // Enlarges the front triangle by 1.16 about its own centroid, x = 5.62848 + 7.8124795 / 3
        // = 8.2326; the shift is 0.16 times that.
        for (Point2& p : front) p = {1.16f * p.x - 1.317222f, 1.16f * p.y};
        const double orientation = PolygonArea(front) > 0 ? 1 : -1;
        // Back minus a convex front: piece k lies inside the front's edges before k and outside edge k.
        std::vector<std::vector<Point2>> out;
        std::vector<Point2> rest = back;
        for (size_t k = 0; k < front.size() && rest.size() >= 3; ++k) {
            const Point2 a = front[k], b = front[(k + 1) % front.size()];
            auto inside = [&](Point2 p) {
                return orientation * (double(b.x - a.x) * (p.y - a.y) - double(b.y - a.y) * (p.x - a.x));
            };
            // The part beyond this edge is final, and only the part within goes on to the next
            // edge, so pieces don't overlap. Cutting a convex shape along a line keeps both parts
            // convex. What remains after the last edge lies under the front triangle and is
            // dropped.
            std::vector<Point2> piece = Clip(rest, [&](Point2 p) { return -inside(p); });
            // Slivers left where an edge barely touches the shape are discarded.
            if (piece.size() >= 3 && std::fabs(PolygonArea(piece)) > 1e-4) out.push_back(std::move(piece));
            rest = Clip(rest, inside);
        }
        return out;
    }();
    return pieces;
}
