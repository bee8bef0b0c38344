#pragma once
// Encodes test pictures as PNG through the Windows Imaging Component, so that decoders are fed
// files made by another writer than our own.
#include <cstdint>
#include <vector>

namespace vm::test {

// A straight (not premultiplied) BGRA picture of width x height; empty when WIC fails.
std::vector<std::uint8_t> wic_png(unsigned width, unsigned height, const std::vector<std::uint8_t>& bgra);

}  // namespace vm::test
