// dwmapi's thumbnails. Without composition (Wine answers E_NOTIMPL) registration fails and the
// callers show the window's title and badge instead.
#include "previews/thumbnails.h"

#include <dwmapi.h>

#include "base/win.h"

namespace vm {

namespace {

// Holds no state: an id is the HTHUMBNAIL itself cast to an integer, so whoever registers a
// thumbnail must keep the id and unregister it.
class DwmThumbnails final : public ThumbnailApi {
public:
    Result<std::intptr_t> register_thumbnail(HWND destination, HWND source) override {
        HTHUMBNAIL id = nullptr;
        HRESULT hr = DwmRegisterThumbnail(destination, source, &id);
        if (FAILED(hr)) return hresult_error("DwmRegisterThumbnail", hr);
        // A success code with a null handle becomes an error too, which keeps 0 from ever reaching
        // callers as an id.
        if (!id) return Err{"DwmRegisterThumbnail no devolvió una miniatura", "", 0};
        return reinterpret_cast<std::intptr_t>(id);
    }
    void unregister_thumbnail(std::intptr_t thumbnail) override {
        // Zero is skipped, so a caller may pass an id it never obtained; the call's result is
        // dropped.
        if (thumbnail) DwmUnregisterThumbnail(reinterpret_cast<HTHUMBNAIL>(thumbnail));
    }
    std::optional<ThumbnailSize> source_size(std::intptr_t thumbnail) override {
        // Both a zero id and a failed query give nullopt, never a size of 0 by 0.
        if (!thumbnail) return std::nullopt;
        SIZE size{};
        if (FAILED(DwmQueryThumbnailSourceSize(reinterpret_cast<HTHUMBNAIL>(thumbnail), &size)))
            return std::nullopt;
        return ThumbnailSize{size.cx, size.cy};
    }
    Status update(std::intptr_t thumbnail, const RECT& destination, std::uint8_t opacity,
                  bool visible) override {
        DWM_THUMBNAIL_PROPERTIES props{};
        // DWM reads only the fields flagged here, so a new property needs its flag as well as its
        // value.
        props.dwFlags = DWM_TNP_RECTDESTINATION | DWM_TNP_OPACITY | DWM_TNP_VISIBLE |
                        DWM_TNP_SOURCECLIENTAREAONLY;
        props.rcDestination = destination;
        props.opacity = opacity;
        props.fVisible = visible;
        props.fSourceClientAreaOnly = FALSE;
        HRESULT hr = DwmUpdateThumbnailProperties(reinterpret_cast<HTHUMBNAIL>(thumbnail), &props);
        if (FAILED(hr)) return hresult_error("DwmUpdateThumbnailProperties", hr);
        return Ok{};
    }
};

}  // namespace

ThumbnailApi& dwm_thumbnails() {
    static DwmThumbnails api;
    return api;
}

}  // namespace vm
