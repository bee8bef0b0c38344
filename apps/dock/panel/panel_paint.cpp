// Painting of the panel with one solid brush recoloured per primitive; text and glyphs go
// through the dock's painters, so a missing family or a failed format skips only that text.
#include "panel/panel_paint.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "bar/dock_text.h"
#include "bar/gdi_painters.h"
#include "bar/item_identity.h"
#include "base/text.h"
#include "panel/status_glyph.h"

namespace vm {

using Microsoft::WRL::ComPtr;

namespace {

// Paints one frame of the panel. paint_panel builds a short-lived Frame, whose draw lays down
// shadow, body, elements, scroll bar and close button in that order, later layers covering earlier
// ones. element chooses the drawing by kind and hands sliders to slider. Coordinates are relative
// to the body's corner until the small drawing helpers add kOrigin. The brush is shared, so each
// helper sets its colour before using it. App icons come from a per-thread bitmap cache tied to
// the current render target.
struct Palette {
    D2D1_COLOR_F body, inner, outer, primary, secondary, neutral, tile, hover, separator, dim;
    float shadow;
};

// The opacity reaches only the body. The other colours have fixed alphas, mostly black over a
// light body and white over a dark one, so they tint whatever lies beneath them.
Palette palette(bool light, float opacity) {
    if (light)
        return {{0.965f, 0.965f, 0.975f, opacity}, {1, 1, 1, 0.55f},  {0, 0, 0, 0.12f},  {0, 0, 0, 0.88f},
                {0, 0, 0, 0.52f},                  {0, 0, 0, 0.17f},  {0, 0, 0, 0.05f},  {0, 0, 0, 0.065f},
                {0, 0, 0, 0.10f},                  {0, 0, 0, 0.28f},  0.05f};
    return {{0.13f, 0.13f, 0.15f, opacity}, {1, 1, 1, 0.14f},  {0, 0, 0, 0.5f},   {1, 1, 1, 0.94f},
            {1, 1, 1, 0.56f},               {1, 1, 1, 0.26f},  {1, 1, 1, 0.075f}, {1, 1, 1, 0.10f},
            {1, 1, 1, 0.13f},               {1, 1, 1, 0.28f},  0.09f};
}

// The accent is the same in both themes, which is why text and glyphs on it use kWhite instead of
// the palette's primary colour.
constexpr D2D1_COLOR_F kAccent{0.04f, 0.52f, 1.0f, 1};
constexpr D2D1_COLOR_F kWhite{1, 1, 1, 1};
constexpr D2D1_COLOR_F kSwitchShadow{0, 0, 0, 0.16f};
constexpr D2D1_COLOR_F kKnobShadow{0, 0, 0, 0.18f};
constexpr D2D1_COLOR_F kCloseHover{1.0f, 0.37f, 0.34f, 1};

constexpr const char* kGlyphCheck = "\xEE\x9C\xBE";       // U+E73E
constexpr const char* kGlyphLock = "\xEE\x9C\xAE";        // U+E72E
constexpr const char* kGlyphBrightness = "\xEE\x9C\x86";  // U+E706
constexpr const char* kGlyphBluetooth = "\xEE\x9C\x82";   // U+E702

// The margin has to hold the shadow. Its outermost ring lies 22.4 out, its stroke adds 0.85 and
// the downward shift 3, so it reaches 26.25 below the body.
constexpr float kOrigin = 28;  // the body's corner in the render target

// Owning the icon keeps its address from being reused by another icon while the entry lives, which
// is what makes lookup by pointer valid.
struct IconCacheEntry {
    std::shared_ptr<const NotificationIcon> icon;
    ComPtr<ID2D1Bitmap> bitmap;
};
// target is only compared, not owned. made counts bitmaps over the thread's lifetime and is not
// reset when the entries are cleared.
struct IconCache {
    ID2D1RenderTarget* target = nullptr;
    std::deque<IconCacheEntry> entries;
    std::size_t made = 0;
};
// One cache for each thread, so no lock is needed; a thread sees only the bitmaps it made itself.
IconCache& icon_cache() {
    thread_local IconCache cache;
    return cache;
}

// Finds or makes the bitmap for an icon, which must not be null. The returned pointer is borrowed
// from the cache and may go with a later eviction or change of target, so use it at once. Null
// means the icon cannot be drawn.
ID2D1Bitmap* icon_bitmap(ID2D1RenderTarget* target, const std::shared_ptr<const NotificationIcon>& icon) {
    IconCache& cache = icon_cache();
    // Bitmaps belong to their render target; a new target starts a new cache.
    if (cache.target != target) {
        cache.entries.clear();
        cache.target = target;
    }
    for (const IconCacheEntry& e : cache.entries)
        if (e.icon == icon) return e.bitmap.Get();
    // CreateBitmap reads width * 4 bytes for each row, so a short buffer would be read past its
    // end. Casting the width first makes the whole product std::size_t. A 32 by 32 icon needs 4096
    // bytes.
    if (icon->width == 0 || icon->height == 0 || icon->pixels.size() < std::size_t(icon->width) * icon->height * 4)
        return nullptr;
    ComPtr<ID2D1Bitmap> bitmap;
    // The pixels have to be BGRA with colour already multiplied by alpha; otherwise the edges of
    // transparent icons would come out wrong.
    const D2D1_BITMAP_PROPERTIES props =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    // A failure is not remembered, so the next paint tries again.
    if (FAILED(target->CreateBitmap(D2D1::SizeU(icon->width, icon->height), icon->pixels.data(), icon->width * 4,
                                    props, bitmap.GetAddressOf())))
        return nullptr;
    ++cache.made;
    // Makes room before adding, so there are at most 48 entries. The oldest made goes first; a
    // lookup does not renew an entry.
    if (cache.entries.size() >= 48) cache.entries.pop_front();
    cache.entries.push_back({icon, bitmap});
    return cache.entries.back().bitmap.Get();
}

// State for a single paint. It keeps references to the resources, view and status, so all three
// must outlive it.
class Frame {
public:
    // The height is the visible part of the page, not its content height; the difference between
    // them is what scrolls.
    Frame(const PanelPaintResources& r, const PanelView& view, const QuickStatus& status, float opacity)
        : r_(r), view_(view), status_(status), c_(palette(view.light, opacity)),
          text_(r.dwrite, r.target, r.text_family, r.icon_family, r.layouts), w_(panel_width(view.page)),
          h_(view.visible_height), spanish_(false) {}

