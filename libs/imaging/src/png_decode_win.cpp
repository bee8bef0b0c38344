// PNG decoding through the Windows Imaging Component, the platform's own codec. The header is
// read first by our own code, so an oversized picture costs no decoding. The codec's pixel
// layout is expanded by our own code as well: which transparency rules a codec applies varies
// between Windows versions and Wine, while the file's own palette and colour key do not.
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdio>

#include "base/win.h"
#include "imaging/png.h"
#include "png_info.h"

using Microsoft::WRL::ComPtr;

namespace vm {
namespace {

// The hexadecimal code appears in both forms, so a failure for which system_message gives no text
// can still be told apart; E_FAIL, for instance, prints as 0x80004005.
std::string codec_fault(const char* call, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    const std::string message = system_message(DWORD(hr));
    return message.empty() ? std::string(call) + " failed (" + code + ")"
                           : std::string(call) + " failed: " + message + " (" + code + ")";
}

// Joins the caller's apartment or, when it has none, makes a short-lived one.
class ComScope {
public:
    ComScope() {
        // S_FALSE, meaning the thread was already initialised, also counts as success and needs
        // its own CoUninitialize. On a single-threaded apartment the call fails with
        // RPC_E_CHANGED_MODE; COM stays usable there, and the destructor must leave the caller's
        // initialisation alone.
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        owned_ = SUCCEEDED(hr);
    }
    ~ComScope() {
        if (owned_) CoUninitialize();
    }
    // A copy would call CoUninitialize a second time for one initialisation.
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool owned_ = false;
};

struct FormatEntry {
    const GUID* guid;
    png::Layout layout;
    // Bits of a whole pixel, not of one channel; the row stride is computed from it.
    uint32_t bits;
};

// The formats expand_native can read as they are. A frame in another format goes through the WIC
// converter to 32-bit BGRA instead, so a new row here also needs a matching Layout case there.
const FormatEntry kFormats[] = {
    {&GUID_WICPixelFormatBlackWhite, png::Layout::Grey, 1},
    {&GUID_WICPixelFormat2bppGray, png::Layout::Grey, 2},
    {&GUID_WICPixelFormat4bppGray, png::Layout::Grey, 4},
    {&GUID_WICPixelFormat8bppGray, png::Layout::Grey, 8},
    {&GUID_WICPixelFormat16bppGray, png::Layout::Grey, 16},
    {&GUID_WICPixelFormat1bppIndexed, png::Layout::Indexed, 1},
    {&GUID_WICPixelFormat2bppIndexed, png::Layout::Indexed, 2},
    {&GUID_WICPixelFormat4bppIndexed, png::Layout::Indexed, 4},
    {&GUID_WICPixelFormat8bppIndexed, png::Layout::Indexed, 8},
    {&GUID_WICPixelFormat24bppBGR, png::Layout::Bgr8, 24},
    {&GUID_WICPixelFormat24bppRGB, png::Layout::Rgb8, 24},
    {&GUID_WICPixelFormat48bppRGB, png::Layout::Rgb16, 48},
    {&GUID_WICPixelFormat32bppBGR, png::Layout::Bgrx8, 32},
    {&GUID_WICPixelFormat32bppBGRA, png::Layout::Bgra8, 32},
    {&GUID_WICPixelFormat32bppRGBA, png::Layout::Rgba8, 32},
    {&GUID_WICPixelFormat64bppRGBA, png::Layout::Rgba16, 64},
};

}  // namespace

// Three stages: read_png_info checks the header, WIC unpacks the first frame into a plain buffer,
// and expand_native turns that buffer into RGBA with the palette and transparency taken from the
// file.
Result<RgbaImage, ImagingError> decode_png_rgba(std::span<const uint8_t> bytes) {
    auto info = png::read_png_info(bytes);
    if (!info) return info.error();
    // The stream takes its length as a DWORD, and the cast below would drop the upper bits of a
    // longer one.
    if (bytes.size() > 0xFFFFFFFFu) return ImagingError::invalid_png("the file is too long");

    // Must stay ahead of the ComPtr locals: they are destroyed in reverse order, so each interface
    // is released before CoUninitialize runs.
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&factory));
    if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("CoCreateInstance(WICImagingFactory)", hr));

    ComPtr<IWICStream> stream;
    // The stream refers to the caller's memory without copying it, so the bytes have to stay alive
    // and unchanged until CopyPixels has run. The const_cast only satisfies the parameter type.
    hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
    if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("IWICStream::InitializeFromMemory", hr));

    ComPtr<IWICBitmapDecoder> decoder;
    hr = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder);
    if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("CreateDecoder", hr));
    hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
    if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("IWICBitmapDecoder::Initialize", hr));

    ComPtr<IWICBitmapFrameDecode> frame;
    hr = decoder->GetFrame(0, &frame);
    if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("IWICBitmapDecoder::GetFrame", hr));

    UINT w = 0, h = 0;
    hr = frame->GetSize(&w, &h);
    if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("IWICBitmapFrameDecode::GetSize", hr));
    // expand_native walks the buffer with the header's sides while the buffer is sized from the
    // codec's, so the two must agree. This also carries the header's side limit over to w and h.
    if (w != info->width || h != info->height) return ImagingError::invalid_png("unexpected pixel layout");

    WICPixelFormatGUID format{};
    hr = frame->GetPixelFormat(&format);
    if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("IWICBitmapFrameDecode::GetPixelFormat", hr));

    // Stays null for a format outside the table, which selects the converter below.
    const FormatEntry* entry = nullptr;
    for (const FormatEntry& f : kFormats)
        if (IsEqualGUID(*f.guid, format)) entry = &f;
    // A palette layout needs the file's own palette; without one the codec converts.
    if (entry && entry->layout == png::Layout::Indexed && info->palette.empty()) entry = nullptr;

    // CopyPixels reads from the frame itself or from the converter wrapped around it; both are
    // bitmap sources, so one call serves both routes.
    ComPtr<IWICBitmapSource> source = frame;
    png::NativePixels native;
    if (entry) {
        native.layout = entry->layout;
        native.bits = entry->bits;
    } else {
        ComPtr<IWICFormatConverter> converter;
        hr = factory->CreateFormatConverter(&converter);
        if (SUCCEEDED(hr))
            hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                       nullptr, 0.0, WICBitmapPaletteTypeCustom);
        if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("IWICFormatConverter::Initialize", hr));
        source = converter;
        // These must describe the converter's target format, not the frame's own.
        native.layout = png::Layout::Bgra8;
        native.bits = 32;
    }
    // Rows are rounded up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes. The
    // product is taken in 64 bits before it is narrowed.
    native.stride = UINT((uint64_t(w) * native.bits + 7) / 8);
    native.data.assign(size_t(native.stride) * h, 0);
    // A null rectangle copies the whole picture.
    hr = source->CopyPixels(nullptr, native.stride, UINT(native.data.size()), native.data.data());
    if (FAILED(hr)) return ImagingError::invalid_png(codec_fault("CopyPixels", hr));

    return png::expand_native(*info, native);
}

}  // namespace vm
