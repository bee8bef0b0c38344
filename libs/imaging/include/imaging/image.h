#pragma once
// Pixel buffers and the errors of the icon imaging (no windows.h).
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// Straight (not premultiplied) red, green, blue, alpha; rows top to bottom.
struct RgbaImage {
    std::vector<uint8_t> pixels;  // width x height x 4
    uint32_t width = 0;
    uint32_t height = 0;
};

// Pixels as the Windows shell renders them: blue, green, red, alpha, premultiplied, rows top-down.
struct BgraBitmap {
    std::vector<uint8_t> pixels;  // width x height x 4
    uint32_t width = 0;
    uint32_t height = 0;
};

// Largest width or height the decoders accept.
inline constexpr uint32_t kMaxImageSide = 2048;
// Largest user icon file that is read.
inline constexpr uint64_t kMaxIconFileBytes = 16777216;

struct ImagingError {
    enum class Kind { UnsupportedFormat, TooLarge, InvalidPng, DamagedIcns };
    Kind kind = Kind::UnsupportedFormat;
    std::string detail;  // the decoder's description, for InvalidPng

    std::string text() const;
    static ImagingError unsupported() { return {Kind::UnsupportedFormat, {}}; }
    static ImagingError too_large() { return {Kind::TooLarge, {}}; }
    static ImagingError invalid_png(std::string what) { return {Kind::InvalidPng, std::move(what)}; }
    static ImagingError damaged_icns() { return {Kind::DamagedIcns, {}}; }
};

// Failure of reading (or storing) a user's icon file.
struct IconFileError {
    enum class Kind { FileAccess, TooLarge, Imaging };
    Kind kind = Kind::FileAccess;
    std::string system_text;  // FileAccess: the system error's text
    unsigned long code = 0;   // FileAccess: the Win32 error
    ImagingError imaging;     // Imaging

    std::string text() const;
};

}  // namespace vm
