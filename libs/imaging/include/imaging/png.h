#pragma once
// PNG decoding (through the Windows Imaging Component) and the PNG writer of icon previews.
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "imaging/image.h"

namespace vm {

inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool has_png_signature(std::span<const uint8_t> bytes);

// Any PNG (every colour type and depth, palettes, transparency, interlacing) as 8-bit RGBA.
// Sides above kMaxImageSide fail from the header, before any pixel data is decoded.
// COM need not be initialised by the caller.
Result<RgbaImage, ImagingError> decode_png_rgba(std::span<const uint8_t> bytes);

// An 8-bit RGBA PNG (IHDR, IDAT, IEND only) of a premultiplied BGRA picture, un-premultiplied.
Result<std::vector<uint8_t>> encode_png_bgra(const BgraBitmap& picture);

}  // namespace vm
