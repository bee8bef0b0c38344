#pragma once
// A user's own icon file for a dock item, ready for the dock's surfaces.
#include <cstdint>
#include <optional>
#include <string_view>

#include "config/config.h"
#include "imaging/image.h"

namespace vm {

// The override of the app id as an S x S premultiplied BGRA canvas, S = size clamped to
// 1..2048; none without an entry or when the file cannot be used (printed, except a missing
// entry).
std::optional<RgbaImage> override_icon(const IconOverrides& overrides, std::string_view app_id,
                                       std::uint32_t size);

}  // namespace vm
