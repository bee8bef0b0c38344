/*
 * Builds the icon and label of each dock slot once, keeps them by slot id in the app, and hands
 * them out as scene data. update_item_cache drops what a changed scale, palette or icon size made
 * stale, builds what is missing through Makers, then removes ids that no slot uses. scene_slots
 * only reads that cache, so it should follow an update to show new slots. Labels can be deferred:
 * their text is parked in the entry and rendered by a later update. A failed icon or label leaves
 * that part empty and the item stays in the dock.
 */
#include "bar/item_cache.h"

#include <algorithm>
#include <set>

#include "base/text.h"
#include "base/text_cut.h"
#include "bar/dock_text.h"
#include "bar/item_icons.h"
#include "bar/item_rules.h"
#include "imaging/resample.h"
#include "panel/status_glyph.h"
#include "runtime/app.h"
#include "runtime/app_rules.h"
#include "runtime/diag.h"
#include "runtime/dock_graphics.h"
#include "shell/program_icons.h"
#include "shell/window_tracker.h"
#include "shell/system_info.h"

namespace vm {

using Microsoft::WRL::ComPtr;

namespace {

// Turns a null brush into an error, so a successful result holds a usable brush.
Result<std::shared_ptr<comp::SurfaceBrush>> as_brush(comp::Compositor& c,
                                                     std::shared_ptr<comp::DrawingSurface> s) {
    auto brush = c.create_surface_brush(std::move(s));
    if (!brush) return Err{"la composición no devolvió un pincel de superficie", "", 0};
    return brush;
}

// Draws on a cleared s x s surface and makes it a brush.
template <typename Draw>
Result<std::shared_ptr<comp::SurfaceBrush>> drawn_brush(comp::Compositor& c, comp::GraphicsDevice& device,
                                                        std::uint32_t size, Draw draw) {
    // A requested size of zero becomes one pixel, and the callback receives this adjusted size.
    const std::uint32_t s = std::max<std::uint32_t>(size, 1);
    auto surface = device.create_drawing_surface(s, s);
    if (!surface) return surface.error();
    {
        // The inner scope ends the drawing object's life before the surface is moved into its
        // brush.
        auto drawing = surface.value()->begin_draw();
        if (!drawing) return drawing.error();
        ID2D1DeviceContext* dc = drawing->context();
        // At 96 DPI one Direct2D unit is one pixel, so the sizes and offsets here need no
        // conversion.
        dc->SetDpi(96.0f, 96.0f);
        dc->Clear(D2D1::ColorF(0, 0, 0, 0));
        // The surface may be a region inside a larger shared texture, so drawing has to start at
        // this offset and not at (0, 0).
        const POINT at = drawing->update_offset();
        Status drawn = draw(dc, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(s));
        // Drawing is ended before either status is looked at, so a failing callback does not leave
        // the surface open. If both fail, the end_draw error is the one returned.
        Status ended = drawing->end_draw();
        if (!ended) return ended.error();
        if (!drawn) return drawn.error();
    }
    return as_brush(c, std::move(surface.value()));
}

// Working context for one update. It holds references to the app, the inputs and the graphics
// objects, so it must not outlive the call that creates it.
struct Makers {
    App& app;
    const ItemCacheInputs& in;
    comp::Compositor& compositor;
    comp::GraphicsDevice& device;
    LabelGraphics labels;