    void set_spanish(bool spanish) { spanish_ = spanish; }
    void draw();

private:
    D2D1_RECT_F rect(float l, float t, float rr, float b) const {
        return D2D1::RectF(l + kOrigin, t + kOrigin, rr + kOrigin, b + kOrigin);
    }
    void fill_round(float l, float t, float rr, float b, float radius, D2D1_COLOR_F colour) {
        r_.brush->SetColor(colour);
        r_.target->FillRoundedRectangle(D2D1::RoundedRect(rect(l, t, rr, b), radius, radius), r_.brush);
    }
    void stroke_round(float l, float t, float rr, float b, float radius, float width, D2D1_COLOR_F colour) {
        r_.brush->SetColor(colour);
        r_.target->DrawRoundedRectangle(D2D1::RoundedRect(rect(l, t, rr, b), radius, radius), r_.brush, width);
    }
    void circle(float x, float y, float radius, D2D1_COLOR_F colour) {
        r_.brush->SetColor(colour);
        r_.target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(x + kOrigin, y + kOrigin), radius, radius), r_.brush);
    }
    void line(float x0, float y0, float x1, float y1, float width, D2D1_COLOR_F colour) {
        r_.brush->SetColor(colour);
        r_.target->DrawLine(D2D1::Point2F(x0 + kOrigin, y0 + kOrigin), D2D1::Point2F(x1 + kOrigin, y1 + kOrigin),
                            r_.brush, width);
    }
    void text(std::string_view s, float l, float t, float rr, float b, float size, int weight,
              DWRITE_TEXT_ALIGNMENT align, D2D1_COLOR_F colour) {
        text_.draw_text_line(s, rect(l, t, rr, b), size, static_cast<DWRITE_FONT_WEIGHT>(weight), align, colour);
    }
    // x and y are the glyph's centre, and an empty glyph draws nothing.
    void glyph(std::string_view g, float x, float y, float size, D2D1_COLOR_F colour) {
        if (!g.empty()) text_.draw_icon_glyph(g, x + kOrigin, y + kOrigin, size, colour);
    }
    // Unlike glyph, this takes the top left corner: a tile passes x0 + 16 with size 18 to centre
    // it on the circle at x0 + 25.
    void status_glyph(std::uint16_t code, float x, float y, float size, D2D1_COLOR_F colour) {
        draw_status_glyph(r_.target, code, x + kOrigin, y + kOrigin, size, GlyphColour{colour.r, colour.g, colour.b, colour.a});
    }
    std::string t(std::string_view en, std::string_view es) const { return std::string(spanish_ ? es : en); }

