/*
 * Connects OLE drag and drop to the dock. The paths are read once when the drag enters and kept in
 * the App; each later move updates the pointer, the hover and the magnified bar, and then asks the
 * pure rules what a drop there would do. A drop asks again, changes the pins at once or leaves an
 * opening as a pending action, and posts a message so that it runs after the App is released. The
 * calls reach the App through one gate, which turns a busy App or an exception into no effect.
 */
#include "actions/drop_target.h"

#include <shellapi.h>

#include <atomic>

#include "bar/recompose.h"
#include "base/text.h"
#include "runtime/app.h"
#include "runtime/app_rules.h"
#include "runtime/diag.h"
#include "runtime/dock_messages.h"
#include "runtime/events.h"
#include "shell/flyout_rules.h"
#include "shell/shortcut.h"

namespace vm {

namespace {

constexpr std::string_view kDragLabel = "arrastre de archivos";
constexpr std::string_view kDropLabel = "soltar archivos";

// The hover of a pointer that came in, as a mouse move starts it.
Status enter_hover(App& app) {
    // A pointer already inside changes nothing, so this can be called on each move of the drag.
    // Otherwise the bar is told to magnify and to come out of hiding, and the frame clock restarts
    // so that the time before the hover is not counted.
    if (app.pointer_inside) return Ok{};
    app.pointer_inside = true;
    app.magnify_spring.target = 1.0f;
    app.hide_spring.target = 0.0f;
    app.last_frame = Clock::now();
    return place_dock_window(app);
}

float along(const App& app, PointI p) {
    // The distance along the bar from its origin: x for a horizontal bar, y for a vertical one. A
    // point at x 900 with the origin at 700 gives 200.
    return app.edge == DockEdge::Bottom || app.edge == DockEdge::Top ? float(p.x - app.bar_origin.x)
                                                                        : float(p.y - app.bar_origin.y);
}

Status end_drag_hover(App& app) {
    // While the dock has a drag of its own in app.drag, the hover is left as it is.
    if (app.pointer_inside && !app.drag) return pointer_leave(app);
    return Ok{};
}

// An event of the drag: busy or no App gives no effect.
template <class F>
DWORD with_app(std::string_view label, F&& reaction) {
    auto& cell = app_cell();
    if (cell.busy()) {
        write_busy(label);
        return DROPEFFECT_NONE;
    }
    DWORD effect = DROPEFFECT_NONE;
    cell.with_exclusive([&](App& app) {
        // An exception must not pass through the COM call that brought the event, so it ends here
        // as a reported line and no effect.
        try {
            effect = reaction(app);
        } catch (const std::exception& e) {
            report_labelled(label, Err{e.what(), "", 0});
            effect = DROPEFFECT_NONE;
        }
    });
    return effect;
}

DWORD effect_of_drag(App& app, PointI p, std::string_view label) {
    auto effect = drag_over(app, p);
    if (!effect.ok()) {
        report_labelled(label, effect.error());
        return DROPEFFECT_NONE;
    }
    return effect.value();
}

// Repeats the steps of a move for the final point, then acts on the target found there. Opening is
// only prepared, as the App is still held; pinning is finished here.
DWORD drop_files(App& app, PointI p, DWORD source_allows) {
    if (app.layout_key) app.cursor_along = along(app, p);
    if (auto s = enter_hover(app); !s.ok()) {
        report_labelled(kDropLabel, s.error());
        return DROPEFFECT_NONE;
    }
    if (auto s = update_item_visuals(app); !s.ok()) {
        report_labelled(kDropLabel, s.error());
        return DROPEFFECT_NONE;
    }
    // The drop can come after the last answer the source saw (the bar kept magnifying meanwhile):
    // what it does here must be an effect the source allows, or nothing at all.
    DropTarget target = allowed_drop_target(resolve_drop_target(app), source_allows, !app.drag_paths.empty());
    DWORD effect = DROPEFFECT_NONE;
    std::optional<DockAction> action;
    if (auto* open = std::get_if<DropOpenWith>(&target)) {
        note_launch(app, open->app_id);
        DockAction a;
        a.kind = DockAction::Kind::OpenWithFiles;
        a.app_id = open->app_id;
        // The paths are moved out only now that the target is settled, since the target was worked
        // out from them.
        a.files = std::move(app.drag_paths);
        action = std::move(a);
        effect = DROPEFFECT_COPY;
    } else if (auto* pin = std::get_if<DropPinAt>(&target)) {
        pin_before(app.model, pin->app_id, pin->before);
        save_dock_pins(app.model, app.config);
        effect = DROPEFFECT_LINK;
        if (auto s = recompose_dock(app); !s.ok()) {
            report_labelled(kDropLabel, s.error());
            effect = DROPEFFECT_NONE;
        }
    }
    // The paths belong to this one drag, whatever came of it.
    app.drag_paths.clear();
    // Stored before the message is posted, so that it is in place when the message is handled. A
    // drop without an opening overwrites any older action with an empty one.
    app.pending_action = action ? PendingDrop(std::move(*action)) : PendingDrop(std::monostate{});
    // The move above emptied the action's contents, but the optional still counts as filled, so
    // this test holds.
    if (action) PostMessageW(app.input_window, WM_DROP_DONE, 0, 0);
    // OLE calls Drop in place of DragLeave, so the hover has to be ended here as well.
    if (auto s = end_drag_hover(app); !s.ok()) report_labelled(kDropLabel, s.error());
    return effect;
}

class DockDropTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDropTarget) {
            *out = static_cast<IDropTarget*>(this);
            // Each interface pointer handed out counts as a reference that the caller must
            // release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone after the delete.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    // The key state is never read: Ctrl or Shift do not change what a drop does.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override {
        // Read before the App is taken: asking the data object can call into the source program
        // and dispatch messages meanwhile.
        std::vector<std::string> paths = data ? read_dropped_paths(data) : std::vector<std::string>{};
        DWORD answer = with_app(kDragLabel, [&](App& app) -> DWORD {
            app.drag_paths = std::move(paths);
            return effect_of_drag(app, PointI{pt.x, pt.y}, kDragLabel);
        });
        // On entry *effect holds what the source allows, so the answer can only narrow it: copy
        // and move (3) with a link answer (4) leaves 0.
        if (effect) *effect &= answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL pt, DWORD* effect) override {
        DWORD answer = with_app(kDragLabel, [&](App& app) -> DWORD {
            return effect_of_drag(app, PointI{pt.x, pt.y}, kDragLabel);
        });
        if (effect) *effect &= answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        with_app(kDragLabel, [](App& app) -> DWORD {
            app.drag_paths.clear();
            if (auto s = end_drag_hover(app); !s.ok()) report_labelled(kDragLabel, s.error());
            return DROPEFFECT_NONE;
        });
        return S_OK;
    }
    // Works from the paths DragEnter read; the data object is not asked again.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
        // Read before *effect is narrowed below. Without an effect pointer nothing is allowed, so
        // the drop does nothing.
        const DWORD allows = effect ? *effect : DROPEFFECT_NONE;
        DWORD answer = with_app(kDropLabel, [&](App& app) -> DWORD { return drop_files(app, PointI{pt.x, pt.y}, allows); });
        if (effect) *effect &= answer;
        return S_OK;
    }

