/*
 * Checks how a cursor position and a set of dragged paths become an open, a pin or nothing, first
 * as plain rules and then through the COM drop target. The rule tests change the public fields of
 * a Bar and call at(), which packs them into a DropInput and compares the resolved DropTarget by
 * value. Effects and the source's permissions are tested on hand-made targets, with no bar at all.
 * The last test drives IDropTarget against the process-wide App, which has to be installed before
 * the first drag call and is taken away at the end.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>


#include "actions/drop_rules.h"
#include "actions/drop_target.h"
#include "runtime/app.h"
#include "runtime/dock_services.h"
#include "support/drop_data.h"

namespace vm {
namespace {

// Three pinned apps and a separator: Explorer 0..48, a 58..106, separator 110..112, b 116..164.
struct Bar {
    // Runs parallel to rects: index i in one describes index i in the other. A test that shortens
    // only one of them is exercising the mismatch.
    std::vector<DockSlot> slots;
    std::vector<ItemRect> rects;
    std::vector<std::string> pinned = {"c:\\windows\\explorer.exe", "c:\\apps\\a.exe", "c:\\apps\\b.exe"};
    std::vector<std::string> paths;
    // Window handle and app id pairs. A handle that is absent here counts as a window that is not
    // tracked.
    std::vector<std::pair<std::int64_t, std::string>> windows;

    Bar() {
        auto app = [](std::string id) {
            DockSlot s;
            s.id = std::move(id);
            return s;
        };
        slots = {app("c:\\windows\\explorer.exe"), app("c:\\apps\\a.exe"), DockSlot{}, app("c:\\apps\\b.exe")};
        // Matches the last field of rects[2], so slot and rectangle agree that this entry is a
        // separator.
        slots[2].shape = 1;
        slots[2].kind = DockSlotKind::Separator;
        rects = {{0, 0, 48, 48, 0}, {58, 0, 48, 48, 0}, {110, 0, 2, 48, 1}, {116, 0, 48, 48, 0}};
    }

    // Resolves a drop at this position along the bar. The input holds pointers to this Bar's
    // members and a lambda capturing this, so it is built afresh for each call and does not
    // outlive it.
    DropTarget at(float along, float gap = 10) const {
        DropInput in;
        // Layout and shown rectangles are the same, so these tests see a bar without
        // magnification.
        in.layout_items = rects;
        in.rects = rects;
        in.slots = &slots;
        in.cursor_along = along;
        in.gap_px = gap;
        in.paths = &paths;
        in.pinned = &pinned;
        in.explorer_id = "c:\\windows\\explorer.exe";
        in.window_app_id = [this](std::int64_t h) -> std::optional<std::string> {
            for (const auto& w : windows)
                if (w.first == h) return w.second;
            return std::nullopt;
        };
        // The shell prefix is 17 characters long, so the size check demands at least one character
        // after it. Both spellings of the extension pass, but a mixed one such as ".Exe" does not.
        in.is_app_id = [](std::string_view id) {
            return id.ends_with(".exe") || id.ends_with(".EXE") ||
                   (id.size() > 17 && id.starts_with("shell:AppsFolder\\"));
        };
        // The comparison is case-sensitive, so the link is found only if its path arrives as it
        // was dropped, not lower-cased. The answer is in mixed case on purpose: the expected pin
        // is lower-case.
        in.resolve_shortcut = [](std::string_view path) -> std::optional<std::string> {
            if (path == "c:\\links\\Tool.LNK") return std::string("C:\\Tools\\Tool.exe");
            return std::nullopt;
        };
        return resolve_drop_target(in);
    }
};

TEST(DropRules, MarginsSeparatorsAndKinds) {
    Bar bar;
    bar.paths = {"c:\\docs\\a.txt"};
    // Within gap/2 of an icon counts as over it; the far end is outside; earlier slots win.
    EXPECT_EQ(bar.at(52.9f), DropTarget(DropOpenWith{"c:\\windows\\explorer.exe"}));
    // With a gap of 10, Explorer covers -5 up to but not including 53, and a starts at 58 - 5 =
    // 53.
    EXPECT_EQ(bar.at(53), DropTarget(DropOpenWith{"c:\\apps\\a.exe"}));
    // A gap of 20 makes the margins overlap: Explorer reaches 58 and a begins at 48, so both
    // contain 50.
    EXPECT_EQ(bar.at(50, 20), DropTarget(DropOpenWith{"c:\\windows\\explorer.exe"}));
    EXPECT_EQ(bar.at(-5), DropTarget(DropOpenWith{"c:\\windows\\explorer.exe"}));
    EXPECT_EQ(bar.at(-5.5f), DropTarget(DropNothing{}));  // outside, and a document is never pinned
    // Inside the separator's 110..112, yet a's margin runs to 106 + 5 = 111 and wins. From 111 on,
    // b's margin takes over.
    EXPECT_EQ(bar.at(110.9f), DropTarget(DropOpenWith{"c:\\apps\\a.exe"}));
    EXPECT_EQ(bar.at(111), DropTarget(DropOpenWith{"c:\\apps\\b.exe"}));
    EXPECT_EQ(bar.at(111, 0), DropTarget(DropNothing{}));                 // the separator itself

    // A minimised window opens with its app while tracked; a Start item or a shell id never.
    bar.slots[0] = DockSlot{std::string("velmoran:window:77"), 0, 0, 0, DockSlotKind::MinimizedWindow};
    // No window 77 is listed yet, so the slot has no app to open the document with.
    EXPECT_EQ(bar.at(10), DropTarget(DropNothing{}));
    bar.windows = {{77, "c:\\apps\\c.exe"}};
    EXPECT_EQ(bar.at(10), DropTarget(DropOpenWith{"c:\\apps\\c.exe"}));
    bar.slots[1] = DockSlot{std::string("::{645FF040-5081-101B-9F08-00AA002F954E}")};
    EXPECT_EQ(bar.at(70), DropTarget(DropNothing{}));
    bar.slots[1].kind = DockSlotKind::Start;
    bar.slots[1].id = "velmoran:start";
    EXPECT_EQ(bar.at(70), DropTarget(DropNothing{}));
    bar.paths.clear();
    // The position is over b's icon, but with no paths there is nothing to open.
    EXPECT_EQ(bar.at(130), DropTarget(DropNothing{}));
    // A rectangle past the slots counts as outside the items.
    bar.slots.pop_back();
    bar.paths = {"c:\\apps\\new.exe"};
    // Three slots remain for four rectangles, so the one at 116..164 has no slot. The empty second
    // field means the pin goes to the end.
    EXPECT_EQ(bar.at(130), DropTarget(DropPinAt{"c:\\apps\\new.exe", std::nullopt}));
}

TEST(DropRules, PinningBetweenThePins) {
    Bar bar;
    // Wider spacing than the default, leaving real gaps at 48..100 and 162..200 for the cursor to
    // land in.
    bar.rects = {{0, 0, 48, 48, 0}, {100, 0, 48, 48, 0}, {160, 0, 2, 48, 1}, {200, 0, 48, 48, 0}};
    struct Case {
        std::vector<std::string> paths;
        float along;
        DropTarget expected;
    };
    const std::vector<Case> cases = {
        // Before Explorer: Explorer is never chosen, so a comes next.
        {{"c:\\apps\\new.exe"}, -20, DropPinAt{"c:\\apps\\new.exe", "c:\\apps\\a.exe"}},
        {{"c:\\apps\\new.exe"}, 80, DropPinAt{"c:\\apps\\new.exe", "c:\\apps\\a.exe"}},
        {{"c:\\apps\\new.exe"}, 180, DropPinAt{"c:\\apps\\new.exe", "c:\\apps\\b.exe"}},
        {{"c:\\apps\\new.exe"}, 300, DropPinAt{"c:\\apps\\new.exe", std::nullopt}},
        // The dragged program itself is never "before".
        {{"c:\\apps\\a.exe"}, 80, DropPinAt{"c:\\apps\\a.exe", "c:\\apps\\b.exe"}},
        // Upper case is lower-cased first, so ".EXE" is accepted.
        {{"C:\\Apps\\Big.EXE"}, 300, DropPinAt{"c:\\apps\\big.exe", std::nullopt}},
        {{"c:\\links\\Tool.LNK"}, 300, DropPinAt{"c:\\tools\\tool.exe", std::nullopt}},
        {{"c:\\links\\broken.lnk"}, 300, DropNothing{}},
        {{"shell:AppsFolder\\A.B!App.exe"}, 300, DropPinAt{"shell:AppsFolder\\A.B!App.exe", std::nullopt}},
        {{"c:\\apps\\x.exe", "c:\\apps\\y.exe"}, 300, DropNothing{}},
        {{"c:\\docs\\note.txt"}, 300, DropNothing{}},
    };
    for (const auto& c : cases) {
        bar.paths = c.paths;
        // The gap of 0 removes the margins, so 80 and 180 lie outside the icons. The failure
        // message takes the first path, so a case needs at least one.
        EXPECT_EQ(bar.at(c.along, 0), c.expected) << c.paths.front() << " at " << c.along;
    }
}

TEST(DropRules, EffectsAndHelpers) {
    // The numbers are the OLE values: 0 is none, 1 is copy and 4 is link.
    EXPECT_EQ(drop_effect(DropNothing{}), 0u);
    EXPECT_EQ(drop_effect(DropOpenWith{"a.exe"}), 1u);
    EXPECT_EQ(drop_effect(DropPinAt{"a.exe", std::nullopt}), 4u);
    // What a source allows limits the answer: copy over an app needs copy, a pin needs link.
    EXPECT_EQ(drop_effect(DropOpenWith{"a.exe"}) & DROPEFFECT_MOVE, 0u);
    EXPECT_EQ(drop_effect(DropPinAt{"a.exe", std::nullopt}) & DROPEFFECT_COPY, 0u);
    auto is_exe = [](std::string_view s) { return s.ends_with(".exe"); };
    EXPECT_EQ(keep_if_app_id(std::string("a.exe"), is_exe), std::optional<std::string>("a.exe"));
    EXPECT_EQ(keep_if_app_id(std::string("a.txt"), is_exe), std::nullopt);
    // An app to open with wins over the fallback target; without one, the fallback comes back
    // unchanged.
    EXPECT_EQ(prefer_open_with(std::string("a.exe"), DropNothing{}), DropTarget(DropOpenWith{"a.exe"}));
    EXPECT_EQ(prefer_open_with(std::nullopt, DropNothing{}), DropTarget(DropNothing{}));
}

// A drop acts only where what the source allows and what the place offers meet; opening also
// needs files to open.
TEST(DropRules, TheDropActsOnlyWithAnEffectTheSourceAllows) {
    const DropTarget open = DropOpenWith{"c:\\app.exe"}, pin = DropPinAt{"c:\\new.exe", std::string("c:\\b.exe")};
    const DropTarget nothing = DropNothing{};
    constexpr std::uint32_t all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    struct Case {
        const char* name;
        DropTarget target;
        // A mask of DROPEFFECT bits. A pin needs link (4), so copy and move together (1 | 2 = 3)
        // share no bit with it and give nothing.
        std::uint32_t allows;
        bool files;
        DropTarget want;
    };
    const Case cases[] = {
        {"open, copy allowed", open, DROPEFFECT_COPY, true, open},
        {"open, all allowed", open, all, true, open},
        {"open, only a move", open, DROPEFFECT_MOVE, true, nothing},
        {"open, only a link", open, DROPEFFECT_LINK, true, nothing},
        {"open, no files", open, all, false, nothing},
        {"pin, only a copy", pin, DROPEFFECT_COPY, true, nothing},
        {"pin, copy and move", pin, DROPEFFECT_COPY | DROPEFFECT_MOVE, true, nothing},
        {"pin, link allowed", pin, DROPEFFECT_LINK, true, pin},
        {"pin, all allowed", pin, all, true, pin},
        {"pin, nothing allowed", pin, DROPEFFECT_NONE, true, nothing},
        {"nothing stays nothing", nothing, all, true, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(allowed_drop_target(c.target, c.allows, c.files), c.want);
    }
}

TEST(DropTargetMethods, FileListsTextAndTheApp) {
    // These objects are reference-counted, so the test gives up its references with Release at the
    // end instead of deleting them.
    auto* files_object = test::DropData::files({L"C:\\Docs\\Résumé.txt", L"c:\\apps\\x.exe"});
    auto* text_object = test::DropData::text(L"some text");
    test::DropData& files = *files_object;
    test::DropData& text = *text_object;
    // Paths come back as UTF-8 with their case kept: é is the two bytes C3 A9. Lower-casing
    // belongs to the later pin rules.
    EXPECT_EQ(read_dropped_paths(&files), (std::vector<std::string>{"C:\\Docs\\R\xC3\xA9sum\xC3\xA9.txt", "c:\\apps\\x.exe"}));
    EXPECT_TRUE(read_dropped_paths(&text).empty());

    // With an App that has no layout yet: the paths are kept, every answer is no effect, the drop
    // does not read the data object again and ends the drag's paths.
    install_app(std::make_unique<App>());
    IDropTarget* target = create_drop_target();
    // The effect goes in as what the source allows and comes out as the answer, so it is set again
    // before each call; otherwise the previous none would be passed in.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    EXPECT_EQ(target->DragEnter(&files, MK_CONTROL, POINTL{5, 5}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    app_cell().with_exclusive([](App& app) { EXPECT_EQ(app.drag_paths.size(), 2u); });
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragOver(0, POINTL{6, 6}, &effect), S_OK);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    // Taken after DragEnter and DragOver, so the comparison below counts only reads made by Drop.
    const int reads = files.get_data_calls();
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(&files, 0, POINTL{6, 6}, &effect), S_OK);
    EXPECT_EQ(files.get_data_calls(), reads);
    app_cell().with_exclusive([](App& app) {
        EXPECT_TRUE(app.drag_paths.empty());
        // Stops this lambda before the dereference below if no action was set. An action holding
        // monostate is expected: the drop was handled, but asks for nothing.
        ASSERT_TRUE(app.pending_action);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(*app.pending_action));
    });
    effect = DROPEFFECT_COPY;
    // Reuses the same target for a second drag, showing that text without files leaves no paths
    // behind.
    EXPECT_EQ(target->DragEnter(&text, 0, POINTL{5, 5}, &effect), S_OK);
    app_cell().with_exclusive([](App& app) { EXPECT_TRUE(app.drag_paths.empty()); });
    EXPECT_EQ(target->DragLeave(), S_OK);
    target->Release();
    install_app(nullptr);
    files_object->Release();
    text_object->Release();
}

}  // namespace
}  // namespace vm
