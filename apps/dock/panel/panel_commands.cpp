// The panel's commands. Each change is shown at once (stored into the quick status, then the page
// rebuilt); the worker that carries it out stores what Windows answered and posts the panel.
// When no worker starts, the change is put back, so the panel never shows a switch that did
// not happen.
#include "panel/panel_commands.h"

#include <algorithm>
#include <mutex>

#include "base/text.h"

#include "notifications/island_forward.h"
#include "notifications/notification_centre.h"
#include "notifications/notification_records.h"
#include "panel/panel_view.h"
#include "panel/panel_window.h"
#include "runtime/dock_services.h"
#include "shell/audio.h"
#include "shell/shell_open.h"
#include "shell/system_flyouts.h"
#include "system/quick_status.h"
#include "system/status_workers.h"

namespace vm {

namespace {

// Adapts the Windows endpoint to the panel's interface and keeps it referenced for as long as the
// adapter lives. Results of the two setters are ignored; a mute state that cannot be read counts
// as not muted.
class WindowsEndpointVolume final : public PanelEndpointVolume {
public:
    explicit WindowsEndpointVolume(Microsoft::WRL::ComPtr<IAudioEndpointVolume> endpoint)
        : endpoint_(std::move(endpoint)) {}
    void set_level(float level) override { endpoint_->SetMasterVolumeLevelScalar(level, nullptr); }
    bool muted() override {
        BOOL m = FALSE;
        return SUCCEEDED(endpoint_->GetMute(&m)) && m;
    }
    void unmute() override { endpoint_->SetMute(FALSE, nullptr); }

private:
    Microsoft::WRL::ComPtr<IAudioEndpointVolume> endpoint_;
};

std::mutex& shell_lock() {
    static std::mutex lock;
    return lock;
}
PanelShell& shell_slot() {
    static PanelShell shell = windows_panel_shell();
    return shell;
}
// Returns a copy, so the callbacks run without the lock. A callback may therefore swap the shell
// itself without deadlocking, and a swap does not disturb a call already under way.
PanelShell shell() {
    std::lock_guard hold(shell_lock());
    return shell_slot();
}

void refresh() {
    if (HWND w = panel_window()) refresh_panel(w);
}

// Stores the change, shows it, and puts the former fields back when the worker did not start.
using Change = std::function<void(QuickStatus&)>;
// The change must be stored before the worker starts: stored afterwards, it could overwrite the
// answer of a fast worker. A false from start means no worker will report back, so undo has to
// restore the fields here. Each undo should touch only the fields its change set, since other
// parts of the status may have moved on.
void optimistic(const Change& change, const Change& undo, const std::function<bool()>& start) {
    store_quick_status(change);
    refresh();
    if (start()) return;
    store_quick_status(undo);
    refresh();
}

void open_uri(const std::string& uri) {
    // The panel closes before the target is opened, and it closes even when the shell has no
    // execute callback.
    close_panel();
    if (auto run = shell().shell_execute) run("open", uri);
}

// Handles a click on the main part of a tile. Radio tiles go through panel_command, so switching
// works the same from the tile and from its page. Tiles without a switch here fall through to
// their settings.
void tile_primary(HWND window, TileKind kind) {
    const QuickStatus s = read_quick_status();
    switch (kind) {
        case TileKind::Wifi:
            // With no known radio state there is nothing to toggle, so the click leads to the
            // network page instead.
            if (s.wifi_radio == kTriUnknown) open_tile_settings(window, kind);
            else panel_command(window, PanelAction{PanelActionKind::WifiSwitch});
            break;
        case TileKind::Bluetooth: panel_command(window, PanelAction{PanelActionKind::BluetoothSwitch}); break;
        case TileKind::Airplane: panel_command(window, PanelAction{PanelActionKind::AirplaneSwitch}); break;
        case TileKind::Focus:
            if (s.focus == kTriUnknown) {
                open_uri("ms-settings:notifications");
            } else {
                const TriState old = s.focus;
                // The unknown state was handled above, so this flips between on and off. The
                // worker gets the old state, unlike the radio workers, which get the wanted one.
                optimistic([old](QuickStatus& q) { q.focus = old == kTriOn ? kTriOff : kTriOn; },
                           [old](QuickStatus& q) { q.focus = old; }, [old] { return spawn_focus_worker(old); });
            }
            break;
        default: open_tile_settings(window, kind); break;
    }
}

}  // namespace

PanelShell windows_panel_shell() {
    PanelShell s;
    s.shell_execute = [](const std::string& verb, const std::string& target) {
        (void)vm::shell_execute(utf8_to_wide(verb), target);
    };
    s.open_network_list = [] { open_network_flyout(true); };
    s.set_master_mute = [](bool muted) { (void)vm::set_master_mute(muted); };
    // A failed open becomes a null pointer, which set_slider_value tests before using the
    // endpoint.
    s.open_endpoint_volume = []() -> std::unique_ptr<PanelEndpointVolume> {
        auto endpoint = open_endpoint_volume();
        if (!endpoint.ok()) return nullptr;
        return std::make_unique<WindowsEndpointVolume>(std::move(endpoint).value());
    };
    return s;
}

PanelShell use_panel_shell(PanelShell replacement) {
    std::lock_guard hold(shell_lock());
    // The swap leaves the former shell in the parameter, which is then returned; passing it back
    // in a later call restores it.
    std::swap(shell_slot(), replacement);
    return replacement;
}

// Bluetooth and the default case change the page inside the open panel, while the other kinds go
// through open_uri, which closes it.
void open_tile_settings(HWND window, TileKind kind) {
    (void)window;
    switch (kind) {
        case TileKind::Bluetooth: switch_panel_page(PanelPage::Bluetooth); break;
        case TileKind::Airplane: open_uri("ms-settings:network-airplanemode"); break;
        case TileKind::Focus: open_uri("ms-settings:notifications"); break;
        case TileKind::NightLight: open_uri("ms-settings:nightlight"); break;
        case TileKind::BatterySaver: open_uri("ms-settings:batterysaver"); break;
        default: switch_panel_page(PanelPage::Network); break;
    }
}

// Works from one snapshot of the quick status, so the tests, the new value and the value to
// restore agree with each other. What action.value means depends on the kind: a list index, a tile
// kind or a notification id.
void panel_command(HWND window, const PanelAction& action) {
    const QuickStatus s = read_quick_status();
    switch (action.kind) {
        case PanelActionKind::WifiSwitch: {
            // Anything but on asks for on, so an unknown radio is switched on rather than off. The
            // former value is kept apart, so undo can return to unknown.
            const bool on = s.wifi_radio != kTriOn;
            const TriState was = s.wifi_radio;
            optimistic([on](QuickStatus& q) { q.wifi_radio = on ? kTriOn : kTriOff; },
                       [was](QuickStatus& q) { q.wifi_radio = was; }, [on] { return start_wifi_radio_worker(on); });
            break;
        }
        case PanelActionKind::BluetoothSwitch: {
            const bool on = s.bluetooth_radio != kTriOn;
            const TriState was = s.bluetooth_radio;
            optimistic([on](QuickStatus& q) { q.bluetooth_radio = on ? kTriOn : kTriOff; },
                       [was](QuickStatus& q) { q.bluetooth_radio = was; },
                       [on] { return start_bluetooth_radio_worker(on); });
            break;
        }
        case PanelActionKind::AirplaneSwitch: {
            const bool old = s.airplane_mode != 0;
            // Records the new request before the worker starts and keeps the one it replaced. That
            // flag lies outside the quick status, so undo cannot restore it; the start callback
            // does so when no worker starts.
            const bool remembered = airplane_requested().exchange(!old);
            optimistic(
                [old](QuickStatus& q) {
                    q.airplane_mode = !old;
                    // Radios move opposite to the mode: with airplane mode on, old is true and the
                    // known radios are shown on again. An unknown radio stays unknown.
                    const TriState radios = old ? kTriOn : kTriOff;
                    if (q.wifi_radio != kTriUnknown) q.wifi_radio = radios;
                    if (q.bluetooth_radio != kTriUnknown) q.bluetooth_radio = radios;
                },
                [was = s](QuickStatus& q) {
                    q.airplane_mode = was.airplane_mode;
                    q.wifi_radio = was.wifi_radio;
                    q.bluetooth_radio = was.bluetooth_radio;
                },
                [old, remembered] {
                    if (start_airplane_mode_worker(old)) return true;
                    airplane_requested() = remembered;
                    return false;
                });
            break;
        }
        case PanelActionKind::WifiNetwork: {
            // The list may be absent or shorter than when the page was built, so a stale index is
            // ignored.
            if (!s.wifi_networks || action.value >= s.wifi_networks->size()) break;
            const WifiNetwork& n = (*s.wifi_networks)[action.value];
            if (n.connected) break;
            // A network without a saved profile cannot be joined by the worker, so the panel gives
            // way to the network list. With a profile the panel stays open while the worker
            // connects.
            if (!n.profile) {
                close_panel();
                if (auto open = shell().open_network_list) open();
            } else {
                spawn_wifi_connect_worker(*n.profile);
            }
            break;
        }
        case PanelActionKind::OpenUri: open_uri(action.uri); break;
        // A click alone carries no position; slider moves go through set_slider_value.
        case PanelActionKind::Slider: break;
        case PanelActionKind::AudioOutput: {
            if (action.value >= s.audio_outputs.size()) break;
            const std::size_t k = action.value;
            // The worker gets the device id, since an index could point to another device once the
            // list is re-read.
            const std::string id = s.audio_outputs[k].id;
            optimistic(
                [k](QuickStatus& q) {
                    for (std::size_t i = 0; i < q.audio_outputs.size(); ++i) q.audio_outputs[i].is_default = i == k;
                },
                [was = s.audio_outputs](QuickStatus& q) {
                    // The list may have been re-read meanwhile; only a list of the same devices goes back.
                    if (q.audio_outputs.size() != was.size()) return;
                    for (std::size_t i = 0; i < was.size(); ++i)
                        if (q.audio_outputs[i].id == was[i].id) q.audio_outputs[i].is_default = was[i].is_default;
                },
                [id] { return start_audio_output_worker(id); });
            break;
        }
        case PanelActionKind::TilePrimary: tile_primary(window, static_cast<TileKind>(action.value)); break;
        case PanelActionKind::TileSecondary: open_tile_settings(window, static_cast<TileKind>(action.value)); break;
        case PanelActionKind::OpenNotification:
            // The panel stays open when the app could not be opened.
            if (open_notification_app(action.value)) close_panel();
            break;
        case PanelActionKind::DismissNotification: dismiss_notification(action.value); break;
        case PanelActionKind::ClearAll: clear_all_notifications(); break;
        case PanelActionKind::BluetoothDevice: {
            // One device is handled at a time: while an address is pending, further clicks are
            // ignored, so two workers are not started from here together.
            if (action.value >= s.bluetooth_devices.size() || s.pending_bluetooth_device) break;
            const BluetoothDeviceEntry d = s.bluetooth_devices[action.value];
            if (!d.audio_device) break;
            // The change may refer to the local entry because it runs before optimistic returns;
            // the start callback holds its own copy to hand values to the worker.
            optimistic([&d](QuickStatus& q) { q.pending_bluetooth_device = d.address; },
                       [](QuickStatus& q) { q.pending_bluetooth_device.reset(); },
                       [d] { return spawn_bluetooth_device_worker(d.name, d.address, d.connected); });
            break;
        }
    }
}

// Does nothing unless the given page holds a slider of that kind. The position becomes a value
// through slider_value_at; volume is then stored and applied here, while another slider's value is
// passed on as a brightness request.
void set_slider_value(const std::vector<PanelElement>& elements, std::uint8_t which, float x) {
    const auto it = std::find_if(elements.begin(), elements.end(), [which](const PanelElement& e) {
        return e.action && e.action->kind == PanelActionKind::Slider && e.action->value == which;
    });
    if (it == elements.end()) return;
    const float v = slider_value_at(x);
    if (which == kSliderVolume) {
        store_quick_status([v](QuickStatus& q) {
            q.volume = v;
            q.muted = false;
        });
        auto open = shell().open_endpoint_volume;
        if (auto endpoint = open ? open() : nullptr) {
            // The level is set before unmuting, so the sound comes back at the new level and not
            // at the old one.
            endpoint->set_level(v);
            if (v > 0 && endpoint->muted()) endpoint->unmute();
        }
    } else {
        request_panel_brightness(v);
    }
}

void toggle_panel_mute() {
    // Flips the stored state, not one read from the device, and stores it before asking Windows,
    // so a second toggle starts from the new value.
    const bool muted = !read_quick_status().muted;
    store_quick_status([muted](QuickStatus& q) { q.muted = muted; });
    if (auto set = shell().set_master_mute) set(muted);
}

void clear_all_notifications() {
    {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        // The ids are noted as dismissed before the list is cleared, because the list is where
        // they come from. Both steps share one lock, so no reader sees an emptied list without the
        // dismissals.
        for (const Notification& n : c.center.list) c.center.dismissed.insert(n.id);
        c.center.list.clear();
        c.center.unseen.clear();
    }
    send_island_dismiss(0);
    // Queued before the wake; the other way round, the listener could wake, find no request and go
    // back to waiting.
    queue_notification_request(NotificationRequest{NotificationRequest::ClearAll, 0});
    wake_notification_listener();
    post_notifications_changed();
}

}  // namespace vm
