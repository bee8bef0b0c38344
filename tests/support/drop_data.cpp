/*
 * Builds a file list or a text in one movable global and offers it through a data object under a
 * single clipboard format. The object keeps its global until destruction, and each successful
 * GetData hands out a fresh copy.
 */
#include "support/drop_data.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace vm::test {

namespace {

// The two extra characters stay zero and end the content. For the paths "a" and "bc", the list
// holds five characters including its own NULs, and the first spare one closes the list.
HGLOBAL global_of(const void* head, size_t head_size, const wchar_t* chars, size_t count) {
    // Zero-filled, so the terminating NULs are there without writing them.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head_size + (count + 2) * sizeof(wchar_t));
    if (!g) return nullptr;
    auto* bytes = static_cast<char*>(GlobalLock(g));
    if (head_size) std::memcpy(bytes, head, head_size);
    if (count) std::memcpy(bytes + head_size, chars, count * sizeof(wchar_t));
    GlobalUnlock(g);
    return g;
}

}  // namespace

HGLOBAL make_file_list(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const auto& p : paths) list += p + L'\0';
    DROPFILES head{};
    // An offset from the start of the block: the characters follow the header directly.
    head.pFiles = sizeof(DROPFILES);
    head.fWide = TRUE;
    return global_of(&head, sizeof head, list.data(), list.size());
}

HGLOBAL make_text(std::wstring_view text) { return global_of(nullptr, 0, text.data(), text.size()); }

DropData::DropData(CLIPFORMAT format, HGLOBAL content)
    : ComObject(IID_IDataObject), format_(format), content_(content) {}

DropData::~DropData() {
    // The object owns the global passed to its constructor, so the caller must not free it.
    if (content_) GlobalFree(content_);
}

DropData* DropData::files(const std::vector<std::wstring>& paths) {
    return new DropData(CF_HDROP, make_file_list(paths));
}

DropData* DropData::text(std::wstring_view text) { return new DropData(CF_UNICODETEXT, make_text(text)); }

HRESULT DropData::GetData(FORMATETC* f, STGMEDIUM* m) noexcept {
    // Counted before the format check, so refused requests count too.
    ++get_data_calls_;
    if (!m || QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    const SIZE_T size = GlobalSize(content_);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(copy), GlobalLock(content_), size);
    GlobalUnlock(content_);
    GlobalUnlock(copy);
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = copy;
    // With no release object, the receiver owns the copy and frees it, for example through
    // ReleaseStgMedium.
    m->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT DropData::QueryGetData(FORMATETC* f) noexcept {
    return f && content_ && f->cfFormat == format_ && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
}

HRESULT DropData::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) noexcept {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT DropData::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) noexcept {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC f{format_, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &f, out);
}

}  // namespace vm::test
