// The item cache of a real App on the composition layer: what a recomposition makes again,
// what it keeps, and one entry per slot id.
#include <gtest/gtest.h>

#include <functional>

#include "bar/item_cache.h"
#include "bar/item_rules.h"
#include "base/text.h"
#include "base/text_cut.h"
#include "dock/long_texts.h"
#include "runtime/app_rules.h"
#include "support/temp_dir.h"
#include "runtime/app.h"
#include "runtime/dock_graphics.h"

namespace vm {
namespace {

std::unique_ptr<App> app_with_graphics() {
    auto app = std::make_unique<App>();
    auto g = create_graphics();
    if (!g.ok()) return nullptr;
    app->graphics = std::move(g.value());
    comp::CompositorOptions opts;
    opts.schedule_frames = false;
    auto c = comp::Compositor::create(opts);
    if (!c.ok()) return nullptr;
    app->graphics->compositor = std::move(c.value());
    auto d = app->graphics->compositor->create_graphics_device(app->graphics->d2d_device);
    if (!d.ok()) return nullptr;
    app->graphics->device = d.value();
    return app;
}

DockSlot slot(const std::string& id, DockSlotKind kind) { return DockSlot{id, 0, 0, 0, kind}; }

TEST(DockItemCache, RebuildsOnlyWhatChanged) {
    auto app = app_with_graphics();
    if (!app) GTEST_SKIP() << "no graphics devices";
    const std::string start = "velmoran:start", wifi = "velmoran:tray:net:wifi2",
                      quick = "velmoran:tray:quick";
    app->slots = {slot(start, DockSlotKind::Start), DockSlot{std::nullopt, 1, 0, 0, DockSlotKind::Separator},
                  slot(wifi, DockSlotKind::TrayButton), slot(quick, DockSlotKind::TrayButton),
                  slot(wifi, DockSlotKind::TrayButton)};
    ItemCacheInputs in;
    in.scale = 1;
    in.icon_px = 77;
    update_item_cache(*app, in);
    ASSERT_EQ(app->item_cache.size(), 3u);  // the separator has none, the repeated id one
    ASSERT_TRUE(app->item_cache[start].icon);
    ASSERT_TRUE(app->item_cache[wifi].icon);
    ASSERT_TRUE(app->item_cache[wifi].label);
    ASSERT_TRUE(app->remove_label);
    EXPECT_EQ(app->item_cache[wifi].icon->surface()->width(), 77u);

    // Holding the old brushes keeps a new one from reusing their address.
    const auto icon_of = [&](const std::string& id) { return app->item_cache[id].icon; };
    std::shared_ptr<comp::SurfaceBrush> start_icon = icon_of(start);
    const std::shared_ptr<comp::SurfaceBrush> wifi_icon = icon_of(wifi);
    std::shared_ptr<comp::SurfaceBrush> remove = app->remove_label->brush;

    // The same values make nothing again.
    update_item_cache(*app, in);
    EXPECT_EQ(icon_of(start), start_icon);
    EXPECT_EQ(icon_of(wifi), wifi_icon);
    EXPECT_EQ(app->remove_label->brush, remove);

    // The dark foreground redraws every entry (the tray glyphs follow it), not the remove label.
    in.dark_foreground = true;
    update_item_cache(*app, in);
    EXPECT_TRUE(app->glyph_light);
    EXPECT_NE(icon_of(wifi), wifi_icon);
    EXPECT_NE(icon_of(start), start_icon);
    EXPECT_EQ(app->remove_label->brush, remove);

    // A light palette or a new icon size remakes everything.
    for (const auto& change : {std::function<void()>([&] { in.light_palette = true; }),
                               std::function<void()>([&] { in.icon_px = 64; })}) {
        start_icon = icon_of(start);
        remove = app->remove_label->brush;
        change();
        update_item_cache(*app, in);
        EXPECT_NE(icon_of(start), start_icon);
        ASSERT_TRUE(app->remove_label);
        EXPECT_NE(app->remove_label->brush, remove);
    }
    EXPECT_EQ(app->item_cache[start].icon->surface()->width(), 64u);

    // Slots that are gone lose their entries.
    app->slots = {slot(quick, DockSlotKind::TrayButton)};
    update_item_cache(*app, in);
    EXPECT_EQ(app->item_cache.size(), 1u);
    EXPECT_TRUE(app->item_cache.count(quick));

    // The scene gets the icon and label of each slot, a separator nothing.
    app->slots = {slot(quick, DockSlotKind::TrayButton), DockSlot{std::nullopt, 1, 0, 0, DockSlotKind::Separator}};
    const std::vector<SceneSlot> scene = scene_slots(*app);
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[0].icon, icon_of(quick));
    EXPECT_TRUE(scene[0].label);
    EXPECT_FALSE(scene[1].icon);
    EXPECT_FALSE(scene[1].label);
}


TEST(DockItemCache, BubblesWaitWhileDeferredAndAreMadeAfter) {
    auto app = app_with_graphics();
    if (!app) GTEST_SKIP() << "no graphics devices";
    const std::string start = "velmoran:start", quick = "velmoran:tray:quick";
    app->slots = {slot(start, DockSlotKind::Start), slot(quick, DockSlotKind::TrayButton)};
    ItemCacheInputs in;
    in.scale = 1;
    in.icon_px = 64;
    app->labels_deferred = true;
    update_item_cache(*app, in);
    ASSERT_EQ(app->item_cache.size(), 2u);
    for (const std::string& id : {start, quick}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(app->item_cache[id].icon);
        EXPECT_FALSE(app->item_cache[id].label);
        EXPECT_TRUE(app->item_cache[id].pending_label);
    }
    EXPECT_FALSE(app->remove_label);
    const std::shared_ptr<comp::SurfaceBrush> start_icon = app->item_cache[start].icon;

    // Once allowed, the bubbles are made and the pictures kept.
    app->labels_deferred = false;
    update_item_cache(*app, in);
    for (const std::string& id : {start, quick}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(app->item_cache[id].label);
        EXPECT_FALSE(app->item_cache[id].pending_label);
    }
    EXPECT_TRUE(app->remove_label);
    EXPECT_EQ(app->item_cache[start].icon, start_icon);
}

// A window's title and a program's name of any length enter the item cache cut: the bubble's
// text never holds more than the cut keeps, nor a stack of marks longer than a cluster.
TEST(DockItemCache, TitlesAndNamesOfAnyLengthEnterCut) {
    auto app = app_with_graphics();
    if (!app) GTEST_SKIP() << "no graphics devices";
    test::TempDir cache(L"vm-item-names");
    app->icon_cache_dir = cache.path();
    app->labels_deferred = true;
    ItemCacheInputs in;
    in.scale = 1;
    in.icon_px = 64;
    for (const test::LongText& c : test::long_texts()) {
        SCOPED_TRACE(c.name);
        const std::wstring title = utf8_to_wide(c.text);
        HWND window = CreateWindowExW(0, L"STATIC", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(window);
        const std::string window_id = std::string(kWindowSlotPrefix) + std::to_string(reinterpret_cast<std::intptr_t>(window));
        const std::string program_id = "C:\\Programs\\" + c.text + ".exe";
        app->item_cache.clear();
        app->slots = {slot(window_id, DockSlotKind::MinimizedWindow), slot(program_id, DockSlotKind::Application)};
        update_item_cache(*app, in);
        const std::optional<std::string>& window_label = app->item_cache[window_id].pending_label;
        const std::optional<std::string>& program_label = app->item_cache[program_id].pending_label;
        ASSERT_TRUE(window_label && program_label);
        // The title as the window holds it (255 units read), cut, then shortened for the bubble.
        EXPECT_EQ(*window_label, window_title_label(cut_for_line_utf8(wide_to_utf8(title.substr(0, 255)))));
        EXPECT_EQ(*window_label, cut_for_line_utf8(*window_label));
        EXPECT_EQ(*program_label, cut_for_line_utf8(c.text));
        DestroyWindow(window);
    }
}

}  // namespace
}  // namespace vm
