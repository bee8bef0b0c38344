// The status activities' views: progress, clipboard, notification, volume, brightness,
// battery, lock keys, device, Bluetooth, focus timer and Do Not Disturb. Brushes for fixed
// colours are made for their one fill; the rest are the renderer's role brushes, whose
// opacities carry from one drawing to the next.
#include <algorithm>
#include <cmath>

#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "views/page_frame.h"
#include "views/view_context.h"
#include "settings/translate.h"
#include "views/view_rules.h"

namespace {

// Draws one frame of a status activity: DrawStatusView picks a painter by kind, and the painter
// reads its own part of v.live, lays out shapes and text from the edges in v, and draws to the
// target. The painters share the renderer's role brushes and text formats, so an opacity or
// alignment set for one draw stays in force for the next, and the order of SetOpacity and draw
// calls matters. Helpers that change an alignment put it back. Painters often set opacities after
// their last draw, which is the state handed to whatever draws next.
constexpr float kPi = 3.14159265358979f;
const IslandColor kGood{0.19f, 0.83f, 0.38f, 1}, kBad{1, 0.27f, 0.22f, 1};
const IslandColor kChargeRed{1, 0.23f, 0.18f, 1};

// Returns a borrowed pointer to the shared brush, so a change of opacity through it reaches every
// other user. It can be null, which SetOpacity and DrawIconGlyph check for.
ID2D1SolidColorBrush* Primary(const ViewContext& v) { return v.r.Roles().primary.Get(); }
ID2D1SolidColorBrush* Secondary(const ViewContext& v) { return v.r.Roles().secondary.Get(); }

// The brush lives for this one call, so role opacities are untouched. If it cannot be made, the
// shape is skipped and the rest of the view still draws. A radius of 0 gives square corners.
void FillRounded(const ViewContext& v, const D2D1_RECT_F& rect, float radius, IslandColor c) {
    ComPtr<ID2D1SolidColorBrush> brush;
    if (SUCCEEDED(v.target()->CreateSolidColorBrush(D2D1::ColorF(c.r, c.g, c.b, c.a), brush.GetAddressOf()))) {
        v.target()->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), brush.Get());
    }
}

// The stroke is centred on the edge of the rectangle, so half the width falls outside it: a width
// of 1.5 reaches 0.75 beyond rect on each side.
void StrokeRounded(const ViewContext& v, const D2D1_RECT_F& rect, float radius, IslandColor c, float width) {
    ComPtr<ID2D1SolidColorBrush> brush;
    if (SUCCEEDED(v.target()->CreateSolidColorBrush(D2D1::ColorF(c.r, c.g, c.b, c.a), brush.GetAddressOf()))) {
        v.target()->DrawRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), brush.Get(), width);
    }
}

// The two rows beside the tile; with the countdown line they sit one unit higher.
void TwoRows(const ViewContext& v, float left, float right, const std::wstring& upper, const std::wstring& lower,
             bool fixedRows = false) {
    // Views that draw no countdown line pass fixedRows so that the setting does not move their
    // text. With cy at 20, the rows span 4 to 19 and 19 to 36; with the countdown layout they span
    // 2 to 18 and 18 to 35.
    const bool cd = v.s.statusCountdownProgress && !fixedRows;
    // The upper row takes whatever opacity Secondary has now, so callers set it just before
    // calling. Primary is set here and left at 0.9.
    DrawTextIn(v, upper, TextFormatId::Small, D2D1::RectF(left, v.cy - (cd ? 18 : 16), right, v.cy - (cd ? 2 : 1)), Secondary(v));
    SetOpacity(Primary(v), 0.95f);
    DrawTextIn(v, lower, TextFormatId::Label, D2D1::RectF(left, v.cy - (cd ? 2 : 1), right, v.cy + (cd ? 15 : 16)), Primary(v));
    SetOpacity(Primary(v), 0.9f);
}

// The same box as the lower row in TwoRows, for the views whose lower text scrolls. The numbers
// are written out in both places and must change together, or the views will no longer line up.
D2D1_RECT_F LowerRow(const ViewContext& v, float left, float right) {
    const bool cd = v.s.statusCountdownProgress;
    return D2D1::RectF(left, v.cy - (cd ? 2 : 1), right, v.cy + (cd ? 15 : 16));
}