    // Either parks the text with its report flag or renders at once. update_item_cache later
    // passes parked text through here again, when labels are no longer deferred.
    void name(ItemVisuals& v, const std::string& id, const std::string& text, bool report) {
        if (app.labels_deferred) {
            v.pending_label = text;
            v.report_label = report;
        } else {
            v.label = report ? label_or_report(id, text) : label(text);
        }
    }
    std::optional<LabelSurface> label(const std::string& text) {
        auto l = render_label(labels, text, in.scale, in.light_palette);
        if (!l) return std::nullopt;
        return std::move(l.value());
    }
    // Same rendering as label(), but a failure is written to stderr with the item's id.
    std::optional<LabelSurface> label_or_report(const std::string& id, const std::string& text) {
        auto l = render_label(labels, text, in.scale, in.light_palette);
        if (!l) {
            write_stderr_line("velmoran: label of `" + id + "`: " + l.error().full());
            return std::nullopt;
        }
        return std::move(l.value());
    }
    // The view borrows the image's pixels, so the image must live through the call. A failure
    // gives a null brush without a message.
    std::shared_ptr<comp::SurfaceBrush> icon_from(const RgbaImage& px) {
        auto b = make_icon_brush(compositor, device, BgraView{px.pixels.data(), px.width, px.height}, in.icon_px);
        return b ? b.value() : nullptr;
    }

    // The kind of item is read from the id alone, tested in order: window, tray, start, and
    // otherwise an application.
    ItemVisuals make(const std::string& id) {
        ItemVisuals v;
        if (auto handle = window_slot_handle(id)) {
            HWND window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(*handle));
            // A window entry gets a label but no icon; scene_slots adds its owner's icon as a
            // badge.
            name(v, id, window_title_label(window_title(window)), false);
            return v;
        }
        if (auto tray = tray_visual(id, dock_language())) {
            name(v, id, tray->label, false);
            // Despite its name, glyph_light is handed on as dark_foreground: true draws the glyph
            // in black, false in white.
            const bool dark = app.glyph_light;
            auto icon = make_tray_glyph(compositor, device, tray->glyph, in.icon_px, dark);
            if (icon) v.icon = icon.value();
            else write_stderr_line("velmoran: tray icon `" + id + "`: " + icon.error().full());
            return v;
        }
        if (id == kStartId) {
            // A custom image takes precedence, and the built-in glyph is drawn only when there is
            // none.
            if (auto custom = override_icon(app.config.iconOverrides, id, in.icon_px)) {
                v.icon = icon_from(*custom);
            } else if (auto glyph = make_start_glyph(compositor, device, in.icon_px)) {
                v.icon = glyph.value();
            }
            name(v, id, std::string(dock_text(kTextStart)), false);
            return v;
        }
        return make_application(id);
    }

    ItemVisuals make_application(const std::string& id) {
        ItemVisuals v;
        std::optional<RgbaImage> custom = override_icon(app.config.iconOverrides, id, in.icon_px);
        // Looked up even when a custom icon exists, because the result also supplies the program's
        // name. The variant lets the recycle bin state select a different icon.
        auto cached = program_icon_cached(app.icon_cache_dir, id, program_icon_variant(id, app.recycle_bin_full),
                                          icon_size_bucket(in.icon_px));
        if (!cached) write_stderr_line("velmoran: " + cached.error().text());
        std::optional<RgbaImage> pixels = std::move(custom);
        // Order of choice: the custom image, then the cached icon, then none. An entry without
        // pixels can still provide the name.
        if (!pixels && cached && !cached->icon.pixels.empty()) {
            const BgraBitmap& icon = cached->icon;
            // The cache works in size buckets, so its icon may differ from the size needed. With
            // icon_px 48, a 48 by 48 icon is used as it is and a 64 by 64 one is resampled.
            if (icon.width == in.icon_px && icon.height == in.icon_px)
                pixels = RgbaImage{icon.pixels, icon.width, icon.height};
            else
                pixels = resize_rgba8(icon.width, icon.height, icon.pixels, in.icon_px);
        }
        if (pixels) {
            auto b = make_icon_brush(compositor, device,
                                     BgraView{pixels->pixels.data(), pixels->width, pixels->height}, in.icon_px);
            if (b) v.icon = b.value();
            else write_stderr_line("velmoran: icon of `" + id + "`: " + b.error().full());
        }
        // A program's name comes from its file, its shortcut or its package: cut as it enters.
        const std::string name = cut_for_line_utf8(cached ? cached->name : program_display_name(id));
        // `this->` is needed because the local string `name` hides the method. Application labels
        // are the ones whose failures are reported.
        this->name(v, id, name, true);
        return v;
    }
};

}  // namespace

