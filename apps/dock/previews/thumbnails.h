#pragma once
// Live window pictures through the desktop window manager, behind one small interface: the
// minimised windows' slots and the previews popup draw with it, and tests record its calls.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "base/result.h"

namespace vm {

struct ThumbnailSize {
    std::int32_t width = 0, height = 0;
};

class ThumbnailApi {
public:
    virtual ~ThumbnailApi() = default;
    // A thumbnail of source drawn into destination; 0 is never a valid id.
    virtual Result<std::intptr_t> register_thumbnail(HWND destination, HWND source) = 0;
    virtual void unregister_thumbnail(std::intptr_t thumbnail) = 0;
    // Only ever asked about a registered thumbnail (Wine ends the process otherwise).
    virtual std::optional<ThumbnailSize> source_size(std::intptr_t thumbnail) = 0;
    // Destination rectangle, opacity and visibility; the whole window, not only its client area.
    virtual Status update(std::intptr_t thumbnail, const RECT& destination, std::uint8_t opacity,
                          bool visible) = 0;
};

// The desktop window manager's thumbnails (dwmapi).
ThumbnailApi& dwm_thumbnails();

}  // namespace vm
