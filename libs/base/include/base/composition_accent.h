#pragma once
// The system's blur behind a window: the accent policy of user32's SetWindowCompositionAttribute,
// an entry Windows does not document, found by name at run time. The dock's and the island's
// backdrop windows both go through this one piece.
#include <windows.h>

#include <cstdint>

namespace vm {

enum class AccentState : std::int32_t { Off = 0, BlurBehind = 3, AcrylicBlurBehind = 4 };

struct AccentPolicy {
    AccentState state = AccentState::Off;
    std::uint32_t flags = 0;
    std::uint32_t colour = 0;  // gradient colour, 0xAABBGGRR
    std::uint32_t animation = 0;
};

// The accent is used only where the entry exists and the system is newer than build 17133.
bool accent_allowed(bool entry_found, bool version_read, std::uint32_t build);

class CompositionAccent {
public:
    virtual ~CompositionAccent() = default;
    // The entry exists and this build allows it.
    virtual bool available() = 0;
    // False when the entry is missing or refuses the call.
    virtual bool set_accent(HWND window, const AccentPolicy& policy) = 0;
    // Switches the window's show and hide animations off.
    virtual bool disable_transitions(HWND window) = 0;
};

// Windows' entry, resolved once per process on first use.
CompositionAccent& system_composition_accent();

// For a window that only carries the system's backdrop: it paints nothing, never activates and
// lets the pointer through.
LRESULT CALLBACK backdrop_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace vm