// Paints a rounded tile with a vertical blue gradient, then four nearly opaque white panes in a
// two by two grid. A failed Direct2D step returns its error through drawn_brush, which still ends
// the drawing.
Result<std::shared_ptr<comp::SurfaceBrush>> make_start_glyph(comp::Compositor& compositor,
                                                             comp::GraphicsDevice& device,
                                                             std::uint32_t size) {
    return drawn_brush(compositor, device, size, [size](ID2D1DeviceContext* dc, float ox, float oy, float) -> Status {
        const StartGlyphGeometry g = start_glyph_geometry(size);
        const float s = static_cast<float>(size);
        const D2D1_GRADIENT_STOP stops[] = {{0.0f, D2D1::ColorF(0.4f, 0.8f, 1.0f, 1.0f)},
                                            {1.0f, D2D1::ColorF(0.04f, 0.42f, 0.95f, 1.0f)}};
        ComPtr<ID2D1GradientStopCollection> collection;
        HRESULT hr = dc->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                                      collection.GetAddressOf());
        if (FAILED(hr)) return hresult_error("CreateGradientStopCollection", hr);
        ComPtr<ID2D1LinearGradientBrush> gradient;
        // Gradient points are in target coordinates, so they need the surface offset too. They
        // span the tile from top to bottom margin, so the full colour range falls inside it.
        hr = dc->CreateLinearGradientBrush(
            D2D1::LinearGradientBrushProperties(D2D1::Point2F(ox, oy + g.margin), D2D1::Point2F(ox, oy + s - g.margin)),
            collection.Get(), gradient.GetAddressOf());
        if (FAILED(hr)) return hresult_error("CreateLinearGradientBrush", hr);
        ComPtr<ID2D1Factory> factory;
        dc->GetFactory(factory.GetAddressOf());
        auto tile = comp::rounded_rect_geometry(
            factory.Get(), {ox + g.margin, oy + g.margin, ox + s - g.margin, oy + s - g.margin}, g.radius, g.radius);
        if (!tile.ok()) return tile.error();
        dc->FillGeometry(tile.value().Get(), gradient.Get());
        ComPtr<ID2D1SolidColorBrush> white;
        hr = dc->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 0.97f), white.GetAddressOf());
        if (FAILED(hr)) return hresult_error("CreateSolidColorBrush", hr);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                // A step is one pane plus one gap. With offset 13, pane 10 and gap 2, the columns
                // start at 13 and 25, and the rows likewise.
                const float x = ox + static_cast<float>(g.offset + col * (g.pane + g.gap));
                const float y = oy + static_cast<float>(g.offset + row * (g.pane + g.gap));
                dc->FillRectangle(D2D1::RectF(x, y, x + static_cast<float>(g.pane), y + static_cast<float>(g.pane)),
                                  white.Get());
            }
        return Ok{};
    });
}

Result<std::shared_ptr<comp::SurfaceBrush>> make_tray_glyph(comp::Compositor& compositor,
                                                            comp::GraphicsDevice& device,
                                                            std::uint16_t code, std::uint32_t size,
                                                            bool dark_foreground) {
    return drawn_brush(compositor, device, size,
                       [code, dark_foreground](ID2D1DeviceContext* dc, float ox, float oy, float s) -> Status {
                           // The glyph's box is 54 percent of the surface and centred: at s = 100
                           // the box is 54 and starts 23 in from the left and top.
                           const float box = 0.54f * s;
                           const float at = (s - box) / 2.0f;
                           const GlyphColour colour = dark_foreground ? GlyphColour{0, 0, 0, 0.86f}
                                                                      : GlyphColour{1, 1, 1, 0.94f};
                           draw_status_glyph(dc, code, ox + at, oy + at, box, colour);
                           return Ok{};
                       });
}

