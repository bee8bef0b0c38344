// Status glyphs in units of a 24 x 24 box, drawn with the panels' glyph painter.
#include "panel/status_glyph.h"

#include <wrl/client.h>

#include <algorithm>

#include "bar/gdi_painters.h"

namespace vm {

namespace {

void speaker(GlyphPainter& p) {
    p.draw_figure({2.5f, 9}, {{{6.5f, 9}}, {{11.5f, 4.5f}}, {{11.5f, 19.5f}}, {{6.5f, 15}}, {{2.5f, 15}}},
                  true, 1.0f, 1.2f);
}

// The level is the count of bright arcs: 2 gives full strength to radii 3.6 and 6.9 and leaves
// 10.2 at 0.24. Zero dims all three, and anything above 3 looks like 3.
void waves(GlyphPainter& p, std::uint8_t level) {
    const float radii[] = {3.6f, 6.9f, 10.2f};
    for (int i = 0; i < 3; ++i)
        p.stroke_arc(11, 12, radii[i], 48, 132, level >= i + 1 ? 1.0f : 0.24f);
}

// The dot drawn by the caller stands for level 1, so the first arc needs level 2. Level 3
// brightens radii 5 and 9.5 and leaves 14 at 0.3. With off set the level no longer matters.
void wifi_arcs(GlyphPainter& p, std::uint8_t level, bool off) {
    const float radii[] = {5, 9.5f, 14};
    for (int i = 0; i < 3; ++i) {
        const bool bright = !off && level >= i + 2;
        p.stroke_arc(12, 19, radii[i], -45, 45, bright ? 1.0f : 0.3f);
    }
}

void bell(GlyphPainter& p, bool badge, GlyphColour colour) {
    const std::vector<GlyphSegment> outline = {
        {{6.25f, 15}},
        {{6.25f, 10.75f}},
        {{12, 4.75f}, true, {6.25f, 7.2f}, {8.8f, 4.75f}},
        {{17.75f, 10.75f}, true, {15.2f, 4.75f}, {17.75f, 7.2f}},
        {{17.75f, 15}},
        {{19.5f, 17}},
    };
    p.draw_figure({4.5f, 17}, outline, true, 0, 2);
    p.stroke_arc(12, 17.6f, 2.6f, 110, 250, 1);
    if (badge) {
        // The painter keeps one current colour, so the red must be replaced by the caller's colour
        // afterwards, or later strokes would be red too.
        p.set_colour(1.0f, 0.27f, 0.23f, 1);
        p.fill_circle(18.5f, 5.5f, 3.6f, 1);
        p.set_colour(colour.r, colour.g, colour.b, colour.a);
    }
}

}  // namespace

void draw_status_glyph(ID2D1RenderTarget* target, std::uint16_t code, float x, float y, float size,
                       GlyphColour colour) {
    if (!target) return;
    // A code of 0x0203 splits into kind 3 and level 2, which is Wi-Fi with its dot and one bright
    // arc.
    const std::uint8_t kind = code & 0xFF;
    const std::uint8_t high = static_cast<std::uint8_t>(code >> 8);
    if (kind > 8) return;
    // GetFactory hands back an added reference, which the ComPtr releases on return.
    Microsoft::WRL::ComPtr<ID2D1Factory> factory;
    target->GetFactory(factory.GetAddressOf());
    // Coordinates below are in 24ths of the size, so a size of 48 draws each unit 2 wide.
    GlyphPainter p(target, factory.Get(), size / 24.0f, {x, y});
    p.set_colour(colour.r, colour.g, colour.b, colour.a);
    switch (kind) {
    case 0:
    case 6:
        speaker(p);
        waves(p, high);
        break;
    case 1:
        speaker(p);
        p.stroke_polyline({{15, 9.5f}, {20.5f, 14.5f}});
        p.stroke_polyline({{20.5f, 9.5f}, {15, 14.5f}});
        break;
    case 2: p.stroke_polyline({{6.5f, 15}, {12, 9.5f}, {17.5f, 15}}); break;
    case 3:
        p.fill_circle(12, 19, 1.7f, 1);
        // Level 0 is raised to 1 and still shows a bright dot; the fully dimmed look belongs to
        // kind 4.
        wifi_arcs(p, std::clamp<std::uint8_t>(high, 1, 4), false);
        break;
    case 4:
        p.fill_circle(12, 19, 1.7f, 0.3f);
        wifi_arcs(p, 0, true);
        p.stroke_polyline({{4.5f, 4.5f}, {19.5f, 19.5f}});
        break;
    case 5:
        p.stroke_rounded_rect(9, 3, 15, 8.5f, 1.6f, 1.7f);
        p.stroke_rounded_rect(2.5f, 15.5f, 8.5f, 21, 1.6f, 1.7f);
        p.stroke_rounded_rect(15.5f, 15.5f, 21.5f, 21, 1.6f, 1.7f);
        p.stroke_polyline({{12, 8.5f}, {12, 12}});
        p.stroke_polyline({{5.5f, 15.5f}, {5.5f, 12}, {18.5f, 12}, {18.5f, 15.5f}});
        break;
    case 7:
        p.stroke_rounded_rect(3, 4, 21, 10.5f, 3.25f, 1.7f);
        p.stroke_rounded_rect(3, 13.5f, 21, 20, 3.25f, 1.7f);
        p.fill_circle(17.75f, 7.25f, 1.9f, 1);
        p.fill_circle(6.25f, 16.75f, 1.9f, 1);
        break;
    // Bit 0 of the high byte switches the badge on; the other bits are ignored.
    case 8: bell(p, (high & 1) != 0, colour); break;
    default: break;
    }
}

}  // namespace vm
