#pragma once
// Activation of Windows Runtime classes and waiting for their operations, for modules that
// declare their own runtime interfaces (the mingw headers have none).
#include <windows.h>
#include <inspectable.h>

#include <string_view>

#include "base/result.h"

namespace vm::winrt {

// {00000036-0000-0000-C000-000000000046}
inline constexpr GUID IID_IAsyncInfo = {0x00000036, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
struct IAsyncInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(int* status) = 0;  // 0 Started, 1 Completed, 2 Canceled, 3 Error
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// IAsyncOperation<T>; GetResults writes a T (an interface pointer or an enum value).
struct IAsyncOperation : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(void* result) = 0;
};

// An activation factory of a runtime class (through RoGetActivationFactory).
HRESULT activation_factory(std::wstring_view class_name, const GUID& iid, void** factory);

// Waits for an asynchronous operation without time-out and fetches its result.
Status wait_for_async(IAsyncOperation* operation, const GUID& handler_iid, void* result);

}  // namespace vm::winrt
