#include "loop/render_pacing.h"

#include <algorithm>
#include <cmath>

int ChooseFrameRate(int targetFps, int refreshHz) {
    int fps = targetFps >= 1 ? targetFps : (refreshHz >= 2 ? refreshHz : 60);
    fps = std::min(fps, 1000);
    return fps < 31 ? 30 : fps;
}

void BitmapCapacity(int width, int height, int& cw, int& ch) {
    cw = (width + 63) / 64 * 64 + 64;
    ch = (height + 31) / 32 * 32 + 32;
}

IslandRectI ContentRect(float l, float t, float r, float b, int width, int height) {
    return {std::max(0, int(std::floor(l - 28 - 4))), std::max(0, int(std::floor(t - 22 - 12))),
            std::min(width, int(std::ceil(r + 28 + 4))), std::min(height, int(std::ceil(b + 22 + 12)))};
}

IslandRectI UnionRect(const IslandRectI& a, const IslandRectI& b) {
    const bool aEmpty = a.right <= a.left || a.bottom <= a.top;
    const bool bEmpty = b.right <= b.left || b.bottom <= b.top;
    if (aEmpty) return b;
    if (bEmpty) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

std::uint8_t WindowAlpha(float opacity) { return std::uint8_t(std::clamp(opacity, 0.35f, 1.0f) * 255.0f); }

bool CursorPoll::Due(bool stampKnown, std::uint64_t inputStamp, double now) {
    if (inputStamp != stamp) {
        stamp = inputStamp;
        changedAt = now;
    }
    const bool due = !stampKnown || now - changedAt < kAfterInput || now - readAt >= kSafetyNet || now < readAt;
    if (due) readAt = now;
    return due;
}
