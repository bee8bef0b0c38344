/*
 * Turns an ICNS container into RGBA pictures. decode_icns walks the entry headers into a list of
 * views on the caller's bytes, collects the masks, and only then decodes, so a mask may stand
 * before or after its picture. PNG payloads go to the PNG decoder, the known run-length types to
 * decode_icns_rle, which fills one channel at a time through decode_plane. An entry that cannot be
 * decoded is skipped; the call fails when the header is unusable or no picture is left.
 */
#include "imaging/icns.h"

#include <cstring>
#include <map>
#include <string_view>

#include "imaging/png.h"
#include "png_info.h"

namespace vm {
namespace {

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Entry {
    std::string_view type;
    std::span<const uint8_t> data;
};

// Fills one channel of every pixel from a run-length coded plane starting at `at`.
bool decode_plane(std::span<const uint8_t> data, size_t& at, uint32_t size, uint8_t* out, size_t channel) {
    const size_t need = size_t(size) * size;
    std::vector<uint8_t> plane;
    // The last step starts at need - 1 bytes at most and adds up to 130, so the plane never has to
    // grow again.
    plane.reserve(need + 130);
    while (plane.size() < need) {
        if (at >= data.size()) return false;
        const uint8_t b = data[at];
        if (b >= 0x80) {
            if (at + 1 >= data.size()) return false;
            // A control byte from 0x80 up repeats the next byte b - 125 times: 0x80 gives 3
            // copies, 0xFF gives 130.
            plane.insert(plane.end(), size_t(b) - 125, data[at + 1]);
            at += 2;
        } else {
            // Below 0x80, b + 1 literal bytes follow: 0 means 1 byte, 0x7F means 128.
            const size_t n = size_t(b) + 1;
            if (at + 1 + n > data.size()) return false;
            plane.insert(plane.end(), data.begin() + at + 1, data.begin() + at + 1 + n);
            at += 1 + n;
        }
    }
    // The last run may overshoot the plane. The surplus is dropped here, but `at` already stands
    // past the whole run, where the next plane begins.
    for (size_t i = 0; i < need; ++i) out[i * 4 + channel] = plane[i];
    return true;
}

struct RleType {
    const char* type;
    uint32_t size;
    const char* mask;  // nullptr: ARGB entry with its own alpha plane
    bool skip4;
};

const RleType kRleTypes[] = {
    {"icsb", 18, nullptr, false}, {"ic04", 16, nullptr, false}, {"ic05", 32, nullptr, false},
    {"is32", 16, "s8mk", false},  {"il32", 32, "l8mk", false},  {"ih32", 48, "h8mk", false},
    {"it32", 128, "t8mk", true},
};

}  // namespace

std::optional<RgbaImage> decode_icns_rle(std::span<const uint8_t> data, uint32_t size, bool with_alpha) {
    RgbaImage image;
    image.width = image.height = size;
    const size_t pixels = size_t(size) * size;
    image.pixels.assign(pixels * 4, 255);
    // Exactly four bytes per pixel (1024 for size 16) is read as uncompressed alpha, red, green,
    // blue; any other length is treated as run-length coded.
    if (data.size() == pixels * 4) {
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = data.data() + i * 4;
            uint8_t* o = image.pixels.data() + i * 4;
            o[0] = p[1];
            o[1] = p[2];
            o[2] = p[3];
            o[3] = with_alpha ? p[0] : 255;
        }
        return image;
    }
    size_t at = 0;
    // The planes lie one after another, alpha first if present, then red, green, blue. `at`
    // carries the position from call to call, so the order of the calls matters.
    if (with_alpha && !decode_plane(data, at, size, image.pixels.data(), 3)) return std::nullopt;
    for (size_t channel = 0; channel < 3; ++channel)
        if (!decode_plane(data, at, size, image.pixels.data(), channel)) return std::nullopt;
    return image;
}

Result<std::vector<RgbaImage>, ImagingError> decode_icns(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "icns", 4) != 0) return ImagingError::unsupported();
    if (bytes.size() < 8) return ImagingError::damaged_icns();
    uint64_t end = be32(bytes.data() + 4);
    if (end < 8) end = 8;
    if (end > bytes.size()) end = bytes.size();
    // 16 bytes are the least that hold the file header and one entry header.
    if (end <= 15) return ImagingError::damaged_icns();

    std::vector<Entry> entries;
    uint64_t at = 8;
    while (at + 8 <= end) {
        const uint64_t length = be32(bytes.data() + at + 4);
        // The length includes the 8-byte entry header: 0 would stall the walk and 1 to 7 would
        // wrap the subtraction below. Entries before the bad one are still used.
        if (length <= 7 || at + length > end) break;
        entries.push_back({std::string_view(reinterpret_cast<const char*>(bytes.data() + at), 4),
                           bytes.subspan(size_t(at + 8), size_t(length - 8))});
        at += length;
    }

    // Real icon families stay far below the budget; a file made of thousands of small entries that
    // each expand to a large picture would otherwise exhaust memory, so entries that no longer fit
    // are dropped like damaged ones.
    std::vector<RgbaImage> images;
    uint64_t decoded = 0;
    auto fits = [&](uint64_t width, uint64_t height) {
        // A 128 x 128 picture takes 65536 bytes, so 1024 of them fill the budget.
        return width * height * 4 <= kMaxIcnsDecodedBytes - decoded;
    };
    auto keep = [&](RgbaImage image) {
        decoded += image.pixels.size();
        images.push_back(std::move(image));
    };
    // The first entry of each mask type, found once: a file may hold a great many entries.
    std::map<std::string_view, std::span<const uint8_t>> first_masks;
    for (const Entry& e : entries)
        for (const RleType& t : kRleTypes)
            if (t.mask && e.type == t.mask) first_masks.try_emplace(e.type, e.data);

    for (const Entry& e : entries) {
        // The payload is tested before the type, so a PNG is accepted under any entry type.
        if (e.data.size() > 7 && has_png_signature(e.data)) {
            auto info = png::read_png_info(e.data);
            if (!info || !fits(info->width, info->height)) continue;
            if (auto png = decode_png_rgba(e.data)) keep(std::move(png.value()));
            continue;
        }
        const RleType* kind = nullptr;
        for (const RleType& t : kRleTypes)
            if (e.type == t.type) kind = &t;
        if (!kind || !fits(kind->size, kind->size)) continue;
        if (!kind->mask) {
            if (e.data.size() <= 3 || std::memcmp(e.data.data(), "ARGB", 4) != 0) continue;
            if (auto image = decode_icns_rle(e.data.subspan(4), kind->size, true)) keep(std::move(*image));
            continue;
        }
        std::span<const uint8_t> data = e.data;
        // Data too short for the skipped bytes becomes an empty span, which fails to decode, so
        // the entry is dropped.
        if (kind->skip4) data = data.size() < 4 ? std::span<const uint8_t>() : data.subspan(4);
        auto image = decode_icns_rle(data, kind->size, false);
        if (!image) continue;
        if (auto mask = first_masks.find(kind->mask); mask != first_masks.end()) {
            const size_t pixels = size_t(kind->size) * kind->size;
            // A mask of any other length is ignored and the picture stays opaque.
            if (mask->second.size() == pixels)
                for (size_t i = 0; i < pixels; ++i) image->pixels[i * 4 + 3] = mask->second[i];
        }
        keep(std::move(*image));
    }
    if (images.empty()) return ImagingError::damaged_icns();
    return images;
}

}  // namespace vm