// The off state is a faint white dot, not a missing one, so the corner is marked in both states.
void TopCornerDot(const ViewContext& v, const D2D1_RECT_F& tile, bool on) {
    FillCircle(v, D2D1::Point2F(tile.right - 5.5f, tile.top + 5.5f), 2.2f, on ? kGood : IslandColor{1, 1, 1, 0.22f});
}

// The centre is one radius in from the right and bottom edges, so the dot just touches both. It
// must be drawn after the tile and the glyph to sit on top of them.
void BadgeDot(const ViewContext& v, const D2D1_RECT_F& tile, bool good) {
    FillCircle(v, D2D1::Point2F(tile.right - 4.5f, tile.bottom - 4.5f), 4.5f, good ? kGood : kBad);
}

// The name stops at R - 46 and the state word starts at R - 44, so a long name cannot run into it.
// Primary is left at 0.95, and when off Secondary is left at 0.75.
void SingleRow(const ViewContext& v, const std::wstring& name, bool on) {
    const float left = v.textLeft();
    SetOpacity(Primary(v), 0.95f);
    DrawTextIn(v, name, TextFormatId::Label, D2D1::RectF(left, v.cy - 9, v.R - 46, v.cy + 11), Primary(v));
    if (on) {
        SetOpacity(Primary(v), 0.95f);
        DrawTextIn(v, TranslateText(L"On"), TextFormatId::Label, D2D1::RectF(v.R - 44, v.cy - 9, v.R - 14, v.cy + 11), Primary(v));
    } else {
        SetOpacity(Secondary(v), 0.75f);
        DrawTextIn(v, TranslateText(L"Off"), TextFormatId::Label, D2D1::RectF(v.R - 44, v.cy - 9, v.R - 14, v.cy + 11), Secondary(v));
    }
}

void Progress(const ViewContext& v) {
    // Falls back to the label format when the renderer has no clock format.
    TextFormatId format = v.r.Format(TextFormatId::Clock) ? TextFormatId::Clock : TextFormatId::Label;
    DrawTextIn(v, ProgressText(v.live.progress.percent), format, D2D1::RectF(v.L, v.T, v.R, v.B), Primary(v));
}

void Clipboard(const ViewContext& v) {
    const ClipboardActivity& c = v.live.clipboard;
    const D2D1_RECT_F tile = v.tile();
    const float S = v.tileSide();
    FillTile(v, tile, 0.35f * S);
    const BitmapPixels* thumb = c.thumbnail.get();
    const BitmapPixels* icon = c.sourceIcon.get();
    // An image clip needs a thumbnail with real pixels; the size checks also protect the divisions
    // below. Failing that the source icon is used, and then a glyph, which still depends on
    // whether the clip is an image.
    if (c.kind == 1 && thumb && !thumb->empty() && thumb->width > 0 && thumb->height > 0) {
        // Cover the inset tile, centred and cropped.
        const D2D1_RECT_F inset = D2D1::RectF(tile.left + 2, tile.top + 2, tile.right - 2, tile.bottom - 2);
        const float iw = inset.right - inset.left, ih = inset.bottom - inset.top;
        // The larger ratio makes the picture fill both directions. For a 28 by 28 inset and a 200
        // by 100 thumbnail the ratios are 0.14 and 0.28, so k is 0.28 and the picture becomes 56
        // by 28, with 14 units beyond the inset on the left and right for the mask to cut.
        const float k = std::max(iw / float(thumb->width), ih / float(thumb->height));
        const float dw = float(thumb->width) * k, dh = float(thumb->height) * k;
        const float icx = (inset.left + inset.right) / 2, icy = (inset.top + inset.bottom) / 2;
        const D2D1_RECT_F dest = D2D1::RectF(icx - dw / 2, icy - dh / 2, icx + dw / 2, icy + dh / 2);
        // The radius shrinks by the same 2 units as the inset, which keeps the two curves
        // parallel, and it stops at 0.
        ComPtr<ID2D1Geometry> mask = v.r.ShapeGeometry(inset, std::max(0.35f * S - 2, 0.0f), false);
        // Without a mask or layer the picture is still drawn, only not cropped. PopLayer runs only
        // after a successful push, because pushes and pops on the target must balance.
        const bool layered = mask && v.r.PushLayer(inset, mask.Get(), 1.0f);
        v.r.DrawPixels(thumb, dest, v.r.Slot(BitmapSlotId::ClipboardThumbnail), 1.0f);
        if (layered) v.r.PopLayer();
    } else if (icon && !icon->empty()) {
        DrawRoundedImage(v, icon, tile, 0.35f * S, v.r.Slot(BitmapSlotId::ClipboardIcon), 0.96f);
    } else {
        DrawIconGlyph(v, ClipboardGlyph(c.kind == 1, v.r.IconFontHasFluent()), tile);
    }
    const bool cd = v.s.statusCountdownProgress;
    const float left = v.textLeft();
    SetOpacity(Secondary(v), 0.48f);
    DrawTextIn(v, ClipboardUpperRow(c), TextFormatId::Small, D2D1::RectF(left, v.cy - (cd ? 18 : 16), v.R - 14, v.cy - (cd ? 2 : 1)), Secondary(v));
    DrawMarqueeText(v.r, ClipboardLowerRow(c), LowerRow(v, left, v.R - 14), v.r.Format(TextFormatId::Label), Primary(v),
                    SecondsSinceStart(), 34, v.r.Marquee(MarqueeSlotId::ClipboardText));
    // The line shows the share of the last 2.5 seconds still left: 1 second to go gives 0.4. The
    // clamp keeps it full when more time remains and empty once the end has passed.
    DrawCountdownLine(v, left, v.R - 14, v.B - 6, float(std::clamp(c.endTime - v.now, 0.0, 2.5) / 2.5));
    SetOpacity(Secondary(v), 0.58f);
}

