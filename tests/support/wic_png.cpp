/*
 * Encodes the pixels into a memory stream with one PNG frame, then copies the finished bytes out.
 * COM has to be initialised on the calling thread, or creating the factory fails and the result is
 * empty.
 */
#include "support/wic_png.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

namespace vm::test {

using Microsoft::WRL::ComPtr;

std::vector<std::uint8_t> wic_png(unsigned width, unsigned height, const std::vector<std::uint8_t>& bgra) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    // The order matters: the frame is committed before the encoder that holds it. Rows are packed
    // at four bytes a pixel, so a 2 x 3 picture has a stride of 8 and needs 24 bytes.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(width, height)) || FAILED(frame->SetPixelFormat(&format)) ||
        FAILED(frame->WritePixels(height, width * 4, UINT(bgra.size()), const_cast<BYTE*>(bgra.data()))) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return {};
    HGLOBAL block = nullptr;
    STATSTG stat{};
    if (FAILED(GetHGlobalFromStream(stream.Get(), &block)) || FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return {};
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(block));
    if (!p) return {};
    // The length comes from the stream because its memory block can be larger than the PNG. The
    // stream frees that block on release, hence the copy.
    std::vector<std::uint8_t> bytes(p, p + stat.cbSize.QuadPart);
    GlobalUnlock(block);
    return bytes;
}

}  // namespace vm::test
