// The PNG writer of icon previews: a fixed chunk list over zlib, straight RGBA, no filters.
#include <zlib.h>

#include <algorithm>

#include "imaging/png.h"

namespace vm {
namespace {

// PNG stores its integers most significant byte first.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length) {
    put32(out, uint32_t(length));
    // Marks the chunk type, because the checksum covers type and data but not the length written
    // before them.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
    const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    put32(out, uint32_t(crc));
}

// zlib's lengths are 32-bit here; larger pictures are refused rather than cut.
constexpr uint64_t kMaxRawBytes = 0x3FFFFFFF;

}  // namespace

Result<std::vector<uint8_t>> encode_png_bgra(const BgraBitmap& picture) {
    const uint64_t w = picture.width, h = picture.height;
    if (w == 0 || h == 0) return Err{"cannot encode the PNG: the picture has no pixels", {}, 0};
    if (picture.pixels.size() != w * h * 4)
        return Err{"cannot encode the PNG: the pixel data does not match the picture's size", {}, 0};
    // One filter byte is added per row: a 2 x 2 picture needs (2 * 4 + 1) * 2 = 18 bytes.
    const uint64_t raw_size = (w * 4 + 1) * h;
    if (raw_size > kMaxRawBytes) return Err{"cannot encode the PNG: the picture is too large", {}, 0};

    // Each row: filter byte 0, then straight R, G, B, A.
    std::vector<uint8_t> raw(static_cast<size_t>(raw_size));
    uint8_t* o = raw.data();
    const uint8_t* p = picture.pixels.data();
    for (uint64_t y = 0; y < h; ++y) {
        *o++ = 0;
        for (uint64_t x = 0; x < w; ++x, p += 4, o += 4) {
            const uint32_t a = p[3];
            // Without alpha there is no colour to recover, and the division below would be by
            // zero.
            if (a == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            // Undoes the premultiplication, rounding to nearest: c = 64 with a = 128 gives (16320
            // + 64) / 128 = 128. A colour above its alpha would exceed 255 and is capped.
            auto straight = [a](uint32_t c) { return uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
            // The source is B, G, R, A, hence the swapped indices.
            o[0] = straight(p[2]);
            o[1] = straight(p[1]);
            o[2] = straight(p[0]);
            o[3] = uint8_t(a);
        }
    }

    // On entry to compress2 this is the capacity, on return the length really written.
    // compressBound gives the worst case, so the buffer is large enough, and the resize afterwards
    // cuts the unused tail.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    const int rc = compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) return Err{"cannot encode the PNG: compression failed", "zlib error " + std::to_string(rc), rc};
    packed.resize(packed_size);

    std::vector<uint8_t> out(kPngSignature, kPngSignature + 8);
    // Bytes 10 to 12 stay zero: standard compression, standard filtering, no interlacing.
    uint8_t ihdr[13] = {};
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first: a width of 300 becomes 0, 0, 1, 44.
        ihdr[i] = uint8_t(w >> (24 - 8 * i));
        ihdr[4 + i] = uint8_t(h >> (24 - 8 * i));
    }
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 6;   // colour type RGBA
    put_chunk(out, "IHDR", ihdr, sizeof ihdr);
    put_chunk(out, "IDAT", packed.data(), packed.size());
    // The empty end chunk has to come last.
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace vm