void Notification(const ViewContext& v) {
    const NotificationEntry& n = v.live.notification;
    // The icon square follows the height of the island up to 32 units: a height of 40 gives 26,
    // and 46 or more gives 32. This view uses its own square instead of v.tile(), so its text
    // starts from the square's right edge and not from v.textLeft().
    const float g = std::min(v.H - 14, 32.0f);
    const D2D1_RECT_F square = D2D1::RectF(v.L + 12, v.cy - g / 2, v.L + 12 + g, v.cy + g / 2);
    FillTile(v, square, 0.26f * g);
    if (n.icon && !n.icon->empty()) DrawRoundedImage(v, n.icon.get(), square, 0.26f * g, v.r.Slot(BitmapSlotId::NotificationIcon), 1);
    else DrawIconGlyph(v, NotificationGlyph(v.r.IconFontHasFluent()), square);
    const bool cd = v.s.statusCountdownProgress;
    const float left = square.right + 14;
    SetOpacity(Secondary(v), 0.75f);
    DrawTextIn(v, n.appName, TextFormatId::Small, D2D1::RectF(left, v.cy - (cd ? 18 : 16), v.R - 14, v.cy - (cd ? 2 : 1)), Secondary(v));
    SetOpacity(Primary(v), 0.95f);
    DrawMarqueeText(v.r, NotificationLowerRow(n), LowerRow(v, left, v.R - 14), v.r.Format(TextFormatId::Label), Primary(v),
                    SecondsSinceStart(), 28, v.r.Marquee(MarqueeSlotId::NotificationText));
    SetOpacity(Primary(v), 0.9f);
    // The span is both the upper clamp bound and the divisor, so it must be above zero. The cast
    // to double is needed because std::clamp takes all three arguments as one type.
    const float span = NotificationSpan(n);
    DrawCountdownLine(v, left, v.R - 14, v.B - 6, float(std::clamp(n.endTime - v.now, 0.0, double(span)) / span));
    SetOpacity(Secondary(v), 0.5f);
}

