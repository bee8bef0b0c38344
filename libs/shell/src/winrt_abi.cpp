// Activation and waiting for Windows Runtime operations. Under Wine most classes are not
// registered: activation fails with REGDB_E_CLASSNOTREG and callers take their defaults.
#include "winrt_abi.h"

#include <wrl/client.h>

#include <atomic>

#include "base/win.h"

namespace vm::winrt {
namespace {

struct ICompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* operation, int status) = 0;
};

// {94EA2B94-E9CC-49E0-C0FF-EE64CA8F5B90}: the operation may call us on any thread.
constexpr GUID IID_IAgileObject = {0x94EA2B94, 0xE9CC, 0x49E0, {0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90}};

class CompletionEvent final : public ICompletedHandler {
public:
    CompletionEvent(const GUID& iid, HANDLE event) : iid_(iid), event_(event) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) noexcept override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == iid_ || riid == IID_IAgileObject) {
            *out = static_cast<ICompletedHandler*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(IInspectable*, int) noexcept override {
        SetEvent(event_);
        return S_OK;
    }

private:
    GUID iid_;
    HANDLE event_;  // owned by the waiter, which outlives every call that can reach Invoke
    std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT activation_factory(std::wstring_view class_name, const GUID& iid, void** factory) {
    HSTRING_HEADER header;
    HSTRING name = nullptr;
    HRESULT hr = WindowsCreateStringReference(class_name.data(), static_cast<UINT32>(class_name.size()), &header, &name);
    if (FAILED(hr)) return hr;
    return RoGetActivationFactory(name, iid, factory);
}

Status wait_for_async(IAsyncOperation* operation, const GUID& handler_iid, void* result) {
    Microsoft::WRL::ComPtr<IAsyncInfo> info;
    HRESULT hr = operation->QueryInterface(IID_IAsyncInfo, reinterpret_cast<void**>(info.GetAddressOf()));
    if (FAILED(hr)) return hresult_error("IAsyncInfo", hr);
    int status = 0;
    hr = info->get_Status(&status);
    if (FAILED(hr)) return hresult_error("IAsyncInfo::get_Status", hr);
    if (status == 0) {
        UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!done) return last_error("CreateEventW");
        auto* handler = new CompletionEvent(handler_iid, done.get());
        hr = operation->put_Completed(handler);
        handler->Release();
        if (FAILED(hr)) return hresult_error("put_Completed", hr);
        WaitForSingleObject(done.get(), INFINITE);
    }
    hr = operation->GetResults(result);
    if (FAILED(hr)) return hresult_error("GetResults", hr);
    return Ok{};
}

}  // namespace vm::winrt
