/*
 * Unpacks a complete brotli stream held in memory, collecting the output in blocks of 16 KiB. The
 * smart pointer frees the decoder on every return.
 */
#include "brotli.h"

#include <brotli/decode.h>

#include <memory>

namespace vm {

Result<std::string> brotli_decompress(std::span<const unsigned char> data) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return Err{"could not start the brotli decoder", {}, 0};
    std::string out;
    const uint8_t* next_in = data.data();
    size_t avail_in = data.size();
    unsigned char buffer[16384];
    for (;;) {
        uint8_t* next_out = buffer;
        size_t avail_out = sizeof buffer;
        const BrotliDecoderResult r =
            BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // Appended before the result is checked, since the final call can also produce output.
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) {
            if (avail_in != 0) return Err{"bytes after the end of the brotli stream", {}, 0};
            return out;
        }
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // All input was offered at the start, so a request for more means the stream ends too
        // early; empty input ends here as well.
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return Err{"the brotli stream is truncated", {}, 0};
        return Err{"the brotli stream is damaged",
                   BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())), 0};
    }
}

}  // namespace vm
