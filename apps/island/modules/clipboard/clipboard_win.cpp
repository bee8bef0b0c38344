// The clipboard listener's side: what was just copied, from which application, and the two
// clipboard helpers the other modules use. Excluded and history-less content is never shown.
#include "clipboard/clipboard.h"

#include <cstring>
#include <memory>

#include "app_windows/app_windows.h"
#include "base/win.h"
#include "clipboard/clipboard_text.h"
#include "state/island_shared.h"
#include "state/live_state.h"

namespace {

// Turns a clipboard change into a ClipboardActivity in the live state, and reads and writes
// clipboard text for other code. HandleClipboardUpdate asks MayShow first, then looks up the
// source window, then takes text, and tries a bitmap thumbnail only when there is no text. Each
// helper opens and closes the clipboard itself, so the calls follow one another and do not nest.
// Handles read from the clipboard stay its property: their content is copied before CloseClipboard
// and they are not freed here.
struct ClipboardFormats {
    UINT exclude = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    UINT viewerIgnore = RegisterClipboardFormatW(L"Clipboard Viewer Ignore");
    UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
};

const ClipboardFormats& Formats() {
    static const ClipboardFormats formats;
    return formats;
}

// False when the content asks not to be shown, or when that cannot be told.
bool MayShow(HWND window) {
    const ClipboardFormats& f = Formats();
    if ((f.exclude && IsClipboardFormatAvailable(f.exclude)) || (f.viewerIgnore && IsClipboardFormatAvailable(f.viewerIgnore))) {
        return false;
    }
    // Content without the history format is shown. With it, the first 4 bytes decide: 0 hides the
    // content, another value shows it. A failed open, a block under 4 bytes or a failed lock hides
    // it too.
    if (!f.history || !IsClipboardFormatAvailable(f.history)) return true;
    if (!OpenClipboard(window)) return false;
    DWORD value = 0;
    bool read = false;
    if (HANDLE h = GetClipboardData(f.history)) {
        if (GlobalSize(h) >= 4) {
            if (const void* p = GlobalLock(h)) {
                std::memcpy(&value, p, 4);
                GlobalUnlock(h);
                read = true;
            }
        }
    }
    CloseClipboard();
    return read && value != 0;
}

SharedPixels ThumbnailOfClipboardBitmap(HWND window) {
    if (!OpenClipboard(window)) return nullptr;
    SharedPixels result;
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    BITMAP info{};
    const ThumbnailSize size =
        bitmap && GetObjectW(bitmap, sizeof info, &info) ? ClipboardThumbnailSize(info.bmWidth, info.bmHeight) : ThumbnailSize{};
    // No bitmap or a non-positive size gives width 0 and skips the drawing. A 1920 x 1080 bitmap
    // gives 160 x 90, as 1080 * 160 / 1920 = 90.
    if (size.width > 0) {
        HDC screen = GetDC(nullptr);
        HDC source = CreateCompatibleDC(screen);
        HDC target = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        void* bits = nullptr;
        HBITMAP dib = source && target ? vm::create_top_down_dib(target, size.width, size.height, &bits) : nullptr;
        if (dib && bits) {
            HGDIOBJ oldSource = SelectObject(source, bitmap);
            HGDIOBJ oldTarget = SelectObject(target, dib);
            SetStretchBltMode(target, HALFTONE);
            // HALFTONE needs the brush origin set again after the mode is chosen, or the brush can
            // be misaligned.
            SetBrushOrgEx(target, 0, 0, nullptr);
            StretchBlt(target, 0, 0, size.width, size.height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
            // GDI may batch its drawing; the flush brings the pixels into the DIB's memory before
            // they are read through bits.
            GdiFlush();
            auto record = std::make_shared<BitmapPixels>();
            const size_t count = size_t(size.width) * size.height * 4;
            record->pixels.assign(static_cast<const std::uint8_t*>(bits), static_cast<const std::uint8_t*>(bits) + count);
            // The stretch gives no dependable alpha, so each fourth byte (3, 7, 11 ...) is made
            // opaque.
            for (size_t i = 3; i < count; i += 4) record->pixels[i] = 255;
            record->width = std::uint32_t(size.width);
            record->height = std::uint32_t(size.height);
            record->id = NextImageId();
            result = std::move(record);
            // Both bitmaps leave their contexts before the cleanup: a bitmap still selected cannot
            // be deleted, and the source one belongs to the clipboard.
            SelectObject(source, oldSource);
            SelectObject(target, oldTarget);
        }
        if (dib) DeleteObject(dib);
        if (source) DeleteDC(source);
        if (target) DeleteDC(target);
    }
    CloseClipboard();
    return result;
}

}  // namespace

void HandleClipboardUpdate(HWND islandWindow) {
    if (!MayShow(islandWindow)) return;
    ClipboardActivity activity;
    activity.endTime = SecondsSinceStart() + 2.5;
    HWND source = GetClipboardOwner();
    // The clipboard can be without an owner window; the foreground window then stands for the
    // source.
    if (!source) source = GetForegroundWindow();
    if (source) {
        wchar_t title[80] = {};
        GetWindowTextW(source, title, 80);
        // For a shell or dock window the icon and name stay unset, but the content is still shown.
        if (!IsShellOrDockWindow(source, title)) {
            activity.sourceIcon = GetWindowIconPixels(source, 64);
            activity.sourceName = ClipboardAppName(title);
        }
    }
    const std::wstring text = GetClipboardText(islandWindow);
    if (!text.empty()) {
        activity.kind = 0;
        activity.text = ClipboardPreviewText(text);
        activity.active = true;
    } else if (SharedPixels thumbnail = ThumbnailOfClipboardBitmap(islandWindow)) {
        activity.kind = 1;
        activity.thumbnail = std::move(thumbnail);
        activity.text = L"Image copied";
        activity.active = true;
    }
    if (!activity.active) return;
    // Locked only for the store, so the clipboard and icon work above does not hold up other users
    // of the live state.
    std::lock_guard guard(LiveStateMutex);
    SharedLiveState().clipboard = std::move(activity);
}

std::wstring GetClipboardText(HWND window) {
    std::wstring text;
    if (!OpenClipboard(window)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            // Another program may leave out the final NUL: read no further than the block.
            text = TextOfBlock(p, GlobalSize(h));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

bool SetClipboardText(HWND window, const std::wstring& text) {
    if (text.empty() || !OpenClipboard(window)) return false;
    EmptyClipboard();
    // The format needs a final NUL: "abc" takes (3 + 1) * 2 = 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        void* p = GlobalLock(h);
        if (p) {
            std::memcpy(p, text.c_str(), bytes);
            GlobalUnlock(h);
        }
        // After a successful SetClipboardData the system owns the block; it is freed here only
        // when the lock or the handover failed.
        if (!p || !SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);
    }
    return CloseClipboard() != 0;
}