private:
    // Starts at 1, the reference of whoever creates the object.
    std::atomic<ULONG> refs_{1};
};

}  // namespace

std::vector<std::string> read_dropped_paths(IDataObject* data) {
    std::vector<std::string> paths;
    if (!data) return paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return paths;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
            // This index asks for the number of files instead of a name.
            const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                // Without a buffer the call gives the length less the terminator, hence the extra
                // place below. "C:\a.txt" gives 8, the buffer holds 9, and the resize to `got`
                // cuts it back to 8.
                const UINT length = DragQueryFileW(drop, i, nullptr, 0);
                std::wstring buffer(std::size_t(length) + 1, L'\0');
                const UINT got = DragQueryFileW(drop, i, buffer.data(), length + 1);
                buffer.resize(got);
                paths.push_back(wide_to_utf8(buffer));
            }
            GlobalUnlock(medium.hGlobal);
        }
    }
    // Once GetData has succeeded the medium is ours to release, even when it held no usable list.
    ReleaseStgMedium(&medium);
    return paths;
}

// Gathers the App's state for the pure rule of the same name. The input borrows pointers to the
// slots, paths and pins, so it must not outlive this call.
DropTarget resolve_drop_target(const App& app) {
    if (!app.layout_key) return DropNothing{};
    DropInput in;
    in.layout_items = app.layout.items;
    in.rects = magnify_layout(app.layout, app.cursor_along, app.magnify_spring.value, app.magnify_range,
                              app.magnify_factor)
                   .rects;
    in.slots = &app.slots;
    in.cursor_along = app.cursor_along;
    in.gap_px = app.gap_px;
    in.paths = &app.drag_paths;
    in.pinned = &app.model.pinned;
    in.explorer_id = explorer_app_id();
    // Handles are compared as numbers; a window that is no longer tracked has no app.
    in.window_app_id = [&app](std::int64_t handle) -> std::optional<std::string> {
        for (const auto& w : app.windows)
            if (reinterpret_cast<std::intptr_t>(w.hwnd) == handle) return w.app_id;
        return std::nullopt;
    };
    in.is_app_id = [](std::string_view id) { return is_app_id(id); };
    in.resolve_shortcut = [](std::string_view path) { return resolve_shortcut(path); };
    return resolve_drop_target(in);
}

// The order matters: the pointer position feeds the hover and the magnified rectangles, and the
// target is resolved last, from the bar as it now stands.
Result<std::uint32_t> drag_over(App& app, PointI point) {
    if (!app.layout_key) return std::uint32_t(DROPEFFECT_NONE);
    app.cursor_along = along(app, point);
    if (auto s = enter_hover(app); !s.ok()) return s.error();
    if (auto s = update_item_visuals(app); !s.ok()) return s.error();
    return drop_effect(resolve_drop_target(app));
}

// The caller owns the first reference and gives it back with Release.
IDropTarget* create_drop_target() { return new DockDropTarget(); }

}  // namespace vm
