#pragma once
// Brotli decompression of the built-in page files (Google's decoder). No windows.h.
#include <span>
#include <string>

#include "base/result.h"

namespace vm {

// The whole stream, or an error when it is damaged, truncated or followed by more bytes.
Result<std::string> brotli_decompress(std::span<const unsigned char> data);

}  // namespace vm
