// imaging/icns: the ICNS container and its run-length coded planes, from any program's icon.
// Every image decoded holds exactly its pixels.
#include "imaging/icns.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    auto images = decode_icns(bytes);
    if (images.ok()) {
        for (const RgbaImage& image : images.value()) {
            FUZZ_CHECK(image.width > 0 && image.height > 0);
            FUZZ_CHECK(image.pixels.size() == size_t(image.width) * image.height * 4);
        }
    } else {
        (void)images.error().text();
    }
    // One plane set alone, at a side taken from the first byte.
    if (size > 1) {
        const uint32_t side = 1 + data[0] % 64;
        for (bool alpha : {false, true}) {
            auto plane = decode_icns_rle(bytes.subspan(1), side, alpha);
            if (plane) FUZZ_CHECK(plane->pixels.size() == size_t(side) * side * 4);
        }
    }
    return 0;
}
