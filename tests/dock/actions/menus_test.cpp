/*
 * Checks the dock's menus from both ends: building the item lists, with their ids, labels and
 * screen anchors, and then turning a chosen id back into an action. Ids tie the two halves
 * together: windows count up from 100, recent documents from 200, small numbers are fixed
 * commands, and 0 marks rows that carry no command. The first tests call the builders and helpers
 * directly, while the last one runs commands through an installed App. Language, App and shell
 * opener are process-wide state, so tests set them before use.
 */
#include <gtest/gtest.h>

#include "actions/menu_commands.h"
#include "actions/menu_items.h"
#include "runtime/app.h"
#include "runtime/dock_globals.h"
#include "shell/feedback_link.h"
#include "support/stderr_capture.h"

namespace vm {
namespace {

class Menus : public ::testing::Test {
protected:
    // Labels depend on this global, and one test switches it to 1 without switching back. Setting
    // it before each fixture test keeps the English expectations independent of run order.
    void SetUp() override { dock_globals().ui_language = 2; }
};

// Flattens items to id and label pairs so a whole menu compares in one expectation. An item
// without text, such as a separator, shows up as "-".
std::vector<std::pair<std::uint32_t, std::string>> entries(const std::vector<MenuItem>& items) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (const auto& i : items) out.emplace_back(i.id, i.text.value_or("-"));
    return out;
}

// Baseline for an application slot: no windows, recent documents or pin set here, so each test
// adds just the state it is about.
ItemMenuInput app_input(std::string id) {
    ItemMenuInput in;
    in.kind = DockSlotKind::Application;
    in.id = std::move(id);
    in.display_name = "Notepad";
    return in;
}

TEST_F(Menus, ItemListsByKindAndWindows) {
    ItemMenuInput in = app_input("c:\\windows\\notepad.exe");
    // Fourteen titles exceed what the menu lists: the expected ids stop at 111, so W12 and W13 get
    // no row.
    for (int i = 0; i < 14; ++i) in.window_titles.push_back("W" + std::to_string(i));
    in.window_titles[1] = "";  // an unreadable title leaves its id unused
    in.window_titles[2] = "Fish & Chips";
    in.endable = true;
    auto items = item_menu_items(in);
    std::vector<std::uint32_t> window_ids;
    for (const auto& i : items)
        if (i.id >= 100 && i.id < 200) window_ids.push_back(i.id);
    // An id is 100 plus the window's index, not its row. The blank title at index 1 leaves a hole
    // at 101 and still uses up one of the twelve places, giving eleven rows. Renumbering the rows
    // would make a click reach the wrong window.
    EXPECT_EQ(window_ids, (std::vector<std::uint32_t>{100, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    // Row 1 is window 2, because the blank one has no row. The ampersand is doubled since a single
    // one in a Windows menu marks the access key instead of being drawn.
    EXPECT_EQ(*items[1].text, "Fish && Chips");
    // Skips the eleven window rows, leaving the separator and the fixed commands.
    auto tail = entries({items.begin() + 11, items.end()});
    EXPECT_EQ(tail, (std::vector<std::pair<std::uint32_t, std::string>>{
                        {0, "-"}, {1, "Notepad"}, {2, "&Pin to Dock"}, {11, "Run as a&dministrator"},
                        {3, "Show in &Explorer"}, {0, "-"}, {4, "&Close all windows"}, {14, "&End task"}}));

    // One window, nothing endable, pinned; a 61-character title whose 59th character is a space.
    ItemMenuInput one = app_input("c:\\windows\\notepad.exe");
    // The long title must end in an ellipsis. Keeping 59 characters would leave the space just
    // before it, so the expected text has the 58 letters followed directly by the ellipsis.
    std::string title = std::string(58, 'a') + " " + "bc";
    one.window_titles = {title};
    one.pinned = true;
    // A name of blanks counts as no name. With a window open the launch row then reads "New
    // Window"; the next test shows "Open" when there is none.
    one.display_name = "  ";
    items = item_menu_items(one);
    EXPECT_EQ(*items[0].text, std::string(58, 'a') + "\xE2\x80\xA6");
    EXPECT_EQ(entries({items.begin() + 1, items.end()}),
              (std::vector<std::pair<std::uint32_t, std::string>>{{0, "-"}, {1, "&New Window"}, {2, "Un&pin from Dock"},
                                                                   {11, "Run as a&dministrator"}, {3, "Show in &Explorer"},
                                                                   {0, "-"}, {4, "&Close window"}}));
}

TEST_F(Menus, PinMoveAndPathEntries) {
    struct Case {
        std::string id;
        bool explorer, side, second, pinned;
        std::vector<std::pair<std::uint32_t, std::string>> expected;
    };
    // Each row isolates one rule. Explorer gets neither pin nor move entries, even when pinned
    // with a second dock enabled. Ids starting with "shell:" or "::" lose the administrator and
    // Explorer entries, while a bare "x" keeps them. The move entry appears if the second dock is
    // enabled or the item already sits in the side dock, so it can still be brought back.
    const std::vector<Case> cases = {
        {"c:\\windows\\explorer.exe", true, false, true, true,
         {{1, "&Open"}, {11, "Run as a&dministrator"}, {3, "Show in &Explorer"}}},
        {"shell:AppsFolder\\A.B!App", false, false, false, false, {{1, "&Open"}, {2, "&Pin to Dock"}}},
        {"shell:AppsFolder\\A.B!App", false, false, true, false,
         {{1, "&Open"}, {2, "&Pin to Dock"}, {13, "Move to &Side Dock"}}},
        {"::{645FF040-5081-101B-9F08-00AA002F954E}", false, true, false, true,
         {{1, "&Open"}, {2, "Un&pin from Dock"}, {13, "Move to &Main Dock"}}},
        {"x", false, false, false, false,
         {{1, "&Open"}, {2, "&Pin to Dock"}, {11, "Run as a&dministrator"}, {3, "Show in &Explorer"}}},
    };
    for (const auto& c : cases) {
        ItemMenuInput in = app_input(c.id);
        in.display_name = "";
        in.is_explorer = c.explorer;
        in.side_dock = c.side;
        in.second_dock_enabled = c.second;
        in.pinned = c.pinned;
        EXPECT_EQ(entries(item_menu_items(in)), c.expected) << c.id;
    }
}

TEST_F(Menus, RecentDocumentsAndOtherKinds) {
    ItemMenuInput in = app_input("c:\\apps\\edit.exe");
    in.recent = {{"Q&A.txt", "c:\\docs\\qa.txt"}, {"b.txt", "c:\\docs\\b.txt"}};
    auto items = item_menu_items(in);
    // Stops here on a short list, since the iterators below reach up to begin() + 4.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(*items[0].text, "Recent");
    EXPECT_EQ(items[0].id, 0u);
    // The heading is a disabled row with id 0, so it shares its id with the separators.
    EXPECT_EQ(items[0].enabled, 0);
    EXPECT_EQ(entries({items.begin() + 1, items.begin() + 4}),
              (std::vector<std::pair<std::uint32_t, std::string>>{{200, "Q&&A.txt"}, {201, "b.txt"}, {0, "-"}}));
    // Disabling belongs to the heading alone: rows that carry a command must stay selectable.
    for (const auto& i : items)
        if (i.id != 0) { EXPECT_EQ(i.enabled, 1); }

    ItemMenuInput start;
    start.kind = DockSlotKind::Start;
    start.id = "velmoran:start";
    EXPECT_EQ(entries(item_menu_items(start)), (std::vector<std::pair<std::uint32_t, std::string>>{{1, "&Open"}}));
    // A minimized window closes through id 8, distinct from id 4, which closes an application's
    // windows.
    ItemMenuInput minimized;
    minimized.kind = DockSlotKind::MinimizedWindow;
    minimized.id = "velmoran:window:42";
    EXPECT_EQ(entries(item_menu_items(minimized)),
              (std::vector<std::pair<std::uint32_t, std::string>>{{1, "&Open"}, {0, "-"}, {8, "&Close"}}));
}

TEST_F(Menus, DockMenuInBothLanguages) {
    using E = std::vector<std::pair<std::uint32_t, std::string>>;
    EXPECT_EQ(entries(dock_menu_items(false)),
              (E{{7, "Turn Hiding &On"}, {12, "Show &Desktop"}, {10, "Add Apps &Pinned to the Windows Taskbar"},
                 {9, "Velmoran &Settings\xE2\x80\xA6"}, {0, "-"}, {15, "Velmoran &Website"},
                 {16, "Send &Feedback / Report a Problem\xE2\x80\xA6"}, {0, "-"}, {6, "Quit &Velmoran"}}));
    // The argument is the current hiding state and the label offers the opposite, hence "Off" for
    // true.
    EXPECT_EQ(*dock_menu_items(true)[0].text, "Turn Hiding &Off");
    dock_globals().ui_language = 1;
    EXPECT_EQ(*dock_menu_items(true)[0].text, "Desactivar &ocultación automática");
    EXPECT_EQ(*dock_menu_items(true)[8].text, "Salir de &Velmoran");
}

TEST_F(Menus, AnchorsPerEdge) {
    const ItemRect item{100, 10, 48, 48, 0};
    const ScreenPoint origin{1000, 2000};
    struct Case {
        DockEdge edge;
        bool on_item;
        ScreenPoint expected;
    };
    // gap 9: h = round(4.5) = 5; T = 80; item centre 124, t = 5; cursor 33.5 rounds to 34.
    const std::vector<Case> cases = {
        {DockEdge::Bottom, true, {1124, 2005}}, {DockEdge::Top, true, {1124, 2075}},
        {DockEdge::Left, true, {1075, 2124}},   {DockEdge::Right, true, {1005, 2124}},
        {DockEdge::Bottom, false, {1034, 1995}}, {DockEdge::Top, false, {1034, 2085}},
        {DockEdge::Left, false, {1085, 2034}},   {DockEdge::Right, false, {995, 2034}},
    };
    // On an item the menu starts inside the dock: Bottom gives y = 2000 + 5, Top 2000 + 80 - 5.
    // Without an item it clears the dock by h: 2000 - 5 and 2000 + 80 + 5. Left and Right apply
    // the same sums to x and put the centre or cursor in y.
    for (const auto& c : cases) {
        auto p = menu_anchor(c.edge, c.on_item ? std::optional<ItemRect>(item) : std::nullopt, 80, 9, 33.5f, origin);
        EXPECT_EQ(p, c.expected) << int(c.edge) << " " << c.on_item;
    }
    // A NaN cursor must count as 0, leaving x at the origin; converting NaN to an integer is
    // undefined in C++.
    EXPECT_EQ(menu_anchor(DockEdge::Bottom, std::nullopt, 80, 0, std::numeric_limits<float>::quiet_NaN(), origin).x, 1000);
}

TEST_F(Menus, PinCommandAndTaskbarPins) {
    Config config;
    config.taskbarPins = std::vector<std::string>{"c:\\apps\\a.exe"};
    DockModel model;
    EXPECT_FALSE(toggle_pin(model, config, "c:\\apps\\a.exe"));  // pinning returns nothing
    EXPECT_TRUE(contains_id(model.pinned, "c:\\apps\\a.exe"));
    // The same call now unpins, and because the id is also in taskbarPins it hands back a
    // follow-up action for the taskbar.
    auto unpinned = toggle_pin(model, config, "c:\\apps\\a.exe");
    ASSERT_TRUE(unpinned);
    EXPECT_EQ(unpinned->kind, DockAction::Kind::UnpinFromTaskbar);
    EXPECT_EQ(unpinned->app_id, "c:\\apps\\a.exe");
    EXPECT_FALSE(contains_id(model.pinned, "c:\\apps\\a.exe"));
    model.pin("c:\\apps\\b.exe");
    EXPECT_FALSE(toggle_pin(model, config, "c:\\apps\\b.exe"));  // not a taskbar pin
    // With no taskbar list at all, unpinning the same id yields no follow-up.
    config.taskbarPins.reset();
    model.pin("c:\\apps\\a.exe");
    EXPECT_FALSE(toggle_pin(model, config, "c:\\apps\\a.exe"));
}

TEST_F(Menus, HidingFollowsWhatTheMenuShowed) {
    // Another program turned hiding on in the file; the menu still showed "On".
    Config file;
    file.autoHide = true;
    // The second argument is the state the menu displayed, and the result is its opposite.
    // Flipping the file's own value would turn hiding off here, against the user's choice of "On".
    apply_hiding_choice(file, false);
    EXPECT_TRUE(file.autoHide);
    apply_hiding_choice(file, true);
    EXPECT_FALSE(file.autoHide);
}

TEST_F(Menus, WindowAndDocumentCommands) {
    // Made-up handles, good enough because they are merely compared. Index is id minus 100, so 101
    // picks the second, and 102, 99 or an empty list pick nothing.
    std::vector<HWND> windows = {reinterpret_cast<HWND>(0x10), reinterpret_cast<HWND>(0x20)};
    EXPECT_EQ(window_of_command(windows, 101), reinterpret_cast<HWND>(0x20));
    EXPECT_FALSE(window_of_command(windows, 102));
    EXPECT_FALSE(window_of_command(windows, 99));
    EXPECT_FALSE(window_of_command({}, 100));

    std::vector<std::pair<std::string, std::string>> docs = {{"a", "c:\\d\\a.txt"}};
    auto by_path = recent_document_action("c:\\apps\\edit.exe", docs, 200);
    ASSERT_TRUE(by_path);
    EXPECT_EQ(by_path->kind, DockAction::Kind::OpenWithFiles);
    EXPECT_EQ(by_path->app_id, "c:\\apps\\edit.exe");
    EXPECT_EQ(by_path->files, std::vector<std::string>{"c:\\d\\a.txt"});
    // An app known by path is launched with the document as its file. For a "shell:" id the
    // document itself is opened, so its path lands in app_id.
    auto by_handler = recent_document_action("shell:AppsFolder\\A.B!App", docs, 200);
    ASSERT_TRUE(by_handler);
    EXPECT_EQ(by_handler->kind, DockAction::Kind::Open);
    EXPECT_EQ(by_handler->app_id, "c:\\d\\a.txt");
    EXPECT_FALSE(recent_document_action("c:\\apps\\edit.exe", docs, 201));
    EXPECT_FALSE(recent_document_action("c:\\apps\\edit.exe", docs, 199));

    EXPECT_EQ(end_task_failure_line("c:\\windows\\system32\\csrss.exe"),
              "velmoran: End task could not end `c:\\windows\\system32\\csrss.exe`");
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// The commands through the App: the web site and feedback reach the shell through the recording
// seam, a window index beyond the list does nothing, End task that ends nothing says so, and a
// busy App runs nothing.
TEST(MenuCommands, ThroughTheApp) {
    std::vector<std::string> opened;
    // Records each target and reports failure, so nothing really opens. The expectations below
    // also show that a failed open yields no action. The lambda holds a reference to a local, so
    // it has to be removed before the test ends.
    set_menu_shell_opener([&](std::wstring_view verb, const std::string& target) -> ShellOpenStatus {
        EXPECT_EQ(verb, L"open");
        opened.push_back(target);
        return ShellOpenError{target, 2};
    });
    install_app(std::make_unique<App>());
    test::StderrCapture err;
    EXPECT_FALSE(run_menu_command(MenuTarget{}, menu_command::kWebsite, "orden del menú"));
    EXPECT_FALSE(run_menu_command(MenuTarget{}, menu_command::kFeedback, "orden del menú"));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::string(kMakerSite));
    EXPECT_TRUE(opened[1].starts_with("mailto:feedback@velmoran.app")) << opened[1];

    // Quitting is returned as an action for the caller to carry out, not performed here.
    auto quit = run_menu_command(MenuTarget{}, menu_command::kQuit, "orden del menú");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->kind, DockAction::Kind::CloseDock);
    EXPECT_FALSE(run_menu_command(MenuTarget{}, 8, "orden del menú"));

    MenuTarget item;
    item.id = "c:\\apps\\a.exe";
    item.windows = {GetDesktopWindow()};
    EXPECT_FALSE(run_menu_command(item, 101, "orden del menú"));
    auto explorer = run_menu_command(item, menu_command::kShowInExplorer, "orden del menú");
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->path, "c:\\apps\\a.exe");
    // With no windows left, End task has nothing to end and must report that on stderr.
    item.windows.clear();
    EXPECT_FALSE(run_menu_command(item, menu_command::kEndTask, "orden del menú"));

    bool ran = false;
    // Holding the App exclusively imitates a command arriving while it is busy: the command must
    // be dropped with a message. The flag proves the body ran, as a skipped lambda would pass
    // unnoticed.
    app_cell().with_exclusive([&](App&) {
        ran = true;
        EXPECT_FALSE(run_menu_command(MenuTarget{}, menu_command::kQuit, "orden del menú"));
    });
    EXPECT_TRUE(ran);
    const std::string text = err.text();
    EXPECT_NE(text.find("velmoran: End task could not end `c:\\apps\\a.exe`"), std::string::npos) << text;
    // The last argument of run_menu_command reappears here as the label of the dropped command.
    EXPECT_NE(text.find("velmoran: orden del menú: el dock estaba ocupado; se ignora"), std::string::npos) << text;
    EXPECT_NE(text.find("velmoran: "), std::string::npos);
    install_app(nullptr);
    set_menu_shell_opener({});
}

}  // namespace
}  // namespace vm