void Volume(const ViewContext& v) {
    const VolumeActivity& vol = v.live.volume;
    DrawIconGlyph(v, VolumeGlyph(vol), D2D1::RectF(v.L + 14, v.cy - 10, v.L + 36, v.cy + 10));
    const float x0 = v.L + 46, x1 = v.R - 18;
    // The bar takes its colour from the palette, not from the Secondary brush, so the brush's
    // current opacity does not affect it.
    const IslandColor sec = v.r.palette.secondaryTextColor;
    FillRounded(v, D2D1::RectF(x0, v.cy - 2.5f, x1, v.cy + 2.5f), 2.5f, {sec.r, sec.g, sec.b, 0.28f});
    const float f = VolumeFraction(vol);
    const float right = x0 + (x1 - x0) * f;
    // A fill of half a unit or less is left out, so a fraction of 0 shows only the track. With x0
    // at 46 and x1 at 246, a fraction of 0.5 fills up to 146.
    if (right > x0 + 0.5f) {
        // Muted sound and level zero both use the faded secondary colour in place of near white.
        const bool silent = vol.level == 0 || vol.muted;
        FillRounded(v, D2D1::RectF(x0, v.cy - 2.5f, right, v.cy + 2.5f), 2.5f,
                    silent ? IslandColor{sec.r, sec.g, sec.b, 0.45f} : IslandColor{1, 1, 1, 0.95f});
    }
    SetOpacity(Secondary(v), 0.58f);
}

void Brightness(const ViewContext& v) {
    const D2D1_RECT_F tile = v.tile();
    const float left = v.textLeft();
    FillTile(v, tile, 0.35f * v.tileSide());
    DrawIconGlyph(v, 0xE706, tile);
    SetOpacity(Secondary(v), 0.5f);
    DrawTextIn(v, TranslateText(L"Brightness"), TextFormatId::Small, D2D1::RectF(left, v.cy - 13, v.R - 58, v.cy + 3), Secondary(v));
    SetOpacity(Primary(v), 0.95f);
    DrawTextIn(v, PercentText(v.live.brightness.level), TextFormatId::Small, D2D1::RectF(v.R - 58, v.cy - 13, v.R - 14, v.cy + 3), Primary(v));
    SetOpacity(Primary(v), 0.9f);
    // The level is a percentage, so 65 becomes 0.65; the clamp keeps values outside 0 to 100
    // within the track.
    DrawProgressTrack(v.r, D2D1::RectF(left, v.cy + 7, v.R - 14, v.cy + 12),
                      std::clamp(float(v.live.brightness.level) / 100, 0.0f, 1.0f), 2.5f);
    // Leaves the shared accent brush opaque for its next user.
    SetOpacity(v.r.Roles().accent.Get(), 1.0f);
    SetOpacity(Secondary(v), 0.58f);
}

void Battery(const ViewContext& v) {
    const BatteryActivity& b = v.live.battery;
    const D2D1_RECT_F tile = v.tile();
    const float S = v.tileSide();
    FillTile(v, tile, 0.35f * S);
    // The battery outline scales with the tile and is centred on cy. For a side of 32 it starts 8
    // units in and is 14.4 wide and 14.08 high; the terminal is then added at x1, to the right of
    // the outline.
    const float x0 = tile.left + 0.25f * S, y0 = v.cy - 0.22f * S, x1 = x0 + 0.45f * S, y1 = y0 + 0.44f * S;
    const IslandColor body{1, 1, 1, 0.85f};
    StrokeRounded(v, D2D1::RectF(x0, y0, x1, y1), 2, body, 1.5f);
    FillRounded(v, D2D1::RectF(x1, v.cy - 3, x1 + 2.5f, v.cy + 3), 0, body);
    // Low charge wins over mains power, so a low battery on the charger is still red.
    const IslandColor charge = b.low ? kChargeRed : b.onAc ? kGood : IslandColor{1, 1, 1, 0.95f};
    // The fill sits 2 units inside the outline, so its full width is the body less 4. For a side
    // of 32 that is 10.4, and 50 percent fills 5.2.
    FillRounded(v, D2D1::RectF(x0 + 2, y0 + 2, x0 + 2 + (0.45f * S - 4) * std::clamp(float(b.percent) / 100, 0.0f, 1.0f), y1 - 2), 1, charge);
    SetOpacity(Secondary(v), 0.5f);
    // Passes true because this view has no countdown line to make room for.
    TwoRows(v, v.textLeft(), v.R - 14, BatteryUpperRow(b), BatteryLowerRow(b), true);
}

