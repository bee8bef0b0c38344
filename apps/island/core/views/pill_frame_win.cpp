#include "views/pill_frame.h"

#include <algorithm>

namespace {

MeasureFn PillMeasure(IslandRenderer& r, const IslandSettings& s) {
    r.RebuildTextFormats(s.scale, s.fontFamily, s.textScale);
    IDWriteTextFormat* format = r.Format(TextFormatId::Clock);
    if (!format) format = r.Format(TextFormatId::Small);
    return [&r, format](const std::wstring& text, int memo) { return r.MeasureTextCached(text, format, r.memos[memo]); };
}

}  // namespace

std::wstring PillClockText(const IslandSettings& s) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return FormatClockTime(t, s.clockFollowsSystem, s.clock24h, s.showSeconds);
}

IdlePillMetrics MeasureIdlePill(IslandRenderer& r, const FrameSnapshot& snapshot, const IslandSettings& s, double now) {
    return IdlePillWidths(PillClockText(s), snapshot, s, now, PillMeasure(r, s));
}

MediaPillClockMetrics MeasureMediaPillClock(IslandRenderer& r, const IslandSettings& s) {
    return MediaPillClockWidths(PillClockText(s), s, PillMeasure(r, s));
}

void DrawIslandFrame(IslandRenderer& r, const FramePaint& p) {
    const IslandSettings& s = *p.settings;
    ID2D1RenderTarget* target = r.Target();
    if (!target) return;
    D2D1_MATRIX_3X2_F base;
    target->GetTransform(&base);
    const float w = p.rect.right - p.rect.left, h = p.rect.bottom - p.rect.top;
    const D2D1_POINT_2F centre{p.rect.left + w / 2, p.rect.top + h / 2};
    const float radius = std::min(h / 2, 34.0f * s.scale);

    // The pop grows the pill a little about its centre while hovered.
    target->SetTransform(D2D1::Matrix3x2F::Scale(p.pop, p.pop, centre) * base);
    if (auto path = r.RoundedRectPath(p.rect, radius)) {
        IslandColor fill = s.pillBgColor;
        fill.a = 1.0f;
        if (auto brush = r.SolidBrush(fill)) target->FillGeometry(path.Get(), brush);
    }
    r.backdropShapes.push_back({p.rect, radius});

    const bool idle = p.kind == ActivityKind::Idle || int(p.kind) == 13;
    const float sc = std::max(s.scale, 0.05f);
    // The clock shows on the collapsed idle pill only; it fades out as the pill grows.
    if (idle && h >= 20 * sc && h < 60 * sc && !p.clockText.empty()) {
        IDWriteTextFormat* format = r.Format(TextFormatId::Clock);
        if (!format) format = r.Format(TextFormatId::Small);
        IslandColor ink = s.textPrimaryColor;
        ink.a = 0.98f;
        if (format) {
            const float lw = w / sc, lh = h / sc;
            target->SetTransform(D2D1::Matrix3x2F::Translation(centre.x - lw / 2, centre.y - lh / 2) *
                                 D2D1::Matrix3x2F::Scale(sc * p.pop, sc * p.pop, centre) * base);
            if (auto brush = r.SolidBrush(ink)) {
                target->DrawTextW(p.clockText.c_str(), UINT32(p.clockText.size()), format, D2D1::RectF(0, 0, lw, lh),
                                  brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
            }
        }
    }
    target->SetTransform(base);
}
