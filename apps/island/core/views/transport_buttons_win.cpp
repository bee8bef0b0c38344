// The transport buttons: circles with hover and press feedback, the skip glyph that slides
// when pressed and the pause shape that morphs into play. The notched skip triangle comes
// from the system's geometry combine; where that is missing (Wine) it is filled from our own
// outline of the same construction.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "state/island_shared.h"
#include "render/draw_rules.h"
#include "views/media_views.h"
#include "views/view_slots.h"

namespace {

// Closes figures of polygons into a path geometry; null when it cannot be built.
ComPtr<ID2D1PathGeometry> PolygonPath(ID2D1Factory* f, const std::vector<std::vector<Point2>>& figures) {
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (!f || FAILED(f->CreatePathGeometry(path.GetAddressOf())) || FAILED(path->Open(sink.GetAddressOf()))) return nullptr;
    // Winding fill keeps the overlap of figures that turn the same way solid; the default
    // alternate mode would cut a hole there.
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    for (const auto& poly : figures) {
        // Fewer than three points enclose no area, so such a figure is left out and the others are
        // still built.
        if (poly.size() < 3) continue;
        sink->BeginFigure(D2D1::Point2F(poly[0].x, poly[0].y), D2D1_FIGURE_BEGIN_FILLED);
        for (size_t i = 1; i < poly.size(); ++i) sink->AddLine(D2D1::Point2F(poly[i].x, poly[i].y));
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    }
    // A sink reports errors from its earlier calls only at Close, so this one check covers all the
    // figures above.
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

// Tells which route EnsureTriangles took: true for the system's combine, false for our own outline
// or when nothing was built.
bool combinedNotch = false;

// Builds both skip shapes and keeps them in the slots. The tried mark is set before the work, so a
// failure is not repeated on every frame; either shape may therefore stay null, and users must
// check.
void EnsureTriangles(IslandRenderer& r, ViewSlots& slots) {
    if (slots.triangleTried) return;
    slots.triangleTried = true;
    ID2D1Factory* f = r.Factory();
    if (!f) return;
    ComPtr<ID2D1PathGeometry> plain = BuildRoundedTriangle(f, 0);
    if (!plain) return;
    slots.plainTriangle = plain;
    // The system's combine first; a failure or an empty result falls back to our outline.
    ComPtr<ID2D1PathGeometry> front = BuildRoundedTriangle(f, 5.62848f);
    ComPtr<ID2D1PathGeometry> notched;
    ComPtr<ID2D1GeometrySink> sink;
    combinedNotch = false;
    if (front && SUCCEEDED(f->CreatePathGeometry(notched.GetAddressOf())) && SUCCEEDED(notched->Open(sink.GetAddressOf()))) {
        // The matrix applies only to the front triangle, the one cut away: it grows 1.16 times and
        // shifts left, so a point at x = 5.62848 lands at about 5.21. The enlargement makes the
        // cut wider than the front triangle itself.
        const D2D1_MATRIX_3X2_F m = D2D1::Matrix3x2F(1.16f, 0, 0, 1.16f, -1.317222f, 0);
        const HRESULT hr = plain->CombineWithGeometry(front.Get(), D2D1_COMBINE_MODE_EXCLUDE, &m, 0.05f, sink.Get());
        // The sink is closed even when the combine failed, and both results are checked together
        // afterwards.
        const HRESULT closed = sink->Close();
        D2D1_RECT_F bounds{};
        // Success alone is not enough, since an empty geometry can also succeed. Its bounds have
        // left beyond right, so asking for more than 1 unit of width rejects it.
        if (SUCCEEDED(hr) && SUCCEEDED(closed) && SUCCEEDED(notched->GetBounds(nullptr, &bounds)) &&
            bounds.right > bounds.left + 1) {
            slots.notchedTriangle = notched;
            combinedNotch = true;
            return;
        }
    }
    slots.notchedTriangle = PolygonPath(f, NotchedTriangleOutline());
}

float Smooth(float x) { return Smoothstep(x); }

}  // namespace

void InitPlayPauseShapes() {
    static std::once_flag once;
    // The getters run once here however many threads arrive, and a second caller waits until they
    // have returned.
    std::call_once(once, [] {
        (void)PauseShape();
        (void)PlayShape();
    });
}

ComPtr<ID2D1PathGeometry> BuildRoundedTriangle(ID2D1Factory* f, float x0) {
    const RoundedTriangle t = BuildRoundedTrianglePoints(x0);
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (!f || FAILED(f->CreatePathGeometry(path.GetAddressOf())) || FAILED(path->Open(sink.GetAddressOf()))) return nullptr;
    auto P = [](Point2 p) { return D2D1::Point2F(p.x, p.y); };
    // Each corner is a quadratic curve that is entered at b, pulled toward the vertex v and left
    // at a. Starting at a[0] lets the last curve end exactly where the figure began.
    sink->BeginFigure(P(t.a[0]), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(P(t.b[1]));
    sink->AddQuadraticBezier(D2D1::QuadraticBezierSegment(P(t.v[1]), P(t.a[1])));
    sink->AddLine(P(t.b[2]));
    sink->AddQuadraticBezier(D2D1::QuadraticBezierSegment(P(t.v[2]), P(t.a[2])));
    sink->AddLine(P(t.b[0]));
    sink->AddQuadraticBezier(D2D1::QuadraticBezierSegment(P(t.v[0]), P(t.a[0])));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    if (FAILED(sink->Close())) return nullptr;
    return path;
}

bool NotchedTriangleCombined(IslandRenderer& r) {
    // The flag means nothing until the triangles have been tried, so the build comes first.
    EnsureTriangles(r, Slots(r));
    return combinedNotch;
}

void AdvanceTransportAnimations(IslandRenderer& r, bool playing, const IslandSettings& s, double now) {
    // The shared values are loaded once each into a plain record, so StepTransport works on one
    // unchanging set for this step.
    TransportInputs in;
    in.pressed = PressedTransportButton.load();
    in.previousClicks = PreviousClickCount.load();
    in.nextClicks = NextClickCount.load();
    in.playing = playing;
    in.transitions = s.expandedMediaTransitions;
    if (StepTransport(Slots(r).transport, in, now)) RepaintFlag = true;
}

// Draws the state that AdvanceTransportAnimations last stored and advances no animation itself.
void DrawTransportButton(IslandRenderer& r, D2D1_POINT_2F c, float radius, int kind, bool primary) {
    ID2D1RenderTarget* t = r.Target();
    if (!t) return;
    ViewSlots& slots = Slots(r);
    const TransportButtonState& st = slots.transport;
    // Kind 0 uses slot 0, kind 3 slot 2 and any other kind slot 1, for both press and hover. The
    // skip progress has its own two entries, 0 and 1.
    const int i = kind == 0 ? 0 : kind == 3 ? 2 : 1;
    const float F = st.press[size_t(i)];
    const bool hovered = HoveredTransportButton.load() == i;
    // A full press shrinks circle and glyph to 0.87, so a radius of 20 is drawn as 17.4.
    const float H = 1 - 0.13f * F;
    const float D = primary ? (hovered ? 0.16f : 0.08f) : (hovered ? 0.09f : 0.04f);
    const float Z = primary ? 0.28f : 0.18f;
    const IslandColor a = r.palette.accent;
    // Pressing tints the circle from white toward the accent and raises its opacity from D to Z.
    // Half pressed, a primary button without hover has 0.08 + 0.20 * 0.5 = 0.18.
    if (ID2D1SolidColorBrush* circle =
            r.SolidBrush({1 + (a.r - 1) * F, 1 + (a.g - 1) * F, 1 + (a.b - 1) * F, D + (Z - D) * F})) {
        t->FillEllipse(D2D1::Ellipse(c, radius * H, radius * H), circle);
    }
    const float I = primary ? (hovered ? 1.0f : 0.88f) : (hovered ? 0.92f : 0.62f);
    float J = std::clamp(I + (1 - I) * F, 0.0f, 1.0f);
    ID2D1SolidColorBrush* accent = r.Roles().accent.Get();
    if (!accent) return;
    D2D1_MATRIX_3X2_F saved;
    t->GetTransform(&saved);
    const D2D1::Matrix3x2F base = D2D1::Matrix3x2F::ReinterpretBaseType(&saved)[0];
    if (kind == 0 || kind == 3) {
        EnsureTriangles(r, slots);
        if (!slots.plainTriangle || !slots.notchedTriangle) return;
        // The shapes are built for kind 3 and mirrored for kind 0, so the offsets below serve both
        // directions.
        const float sx = kind == 0 ? -1.0f : 1.0f;
        const D2D1::Matrix3x2F glyph = D2D1::Matrix3x2F(sx * H, 0, 0, H, c.x, c.y) * base;
        auto fill = [&](ID2D1Geometry* g, float dx, float scale, float opacity) {
            const D2D1::Matrix3x2F local = D2D1::Matrix3x2F::Scale(scale, scale, D2D1::Point2F(2.6041598f, 0)) *
                                           D2D1::Matrix3x2F::Translation(dx, 0);
            // Transforms apply from left to right: scale about the fixed x, slide by dx, then
            // mirror, press and placement, and last the transform the target already had.
            t->SetTransform(local * glyph);
            accent->SetOpacity(std::min(opacity, 1.0f));
            t->FillGeometry(g, accent);
        };
        const float p = st.skipProgress[kind == 0 ? 0 : 1];
        // A negative progress means no slide is running, and the two triangles stand in their rest
        // places.
        if (p < 0) {
            fill(slots.notchedTriangle.Get(), -6.72048f, 1, J);
            fill(slots.plainTriangle.Get(), -1.092f, 1, J);
        } else {
            const float C = EaseInOutCubic(std::clamp(p, 0.0f, 1.0f));
            const float fa = 1 - Smooth(p / 0.75f);
            // The front triangle moves from -1.092 to about 5.38, shrinks to 0.8 and has faded out
            // at p = 0.75.
            if (fa > 0.003f) fill(slots.plainTriangle.Get(), 6.4727516f * C - 1.092f, 1 - 0.2f * C, fa * J);
            // R runs from -6.72048 to -1.092, so the rear triangle ends exactly where the front
            // one rests.
            const float R = 5.62848f * C - 6.72048f;
            // On the way the notched shape fades into the plain one, because only the rear
            // triangle carries the notch.
            const float Q = Smooth((p - 0.1f) / 0.8f);
            if (1 - Q > 0.003f) fill(slots.notchedTriangle.Get(), R, 1, (1 - Q) * J);
            if (Q > 0.003f) fill(slots.plainTriangle.Get(), R, 1, Q * J);
            const float S = Smooth((p - 0.3f) / 0.7f);
            // A new rear triangle grows in from 2.532816 units further out. At p = 1 it is at full
            // size at -6.72048, so the switch back to the rest pose does not jump.
            if (S > 0.003f) fill(slots.notchedTriangle.Get(), -6.72048f - 2.532816f * (1 - S), 0.7f + 0.3f * S, S * J);
        }
        t->SetTransform(saved);
    } else {
        InitPlayPauseShapes();
        const float m = std::clamp(st.morphValue, 0.0f, 1.0f);
        const auto& pause = PauseShape();
        const auto& play = PlayShape();
        std::vector<std::vector<Point2>> figures(2);
        // Points 0 to 3 form the first quad and 4 to 7 the second. Each pause point moves straight
        // to the play point of the same index, so both lists must keep the same order.
        for (int k = 0; k < 8; ++k) {
            const Point2 q{pause[size_t(k)].x + (play[size_t(k)].x - pause[size_t(k)].x) * m,
                           pause[size_t(k)].y + (play[size_t(k)].y - pause[size_t(k)].y) * m};
            figures[size_t(k / 4)].push_back(q);
        }
        // Two quads: a figure may collapse to a triangle, so no polygon is dropped here.
        ComPtr<ID2D1PathGeometry> path;
        ComPtr<ID2D1GeometrySink> sink;
        if (FAILED(r.Factory()->CreatePathGeometry(path.GetAddressOf())) || FAILED(path->Open(sink.GetAddressOf()))) return;
        for (const auto& f : figures) {
            sink->BeginFigure(D2D1::Point2F(f[0].x, f[0].y), D2D1_FIGURE_BEGIN_FILLED);
            for (size_t k = 1; k < f.size(); ++k) sink->AddLine(D2D1::Point2F(f[k].x, f[k].y));
            sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        }
        if (FAILED(sink->Close())) return;
        // Fill and outline overlap, so drawing both at partial opacity would darken the shared
        // edge. The layer applies J once to the finished glyph; without a layer the brush carries
        // J instead.
        const bool layered = r.PushLayer(D2D1::RectF(c.x - 18, c.y - 18, c.x + 18, c.y + 18), nullptr, J);
        if (layered) J = 1;
        // Read again because t was taken before the layer was pushed.
        ID2D1RenderTarget* lt = r.Target();
        lt->SetTransform(D2D1::Matrix3x2F(H, 0, 0, H, c.x, c.y) * base);
        accent->SetOpacity(J);
        lt->FillGeometry(path.Get(), accent);
        // The stroke adds 1.5 units on each side, which rounds the corners and thickens the shape.
        lt->DrawGeometry(path.Get(), accent, 3.0f, r.RoundStrokeStyle());
        lt->SetTransform(saved);
        if (layered) r.PopLayer();
    }
    // The accent brush is shared with other drawing, so it is handed back at full opacity.
    accent->SetOpacity(1.0f);
}
