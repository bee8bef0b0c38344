// The rules behind each dock item's picture and name: tray labels and glyphs, titles, when the
// cache is rebuilt, the Recycle Bin variant, the Start glyph's panes, the text table, the user's
// icon files and the pictures of minimised windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bar/dock_text.h"
#include "bar/item_icons.h"
#include "bar/item_rules.h"
#include "bar/item_visuals.h"
#include "bar/layout.h"
#include "imaging/icon.h"
#include "imaging/png_fixture.h"
#include "previews/minimized_thumbnails.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace vm {
namespace {

// The ids carry their state after the kind, and tray_visual turns it into a label and a glyph
// number. Malformed states still give a picture: a Wi-Fi level that is missing or no digit becomes
// 4, and a volume level of "x" becomes 0.
TEST(DockItemRules, TrayLabelsAndGlyphs) {
    struct Case {
        std::string id;
        std::string label;
        // The high byte follows the level and the low byte the picture: "vol:2:u" gives 0x0200 and
        // the muted "vol:2:m" gives 0x0201. Wi-Fi levels are held between 1 and 4, so wifi0 gives
        // 0x0103 and wifi7 gives 0x0403.
        std::uint16_t glyph;
    };
    const Case cases[] = {
        {"velmoran:tray:overflow", "Hidden icons", 0x0002},
        {"velmoran:tray:net:eth", "Network: Ethernet", 0x0005},
        {"velmoran:tray:net:off", "Network: Offline", 0x0004},
        {"velmoran:tray:net", "Network: Offline", 0x0004},
        {"velmoran:tray:net:wifi0", "Network: Wi-Fi", 0x0103},
        {"velmoran:tray:net:wifi3", "Network: Wi-Fi", 0x0303},
        {"velmoran:tray:net:wifi7", "Network: Wi-Fi", 0x0403},
        {"velmoran:tray:net:wifi", "Network: Wi-Fi", 0x0403},
        {"velmoran:tray:net:wifix", "Network: Wi-Fi", 0x0403},
        {"velmoran:tray:vol:none", "Volume: No audio output", 0x0001},
        {"velmoran:tray:vol:2:m:40", "Volume: Muted", 0x0201},
        {"velmoran:tray:vol:2:u:40", "Volume: 40%", 0x0200},
        {"velmoran:tray:vol:+9:u:100", "Volume: 100%", 0x0300},  // level limited to 3
        {"velmoran:tray:vol:x:u:5", "Volume: 5%", 0x0000},
        {"velmoran:tray:notif:1", "Notifications", 0x0108},
        {"velmoran:tray:notif:0", "Notifications", 0x0008},
        {"velmoran:tray:notif:11", "Notifications", 0x0008},
        {"velmoran:tray:quick", "Quick Settings", 0x0007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto v = tray_visual(c.id, 2);
        // Stops here for an id that gives nothing, because the next lines read through the
        // optional.
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->label, c.label);
        EXPECT_EQ(v->glyph, c.glyph);
    }
    // An unknown tray name and an id outside the tray both give an empty result, not a default
    // picture.
    EXPECT_FALSE(tray_visual("velmoran:tray:clock", 2));
    EXPECT_FALSE(tray_visual("velmoran:start", 2));
    // Language 1 changes the words only; the state in the id is read as before.
    EXPECT_EQ(tray_visual("velmoran:tray:net:off", 1)->label, "Red: Sin conexi\xC3\xB3n");
    EXPECT_EQ(tray_visual("velmoran:tray:vol:1:u:20", 1)->label, "Volumen: 20%");
}

// The limit is inclusive: a title of exactly forty characters comes back unchanged, and a longer
// one loses its end. Blanks left before the cut are dropped, so that no gap stands before the
// ellipsis.
TEST(DockItemRules, WindowTitlesAreCutAtFortyCharacters) {
    const std::string forty(40, 'a');
    EXPECT_EQ(window_title_label(forty), forty);
    // 41 characters whose 39th is a blank: 38 letters and the ellipsis.
    const std::string cut = std::string(38, 'b') + "  c";
    EXPECT_EQ(window_title_label(cut), std::string(38, 'b') + "\xE2\x80\xA6");
    // Characters, not bytes: 40 two-byte letters stay whole.
    std::string accents;
    // The result is 80 bytes long, so a limit counted in bytes would cut it after the twentieth
    // letter.
    for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(window_title_label(accents), accents);
}

// check_item_cache compares the current values with the recorded ones, answers what has to go, and
// records the current values in the same call. The second call in the loop depends on that:
// without the recording it would ask for another rebuild.
TEST(DockItemRules, CacheIsRebuiltOnlyWhenWhatItWasMadeWithChanges) {
    struct Case {
        const char* what;
        bool dark_foreground;
        ItemCacheKey now;
        // The two answers differ for the tray glyph colour alone: it clears the items but leaves
        // the Remove label, which is released when palette, scale or icon size changes.
        bool clear, release_remove;
    };
    const ItemCacheKey base{1.5f, false, 77};
    const Case cases[] = {
        {"unchanged", false, base, false, false},
        {"tray glyph colour", true, base, true, false},
        {"light palette", false, {1.5f, true, 77}, true, true},
        {"scale", false, {1.0f, false, 77}, true, true},
        {"icon size", false, {1.5f, false, 64}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both records start afresh for each row, so a row differs from them only in the value it
        // names.
        bool glyph_light = false;
        ItemCacheKey recorded = base;
        const CacheInvalidation inv = check_item_cache(glyph_light, recorded, c.dark_foreground, c.now);
        EXPECT_EQ(inv.clear_items, c.clear);
        EXPECT_EQ(inv.release_remove_label, c.release_remove);
        EXPECT_EQ(glyph_light, c.dark_foreground);
        EXPECT_EQ(recorded.icon_px, c.now.icon_px);
        // Once recorded, the same values rebuild nothing.
        const CacheInvalidation again = check_item_cache(glyph_light, recorded, c.dark_foreground, c.now);
        EXPECT_FALSE(again.clear_items);
        EXPECT_FALSE(again.release_remove_label);
    }
}

// The variant depends on the exact id text. The same id with lower-case hex digits gets an empty
// variant even when the bin is full, as does an ordinary program path.
TEST(DockItemRules, RecycleBinIconVariant) {
    const std::string bin = "::{645FF040-5081-101B-9F08-00AA002F954E}";
    EXPECT_EQ(program_icon_variant(bin, true), "full");
    EXPECT_EQ(program_icon_variant(bin, false), "empty");
    EXPECT_EQ(program_icon_variant("::{645ff040-5081-101b-9f08-00aa002f954e}", true), "");
    EXPECT_EQ(program_icon_variant("c:\\tools\\app.exe", true), "");
}

TEST(DockItemRules, StartGlyphPanes) {
    struct Case {
        std::uint32_t size;
        // For size 48: 0.44 * 48 = 21.12 gives a logo of 21, 0.046 * 21 = 0.966 gives a gap of 1,
        // the pane is (21 - 1) / 2 = 10, and the offset is (48 - 1 - 20) / 2 = 13.5, rounded to
        // 14.
        std::int32_t logo, gap, pane, offset;
    };
    // L = round(0.44 s), g = max(round(0.046 L), 1), p = floor((L - g) / 2), o = round((s - g - 2p) / 2).
    const Case cases[] = {
        {16, 7, 1, 3, 5},
        {48, 21, 1, 10, 14},
        {77, 34, 2, 16, 22},  // (77 - 34) / 2 = 21.5, halves away from zero
        {128, 56, 3, 26, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const StartGlyphGeometry g = start_glyph_geometry(c.size);
        EXPECT_EQ(g.logo, c.logo);
        EXPECT_EQ(g.gap, c.gap);
        EXPECT_EQ(g.pane, c.pane);
        EXPECT_EQ(g.offset, c.offset);
        // Margin and radius stay fractional, unlike the whole-pixel values above: size 48 has a
        // margin of 3.84.
        EXPECT_FLOAT_EQ(g.margin, 0.08f * static_cast<float>(c.size));
        // The radius is a share of what remains inside both margins, so for size 48 it is 0.225 *
        // 40.32 = 9.072.
        EXPECT_FLOAT_EQ(g.radius, 0.225f * (static_cast<float>(c.size) - 2 * g.margin));
    }
}

// The first argument is the language, 1 for Spanish and 2 for English, and the second is the row.
// Rows are addressed by bare number, so moving a text in the table breaks callers that hold its
// old number.
TEST(DockText, TableAndLanguages) {
    EXPECT_EQ(dock_text_in(2, 11), "Start");
    EXPECT_EQ(dock_text_in(1, 11), "Inicio");
    EXPECT_EQ(dock_text_in(2, 12), "Remove");
    EXPECT_EQ(dock_text_in(1, 12), "Quitar");
    EXPECT_EQ(dock_text_in(2, 0), "&Open");
    EXPECT_EQ(dock_text_in(1, 47), "Recientes");
    EXPECT_EQ(dock_text_in(2, 17), "Add Apps &Pinned to the Windows Taskbar");
    // The literal is split after the escape because "a" and "d" are hex digits: unsplit, the
    // compiler would read them as part of \xB1.
    EXPECT_EQ(dock_text_in(1, 17), "A\xC3\xB1" "adir apps &fijadas en la barra de Windows");
    EXPECT_EQ(dock_text_in(0, 11), "Start");  // not chosen counts as English here
    // A row past the end gives an empty text. Since the loop below wants text in every row,
    // kDockTextRows cannot be above 48 while both checks hold.
    EXPECT_EQ(dock_text_in(2, 48), "");
    for (std::size_t row = 0; row < kDockTextRows; ++row) {
        EXPECT_FALSE(dock_text_in(1, row).empty()) << row;
        EXPECT_FALSE(dock_text_in(2, row).empty()) << row;
    }
    // The language is chosen once, then kept.
    const std::uint8_t first = dock_language();
    // The test chooses no language beforehand, so either one passes; what counts is that the
    // second call agrees.
    EXPECT_TRUE(first == 1 || first == 2);
    EXPECT_EQ(dock_language(), first);
}

// An exact key wins; failing that, keys are compared with ASCII letters folded. The result is a
// pointer to the mapped value, or null when nothing matches.
TEST(DockItemIcons, OverrideLookup) {
    const std::map<std::string, std::string> overrides = {
        {"C:\\Tools\\App.exe", "upper"},
        {"c:\\tools\\app.exe", "exact"},
        {"c:\\tools\\APP.exe", "third"},
        {"shell:AppsFolder\\Maker.App_1", "apps"},
        {"c:\\caf\xC3\xA9\\x.exe", "accent"},
    };
    // The exact key wins although "C:\\Tools\\App.exe" also matches when folded and comes earlier
    // in the map.
    EXPECT_EQ(*find_icon_override(overrides, "c:\\tools\\app.exe"), "exact");
    // No exact key: the first in byte order (upper case sorts first).
    EXPECT_EQ(*find_icon_override(overrides, "C:\\TOOLS\\app.exe"), "upper");
    EXPECT_EQ(*find_icon_override(overrides, "SHELL:APPSFOLDER\\maker.app_1"), "apps");
    // Only ASCII letters fold: É is not é.
    EXPECT_EQ(find_icon_override(overrides, "c:\\caf\xC3\x89\\x.exe"), nullptr);
    // The two bytes of é are compared as they are, while the ASCII letters around them still fold.
    EXPECT_EQ(*find_icon_override(overrides, "C:\\CAF\xC3\xA9\\X.EXE"), "accent");
    // The whole key has to match; a path that is only the beginning of one finds nothing.
    EXPECT_EQ(find_icon_override(overrides, "c:\\tools\\app.ex"), nullptr);
    EXPECT_EQ(find_icon_override({}, "c:\\tools\\app.exe"), nullptr);
}

std::string utf8(const std::wstring& w) {
    // A length of -1 makes the count include the closing null, hence n - 1 below. An empty input
    // gives n = 1 and a failed conversion n = 0; both end as an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    // Passing n lets the call write the null too. It lands on the string's own terminator, just
    // past its last character.
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
    return s;
}

// A square PNG: opaque red inside [inner_from, inner_to) on both axes, transparent elsewhere.
std::string square_png(std::uint32_t side, std::uint32_t inner_from, std::uint32_t inner_to) {
    fixture::PngPlan plan;
    plan.width = plan.height = side;
    // The fixture asks for one channel at a time, where 0 is red and 3 is alpha. Outside the
    // square every channel is 0.
    plan.sample = [=](std::uint32_t x, std::uint32_t y, int c) -> std::uint32_t {
        const bool in = x >= inner_from && x < inner_to && y >= inner_from && y < inner_to;
        if (c == 3) return in ? 255 : 0;
        return c == 0 && in ? 255 : 0;
    };
    const auto bytes = fixture::make_png(plan);
    // Built from the byte range, because PNG data contains zero bytes and a C string would end at
    // the first.
    return std::string(bytes.begin(), bytes.end());
}

// Follows override_icon from the id through the map and the file to a square bitmap of the asked
// size. Every failure on that way ends as an empty optional.
TEST(DockItemIcons, OverrideFilesAndSizes) {
    test::TempDir dir;
    ASSERT_TRUE(test::write_file(dir / L"framed.png", square_png(64, 16, 48)));
    // The eight bytes of the PNG signature and ten of text: a check of the signature alone would
    // accept this file, so the refusal has to come from decoding.
    ASSERT_TRUE(test::write_file(dir / L"bad.png", std::string("\x89PNG\r\n\x1a\nnot really", 18)));
    std::map<std::string, std::string> o = {
        {"framed", utf8(dir / L"framed.png")},
        {"missing", utf8(dir / L"missing.png")},
        {"bad", utf8(dir / L"bad.png")},
        {"folder", utf8(dir.path())},
    };
    auto icon = override_icon(o, "framed", 48);
    ASSERT_TRUE(icon.has_value());
    ASSERT_EQ(icon->width, 48u);
    ASSERT_EQ(icon->height, 48u);
    // The 32-pixel content fills the slot but for a thin margin; premultiplied BGRA.
    const auto px = [&](std::uint32_t x, std::uint32_t y, int c) { return icon->pixels[(y * 48 + x) * 4 + c]; };
    EXPECT_GT(px(24, 24, 3), 250);
    EXPECT_GT(px(24, 24, 2), 250);  // red is the third byte
    EXPECT_LT(px(24, 24, 0), 5);
    // Shows that the transparent frame was cut away. Scaling the whole 64-pixel picture to 48
    // would put the red at 12 to 36 and leave x = 4 transparent.
    EXPECT_GT(px(4, 24, 3), 200);
    EXPECT_LT(px(0, 24, 3), 60);

    EXPECT_FALSE(override_icon(o, "missing", 48));
    EXPECT_FALSE(override_icon(o, "bad", 48));
    EXPECT_FALSE(override_icon(o, "folder", 48));
    EXPECT_FALSE(override_icon(o, "absent", 48));

    // The asked size is held between 1 and 2048, so 0 still gives a usable bitmap and 4096 cannot
    // demand four times the memory of the largest one.
    auto tiny = override_icon(o, "framed", 0);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width, 1u);
    auto huge = override_icon(o, "framed", 4096);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->width, 2048u);
    EXPECT_EQ(huge->pixels.size(), 2048u * 2048u * 4u);
}

// The limit is 16 MiB and inclusive. The files hold only zeros, which shows that read_icon_file
// checks the size and leaves decoding to a later step.
TEST(DockItemIcons, OverrideFileSizeLimit) {
    test::TempDir dir;
    std::string bytes(16777216, '\0');
    ASSERT_TRUE(test::write_file(dir / L"limit.png", bytes));
    bytes.push_back('\0');
    ASSERT_TRUE(test::write_file(dir / L"over.png", bytes));
    EXPECT_TRUE(read_icon_file(dir / L"limit.png").ok());
    auto over = read_icon_file(dir / L"over.png");
    // error() may only be read from a failed result, so the test stops here on success.
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().kind, IconFileError::Kind::TooLarge);
    std::map<std::string, std::string> o = {{"over", utf8(dir / L"over.png")}};
    EXPECT_FALSE(override_icon(o, "over", 32).has_value());
}

