#pragma once
// The flights' windows and the paths that start flights from the App: minimise, restore,
// opening and closing, and the re-aiming of flights at their dock items.
#include <windows.h>

#include <optional>
#include <vector>

#include "flight/flight.h"
#include "flight/flight_rules.h"

namespace vm {

struct App;
class ThumbnailApi;

// What the capture worker gets: its end of the channel and the screen rectangle to take.
struct CaptureRequest {
    CaptureSender sender;
    ScreenRect rect;
};
// The body of the capture worker: one picture of the rectangle, sent (or dropped unread).
void capture_minimizing_window(CaptureRequest request);

// What a minimise flight needs of the system; tests give their own.
class FlightServices {
public:
    virtual ~FlightServices() = default;
    virtual ThumbnailApi& thumbnails() = 0;
    // False when no worker could be started; the request is dropped then.
    virtual bool start_capture(CaptureRequest request) = 0;
    virtual std::optional<WINDOWPLACEMENT> placement(HWND window) = 0;
    virtual MinimizeSource source_inputs(HWND window, const WINDOWPLACEMENT& placement, const App& app) = 0;
};
FlightServices& dock_flight_services();

void animate_window_minimize(App& app, const std::vector<HWND>& windows, FlightServices& services);

// A flight out of the item onto the window's place: built at its end state, played reversed,
// lingering, and handing the window over at the end (restore and opening).
std::optional<Flight> make_outbound_flight(App& app, HWND window, const BgraBitmap& picture,
                                           const ScreenRect& picture_rect, const ScreenRect& target,
                                           const ScreenRect& monitor);
// A flight of a picture into the item (a closed window's last picture).
std::optional<Flight> make_inbound_flight(App& app, HWND window, const BgraBitmap& picture,
                                          const ScreenRect& picture_rect, const ScreenRect& target,
                                          const ScreenRect& monitor);

}  // namespace vm
