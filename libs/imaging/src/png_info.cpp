/*
 * Parses the parts of a PNG that the codec's pixels alone cannot supply, and turns those pixels
 * into 8-bit RGBA. read_png_info walks the chunks up to the image data and keeps the header,
 * palette and transparency bytes. expand_native then needs that same PngInfo together with the
 * decoded rows, since palette indices and colour keys have meaning only with the file's own
 * chunks. File values are read big-endian, the codec's 16-bit samples little-endian.
 */
#include "png_info.h"

#include <cstring>

#include "imaging/png.h"

namespace vm {

bool has_png_signature(std::span<const uint8_t> bytes) {
    // The length test comes first, so memcmp does not read past a short input.
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
}

namespace png {
namespace {

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }

// Sample number `index` of `bits` bits (1..8) from a packed row, most significant bits first.
uint32_t packed_sample(const uint8_t* row, uint32_t index, uint32_t bits) {
    // Needs a width of 1, 2, 4 or 8 bits, so that no sample crosses a byte. Sample 5 at 2 bits
    // starts at bit 10: byte 1, shift 8 - 2 - 2 = 4, mask 3.
    const uint64_t bit = uint64_t(index) * bits;
    const uint8_t byte = row[bit / 8];
    const uint32_t shift = 8 - bits - uint32_t(bit % 8);
    return (byte >> shift) & ((1u << bits) - 1);
}

}  // namespace

Result<PngInfo, ImagingError> read_png_info(std::span<const uint8_t> bytes) {
    if (!has_png_signature(bytes)) return ImagingError::invalid_png("missing PNG signature");
    size_t at = 8;
    // Tested before the full length, so a short input starting with another chunk is reported as
    // such and not as a truncated header.
    if (bytes.size() >= at + 8 && std::memcmp(bytes.data() + at + 4, "IHDR", 4) != 0)
        return ImagingError::invalid_png("the first chunk is not IHDR");
    if (bytes.size() < at + 8 + 13) return ImagingError::invalid_png("truncated IHDR chunk");
    if (be32(bytes.data() + at) != 13) return ImagingError::invalid_png("the IHDR chunk has the wrong length");
    const uint8_t* h = bytes.data() + at + 8;
    PngInfo info;
    info.width = be32(h);
    info.height = be32(h + 4);
    info.depth = h[8];
    info.colour_type = h[9];
    info.interlace = h[12];
    // Bounding both sides here keeps later buffer sizes small, before anything is decoded.
    if (info.width > kMaxImageSide || info.height > kMaxImageSide) return ImagingError::too_large();
    if (info.width == 0 || info.height == 0) return ImagingError::invalid_png("zero width or height");

    // The palette and transparency chunks come before the image data.
    at += 8 + 13 + 4;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, which is
    // skipped unchecked. Running out of bytes ends the loop without an error.
    while (at + 8 <= bytes.size()) {
        // Held in 64 bits so that the sum in the bounds test cannot wrap for a length near 4 GB.
        const uint64_t length = be32(bytes.data() + at);
        const uint8_t* type = bytes.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        if (at + 8 + length > bytes.size()) break;  // the codec reports the truncation
        const uint8_t* data = bytes.data() + at + 8;
        // Drops an incomplete last entry: 10 bytes keep 9, three colours. A repeated chunk
        // replaces the earlier one.
        if (std::memcmp(type, "PLTE", 4) == 0) info.palette.assign(data, data + length - length % 3);
        if (std::memcmp(type, "tRNS", 4) == 0) info.trns.assign(data, data + length);
        at += 8 + length + 4;
    }
    return info;
}

Result<RgbaImage, ImagingError> expand_native(const PngInfo& info, const NativePixels& native) {
    const uint32_t w = info.width, h = info.height;
    // The stride may exceed this, as rows can carry padding, but must not fall short. Together
    // with the total size test it keeps the row reads below inside the buffer.
    const uint64_t row_bytes = (uint64_t(w) * native.bits + 7) / 8;
    if (native.stride < row_bytes || uint64_t(native.stride) * h > native.data.size())
        return ImagingError::invalid_png("unexpected pixel layout");

    RgbaImage out;
    out.width = w;
    out.height = h;
    // Starting at 255 makes pixels opaque by default, so the colour key cases only have to write a
    // zero alpha.
    out.pixels.assign(size_t(w) * h * 4, 255);

    // A colour key applies only when the codec kept the file's samples without alpha.
    const bool grey_key = info.colour_type == Grey && info.trns.size() >= 2;
    // The colour type must be checked as well, because the same chunk holds per-entry alpha values
    // in a palette file.
    const bool rgb_key = info.colour_type == Rgb && info.trns.size() >= 6;
    const uint16_t key_grey = grey_key ? be16(info.trns.data()) : 0;
    const uint16_t key_r = rgb_key ? be16(info.trns.data()) : 0;
    const uint16_t key_g = rgb_key ? be16(info.trns.data() + 2) : 0;
    const uint16_t key_b = rgb_key ? be16(info.trns.data() + 4) : 0;

    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = native.data.data() + size_t(y) * native.stride;
        uint8_t* o = out.pixels.data() + size_t(y) * w * 4;
        for (uint32_t x = 0; x < w; ++x, o += 4) {
            switch (native.layout) {
            case Layout::Grey: {
                uint32_t v, grey;
                if (native.bits == 16) {
                    v = le16(row + size_t(x) * 2);
                    grey = v >> 8;
                } else {
                    v = packed_sample(row, x, native.bits);
                    // Stretches the range to 0..255: a 4-bit sample of 5 becomes 5 * 255 / 15 =
                    // 85. The key is compared with the unscaled 5, since the file stores it at the
                    // sample's own depth.
                    grey = v * 255 / ((1u << native.bits) - 1);
                }
                o[0] = o[1] = o[2] = uint8_t(grey);
                if (grey_key && v == key_grey) o[3] = 0;
                break;
            }
            case Layout::Indexed: {
                const uint32_t i = packed_sample(row, x, native.bits);
                // An index beyond the palette becomes black instead of reading past its end.
                if (size_t(i) * 3 + 2 < info.palette.size()) {
                    o[0] = info.palette[i * 3];
                    o[1] = info.palette[i * 3 + 1];
                    o[2] = info.palette[i * 3 + 2];
                } else {
                    o[0] = o[1] = o[2] = 0;
                }
                // The transparency list may be shorter than the palette; entries without a value
                // are opaque.
                o[3] = i < info.trns.size() ? info.trns[i] : 255;
                break;
            }
            case Layout::Bgr8:
            case Layout::Rgb8: {
                const uint8_t* p = row + size_t(x) * 3;
                const bool bgr = native.layout == Layout::Bgr8;
                o[0] = bgr ? p[2] : p[0];
                o[1] = p[1];
                o[2] = bgr ? p[0] : p[2];
                // Only an 8-bit file has a key comparable with these bytes; the key of a 16-bit
                // file refers to full samples that are already gone here.
                if (rgb_key && info.depth == 8 && o[0] == key_r && o[1] == key_g && o[2] == key_b) o[3] = 0;
                break;
            }
            case Layout::Rgb16: {
                const uint8_t* p = row + size_t(x) * 6;
                const uint16_t r = le16(p), g = le16(p + 2), b = le16(p + 4);
                o[0] = uint8_t(r >> 8);
                o[1] = uint8_t(g >> 8);
                o[2] = uint8_t(b >> 8);
                // Compares all 16 bits, because different samples can share a high byte: 0x1234
                // and 0x12FF both show as 0x12.
                if (rgb_key && r == key_r && g == key_g && b == key_b) o[3] = 0;
                break;
            }
            case Layout::Bgra8:
            case Layout::Bgrx8:
            case Layout::Rgba8: {
                const uint8_t* p = row + size_t(x) * 4;
                const bool bgr = native.layout != Layout::Rgba8;
                o[0] = bgr ? p[2] : p[0];
                o[1] = p[1];
                o[2] = bgr ? p[0] : p[2];
                // The unused byte may hold anything, so it is replaced by opaque, and the colour
                // key can then clear it. Layouts with real alpha keep the codec's value.
                o[3] = native.layout == Layout::Bgrx8 ? 255 : p[3];
                if (native.layout == Layout::Bgrx8 && rgb_key && info.depth == 8 && o[0] == key_r &&
                    o[1] == key_g && o[2] == key_b)
                    o[3] = 0;
                break;
            }
            case Layout::Rgba16: {
                const uint8_t* p = row + size_t(x) * 8;
                // The odd offsets are the high bytes of little-endian samples: 0x80FF is stored as
                // FF 80 and gives 0x80.
                o[0] = p[1];
                o[1] = p[3];
                o[2] = p[5];
                o[3] = p[7];
                break;
            }
            }
        }
    }
    return out;
}

}  // namespace png
}  // namespace vm
