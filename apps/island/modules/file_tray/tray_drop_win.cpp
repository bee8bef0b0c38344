// The island window's OLE drop target and the drop source of a drag-out. The target takes, in
// this order, file paths, virtual files (saved into the shared drop folder, which the island
// never empties), links and text; it refuses everything while the tray is off or a tray file
// is being dragged out, so the island never receives its own drag.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <mutex>

#include "file_tray/file_tray.h"
#include "shell/com_object.h"
#include "file_tray/tray_rules.h"
#include "state/island_shared.h"
#include "module_services.h"
#include "settings/settings_load.h"

namespace {
// Receives drags over the island and turns them into tray items, and tells OLE when a drag out of
// the tray ends. DragEnter only probes the formats and keeps the answer in the target's fields;
// DragOver and Drop rely on it, and DragLeave or Drop clears it. Drop then fetches the data,
// trying each kind until one yields something. Virtual files are first written to disk, so that
// they enter the tray as ordinary paths. Each STGMEDIUM obtained is released after its content has
// been copied.
constexpr DWORD kCopyBlock = 65536;

struct TrayFormats {
    CLIPFORMAT descriptor, contents, link;
};
const TrayFormats& Formats() {
    // Registered format numbers lie between 0xC000 and 0xFFFF, so the cast to the 16-bit
    // CLIPFORMAT loses nothing.
    static const TrayFormats formats{CLIPFORMAT(RegisterClipboardFormatW(L"FileGroupDescriptorW")),
                                     CLIPFORMAT(RegisterClipboardFormatW(L"FileContents")),
                                     CLIPFORMAT(RegisterClipboardFormatW(L"UniformResourceLocatorW"))};
    return formats;
}

// Index -1 asks for the whole content; only FileContents is requested with an index, one for each
// virtual file.
FORMATETC Format(CLIPFORMAT format, LONG index = -1, DWORD media = TYMED_HGLOBAL) {
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, index, media};
}

bool TrayOn() {
    std::lock_guard guard(SettingsMutex);
    return PublishedSettings().fileTray;
}

// Picks one effect out of those the source allows, copy before link before move. Copy, link and
// move together give copy. A file drop that allows only move is refused: the tray keeps just the
// path, and the source may delete its file after a move.
DWORD EffectFor(bool accepting, bool fileDrop, DWORD allowed) {
    if (!accepting) return DROPEFFECT_NONE;
    if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
    if (!fileDrop && (allowed & DROPEFFECT_MOVE)) return DROPEFFECT_MOVE;
    return DROPEFFECT_NONE;
}

bool WriteAll(HANDLE file, const void* bytes, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

// `limit` is the size the descriptor gives (0: none): global memory may be rounded up past it.
bool CopyContents(HANDLE file, const STGMEDIUM& medium, std::uint64_t limit) {
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        std::uint64_t size = GlobalSize(medium.hGlobal);
        // A file of 100 bytes in a block rounded up to 112 is written as 100 bytes. The limit
        // applies to global memory only; a stream is read to its end.
        if (limit > 0 && limit < size) size = limit;
        // Empty content counts as a failure here, as it does for a stream, so no zero-byte file is
        // kept.
        if (size < 1 || size > kTrayVirtualFileMax) return false;
        const void* bytes = GlobalLock(medium.hGlobal);
        if (!bytes) return false;
        const bool ok = WriteAll(file, bytes, DWORD(size));
        GlobalUnlock(medium.hGlobal);
        return ok;
    }
    if (medium.tymed == TYMED_ISTREAM && medium.pstm) {
        LARGE_INTEGER zero{};
        // The source may hand over a stream whose position is not at the start.
        medium.pstm->Seek(zero, STREAM_SEEK_SET, nullptr);
        std::vector<BYTE> block(kCopyBlock);
        std::uint64_t total = 0;
        for (;;) {
            ULONG read = 0;
            const HRESULT hr = medium.pstm->Read(block.data(), kCopyBlock, &read);
            if (FAILED(hr)) return false;  // a broken stream is no whole file
            // Keeps a stream that reports more than was asked for from making WriteAll read past
            // the block.
            read = std::min<ULONG>(read, kCopyBlock);
            // The last block comes with S_FALSE and still carries bytes.
            if (read > 0) {
                total += read;
                // The total is checked before the write, so the file never grows past
                // kTrayVirtualFileMax; the caller deletes the partial file.
                if (total > kTrayVirtualFileMax || !WriteAll(file, block.data(), read)) return false;
            }
            if (hr != S_OK || read == 0) break;
        }
        return total != 0;
    }
    return false;
}