// Of the four combinations only one hides the label: the previews belong to this item and are also
// on screen. Either condition alone leaves it visible.
TEST(DockItemVisuals, LabelGivesWayToThePreviewsPopupOnly) {
    GeometryInput gi;
    gi.monitor = {0, 0, 1920, 1080};
    gi.k = 1;
    gi.metrics = requested_metrics(48, 12, 9, 1);
    const DockGeometry g = compute_geometry({0, 0, 0}, gi);
    VisualInputs in;
    in.pointer_inside = true;
    // The pointer is given along the bar. Item 1 starts at 9 + 48 + 12 = 69, so 79 lies inside it,
    // and with k = 1 no magnification moves it away.
    in.cursor_along = g.layout.items[1].x + 10;
    in.has_label = {true, true, true};
    in.label_width = {60, 60, 60};
    in.label_height = {30, 30, 30};
    struct Case {
        bool target, shown, visible;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, true}, Case{false, true, true},
                         Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.target << c.shown);
        in.previews_target = c.target;
        in.previews_shown = c.shown;
        const ItemFrame f = compute_item_frame(g, in);
        ASSERT_EQ(f.hovered, std::optional<std::size_t>(1));
        EXPECT_EQ(f.slots[1].label_visible, c.visible);
        // Item 0 has a label as well, but the pointer is not on it.
        EXPECT_FALSE(f.slots[0].label_visible);
    }
}

