#pragma once
// What the decoder needs to know of a PNG before and after the codec ran (no windows.h):
// the header, palette and transparency chunks, and the expansion of the codec's pixel layouts.
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "imaging/image.h"

namespace vm::png {

enum ColourType : uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct PngInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t depth = 0;
    uint8_t colour_type = 0;
    uint8_t interlace = 0;
    std::vector<uint8_t> palette;  // PLTE: r, g, b per entry
    std::vector<uint8_t> trns;     // tRNS as stored
};

// Signature, IHDR (sides within kMaxImageSide) and the chunks before the first IDAT.
Result<PngInfo, ImagingError> read_png_info(std::span<const uint8_t> bytes);

// Pixel layouts the codec may hand back.
enum class Layout {
    Grey,      // 1, 2, 4, 8 or 16 bits
    Indexed,   // 1, 2, 4 or 8 bits, colours from the file's own palette
    Bgr8, Rgb8, Rgb16,
    Bgra8, Rgba8, Rgba16,
    Bgrx8,     // fourth byte unused
};

struct NativePixels {
    Layout layout = Layout::Bgra8;
    uint32_t bits = 32;    // bits per pixel
    uint32_t stride = 0;   // bytes per row
    std::vector<uint8_t> data;  // 16-bit samples little-endian, as the codec stores them
};

// 8-bit RGBA: 16-bit samples keep their high byte, small grey depths scale to 0..255, the
// palette and colour key of the file give alpha where the codec gave none.
Result<RgbaImage, ImagingError> expand_native(const PngInfo& info, const NativePixels& native);

}  // namespace vm::png