// Returns the path of the saved file, or an empty string when the data cannot be fetched, no name
// is free or the copy fails. index must be the descriptor's place in the source's own list.
std::wstring SaveOneVirtualFile(IDataObject* data, const std::wstring& folder, const FILEDESCRIPTORW& descriptor,
                                LONG index) {
    // The fixed name field may lack a final NUL, so the search for it stops at MAX_PATH.
    std::wstring name(descriptor.cFileName, wcsnlen(descriptor.cFileName, MAX_PATH));
    std::wstring stem, extension;
    SplitTrayFileName(CleanVirtualFileName(name), stem, extension);
    // The size fields count only when FD_FILESIZE is set; otherwise 0 tells CopyContents that
    // there is no limit.
    const std::uint64_t limit = (descriptor.dwFlags & FD_FILESIZE)
                                    ? (std::uint64_t(descriptor.nFileSizeHigh) << 32) | descriptor.nFileSizeLow
                                    : 0;
    FORMATETC format = Format(Formats().contents, index, TYMED_HGLOBAL | TYMED_ISTREAM);
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return {};
    std::wstring saved;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring target = folder + L"\\" + NumberedTrayFileName(stem, extension, attempt);
        // CREATE_NEW fails on an existing file instead of overwriting it, with no gap between test
        // and creation. A taken name leads to the next number, for at most 1000 tries; another
        // error ends the search.
        HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            break;
        }
        const bool ok = CopyContents(file, medium, limit);
        // Closed before a possible delete: the file was opened without sharing, so DeleteFileW
        // would fail while the handle is open.
        CloseHandle(file);
        if (ok)
            saved = target;
        else
            DeleteFileW(target.c_str());
        break;
    }
    ReleaseStgMedium(&medium);
    return saved;
}

std::wstring TextOf(IDataObject* data, CLIPFORMAT format) {
    FORMATETC f = Format(format);
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&f, &medium))) return {};
    std::wstring text;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        const size_t units = GlobalSize(medium.hGlobal) / 2;
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(medium.hGlobal))) {
            // The text ends at the first NUL or at the end of the block, so a missing NUL does no
            // harm.
            text.assign(chars, wcsnlen(chars, units));
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return text;
}