// Runs in a fixed order: invalidate, finish parked labels, build new items, prune. Clearing first
// is what makes the build loop recreate every slot's visuals after a scale or palette change.
void update_item_cache(App& app, const ItemCacheInputs& in) {
    // `recorded` is passed to check_item_cache and copied back afterwards, so the app remembers
    // which settings the cache belongs to.
    ItemCacheKey recorded{app.item_cache_scale, app.item_cache_light, app.item_cache_icon_px};
    const CacheInvalidation inv = check_item_cache(app.glyph_light, recorded, in.dark_foreground,
                                                   {in.scale, in.light_palette, in.icon_px});
    app.item_cache_scale = recorded.scale;
    app.item_cache_light = recorded.light;
    app.item_cache_icon_px = recorded.icon_px;
    if (inv.clear_items) app.item_cache.clear();
    if (inv.release_remove_label) app.remove_label.reset();

    // Without graphics objects nothing is built, but invalidation and pruning still happen;
    // missing items are made by a later update that has them.
    if (app.graphics && app.graphics->compositor && app.graphics->device) {
        GraphicsObjects& g = *app.graphics;
        Makers makers{app, in, *g.compositor, *g.device,
                      LabelGraphics{g.compositor.get(), g.device.get(), g.dwrite_factory.Get(), windows_build()}};
        if (!app.labels_deferred) {
            // Made on demand, so after a reset during deferral it stays absent until an update
            // runs with labels allowed.
            if (!app.remove_label) app.remove_label = makers.label(std::string(dock_text(kTextRemove)));
            for (auto& [id, visuals] : app.item_cache) {
                if (!visuals.pending_label) continue;
                std::string text = std::move(*visuals.pending_label);
                // Cleared whether or not the rendering succeeds, so a label that fails is not
                // tried again on the following updates.
                visuals.pending_label.reset();
                makers.name(visuals, id, text, visuals.report_label);
            }
        }
        for (const DockSlot& slot : app.slots) {
            // Skips slots without an id and ids already present, including a second slot with the
            // same id. An item whose icon failed also counts as present and is not rebuilt until
            // its entry is dropped.
            if (!slot.id || app.item_cache.count(*slot.id)) continue;
            app.item_cache.emplace(*slot.id, makers.make(*slot.id));
        }
    }

    std::set<std::string> ids;
    for (const DockSlot& slot : app.slots)
        if (slot.id) ids.insert(*slot.id);
    // erase returns the next valid iterator, so the loop can remove entries as it walks. An id
    // that leaves the dock and returns is built afresh.
    for (auto it = app.item_cache.begin(); it != app.item_cache.end();)
        it = ids.count(it->first) ? std::next(it) : app.item_cache.erase(it);
}

// Gives one scene slot per dock slot, in the same order, so indexes match. A slot without an id
// yields a default entry as a placeholder.
std::vector<SceneSlot> scene_slots(const App& app) {
    std::vector<SceneSlot> out;
    out.reserve(app.slots.size());
    for (const DockSlot& slot : app.slots) {
        SceneSlot ss;
        if (slot.id) {
            // An id not cached yet leaves icon and label empty, but its indicator and pulse are
            // still set.
            if (auto it = app.item_cache.find(*slot.id); it != app.item_cache.end()) {
                ss.icon = it->second.icon;
                ss.label = it->second.label;
            }
            if (slot.kind == DockSlotKind::MinimizedWindow) {
                if (auto handle = window_slot_handle(*slot.id)) {
                    HWND window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(*handle));
                    for (const TrackedWindow& w : app.windows) {
                        if (w.hwnd != window) continue;
                        // The badge is the icon of the window's application, found only while that
                        // application has its own entry in the cache. As updates prune unused ids,
                        // an application without a slot gives no badge.
                        if (auto owner = app.item_cache.find(w.app_id);
                            owner != app.item_cache.end() && owner->second.icon)
                            ss.badge = owner->second.icon;
                        break;
                    }
                }
            }
            // The running mark also depends on the user's setting, while the pulse does not.
            ss.indicator = slot.running != 0 && app.config.showIndicators;
            ss.pulse = slot.pulse != 0;
        }
        out.push_back(std::move(ss));
    }
    return out;
}

}  // namespace vm
