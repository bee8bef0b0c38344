// imaging/png_info: a PNG's header and chunks before the codec runs, and the expansion of every
// pixel layout the codec may hand back to 8-bit RGBA (the layout and its fill come from the
// input too).
#include "png_info.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

struct LayoutChoice {
    png::Layout layout;
    uint32_t bits;
};

constexpr LayoutChoice kLayouts[] = {
    {png::Layout::Grey, 1},    {png::Layout::Grey, 2},    {png::Layout::Grey, 4},   {png::Layout::Grey, 8},
    {png::Layout::Grey, 16},   {png::Layout::Indexed, 1}, {png::Layout::Indexed, 2}, {png::Layout::Indexed, 4},
    {png::Layout::Indexed, 8}, {png::Layout::Bgr8, 24},   {png::Layout::Rgb8, 24},  {png::Layout::Rgb16, 48},
    {png::Layout::Bgra8, 32},  {png::Layout::Rgba8, 32},  {png::Layout::Rgba16, 64}, {png::Layout::Bgrx8, 32},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const LayoutChoice choice = kLayouts[p.ConsumeIntegralInRange<size_t>(0, std::size(kLayouts) - 1)];
    const bool short_stride = p.ConsumeBool();
    const std::vector<uint8_t> file = p.ConsumeRemainingBytes<uint8_t>();
    auto info = png::read_png_info(file);
    if (!info) {
        (void)info.error().text();
        return 0;
    }
    FUZZ_CHECK(info->width > 0 && info->width <= kMaxImageSide);
    FUZZ_CHECK(info->height > 0 && info->height <= kMaxImageSide);
    png::NativePixels native;
    native.layout = choice.layout;
    native.bits = choice.bits;
    native.stride = uint32_t((uint64_t(info->width) * choice.bits + 7) / 8);
    native.data.resize(size_t(native.stride) * info->height);
    for (size_t i = 0; i < native.data.size(); ++i) native.data[i] = file[i % file.size()];
    // A codec that handed back fewer bytes than promised is refused, not read past.
    if (short_stride) --native.stride;
    auto image = png::expand_native(*info, native);
    if (image) {
        FUZZ_CHECK(!short_stride);
        FUZZ_CHECK(image->pixels.size() == size_t(image->width) * image->height * 4);
    }
    return 0;
}