class TrayDropTarget final : public vm::ComObject<IDropTarget> {
public:
    TrayDropTarget() : ComObject(IID_IDropTarget) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) noexcept override {
        accepting_ = isFileDrop_ = false;
        if (!TrayDragOutActive && TrayOn() && data) {
            // The order matters: a source often offers several formats at once, and only when
            // paths are the first match does EffectFor apply the file drop rule.
            const CLIPFORMAT order[] = {CF_HDROP, Formats().descriptor, Formats().link, CF_UNICODETEXT};
            for (CLIPFORMAT f : order) {
                FORMATETC probe = Format(f);
                // Compared with S_OK because S_FALSE, also a success code, does not mean that the
                // format is available.
                if (data->QueryGetData(&probe) == S_OK) {
                    accepting_ = true;
                    isFileDrop_ = f == CF_HDROP;
                    break;
                }
            }
        }
        if (accepting_) {
            trayPageIndex_ = CurrentTrayPageIndex();
            if (trayPageIndex_ >= 0) ExpandedPageIndex = trayPageIndex_;
            // The island opens on the tray page while something is dragged over it.
            DragHoverFlag = true;
            ClickExpandedFlag = true;
            RepaintFlag = true;
            SurfaceIsland();
        }
        // On entry the value holds the effects the source allows, on return the one chosen; a
        // refused drag gets none.
        if (effect) *effect = EffectFor(accepting_, isFileDrop_, *effect);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) noexcept override {
        // Set again on each move, so the tray page stays in front if something else changes the
        // page during the drag.
        if (accepting_ && trayPageIndex_ >= 0) ExpandedPageIndex = trayPageIndex_;
        if (effect) *effect = EffectFor(accepting_, isFileDrop_, *effect);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragLeave() noexcept override {
        accepting_ = isFileDrop_ = false;
        DragHoverFlag = false;
        RepaintFlag = true;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) noexcept override {
        // Saved first, because the next line replaces the allowed effects with none, the answer
        // that stands unless TakeDrop succeeds.
        const DWORD allowed = effect ? *effect : 0;
        if (effect) *effect = DROPEFFECT_NONE;
        if (data && accepting_) {
            const bool fileDrop = isFileDrop_;
            if (TakeDrop(data)) {
                const int page = CurrentTrayPageIndex();
                if (page >= 0) ExpandedPageIndex = page;
                ClickExpandedFlag = true;
                RepaintFlag = true;
                SurfaceIsland();
                if (effect) *effect = EffectFor(true, fileDrop, allowed);
            }
        }
        // OLE does not call DragLeave after a drop, so the drag state is cleared here too.
        accepting_ = isFileDrop_ = false;
        DragHoverFlag = false;
        return S_OK;
    }

private:
    // Fetches the data itself rather than relying on the probe in DragEnter: when paths are
    // offered but none can be read, virtual files are tried, then a link, then text. False when
    // nothing was usable.
    bool TakeDrop(IDataObject* data) {
        FORMATETC files = Format(CF_HDROP);
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&files, &medium))) {
            std::vector<std::wstring> paths;
            if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) paths = PathsOfDrop(static_cast<HDROP>(medium.hGlobal));
            // Releasing the medium can free the drop handle, so the paths are copied out before.
            ReleaseStgMedium(&medium);
            if (!paths.empty()) {
                AddFilesToTray(paths);
                return true;
            }
        }
        const std::wstring folder = TrayDroppedFolder();
        if (!folder.empty()) {
            std::vector<std::wstring> saved = SaveVirtualFiles(data, folder);
            if (!saved.empty()) {
                AddFilesToTray(saved);
                return true;
            }
        }
        for (CLIPFORMAT f : {Formats().link, CLIPFORMAT(CF_UNICODETEXT)}) {
            const std::wstring text = TextOf(data, f);
            if (text.empty()) continue;
            AddTextToTray(text);
            // AddTextToTray does not save, unlike AddFilesToTray, so the items file is written
            // here.
            SaveFileTray();
            return true;
        }
        return false;
    }

    // The answer of the last DragEnter, valid until the drag leaves or drops.
    bool accepting_ = false, isFileDrop_ = false;
    int trayPageIndex_ = -1;
};

class TrayDropSource final : public vm::ComObject<IDropSource> {
public:
    TrayDropSource() : ComObject(IID_IDropSource) {}

    // Escape cancels, even with the button already up; otherwise the drop happens as soon as the
    // left button is released.
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) noexcept override {
        if (escape) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) noexcept override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
};
}  // namespace

std::vector<std::wstring> SaveVirtualFiles(IDataObject* data, const std::wstring& folder) {
    std::vector<std::wstring> saved;
    FORMATETC group = Format(Formats().descriptor);
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&group, &medium))) return saved;
    std::vector<FILEDESCRIPTORW> descriptors;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        const size_t size = GlobalSize(medium.hGlobal);
        if (const auto* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal))) {
            if (size >= 4) {
                UINT count = 0;
                memcpy(&count, bytes, 4);
                const size_t fit = (size - 4) / sizeof(FILEDESCRIPTORW);
                // The count comes from the source, so it is held to what the block contains and to
                // kTrayDescriptorMax. A count of 5 in a block of 1188 bytes gives at most (1188 -
                // 4) / 592 = 2.
                const size_t n = std::min<size_t>({count, fit, size_t(kTrayDescriptorMax)});
                descriptors.resize(n);
                if (n) memcpy(descriptors.data(), bytes + 4, n * sizeof(FILEDESCRIPTORW));
            }
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    if (descriptors.empty()) return saved;
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    for (size_t i = 0; i < descriptors.size(); ++i) {
        const FILEDESCRIPTORW& d = descriptors[i];
        // Folders are skipped but keep their place in the numbering: with a folder at 0, the file
        // after it is still requested as index 1.
        if ((d.dwFlags & FD_ATTRIBUTES) && (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        std::wstring path = SaveOneVirtualFile(data, folder, d, LONG(i));
        if (!path.empty()) saved.push_back(std::move(path));
    }
    return saved;
}

// Each object starts with one reference, which passes to the caller; DragTrayFileOut releases the
// source after the drag.
IDropSource* CreateTrayDropSource() { return new TrayDropSource(); }
IDropTarget* NewTrayDropTarget() { return new TrayDropTarget(); }
IUnknown* CreateTrayDropTarget() { return NewTrayDropTarget(); }
