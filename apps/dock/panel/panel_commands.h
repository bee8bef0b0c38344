#pragma once
// What a click on the panel does: optimistic changes to the quick status with the worker that
// carries them out, Settings pages, page switches, and the notification commands.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/panel_page.h"

namespace vm {

// The default output's volume control as the slider uses it.
class PanelEndpointVolume {
public:
    virtual ~PanelEndpointVolume() = default;
    virtual void set_level(float level) = 0;
    virtual bool muted() = 0;
    virtual void unmute() = 0;
};

// The shell calls of the commands, replaceable in tests (nothing opens there).
struct PanelShell {
    std::function<void(const std::string& verb, const std::string& target)> shell_execute;
    std::function<void()> open_network_list;
    std::function<void(bool muted)> set_master_mute;
    std::function<std::unique_ptr<PanelEndpointVolume>()> open_endpoint_volume;
};
PanelShell windows_panel_shell();
PanelShell use_panel_shell(PanelShell shell);

void panel_command(HWND window, const PanelAction& action);
void open_tile_settings(HWND window, TileKind kind);
void set_slider_value(const std::vector<PanelElement>& elements, std::uint8_t which, float x);
// The icon circle of the volume slider: mute or unmute.
void toggle_panel_mute();
void clear_all_notifications();

}  // namespace vm
