// The right-click menus: built while the App is held, shown once it is free.
#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <propsys.h>
#include <propvarutil.h>

#include "actions/menu_items.h"
#include "base/text.h"
#include "base/text_cut.h"
#include "runtime/app.h"
#include "runtime/app_rules.h"
#include "runtime/cmdline_os.h"
#include "runtime/diag.h"
#include "runtime/dock_globals.h"
#include "shell/program_icons.h"
#include "shell/window_tracker.h"
#include "shell/system_info.h"
#include "shell/tasks.h"

namespace vm {

namespace {

constexpr std::string_view kPackagedPrefix = "shell:AppsFolder\\";

// The application user model id: from a packaged app's id, else from a window's properties.
std::optional<std::string> app_user_model_id(const std::string& id, const std::vector<HWND>& windows) {
    // The rest of the id after the prefix is the model id itself, so "shell:AppsFolder\Pkg!App"
    // gives "Pkg!App" and no window is asked.
    if (id.size() >= kPackagedPrefix.size() && std::string_view(id).starts_with(kPackagedPrefix))
        return id.substr(kPackagedPrefix.size());
    // PKEY_AppUserModel_ID: {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5
    static const PROPERTYKEY kAppUserModelId = {
        {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};
    // Resolved at run time from shell32: the import library binds it to propsys.dll, where Wine
    // has only an aborting stub.
    using StoreForWindowFn = HRESULT(WINAPI*)(HWND, REFIID, void**);
    using ToStringAllocFn = HRESULT(WINAPI*)(REFPROPVARIANT, PWSTR*);
    // Gives null when the library or the export is missing. The module is not freed, so the
    // function pointers kept below stay valid.
    auto system_export = [](const wchar_t* dll, const char* name) -> void* {
        HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
    };
    // Looked up once, on the first call that gets this far; a failed lookup is remembered as null
    // and later calls answer none at once.
    static const auto store_for_window =
        reinterpret_cast<StoreForWindowFn>(system_export(L"shell32.dll", "SHGetPropertyStoreForWindow"));
    static const auto to_string_alloc =
        reinterpret_cast<ToStringAllocFn>(system_export(L"propsys.dll", "PropVariantToStringAlloc"));
    if (!store_for_window || !to_string_alloc) return std::nullopt;
    // The first window with a non-empty id decides; a window whose store, value or text cannot be
    // had is passed over.
    for (HWND w : windows) {
        IPropertyStore* store = nullptr;
        if (FAILED(store_for_window(w, IID_IPropertyStore, reinterpret_cast<void**>(&store))) || !store)
            continue;
        PROPVARIANT value;
        // PropVariantClear below needs a value that was initialised, whatever GetValue then puts
        // in it.
        PropVariantInit(&value);
        std::optional<std::string> found;
        if (SUCCEEDED(store->GetValue(kAppUserModelId, &value))) {
            PWSTR text = nullptr;
            if (SUCCEEDED(to_string_alloc(value, &text)) && text) {
                // An empty text counts as no id, but its buffer is still ours and is freed either
                // way.
                if (*text) found = wide_to_utf8(text);
                CoTaskMemFree(text);
            }
            PropVariantClear(&value);
        }
        // Released before the return and before the next window; `found` holds its own copy of the
        // text.
        store->Release();
        if (found) return found;
    }
    return std::nullopt;
}

std::string display_name_of(const App& app, const std::string& id) {
    // A failed icon lookup still gives a name, worked out from the id alone. Both names are cut
    // the same way for the menu.
    auto info = program_icon_cached(app.icon_cache_dir, id, "", 32);
    return cut_for_line_utf8(info.ok() ? info.value().name : program_display_name(id));
}

// Menu colours follow the system theme where uxtheme offers it (ordinals 135 and 136).
struct MenuTheme {
    using SetMode = int(WINAPI*)(int);
    using Flush = void(WINAPI*)();
    SetMode set_mode = nullptr;
    Flush flush = nullptr;
};
// Loaded once and kept for the life of the process.
const MenuTheme& menu_theme() {
    static const MenuTheme theme = [] {
        MenuTheme t;
        if (HMODULE ux = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            auto mode = reinterpret_cast<MenuTheme::SetMode>(
                reinterpret_cast<void*>(GetProcAddress(ux, MAKEINTRESOURCEA(135))));
            auto flush = reinterpret_cast<MenuTheme::Flush>(
                reinterpret_cast<void*>(GetProcAddress(ux, MAKEINTRESOURCEA(136))));
            // Both functions or neither: show_context_menu tests set_mode alone and then calls
            // flush.
            if (mode && flush) {
                t.set_mode = mode;
                t.flush = flush;
            }
        }
        return t;
    }();
    return theme;
}

}  // namespace

// Runs with the App held and copies all the menu needs into the action: anchor, items, target and
// theme. show_context_menu can then work without the App while the menu is open. None comes back
// when there is no layout yet or the redraw fails.
std::optional<DockAction> on_menu(App& app) {
    cancel_window_previews();
    hide_window_previews();
    app.previews_target.reset();
    if (!app.layout_key) return std::nullopt;
    // The rectangles as magnified at this moment, so the menu is anchored to the item where it is
    // drawn and not to its place at rest.
    const MagnifiedLayout m =
        magnify_layout(app.layout, app.cursor_along, app.magnify_spring.value, app.magnify_range, app.magnify_factor);
    // Stays empty over a gap, a slot without an id, a tray button or a slot that has no rectangle
    // yet; the dock's own menu is then built instead of an item's.
    std::optional<std::size_t> index;
    if (app.hovered_slot && *app.hovered_slot < app.slots.size() && app.slots[*app.hovered_slot].id &&
        app.slots[*app.hovered_slot].kind != DockSlotKind::TrayButton && *app.hovered_slot < m.rects.size())
        index = app.hovered_slot;

    DockAction action;
    action.kind = DockAction::Kind::ContextMenu;
    const ScreenPoint anchor =
        menu_anchor(app.edge, index ? std::optional<ItemRect>(m.rects[*index]) : std::nullopt, app.layout.thickness,
                    app.gap_px, app.cursor_along, app.bar_origin);
    action.anchor = PointI{anchor.x, anchor.y};
    if (index) {
        const DockSlot& slot = app.slots[*index];
        const std::string& id = *slot.id;
        MenuTarget& target = action.menu_target;
        target.id = id;
        target.kind = std::uint8_t(slot.kind);
        // The window list is fixed here. A window command chosen later is an index into this
        // vector, so it must not be rebuilt or reordered while the menu is open.
        target.windows = windows_of_app(app, id);
        ItemMenuInput in;
        in.kind = slot.kind;
        in.id = id;
        // Other kinds of slot go to item_menu_items with just their kind and id.
        if (slot.kind == DockSlotKind::Application) {
            // Titles are pushed in the order of target.windows, which is the order
            // window_of_command uses to find the window again.
            for (HWND w : target.windows) in.window_titles.push_back(window_title(w));
            // Recent documents are listed by application user model id; without one the list stays
            // empty.
            if (auto aumid = app_user_model_id(id, target.windows))
                for (auto& doc : recent_documents(*aumid))
                    target.recent.emplace_back(cut_for_line_utf8(doc.name), std::move(doc.path));
            // Copied, not moved: the command needs the paths in target.recent after the items are
            // built.
            in.recent = target.recent;
            in.display_name = display_name_of(app, id);
            in.pinned = contains_id(app.model.pinned, id);
            in.is_explorer = id == explorer_app_id();
            in.side_dock = is_side_mode();
            in.second_dock_enabled = app.config.secondDock.enabled;
            in.endable = !target.windows.empty() && windows_have_endable_process(target.windows);
        }
        action.menu_items = item_menu_items(in);
    } else {
        action.menu_items = dock_menu_items(app.config.autoHide);
    }
    // The hover ends only now, after the index, anchor and target were taken from it. The redraw
    // that follows then shows the bar without a hovered item.
    app.hovered_slot.reset();
    app.pointer_inside = false;
    if (auto s = update_item_visuals(app); !s.ok()) {
        report_labelled("menú", s.error());
        return std::nullopt;
    }
    action.dark = !system_uses_light_theme();
    return action;
}

// Takes the action by value and does not touch the App: TrackPopupMenuEx dispatches messages until
// the menu closes, and their handlers may need the App.
void show_context_menu(DockAction action) {
    cancel_window_previews();
    hide_window_previews();
    const MenuTheme& theme = menu_theme();
    // Set before the menu is created, and flushed at once, so that this menu already has the
    // chosen colours. Without the uxtheme functions the menu keeps its default look.
    if (theme.set_mode) {
        theme.set_mode(action.dark ? 2 : 3);
        theme.flush();
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (const MenuItem& item : action.menu_items) {
        // An item without text stands for a separator.
        if (!item.text) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING;
        // Only the value 1 ticks an item and only 0 greys it; other values leave it plain.
        if (item.check_mark == 1) flags |= MF_CHECKED;
        if (item.enabled == 0) flags |= MF_GRAYED;
        AppendMenuW(menu, flags, item.id, utf8_to_wide(*item.text).c_str());
    }
    HWND owner = dock_globals().dock_window.load();
    // Remembered so that a menu closed without a choice can give the foreground back.
    HWND before = GetForegroundWindow();
    // Activated by SetWindowPos before it takes the foreground: under Wine the first activation
    // remaps the dock's window as a managed one, and a remap while the window holds the keyboard
    // (the bar moves under the open menu) drops it again, cancels the menu and hands the
    // foreground to the desktop. On Windows the call only activates the window.
    SetWindowPos(owner, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    // The owner of a popup menu must be the foreground window, or the menu does not close when the
    // user clicks elsewhere.
    SetForegroundWindow(owner);
    // TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN | TPM_CENTERALIGN | TPM_RIGHTBUTTON
    const int chosen = int(TrackPopupMenuEx(menu, 0x1A6, action.anchor.x, action.anchor.y, owner, nullptr));
    // The empty message that follows a popup menu by Windows convention: it makes the owner's
    // queue turn once, without which the next menu may vanish as soon as it opens.
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
    // 0 means that nothing was chosen or the menu could not be shown.
    if (chosen <= 0) {
        SetForegroundWindow(before);
        return;
    }
    // run_menu_command takes the App by itself and has released it when it returns, so the action
    // that follows runs with the App free.
    if (auto next = run_menu_command(std::move(action.menu_target), std::uint32_t(chosen), "orden del menú"))
        perform_action(std::move(*next));
}

}  // namespace vm