// The tile holds a letter in the heading format instead of an icon glyph, so it does not depend on
// the icon font being installed.
void LockKeys(const ViewContext& v) {
    const LockKeysTexts k = LockKeysView(v.live.lockKeys);
    const D2D1_RECT_F tile = v.tile();
    FillTile(v, tile, 0.35f * v.tileSide());
    SetOpacity(Primary(v), 0.95f);
    DrawTextIn(v, k.letter, TextFormatId::Heading, tile, Primary(v));
    TopCornerDot(v, tile, k.on);
    SingleRow(v, k.name, k.on);
}

void Device(const ViewContext& v) {
    const DeviceActivity& d = v.live.device;
    const D2D1_RECT_F tile = v.tile();
    FillTile(v, tile, 0.35f * v.tileSide());
    DrawIconGlyph(v, DeviceGlyph(v.r.IconFontHasFluent()), tile);
    // The badge is green when removed is 0 and red for any other value.
    BadgeDot(v, tile, d.removed == 0);
    SetOpacity(Secondary(v), 0.5f);
    TwoRows(v, v.textLeft(), v.R - 14, DeviceUpperRow(d), DeviceLowerRow(d));
    // The divisor matches the upper clamp bound of 3 seconds, so 1.5 seconds left gives a half
    // line.
    DrawCountdownLine(v, v.textLeft(), v.R - 14, v.B - 6, float(std::clamp(d.endTime - v.now, 0.0, 3.0) / 3));
    SetOpacity(Secondary(v), 0.58f);
}

void Bluetooth(const ViewContext& v) {
    const BluetoothDeviceInfo& b = v.live.bluetooth;
    const D2D1_RECT_F tile = v.tile();
    FillTile(v, tile, 0.35f * v.tileSide());
    DrawIconGlyph(v, BluetoothGlyph(b.kind), tile);
    BadgeDot(v, tile, b.connected);
    // The battery column needs both a device that qualifies and the user's setting. When it is
    // shown the text ends at R - 62, clear of the percentage box, which starts at R - 56.
    const bool shown = BluetoothBatteryShown(b, v.s.bluetoothShowBattery);
    const float right = shown ? v.R - 62 : v.R - 14;
    SetOpacity(Secondary(v), 0.5f);
    TwoRows(v, v.textLeft(), right, BluetoothUpperRow(b), BluetoothLowerRow(b));
    if (shown) {
        const bool cd = v.s.statusCountdownProgress;
        // The column is centred on a. The body is 16 wide and the terminal 1.6, together 17.6, so
        // starting 8.8 to the left puts the whole symbol in the middle above the number.
        const float a = v.R - 31, x0 = a - 8.8f, y = v.cy - (cd ? 10 : 9);
        const IslandColor body{1, 1, 1, 0.75f};
        StrokeRounded(v, D2D1::RectF(x0, y - 4.25f, x0 + 16, y + 4.25f), 1.5f, body, 1.2f);
        FillRounded(v, D2D1::RectF(x0 + 16, y - 2, x0 + 17.6f, y + 2), 0, body);
        const float level = std::clamp(float(b.battery) / 100, 0.0f, 1.0f);
        // The full inner width is 13, the body less 1.5 on each side. A charge of 20 fills 2.6 and
        // is still red; 21 turns near white.
        FillRounded(v, D2D1::RectF(x0 + 1.5f, y - 2.75f, x0 + 1.5f + 13 * level, y + 2.75f), 0.8f,
                    b.battery <= 20 ? kChargeRed : IslandColor{1, 1, 1, 0.92f});
        // A missing format drops only the number; the battery symbol is already drawn.
        if (IDWriteTextFormat* small = v.r.Format(TextFormatId::Small)) {
            // The format is shared by all small text, so the centring must be undone after this
            // draw or later rows would be centred too.
            small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
            SetOpacity(Primary(v), 0.85f);
            DrawTextIn(v, PercentText(b.battery), TextFormatId::Small,
                       D2D1::RectF(a - 25, v.cy - (cd ? 2 : 1), a + 25, v.cy + (cd ? 14 : 15)), Primary(v), false);
            small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        }
    }
    DrawCountdownLine(v, v.textLeft(), v.R - 14, v.B - 6, float(std::clamp(b.endTime - v.now, 0.0, 4.0) / 4));
    SetOpacity(Secondary(v), 0.58f);
    SetOpacity(Primary(v), 0.9f);
}

