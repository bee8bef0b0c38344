// Windows.UI.Shell.FocusSessionManager: whether a Focus session runs. Windows without the class
// (older builds, Wine) count as no session.
#include "notifications/focus_session.h"

#include <wrl/client.h>

#include "shell/winrt_abi.h"

namespace vm {

namespace {

// Activates the class's statics, asks them whether the feature is supported, then takes the
// default manager and reads its flag. Each step uses the interface that the step before delivered,
// so the order is fixed, and a failure or null at any step ends in false.
constexpr const wchar_t* kFocusSessionManagerClass = L"Windows.UI.Shell.FocusSessionManager";
constexpr GUID IID_IFocusSessionManagerStatics = {0x834DF764, 0xCB9A, 0x5D0A, {0xAA, 0x9F, 0x73, 0xDF, 0x4F, 0x24, 0x93, 0x95}};

// Calls go by vtable slot, counted after those of IInspectable, so the order and signatures of the
// methods here are part of the contract: one inserted ahead of another would send the call to the
// wrong function.
struct IFocusSessionManager : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_IsFocusActive(boolean* active) = 0;
};

struct IFocusSessionManagerStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE GetDefault(IFocusSessionManager** manager) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSupported(boolean* supported) = 0;
};

}  // namespace

bool focus_session_active() {
    Microsoft::WRL::ComPtr<IFocusSessionManagerStatics> statics;
    if (FAILED(winrt::activation_factory(kFocusSessionManagerClass, IID_IFocusSessionManagerStatics,
                                         reinterpret_cast<void**>(statics.GetAddressOf()))))
        return false;
    boolean supported = false;
    if (FAILED(statics->get_IsSupported(&supported)) || !supported) return false;
    Microsoft::WRL::ComPtr<IFocusSessionManager> manager;
    if (FAILED(statics->GetDefault(manager.GetAddressOf())) || !manager) return false;
    boolean active = false;
    if (FAILED(manager->get_IsFocusActive(&active))) return false;
    return active != 0;
}

}  // namespace vm
