#pragma once
// One frame of the panel: shadow, rounded body, borders, the page's elements, hover, scroll bar
// and close button, in logical pixels with the body's corner at (28, 28).
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>

#include <memory>
#include <string>

#include "panel/panel_view.h"
#include "system/quick_status.h"

namespace vm {

class TextLayoutCache;

struct PanelPaintResources {
    ID2D1RenderTarget* target = nullptr;
    ID2D1Factory* factory = nullptr;
    IDWriteFactory* dwrite = nullptr;
    ID2D1SolidColorBrush* brush = nullptr;
    std::wstring text_family;
    std::wstring icon_family;
    TextLayoutCache* layouts = nullptr;  // kept by the window from frame to frame
};

void paint_panel(const PanelPaintResources& resources, const PanelView& view, const QuickStatus& status,
                 float body_opacity);

// The first character of a name in upper case by the full mapping (ß gives SS).
std::string upper_initial(std::string_view name);

// The notification icon cache (48 bitmaps on this thread): how many bitmaps it has made so far.
std::size_t panel_icon_bitmaps_made();
std::size_t panel_icon_cache_size();

}  // namespace vm
