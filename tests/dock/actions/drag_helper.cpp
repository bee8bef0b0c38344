// Drags a file list or a text over the screen with DoDragDrop, the pointer driven by SendInput:
//   drag_helper file|text <value> <from-x> <from-y> <to-x> <to-y>
// (for `file`, several paths separated by '|')
// Ends with 100 + the effect the target answered when the drop happened, 1 when the drag was
// cancelled, 2 or 3 on bad arguments or no OLE. Every change of the offered effect goes to stderr.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

namespace {

class Source : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IDropSource) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
        if (effect != last_.exchange(effect)) {
            POINT p{};
            GetCursorPos(&p);
            std::fprintf(stderr, "effect %lu at %ld,%ld\n", effect, p.x, p.y);
        }
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    DWORD offered() const { return last_; }

private:
    std::atomic<DWORD> last_{DWORD(-1)};
};

class Data : public IDataObject {
public:
    Data(CLIPFORMAT format, HGLOBAL global) : format_(format), global_(global) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
        if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
        const SIZE_T size = GlobalSize(global_);
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
        if (!copy) return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(copy), GlobalLock(global_), size);
        GlobalUnlock(global_);
        GlobalUnlock(copy);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = copy;
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
        return f && f->cfFormat == format_ && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (direction != DATADIR_GET) return E_NOTIMPL;
        FORMATETC f{format_, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &f, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    CLIPFORMAT format_;
    HGLOBAL global_;
};

HGLOBAL file_list(const std::wstring& path) {
    const SIZE_T size = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* d = static_cast<DROPFILES*>(GlobalLock(g));
    d->pFiles = sizeof(DROPFILES);
    d->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(d) + sizeof(DROPFILES), path.c_str(), path.size() * sizeof(wchar_t));
    GlobalUnlock(g);
    return g;
}

HGLOBAL text(const std::wstring& value) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (value.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(g), value.c_str(), value.size() * sizeof(wchar_t));
    GlobalUnlock(g);
    return g;
}

void mouse(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(in));
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 7) return 2;
    const bool files = std::wcscmp(argv[1], L"file") == 0;
    const int fx = _wtoi(argv[3]), fy = _wtoi(argv[4]), tx = _wtoi(argv[5]), ty = _wtoi(argv[6]);
    if (FAILED(OleInitialize(nullptr))) return 3;
    // Several files are given as one argument, separated by '|': the list holds them one after
    // another, each ended by its NUL.
    std::wstring value = argv[2];
    if (files) std::replace(value.begin(), value.end(), L'|', L'\0');
    Data data(files ? CLIPFORMAT(CF_HDROP) : CLIPFORMAT(CF_UNICODETEXT), files ? file_list(value) : text(value));
    Source source;

    // A window of ours under the start point takes the press, so this thread's key state has the
    // button down when the drag starts (as in a real drag source). A tool window: no taskbar item of
    // its own that would change the dock under the drag.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DragHelperSource";
    RegisterClassW(&wc);
    HWND own = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"src", WS_POPUP | WS_VISIBLE,
                               fx - 20, fy - 20, 40, 40, nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(own);
    SetCursorPos(fx, fy);
    mouse(MOUSEEVENTF_LEFTDOWN);
    for (MSG msg; GetMessageW(&msg, nullptr, 0, 0);) {
        DispatchMessageW(&msg);
        if (msg.message == WM_LBUTTONDOWN) break;
    }
    std::thread mover([&] {
        // The pointer walks to the target in small steps, rests there, then lets go.
        Sleep(300);
        for (int i = 1; i <= 20; ++i) {
            SetCursorPos(fx + (tx - fx) * i / 20, fy + (ty - fy) * i / 20);
            mouse(MOUSEEVENTF_MOVE);
            Sleep(50);
        }
        // It rests on the target until the target offered one effect for half a second (a text is
        // offered none: it rests the whole while), as a user waits for the cursor to settle.
        DWORD seen = DWORD(-1);
        int same = 0;
        for (int i = 0; i < 80 && (i < 10 || same < 5 || seen == DROPEFFECT_NONE); ++i) {
            const DWORD now = source.offered();
            same = now == seen ? same + 1 : 0;
            seen = now;
            SetCursorPos(tx, ty + (i & 1));  // across the bar: the place along it stays
            mouse(MOUSEEVENTF_MOVE);
            Sleep(100);
        }
        std::fprintf(stderr, "released, offered %lu\n", source.offered());
        mouse(MOUSEEVENTF_LEFTUP);
    });
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK | DROPEFFECT_MOVE, &effect);
    mover.join();
    DestroyWindow(own);
    OleUninitialize();
    return hr == DRAGDROP_S_DROP ? int(100 + effect) : 1;
}