void Timer(const ViewContext& v) {
    const FocusTimerState& t = v.live.timer;
    // Both values come from the same v.now, so the time text and the ring describe the same
    // moment.
    const double remaining = TimerRemaining(t, v.now);
    const float p = TimerProgress(t, v.now);
    const D2D1_RECT_F tile = v.tile();
    const float S = v.tileSide();
    FillTile(v, tile, 0.35f * S);
    const float tcx = (tile.left + tile.right) / 2, rho = 0.3f * S;
    const IslandColor track = v.r.palette.tileColor;
    ComPtr<ID2D1SolidColorBrush> ringBrush;
    if (SUCCEEDED(v.target()->CreateSolidColorBrush(D2D1::ColorF(track.r, track.g, track.b, track.a), ringBrush.GetAddressOf()))) {
        v.target()->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(tcx, v.cy), rho, rho), ringBrush.Get(), 2);
    }
    const RingPlan plan = TimerRingPlan(p);
    // A finished timer is red even if it was a break; otherwise breaks are green and focus time is
    // orange.
    const IslandColor arcColour = t.done ? kChargeRed : t.isBreak ? kGood : IslandColor{1.0f, 0.58f, 0.0f, 1};
    ComPtr<ID2D1PathGeometry> arc;
    ComPtr<ID2D1GeometrySink> sink;
    ComPtr<ID2D1SolidColorBrush> arcBrush;
    // With no progress there is no arc, and only the track ring drawn above remains.
    if (p > 0 && SUCCEEDED(v.r.Factory()->CreatePathGeometry(arc.GetAddressOf())) && SUCCEEDED(arc->Open(sink.GetAddressOf()))) {
        sink->BeginFigure(D2D1::Point2F(tcx, v.cy - rho), D2D1_FIGURE_BEGIN_HOLLOW);
        for (int i = 1; i <= plan.segments; ++i) {
            // Subtracting a quarter turn starts the arc at the top, and since y grows downwards,
            // rising angles run clockwise. With a sweep of pi in 4 segments, the second point has
            // angle 0, the rightmost point, and the fourth has pi / 2, the bottom.
            const float a = float(i) * plan.sweep / float(plan.segments) - kPi / 2;
            sink->AddLine(D2D1::Point2F(tcx + rho * std::cos(a), v.cy + rho * std::sin(a)));
        }
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        // A path geometry can be drawn only once its sink has closed without error, so the draw
        // depends on Close as well as on the brush.
        if (SUCCEEDED(sink->Close()) &&
            SUCCEEDED(v.target()->CreateSolidColorBrush(D2D1::ColorF(arcColour.r, arcColour.g, arcColour.b, 1), arcBrush.GetAddressOf()))) {
            v.target()->DrawGeometry(arc.Get(), arcBrush.Get(), 2.4f);
        }
    }
    // Two pause bars mark a timer that is active but neither running nor done. Each is 1.8 wide,
    // with a gap of 1.6 centred in the ring.
    if (t.active && !t.running && !t.done) {
        const IslandColor bar{1, 1, 1, 0.9f};
        FillRounded(v, D2D1::RectF(tcx - 2.6f, v.cy - 0.105f * S, tcx - 0.8f, v.cy + 0.105f * S), 0, bar);
        FillRounded(v, D2D1::RectF(tcx + 0.8f, v.cy - 0.105f * S, tcx + 2.6f, v.cy + 0.105f * S), 0, bar);
    }
    SetOpacity(Secondary(v), 0.5f);
    // Fixed rows again, since the ring shows the progress and no countdown line is drawn.
    TwoRows(v, v.textLeft(), v.R - 14, TimerUpperRow(t), TimerText(remaining), true);
    SetOpacity(Secondary(v), 0.58f);
}

void DoNotDisturb(const ViewContext& v) {
    const DoNotDisturbActivity& d = v.live.doNotDisturb;
    const D2D1_RECT_F tile = v.tile();
    FillTile(v, tile, 0.35f * v.tileSide());
    DrawIconGlyph(v, DoNotDisturbGlyph(d.quietOn), tile);
    TopCornerDot(v, tile, d.quietOn);
    SingleRow(v, TranslateText(L"Do Not Disturb"), d.quietOn);
    // This line sits at B - 4, lower than the B - 6 of the other views with a countdown.
    DrawCountdownLine(v, v.textLeft(), v.R - 14, v.B - 4, float(std::clamp(d.endTime - v.now, 0.0, 3.0) / 3));
    // SingleRow leaves different opacities for on and off; these two calls end the view with the
    // same values in either case.
    SetOpacity(Secondary(v), 0.58f);
    SetOpacity(Primary(v), 0.9f);
}

}  // namespace

