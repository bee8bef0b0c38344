#pragma once
// What a drag source hands over: a file list or a text in one global, behind a data object.
#include <windows.h>
#include <objidl.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "shell/com_object.h"

namespace vm::test {

// A file list as Windows hands it over: DROPFILES, then wide paths each ended by NUL, then NUL.
HGLOBAL make_file_list(const std::vector<std::wstring>& paths);
// A NUL-ended wide text.
HGLOBAL make_text(std::wstring_view text);

// Offers one format; every GetData hands out a copy of the global, which it owns. Made with
// new and released like any COM object.
class DropData final : public ComObject<IDataObject> {
public:
    DropData(CLIPFORMAT format, HGLOBAL content);
    ~DropData() override;
    static DropData* files(const std::vector<std::wstring>& paths);
    static DropData* text(std::wstring_view text);

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) noexcept override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) noexcept override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) noexcept override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) noexcept override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) noexcept override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) noexcept override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) noexcept override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) noexcept override { return OLE_E_ADVISENOTSUPPORTED; }

    int get_data_calls() const { return get_data_calls_; }

private:
    CLIPFORMAT format_;
    HGLOBAL content_;
    std::atomic<int> get_data_calls_{0};
};

}  // namespace vm::test
