// imaging/icon: the icon pipeline of a user's icon file (PNG or ICNS), as the dock and the
// settings program run it: decode, choose an image, frame its content, premultiply, resample
// and halve. Every picture holds exactly its pixels, the framed one is square.
#include "imaging/halve.h"
#include "imaging/icon.h"
#include "imaging/resample.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto images = load_icon_image(std::span<const uint8_t>(data, size));
    if (!images.ok()) {
        (void)images.error().text();
        return 0;
    }
    FUZZ_CHECK(!images.value().empty());
    for (uint32_t want : {16u, 48u}) {
        const RgbaImage& best = best_icon_image(images.value(), want);
        const RgbaImage framed = frame_icon_content(best);
        FUZZ_CHECK(framed.pixels.size() == size_t(framed.width) * framed.height * 4);
        const std::vector<float> samples = premultiply_to_bgra(framed);
        const RgbaImage resized = resize_rgba(samples, framed.width, framed.height, want);
        FUZZ_CHECK(resized.width == want && resized.height == want);
        FUZZ_CHECK(resized.pixels.size() == size_t(want) * want * 4);
        const RgbaImage half = halve_rgba(resized);
        FUZZ_CHECK(half.width == want / 2 && half.pixels.size() == size_t(half.width) * half.height * 4);
    }
    return 0;
}
