// The least behaviour of services whose own modules come later: no notification listener, no
// panel of our own (the caller opens the Windows flyout), no previews, no flights.
// FIXME: each block is replaced by its module; the signatures stay.
#include "runtime/app.h"

#include <dwmapi.h>

#include "base/text.h"
#include "base/win.h"
#include "runtime/diag.h"
#include "runtime/cmdline_os.h"
#include "runtime/dock_globals.h"
#include "runtime/dock_messages.h"
#include "runtime/events.h"
#include "shell/shell_open.h"
#include "shell/system_info.h"

namespace vm {

// --- Panel and flyouts: no panel of our own yet. ---
bool toggle_panel(std::uint8_t, PointI, std::uint8_t, std::uint8_t) { return false; }
bool is_panel_open() { return false; }
void close_panel() {}
std::uint8_t current_panel_page() { return 255; }
void refresh_panel(HWND) {}
HWND panel_window() { return nullptr; }
void refresh_network_page() {}
void refresh_quick_settings_page() {}

// --- Minimise animation: none yet. ---
void animate_window_minimize(App&, const std::vector<HWND>&) {}

// --- Flights: none run yet. ---
bool step_flight(App&, Flight&, HWND*) { return true; }
void retarget_flights(App&) {}

}  // namespace vm