    void element(const PanelElement& e, float y, bool hovered);
    void slider(const PanelElement& e, float y);

    const PanelPaintResources& r_;
    const PanelView& view_;
    const QuickStatus& status_;
    Palette c_;
    TextPainter text_;
    float w_, h_;
    bool spanish_;
};

void Frame::draw() {
    // Shadow rings centred 3 pixels below the body.
    for (int i = 1; i <= 14; ++i) {
        // Rings step outwards by 1.6 with a stroke of 1.7, so they overlap slightly and leave no
        // gaps. The alpha falls off with the square: in the light theme from about 0.044 at the
        // first ring to 0.0002 at the last. The corner radius grows with c to keep the rings
        // concentric.
        const float c = 1.6f * i;
        const float a = (1 - i / 15.0f) * (1 - i / 15.0f) * c_.shadow;
        stroke_round(-c, 3 - c, w_ + c, h_ + 3 + c, 14 + c, 1.7f, {0, 0, 0, a});
    }
    fill_round(0, 0, w_, h_, 14, c_.body);
    // Offsets of half a unit put the two one-unit outlines side by side, this one just inside the
    // body's edge and the next just outside.
    stroke_round(0.5f, 0.5f, w_ - 0.5f, h_ - 0.5f, 13.5f, 1, c_.inner);
    stroke_round(-0.5f, -0.5f, w_ + 0.5f, h_ + 0.5f, 14.5f, 1, c_.outer);

    const bool notes = view_.page == PanelPage::Notifications;
    bool clipped = false;
    for (std::size_t i = 0; i < view_.elements.size(); ++i) {
        const PanelElement& e = view_.elements[i];
        float y = e.y;
        // On the notifications page only elements from 44 down scroll. The title and "Clear all"
        // lie at 12 and stay in place.
        if (notes && e.y >= 44) {
            // The clip is pushed once, at the first scrolling element, and stays until the loop
            // ends. The fixed elements must therefore come earlier in the list, as the page
            // builder places them.
            if (!clipped) {
                r_.target->PushAxisAlignedClip(rect(0, 44, 360, h_ - 1), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                clipped = true;
            }
            y -= view_.scroll;
            // Rows wholly above or below the visible area are skipped, which saves their text
            // layout. The clip handles those partly visible.
            if (view_.scroll > 0 && (y > h_ || y + e.height < 44)) continue;
        }
        const bool hovered = view_.hover.kind == PanelHover::Kind::Element && view_.hover.index == i;
        // Shared highlight for clickable rows. Tiles, "Clear all" and cards have their own shape
        // and draw their hover themselves, and sliders show none.
        if (hovered && e.action && e.action->kind != PanelActionKind::Slider && e.kind != PanelElementKind::Tile &&
            e.kind != PanelElementKind::ClearAll && e.kind != PanelElementKind::NotificationCard)
            fill_round(8, y + 1, w_ - 8, y + e.height - 1, 8, c_.hover);
        element(e, y, hovered);
    }
    // Each pushed clip must be popped before drawing ends, and the scroll bar and close button
    // below are meant to lie outside it.
    if (clipped) r_.target->PopAxisAlignedClip();

    if (notes && view_.content_height > h_ + 0.5f) {
        const float track = h_ - 56;
        // The thumb is to the track as the visible height is to the content, but at least 24 long.
        // With 480 visible of 960, the track is 424 and the thumb 212; a scroll of 240 puts its
        // top at 154, and the full 480 at 260, ending 8 above the bottom.
        const float thumb = std::max(track * h_ / view_.content_height, 24.0f);
        const float top = 48 + (track - thumb) * view_.scroll / std::max(view_.content_height - h_, 1.0f);
        fill_round(354, top, 357, top + thumb, 1.5f, c_.neutral);
    }

    const bool close_hovered = view_.hover.kind == PanelHover::Kind::Close;
    // Drawn last, so it stays on top of the elements.
    circle(w_ - 21, 28, 9, close_hovered ? kCloseHover : c_.neutral);
    const D2D1_COLOR_F x_colour = close_hovered ? kWhite : c_.secondary;
    line(w_ - 24.2f, 24.8f, w_ - 17.8f, 31.2f, 1.6f, x_colour);
    line(w_ - 24.2f, 31.2f, w_ - 17.8f, 24.8f, 1.6f, x_colour);
}

void Frame::slider(const PanelElement& e, float y) {
    const float cy = y + e.height / 2;
    const bool volume = e.slider == kSliderVolume;
    text(volume ? t("Output volume", "Volumen de salida") : t("Display brightness", "Brillo de la pantalla"), 12,
         y + 2, w_ - 12, y + 20, 11.5f, 600, DWRITE_TEXT_ALIGNMENT_LEADING, c_.secondary);
    // Stays 0 when the brightness is missing. A muted output also shows 0, whatever volume is
    // stored, and out-of-range values are clamped so the knob cannot leave the track.
    float v = 0;
    if (volume) v = status_.muted ? 0 : std::clamp(status_.volume, 0.0f, 1.0f);
    else if (status_.brightness) v = std::clamp(*status_.brightness, 0.0f, 1.0f);
    // The track sits 6 below the row's middle to leave room for the label above it.
    const float sc = cy + 6;
    if (!volume) {
        circle(26, sc, 14, kAccent);
        glyph(kGlyphBrightness, 26, sc, 13, kWhite);
    } else if (status_.muted) {
        circle(26, sc, 14, c_.neutral);
        status_glyph(1, 18, sc - 8, 16, c_.primary);
    } else {
        circle(26, sc, 14, kAccent);
        const int pct = panel_px(v * 100);
        std::uint16_t code = 1;
        // The tier goes in the high byte: a pct of 50 is tier 2, giving 0x0200. A volume of
        // exactly 0 keeps code 1, the same glyph as the muted state, while a small volume whose
        // pct is 0 gets tier 0.
        if (v > 0) code = static_cast<std::uint16_t>((pct == 0 ? 0 : pct <= 33 ? 1 : pct <= 66 ? 2 : 3) << 8);
        status_glyph(code, 18, sc - 8, 16, kWhite);
    }
    fill_round(58, sc - 3.5f, 250, sc + 3.5f, 3.5f, c_.neutral);
    // The filled part is at least 7 long, twice the corner radius, so its ends stay round. At v =
    // 0.01 it would end at 59.92 and is drawn to 65, which the knob covers.
    if (v > 0) fill_round(58, sc - 3.5f, std::max(58 + 192 * v, 65.0f), sc + 3.5f, 3.5f, kAccent);
    // The track runs from 58 over 192 units, so the knob's centre is at 154 for v = 0.5.
    const float kx = 58 + 192 * v;
    circle(kx, sc + 0.8f, 9.5f, kKnobShadow);
    circle(kx, sc, 9.5f, kWhite);
    text(std::to_string(panel_px(v * 100)) + "%", 262, sc - 10, w_ - 8, sc + 10, 11.5f, 400,
         DWRITE_TEXT_ALIGNMENT_TRAILING, c_.secondary);
}

// y already includes the scroll offset, so the cases must position by it and not by e.y. The
// hovered flag matters only to kinds that draw their own highlight.
void Frame::element(const PanelElement& e, float y, bool hovered) {
    const float h = e.height;
    const float cy = y + h / 2;
    constexpr auto lead = DWRITE_TEXT_ALIGNMENT_LEADING;
    switch (e.kind) {
        case PanelElementKind::Title:
            text(e.text, 12, y, w_ - 40, y + h, 15, 600, lead, c_.primary);
            break;
        case PanelElementKind::SectionLabel:
            text(e.text, 12, y + 2, w_ - 12, y + h, 11.5f, 600, lead, c_.secondary);
            break;
        case PanelElementKind::ToggleRow: {
            circle(28, cy, 16, e.on ? kAccent : c_.neutral);
            glyph(e.glyph, 28, cy, 14, e.on ? kWhite : c_.primary);
            text(e.text, 52, cy - 16, w_ - 64, cy + 1, 13, 600, lead, c_.primary);
            text(truncate_with_ellipsis(e.subtitle, 30), 52, cy - 1, w_ - 64, cy + 15, 11.5f, 400, lead, c_.secondary);
            fill_round(w_ - 52, cy - 12, w_ - 12, cy + 12, 12, e.on ? kAccent : c_.neutral);
            // On a panel 304 wide the switch spans 252 to 292 and the knob's centre is 280 when on
            // and 264 when off, which leaves 2 units around it at either end.
            const float kx = e.on ? w_ - 24 : w_ - 40;
            circle(kx, cy + 0.8f, 10, kSwitchShadow);
            circle(kx, cy, 10, kWhite);
            break;
        }
        case PanelElementKind::WifiNetwork: {
            if (e.connected) glyph(kGlyphCheck, 21, cy, 11, kAccent);
            // The text ends at w_ - 64 to stay clear of the lock and the signal bars, whether or
            // not the network is secured.
            text(truncate_with_ellipsis(e.text, 26), 36, y, w_ - 64, y + h, 13, e.connected ? 600 : 400, lead,
                 c_.primary);
            const int level = signal_level(e.signal);
            const float xs[] = {w_ - 29, w_ - 24.5f, w_ - 20, w_ - 15.5f};
            // Bar heights, measured up from a common base at cy + 4. A signal of 60 is level 3, so
            // three bars are solid and the tallest is dim.
            const float tops[] = {4, 7, 10, 13};
            for (int k = 0; k < 4; ++k)
                fill_round(xs[k], cy + 4 - tops[k], xs[k] + 3, cy + 4, 1.2f, level >= k + 1 ? c_.primary : c_.dim);
            if (e.secured) glyph(kGlyphLock, w_ - 41, cy, 11, c_.secondary);
            break;
        }
        case PanelElementKind::InfoRow:
            glyph(e.glyph, 22, cy, 13, c_.primary);
            text(e.text, 36, y, w_ - 12, y + h, 13, 400, lead, c_.primary);
            break;
        case PanelElementKind::AudioOutput:
            if (e.is_default) glyph(kGlyphCheck, 21, cy, 11, kAccent);
            text(truncate_with_ellipsis(e.text, 34), 36, y, w_ - 12, y + h, 13, e.is_default ? 600 : 400, lead,
                 c_.primary);
            break;
        case PanelElementKind::Link:
            text(e.text, 16, y, w_ - 12, y + h, 13, 400, lead, c_.primary);
            break;
        case PanelElementKind::Separator:
            line(12, cy, w_ - 12, cy, 1, c_.separator);
            break;
        case PanelElementKind::StatusText:
            text(e.text, 16, y, w_ - 12, y + h, 12.5f, 400, lead, c_.secondary);
            break;
        case PanelElementKind::Slider:
            slider(e, y);
            break;
        case PanelElementKind::Tile: {
            fill_round(e.x0, y, e.x1, y + h, 12, c_.tile);
            // The hover colour is translucent and goes over the tile colour, so the two add up.
            if (hovered) fill_round(e.x0, y, e.x1, y + h, 12, c_.hover);
            circle(e.x0 + 25, cy, 15, e.on ? kAccent : c_.neutral);
            const D2D1_COLOR_F g = e.on ? kWhite : c_.primary;
            // A status glyph takes precedence; the icon-font glyph is used only when the tile has
            // no code.
            if (e.status_glyph) status_glyph(*e.status_glyph, e.x0 + 16, cy - 9, 18, g);
            else glyph(e.glyph, e.x0 + 25, cy, 14, g);
            text(e.text, e.x0 + 48, cy - 16, e.x1 - 6, cy + 1, 12.5f, 600, lead, c_.primary);
            // Cut to 14 characters because the text column of a half-width tile is only 82 units
            // wide.
            text(truncate_with_ellipsis(e.subtitle, 14), e.x0 + 48, cy - 1, e.x1 - 6, cy + 15, 11, 400, lead,
                 c_.secondary);
            break;
        }
        case PanelElementKind::ClearAll:
            fill_round(e.x0, cy - 11, e.x1, cy + 11, 11, hovered ? c_.hover : c_.tile);
            text(e.text, e.x0, cy - 11, e.x1, cy + 11, 11.5f, 600, DWRITE_TEXT_ALIGNMENT_CENTER,
                 hovered ? c_.primary : c_.secondary);
            break;
        case PanelElementKind::AppHeader: {
            ID2D1Bitmap* bitmap = e.icon ? icon_bitmap(r_.target, e.icon) : nullptr;
            // Falls back to a coloured square with the app's initial when there is no icon, its
            // data is unusable or the bitmap could not be made.
            if (bitmap) {
                r_.target->DrawBitmap(bitmap, rect(14, cy - 7, 32, cy + 11), 1, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
            } else {
                fill_round(14, cy - 7, 32, cy + 11, 5, kAccent);
                text(upper_initial(e.text), 14, cy - 7, 32, cy + 11, 11, 600, DWRITE_TEXT_ALIGNMENT_CENTER, kWhite);
            }
            text(truncate_with_ellipsis(e.text, 40), 40, cy - 9, w_ - 12, cy + 13, 12, 600, lead, c_.secondary);
            break;
        }
        case PanelElementKind::NotificationCard: {
            // Cards are placed without gaps, so the painted shape stops 6 short of the element's
            // height to separate them.
            fill_round(10, y, w_ - 10, y + h - 6, 12, c_.tile);
            if (hovered) fill_round(10, y, w_ - 10, y + h - 6, 12, c_.hover);
            text(truncate_with_ellipsis(e.text, 44), 22, y + 10, w_ - 62, y + 28, 13, 600, lead, c_.primary);
            // Under the pointer the age gives way to a dismiss cross in the same corner, so the
            // two never overlap.
            if (hovered) {
                circle(w_ - 25, y + 15, 8.5f, c_.neutral);
                line(w_ - 28, y + 12, w_ - 22, y + 18, 1.5f, c_.primary);
                line(w_ - 28, y + 18, w_ - 22, y + 12, 1.5f, c_.primary);
            } else {
                text(e.age, w_ - 70, y + 10, w_ - 22, y + 28, 11, 400, DWRITE_TEXT_ALIGNMENT_TRAILING, c_.secondary);
            }
            // The box allows 16 for each line plus 1. With two lines it runs from y + 28 to y +
            // 61, inside the painted card that ends at y + 72.
            if (e.body_lines > 0)
                text_.draw_text_trimmed(truncate_with_ellipsis(e.subtitle, 160),
                                        rect(22, y + 28, w_ - 22, y + 29 + 16.0f * e.body_lines), 12, c_.secondary);
            break;
        }
        case PanelElementKind::AccessMessage:
            text_.draw_text_trimmed(e.text, rect(16, y + 4, w_ - 16, y + h - 2), 12.5f, c_.secondary);
            break;
        case PanelElementKind::BluetoothDevice: {
            circle(26, cy, 13, e.connected ? kAccent : c_.neutral);
            glyph(kGlyphBluetooth, 26, cy, 12, e.connected ? kWhite : c_.primary);
            // The button starts at w_ - 94; ending the text at w_ - 100 keeps a gap of 6 before
            // it.
            const float end = e.has_button ? w_ - 100 : w_ - 12;
            text(truncate_with_ellipsis(e.text, 24), 46, cy - 16, end, cy + 1, 13, 600, lead, c_.primary);
            const std::string state = e.connected            ? t("Connected", "Conectado")
                                      : e.connects_when_used ? t("Paired \xC2\xB7 connects when used",
                                                                 "Vinculado \xC2\xB7 se conecta al usarlo")
                                                             : t("Not connected", "Sin conexi\xC3\xB3n");
            text(state, 46, cy - 1, end, cy + 15, 11.5f, 400, lead, c_.secondary);
            if (e.has_button) {
                // Busy outranks connected in the label, so a device being disconnected reads
                // "Working" until that ends. Both states use the muted style, leaving the accent
                // for "Connect".
                const bool quiet = e.busy || e.connected;
                fill_round(w_ - 94, cy - 12, w_ - 12, cy + 12, 12, quiet ? c_.tile : kAccent);
                const std::string label = e.busy        ? t("Working\xE2\x80\xA6", "Un momento\xE2\x80\xA6")
                                          : e.connected ? t("Disconnect", "Desconectar")
                                                        : t("Connect", "Conectar");
                text(label, w_ - 94, cy - 12, w_ - 12, cy + 12, 11.5f, 600, DWRITE_TEXT_ALIGNMENT_CENTER,
                     quiet ? c_.primary : kWhite);
            }
            break;
        }
    }
}

// Characters whose upper case is longer than themselves (the full mapping's special cases).
struct SpecialUpper {
    char32_t from;
    const char* to;
};
// Needed because CharUpperBuffW converts in place and cannot lengthen a string: U+00DF becomes
// "SS" only through this table. The last entry maps its character to itself.
constexpr SpecialUpper kSpecialUpper[] = {
    {0x00DF, "SS"}, {0x0149, "\xCA\xBCN"}, {0x01F0, "J\xCC\x8C"}, {0xFB00, "FF"}, {0xFB01, "FI"},
    {0xFB02, "FL"}, {0xFB03, "FFI"},       {0xFB04, "FFL"},       {0xFB05, "ST"}, {0xFB06, "ST"},
    {0x1E9E, "\xE1\xBA\x9E"},
};

}  // namespace

// Returns the first character in upper case, or nothing for an empty name. It decodes first
// because the first byte of an accented letter is not a whole character. The result can hold
// several characters, as with "SS".
std::string upper_initial(std::string_view name) {
    const std::u32string chars = decode_utf8(name);
    if (chars.empty()) return {};
    const char32_t first = chars[0];
    for (const SpecialUpper& s : kSpecialUpper)
        if (s.from == first) return s.to;
    std::string one;
    append_utf8(one, first);
    // A character outside the basic plane becomes two UTF-16 units here, so the call below passes
    // the buffer's full size instead of 1.
    std::wstring wide = utf8_to_wide(one);
    // A character Windows cannot map keeps its own form.
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return wide_to_utf8(wide);
}

// Both counters describe the calling thread's cache, so they have to be read on the thread that
// paints.
std::size_t panel_icon_bitmaps_made() { return icon_cache().made; }
std::size_t panel_icon_cache_size() { return icon_cache().entries.size(); }

// Must run between the caller's BeginDraw and EndDraw, as it calls neither. Without a target or
// brush it draws nothing and leaves the layouts untouched.
void paint_panel(const PanelPaintResources& resources, const PanelView& view, const QuickStatus& status,
                 float body_opacity) {
    if (!resources.target || !resources.brush) return;
    Frame frame(resources, view, status, body_opacity);
    // Read on each paint for the texts the painter supplies itself, such as slider labels and
    // device states; the other texts arrive finished in the view.
    frame.set_spanish(dock_language() == 1);
    frame.draw();
    // Comes after the drawing, once for each painted frame, so all the text of this frame has been
    // requested by then. The layouts are optional.
    if (resources.layouts) resources.layouts->next_frame();
}

}  // namespace vm
