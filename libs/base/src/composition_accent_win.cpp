/*
 * Wraps the user32 entry in one object per process. Its constructor looks up the entry and reads
 * the system's build; later calls only pack an attribute number and a value into a record and pass
 * it on. The window procedure at the end shares no state with that object.
 */
#include <windows.h>

#include "base/composition_accent.h"

namespace vm {

namespace {

// The record SetWindowCompositionAttribute takes: an attribute number and its value.
struct CompositionData {
    std::int32_t attribute;
    void* data;
    SIZE_T size;
};
using SetWindowCompositionAttributeFn = BOOL(WINAPI*)(HWND, CompositionData*);
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

constexpr std::int32_t kAttributeTransitionsForceDisabled = 3;
constexpr std::int32_t kAttributeAccentPolicy = 19;

// The entry point's 16-byte accent record.
struct AccentRecord {
    std::int32_t state;
    std::uint32_t flags;
    std::uint32_t colour;
    std::uint32_t animation;
};
// The entry is told this size, so padding or an added field must stop the build.
static_assert(sizeof(AccentRecord) == 16);

template <class Fn>
Fn resolve(const wchar_t* module, const char* name) {
    // user32 and ntdll are in every process already; nothing is loaded for this.
    HMODULE m = GetModuleHandleW(module);
    return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

class SystemAccent final : public CompositionAccent {
public:
    SystemAccent() : entry_(resolve<SetWindowCompositionAttributeFn>(L"user32.dll", "SetWindowCompositionAttribute")) {
        auto get_version = resolve<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
        OSVERSIONINFOW v{};
        // The size of OSVERSIONINFOW: five 4-byte fields and 128 two-byte characters.
        v.dwOSVersionInfoSize = 276;
        const bool read = get_version && get_version(&v) == 0;
        available_ = accent_allowed(entry_ != nullptr, read, read ? v.dwBuildNumber : 0);
    }

    bool available() override { return available_; }

    bool set_accent(HWND window, const AccentPolicy& p) override {
        // Tests the entry alone, not the build rule; that answer comes from available().
        if (!entry_) return false;
        AccentRecord record{static_cast<std::int32_t>(p.state), p.flags, p.colour, p.animation};
        CompositionData data{kAttributeAccentPolicy, &record, sizeof record};
        return entry_(window, &data) != FALSE;
    }

    bool disable_transitions(HWND window) override {
        if (!entry_) return false;
        // A four-byte BOOL, not a one-byte bool, since its size is passed along.
        BOOL disabled = TRUE;
        CompositionData data{kAttributeTransitionsForceDisabled, &disabled, sizeof disabled};
        return entry_(window, &data) != FALSE;
    }

private:
    SetWindowCompositionAttributeFn entry_ = nullptr;
    bool available_ = false;
};

}  // namespace

CompositionAccent& system_composition_accent() {
    // Built on the first call; C++ makes other threads wait until the constructor has finished.
    static SystemAccent accent;
    return accent;
}

LRESULT CALLBACK backdrop_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    // Nonzero reports the background as erased, so DefWindowProcW never fills it with the class
    // brush.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace vm
