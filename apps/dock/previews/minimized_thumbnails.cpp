/*
 * Fits a minimised window's picture into its slot and remembers in `thumb` what was sent, so that
 * a frame in which nothing moved or faded sends no update.
 */
#include "previews/minimized_thumbnails.h"

namespace vm {

void place_minimized_thumbnail(ThumbnailApi& api, MinimizedThumbnail& thumb, const VisualBox& box,
                               bool badge_room, std::uint8_t opacity) {
    if (!thumb.thumbnail) return;
    // Until the source's size is known the picture is treated as square.
    float aspect = 1;
    if (auto size = api.source_size(thumb.thumbnail)) aspect = thumbnail_aspect(size->width, size->height);
    const ScreenRect rect = thumbnail_destination(box, badge_room, aspect);
    if (thumb.sent && thumb.last_rect == rect && thumb.last_opacity == opacity) return;
    const RECT dest{rect.left, rect.top, rect.right, rect.bottom};
    (void)api.update(thumb.thumbnail, dest, opacity, opacity != 0);
    thumb.sent = true;
    thumb.last_rect = rect;
    thumb.last_opacity = opacity;
}

}  // namespace vm
