#pragma once
// Icon files of the user (PNG or ICNS): decoding, choosing an image, trimming to the content.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "imaging/image.h"

namespace vm {

// One image for a PNG, every usable entry of an ICNS file in file order; never empty on success.
Result<std::vector<RgbaImage>, ImagingError> load_icon_image(std::span<const uint8_t> bytes);

// The image whose shorter side best suits the size (see the definition).
const RgbaImage& best_icon_image(const std::vector<RgbaImage>& images, uint32_t size);

// The visible content (alpha 9 or more) centred in a square transparent canvas with a margin.
RgbaImage frame_icon_content(const RgbaImage& image);

// The bytes of a user's icon file: a regular disk file of at most kMaxIconFileBytes.
Result<std::vector<uint8_t>, IconFileError> read_icon_file(const std::wstring& path);
// read_icon_file, then load_icon_image.
Result<std::vector<RgbaImage>, IconFileError> load_icon_file(const std::wstring& path);

}  // namespace vm
