#pragma once
// A COM object handed to Windows: one interface besides IUnknown, reference counted across
// threads, deleted with its last reference. Optionally agile, for Windows Runtime callbacks
// that Windows may call on any thread.
#include <windows.h>
#include <objidl.h>

#include <atomic>

namespace vm {

template <class Iface>
class ComObject : public Iface {
public:
    explicit ComObject(const GUID& iid, bool agile = false) : iid_(iid), agile_(agile) {}
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) noexcept override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == iid_ || (agile_ && riid == __uuidof(IAgileObject))) {
            *out = static_cast<Iface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    GUID iid_;
    bool agile_;
    std::atomic<ULONG> refs_{1};
};

}  // namespace vm
