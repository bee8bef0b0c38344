/*
 * Turns a user's configured icon file into a square canvas: the override is looked up, loaded,
 * framed, premultiplied and resized, each step working on the pixels of the one before.
 */
#include "bar/item_icons.h"

#include <algorithm>

#include "base/text.h"
#include "bar/item_rules.h"
#include "imaging/icon.h"
#include "imaging/resample.h"
#include "runtime/diag.h"

namespace vm {

std::optional<RgbaImage> override_icon(const IconOverrides& overrides, std::string_view app_id,
                                       std::uint32_t size) {
    const std::string* path = find_icon_override(overrides, app_id);
    if (!path) return std::nullopt;
    auto images = load_icon_file(utf8_to_wide(*path));
    if (!images.ok()) {
        write_stderr_line("velmoran: custom icon of `" + std::string(app_id) + "`: " +
                          images.error().text());
        return std::nullopt;
    }
    const RgbaImage framed = frame_icon_content(best_icon_image(images.value(), size));
    // Premultiplying has to come before the resize; otherwise the colour of fully transparent
    // pixels would bleed into the edges.
    const std::vector<float> samples = premultiply_to_bgra(framed);
    return resize_rgba(samples, std::max<std::uint32_t>(framed.width, 1),
                       std::max<std::uint32_t>(framed.height, 1), std::clamp<std::uint32_t>(size, 1, 2048));
}

}  // namespace vm
