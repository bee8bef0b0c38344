// Activation and waiting for Windows Runtime operations. Under Wine most classes are not
// registered: activation fails with REGDB_E_CLASSNOTREG and callers take their defaults.
#include "winrt_abi.h"

#include <wrl/client.h>

#include "base/win.h"

namespace vm::winrt {
namespace {

struct ICompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(IInspectable* operation, int status) = 0;
};

class CompletionEvent final : public AgileCallback<ICompletedHandler> {
public:
    // iid is the id of the concrete generic handler, which differs for each result type although
    // Invoke looks the same.
    CompletionEvent(const GUID& iid, HANDLE event) : AgileCallback(iid), event_(event) {}
    HRESULT STDMETHODCALLTYPE Invoke(IInspectable*, int) noexcept override {
        SetEvent(event_);
        return S_OK;
    }

private:
    HANDLE event_;  // owned by the waiter, which outlives every call that can reach Invoke
};

}  // namespace

// The string reference copies nothing and needs no delete, but class_name must be null-terminated
// right after its last character, as literals are.
HRESULT activation_factory(std::wstring_view class_name, const GUID& iid, void** factory) {
    HSTRING_HEADER header;
    HSTRING name = nullptr;
    HRESULT hr = WindowsCreateStringReference(class_name.data(), static_cast<UINT32>(class_name.size()), &header, &name);
    if (FAILED(hr)) return hr;
    return RoGetActivationFactory(name, iid, factory);
}

// Blocks the calling thread until the operation ends, then writes to result, which must point to
// the type this operation yields.
Status wait_for_async(IAsyncOperation* operation, const GUID& handler_iid, void* result) {
    Microsoft::WRL::ComPtr<IAsyncInfo> info;
    HRESULT hr = operation->QueryInterface(IID_IAsyncInfo, reinterpret_cast<void**>(info.GetAddressOf()));
    if (FAILED(hr)) return hresult_error("IAsyncInfo", hr);
    int status = 0;
    hr = info->get_Status(&status);
    if (FAILED(hr)) return hresult_error("IAsyncInfo::get_Status", hr);
    // 0 is Started. An operation that has already finished skips the event and goes straight to
    // GetResults.
    if (status == 0) {
        UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!done) return last_error("CreateEventW");
        auto* handler = new CompletionEvent(handler_iid, done.get());
        hr = operation->put_Completed(handler);
        // Drops the creator's reference; the operation holds its own for as long as it needs the
        // handler.
        handler->Release();
        if (FAILED(hr)) return hresult_error("put_Completed", hr);
        WaitForSingleObject(done.get(), INFINITE);
    }
    // The handler ignores the final status because a failed or cancelled operation reports its
    // error here.
    hr = operation->GetResults(result);
    if (FAILED(hr)) return hresult_error("GetResults", hr);
    return Ok{};
}

}  // namespace vm::winrt
