// Images through the Windows Imaging Component and GDI. When WIC cannot be created (or cannot
// read the bytes) a decode fails and the caller shows no picture.
#include "bitmaps/bitmaps.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <cstring>

#include "base/win.h"
#include "bitmaps/image_accent.h"
#include "settings/settings_load.h"

using Microsoft::WRL::ComPtr;

bool DecodeImageBytes(const std::vector<std::uint8_t>& bytes, BitmapPixels& out) {
    if (bytes.empty()) return false;
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)))) {
        return false;
    }
    // CreateStreamOnHGlobal works on a movable global block, so the bytes are copied into one
    // first.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return false;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(block);
    } else {
        GlobalFree(block);
        return false;
    }
    ComPtr<IStream> stream;
    // TRUE hands the block to the stream, which frees it on its last release. Only when this call
    // fails does the block still have to be freed here.
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        GlobalFree(block);
        return false;
    }
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The steps run in order and the first failure ends them. The converter turns the frame's own
    // format into premultiplied BGRA with 4 bytes per pixel, the layout ImageAccent reads.
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return false;
    }
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height))) return false;
    // No scaling: a larger picture is refused rather than shrunk.
    if (width < 1 || width > 2048 || height < 1 || height > 2048) return false;
    BitmapPixels record;
    record.width = width;
    record.height = height;
    // The size limit above keeps this to 2048 * 2048 * 4 = 16777216 bytes, so the stride and the
    // UINT cast below cannot overflow.
    record.pixels.resize(size_t(width) * height * 4);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(record.pixels.size()), record.pixels.data()))) return false;
    const IslandColor accent =
        ImageAccent(record.pixels.data(), size_t(width) * height, GetSettingsSnapshot().pillBgColor);
    record.accent[0] = accent.r;
    record.accent[1] = accent.g;
    record.accent[2] = accent.b;
    record.accent[3] = accent.a;
    record.id = NextImageId();
    out = std::move(record);
    return true;
}

// The first loop must finish before a pixel is changed: a single non-zero alpha decides that the
// whole picture has an alpha channel.
void FinishIconPixels(std::vector<std::uint8_t>& bgra) {
    bool anyAlpha = false;
    for (size_t i = 3; i < bgra.size(); i += 4) {
        if (bgra[i] != 0) {
            anyAlpha = true;
            break;
        }
    }
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        std::uint8_t* p = &bgra[i];
        if (anyAlpha) {
            const unsigned a = p[3];
            if (a == 0 || a == 255) continue;
            // Integer division rounds down: a channel of 200 at alpha 128 becomes 25600 / 255 =
            // 100.
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(p[c] * a / 255);
        } else {
            // An icon without an alpha channel: opaque wherever it drew a colour.
            p[3] = (p[0] > 3 || p[1] > 3 || p[2] > 3) ? 255 : 0;
        }
    }
}

// Draws into a memory bitmap whose bytes can be read directly, then copies them into a new record.
// The GDI objects are released on the early returns as well.
SharedPixels IconToBitmapPixels(HICON icon, int size) {
    if (!icon || size < 1) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The screen's context only serves as the model for the memory context, so it goes back at
    // once.
    ReleaseDC(nullptr, screen);
    if (!dc) return nullptr;
    void* bits = nullptr;
    HBITMAP dib = vm::create_top_down_dib(dc, size, size, &bits);
    if (!dib || !bits) {
        if (dib) DeleteObject(dib);
        DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, dib);
    const size_t count = size_t(size) * size * 4;
    RECT all{0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    // Pixels the icon does not touch must stay zero in colour and alpha, because FinishIconPixels
    // reads that as transparent.
    std::memset(bits, 0, count);
    // A failed draw leaves the zeroed picture.
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    // GDI may batch drawing calls; the flush makes sure they are done before the memory is read
    // directly.
    GdiFlush();
    auto record = std::make_shared<BitmapPixels>();
    // `bits` belongs to the bitmap and ends with it, so the copy comes before DeleteObject.
    record->pixels.assign(static_cast<const std::uint8_t*>(bits), static_cast<const std::uint8_t*>(bits) + count);
    FinishIconPixels(record->pixels);
    // A bitmap still selected into a context cannot be deleted, so the old one is put back first.
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    record->width = record->height = std::uint32_t(size);
    record->id = NextImageId();
    return record;
}
