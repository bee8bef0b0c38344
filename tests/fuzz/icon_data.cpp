// The settings program's icon data: Base64 icon files from the page, their kind, the preview of
// a user's icon and the check that a file lies in the icon folder. Base64 reads back what it
// wrote; the preview is always 64 x 64.
#include "icon_data.h"
#include "imaging/icon.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string encoded = base64_encode(bytes);
    const auto decoded_back = base64_decode(encoded);
    FUZZ_CHECK(decoded_back && std::equal(decoded_back->begin(), decoded_back->end(), bytes.begin(), bytes.end()));
    if (const auto decoded = base64_decode(text)) {
        const auto twice = base64_decode(base64_encode(*decoded));
        FUZZ_CHECK(twice && *twice == *decoded);
        (void)icon_kind(*decoded);
    }

    const IconKind kind = icon_kind(bytes);
    (void)icon_file_name(text, 1767225600000, kind == IconKind::None ? IconKind::Png : kind);
    if (auto images = load_icon_image(bytes); images.ok()) {
        const BgraBitmap preview = override_preview(images.value());
        FUZZ_CHECK(preview.width == kPreviewSize && preview.height == kPreviewSize);
        FUZZ_CHECK(preview.pixels.size() == size_t(kPreviewSize) * kPreviewSize * 4);
    }

    const std::wstring path = Utf16Units(text);
    const size_t half = path.size() / 2;
    (void)path_within(std::wstring_view(path).substr(0, half), std::wstring_view(path).substr(half));
    (void)path_within(L"C:\\Users\\u\\AppData\\Roaming\\Velmoran\\icons", path);
    (void)ascii_case_equal(text.substr(0, size / 2), text.substr(size / 2));
    return 0;
}