// Accepts null, so callers can pass a role brush without checking that it exists.
void SetOpacity(ID2D1SolidColorBrush* brush, float opacity) {
    if (brush) brush->SetOpacity(opacity);
}

void FillTile(const ViewContext& v, const D2D1_RECT_F& rect, float radius) {
    if (ID2D1SolidColorBrush* tile = v.r.Roles().tile.Get()) {
        v.target()->FillRoundedRectangle(D2D1::RoundedRect(rect, radius, radius), tile);
    }
}

// Nothing is drawn when the icon font is absent, which leaves the tile blank. The code is sent as
// a string of length 1, so it must fit in one UTF-16 unit. Any opacity a caller gave Primary is
// lost: it is 0.9 after a successful draw, so set it after this call, not before.
void DrawIconGlyph(const ViewContext& v, wchar_t code, const D2D1_RECT_F& box, float opacity) {
    IDWriteTextFormat* format = v.r.Format(TextFormatId::Icon);
    ID2D1SolidColorBrush* ink = Primary(v);
    if (!format || !ink || !v.r.IconFontInstalled()) return;
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    ink->SetOpacity(opacity);
    v.target()->DrawTextW(&code, 1, format, box, ink, D2D1_DRAW_TEXT_OPTIONS_CLIP);
    ink->SetOpacity(0.9f);
    // Other users of the icon format expect leading and near alignment, so both are restored.
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
}

void DrawTextIn(const ViewContext& v, const std::wstring& text, TextFormatId id, const D2D1_RECT_F& rect,
                ID2D1SolidColorBrush* brush, bool clip) {
    // Laid out once per text and box, not every frame.
    v.r.DrawTextBox(text, v.r.Format(id), rect, brush, clip);
}

void FillCircle(const ViewContext& v, D2D1_POINT_2F c, float radius, IslandColor colour) {
    ComPtr<ID2D1SolidColorBrush> brush;
    if (SUCCEEDED(v.target()->CreateSolidColorBrush(D2D1::ColorF(colour.r, colour.g, colour.b, colour.a), brush.GetAddressOf()))) {
        v.target()->FillEllipse(D2D1::Ellipse(c, radius, radius), brush.Get());
    }
}

// The image is drawn into a box 2 units inside rect, which leaves a rim of the tile visible.
// Unlike the clipboard thumbnail, the box is used as it is, without fitting it to the image's
// proportions. If no mask or layer can be had, the image appears with square corners.
void DrawRoundedImage(const ViewContext& v, const BitmapPixels* image, const D2D1_RECT_F& rect, float radius,
                      BitmapSlot& slot, float opacity) {
    if (!image || image->empty()) return;
    const D2D1_RECT_F inset = D2D1::RectF(rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2);
    ComPtr<ID2D1Geometry> mask = v.r.ShapeGeometry(inset, std::max(radius - 2, 0.0f), false);
    const bool layered = mask && v.r.PushLayer(inset, mask.Get(), 1.0f);
    v.r.DrawPixels(image, inset, slot, opacity);
    if (layered) v.r.PopLayer();
}

void DrawStatusView(const ViewContext& v, ActivityKind kind) {
    switch (kind) {
        case ActivityKind::Progress: Progress(v); break;
        case ActivityKind::Clipboard: Clipboard(v); break;
        case ActivityKind::Notification: Notification(v); break;
        case ActivityKind::Volume: Volume(v); break;
        case ActivityKind::Brightness: Brightness(v); break;
        case ActivityKind::Battery: Battery(v); break;
        case ActivityKind::LockKeys: LockKeys(v); break;
        case ActivityKind::Device: Device(v); break;
        case ActivityKind::Bluetooth: Bluetooth(v); break;
        case ActivityKind::Timer: Timer(v); break;
        case ActivityKind::DoNotDisturb: DoNotDisturb(v); break;
        // Kinds that are not status activities draw nothing here.
        default: break;
    }
}