// Records what the dock asks of the window manager.
class RecordingThumbnails final : public ThumbnailApi {
public:
    // Empty means that the source size is unknown.
    std::optional<ThumbnailSize> size;
    int size_queries = 0;
    struct Update {
        std::intptr_t id;
        RECT rect;
        std::uint8_t opacity;
        bool visible;
    };
    std::vector<Update> updates;

    Result<std::intptr_t> register_thumbnail(HWND, HWND) override { return std::intptr_t{7}; }
    void unregister_thumbnail(std::intptr_t) override {}
    std::optional<ThumbnailSize> source_size(std::intptr_t id) override {
        // Asking about id 0 fails the running test, wherever the call came from.
        EXPECT_NE(id, 0);
        ++size_queries;
        return size;
    }
    // Reports success, so the caller may take the placement as applied.
    Status update(std::intptr_t id, const RECT& r, std::uint8_t opacity, bool visible) override {
        updates.push_back({id, r, opacity, visible});
        return Ok{};
    }
};

// RECT has no comparison operator, so it is turned into a type that EXPECT_EQ can compare.
ScreenRect rect_of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST(DockItemVisuals, MinimisedWindowPictures) {
    const VisualBox box{100, 20, 100, 100};
    struct Case {
        const char* what;
        // When true, the picture has to leave space for a badge, and two candidate places compete.
        bool badge_room;
        std::optional<ThumbnailSize> source;
        // In screen-style edges, for a box of 100 at (100, 20). A 200 by 100 source is fitted to
        // 88 by 44, which gives 106 to 194 and 26 to 70. Beside the badge a 100 by 300 source is
        // 29.33 by 88 and keeps to the left, 106 to 135.
        ScreenRect want;
    };
    const Case cases[] = {
        // Without badge room: 0.88 of the box, centred along x, 0.06 from the top.
        {"wide, no badge", false, ThumbnailSize{200, 100}, {106, 26, 194, 70}},
        {"tall, no badge", false, ThumbnailSize{100, 200}, {128, 26, 172, 114}},
        {"unknown size is a square", false, std::nullopt, {106, 26, 194, 114}},
        {"zero side is a square", false, ThumbnailSize{0, 100}, {106, 26, 194, 114}},
        // Badge room: beside the badge (0.583 W wide at 0.06 W) or above it, the larger wins.
        {"square with badge", true, std::nullopt, {106, 26, 164, 84}},
        {"wide with badge goes above", true, ThumbnailSize{300, 100}, {106, 26, 194, 55}},
        {"tall with badge goes beside", true, ThumbnailSize{100, 300}, {106, 26, 135, 114}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingThumbnails api;
        api.size = c.source;
        MinimizedThumbnail thumb;
        // Set by hand, since the placement needs a registered picture and nothing here registers
        // one.
        thumb.thumbnail = 7;
        place_minimized_thumbnail(api, thumb, box, c.badge_room, 255);
        ASSERT_EQ(api.updates.size(), 1u);
        EXPECT_EQ(rect_of(api.updates[0].rect), c.want);
        EXPECT_EQ(api.updates[0].opacity, 255);
        EXPECT_TRUE(api.updates[0].visible);
    }
}

// The last placement is remembered in the MinimizedThumbnail, so the same object has to be passed
// each time for repeats to be recognised.
TEST(DockItemVisuals, MinimisedWindowPicturesSendOnlyChanges) {
    RecordingThumbnails api;
    MinimizedThumbnail thumb;
    thumb.thumbnail = 7;
    const VisualBox box{0, 0, 50, 50};
    place_minimized_thumbnail(api, thumb, box, false, 255);
    place_minimized_thumbnail(api, thumb, box, false, 255);
    EXPECT_EQ(api.updates.size(), 1u);
    // Behind a full-screen window: opacity 0 and hidden.
    place_minimized_thumbnail(api, thumb, box, false, 0);
    ASSERT_EQ(api.updates.size(), 2u);
    EXPECT_EQ(api.updates[1].opacity, 0);
    EXPECT_FALSE(api.updates[1].visible);
    // A move is sent even while the picture is hidden.
    place_minimized_thumbnail(api, thumb, {0, 10, 50, 50}, false, 0);
    EXPECT_EQ(api.updates.size(), 3u);
    // A window without a registered picture is never asked about.
    MinimizedThumbnail none;
    // Compared with the count so far, because the earlier placements may have asked for the size.
    const int queries = api.size_queries;
    place_minimized_thumbnail(api, none, box, false, 255);
    EXPECT_EQ(api.size_queries, queries);
    EXPECT_EQ(api.updates.size(), 3u);
}

// The picture is placed through its own interface, so the bar's slide has to be added to its box;
// otherwise it would stay behind while the bar leaves.
TEST(DockItemVisuals, MinimisedWindowPictureFollowsTheSlide) {
    for (DockEdge edge : {DockEdge::Bottom, DockEdge::Top, DockEdge::Left, DockEdge::Right}) {
        SCOPED_TRACE(static_cast<int>(edge));
        GeometryInput gi;
        gi.monitor = {0, 0, 1920, 1080};
        gi.k = 1;
        gi.edge = edge;
        gi.auto_hide = true;
        gi.metrics = requested_metrics(48, 12, 9, 1);
        const DockGeometry g = compute_geometry({0, 0}, gi);
        VisualInputs in;
        // 1 is the fully hidden end of the slide.
        in.hide = 1;
        const ItemFrame f = compute_item_frame(g, in);
        const ItemRect& r = g.layout.items[1];
        const VisualBox rest = thumbnail_box(g, r, {});
        const VisualBox hidden = thumbnail_box(g, r, f.root_offset);
        EXPECT_FLOAT_EQ(hidden.x - rest.x, f.root_offset.x);
        EXPECT_FLOAT_EQ(hidden.y - rest.y, f.root_offset.y);
        // The slide runs along one axis only, so the sum of both absolute parts is its length
        // whichever edge is used.
        EXPECT_FLOAT_EQ(std::fabs(f.root_offset.x) + std::fabs(f.root_offset.y), g.hide_distance);
        // At rest the box is the slot's turned rectangle moved by the bar offset.
        EXPECT_NEAR(rest.x, compute_item_frame(g, {}).slots[1].slot.x + g.bar_offset.x, 0.5f);
    }
}

// The picture appears in the last fifth of the flight: at speed 100, 0.336 s is 80 percent and
// still 0, and 0.378 s is 90 percent and half opaque.
TEST(DockItemVisuals, MinimisedWindowPictureFadesInDuringTheFlight) {
    // 0.42 s at speed 100; at speed 200 the same fade takes 0.21 s.
    EXPECT_EQ(thumbnail_flight_opacity(0.0f, 100, false), 0);
    EXPECT_EQ(thumbnail_flight_opacity(0.336f, 100, false), 0);
    EXPECT_NEAR(thumbnail_flight_opacity(0.378f, 100, false), 128, 1);
    EXPECT_EQ(thumbnail_flight_opacity(0.42f, 100, false), 255);
    EXPECT_EQ(thumbnail_flight_opacity(0.168f, 200, false), 0);
    EXPECT_NEAR(thumbnail_flight_opacity(0.189f, 200, false), 128, 1);
    EXPECT_EQ(thumbnail_flight_opacity(0.21f, 200, false), 255);
    EXPECT_EQ(thumbnail_flight_opacity(0.21f, 900, false), 255);  // speed limited to 200
    // Speed 10 counts as 50, which stretches the flight to 0.84 s, so 0.42 s is only halfway.
    EXPECT_EQ(thumbnail_flight_opacity(0.42f, 10, false), 0);     // and at least 50
    // A restore flight runs the other way.
    EXPECT_EQ(thumbnail_flight_opacity(0.0f, 100, true), 255);
    EXPECT_EQ(thumbnail_flight_opacity(0.21f, 100, true), 0);
}

}  // namespace
}  // namespace vm
