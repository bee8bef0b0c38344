#pragma once
// The ICNS icon container and its run-length coded channel planes (no windows.h).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "imaging/image.h"

namespace vm {

// The most pixel bytes one ICNS file is decoded to; entries beyond it are skipped.
inline constexpr uint64_t kMaxIcnsDecodedBytes = 64ull << 20;

// size x size RGBA from an uncompressed or run-length coded entry; none when the data is short.
std::optional<RgbaImage> decode_icns_rle(std::span<const uint8_t> data, uint32_t size, bool with_alpha);

// Every usable image of an ICNS file, in file order.
Result<std::vector<RgbaImage>, ImagingError> decode_icns(std::span<const uint8_t> bytes);

}  // namespace vm
