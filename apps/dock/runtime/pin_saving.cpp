// Both docks write their pin lists back with a locked read-modify-write of config.json, so the
// other dock and the settings program never lose each other's changes.
#include <algorithm>

#include "base/win.h"
#include "runtime/cmdline_os.h"
#include "runtime/config_lock.h"
#include "runtime/diag.h"
#include "runtime/dock_services.h"
#include "bar/recompose.h"

namespace vm {

void apply_main_pins(Config& file, const DockModel& model, const Config& app_config) {
    file.pinned = model.pinned;
    file.recent = model.recent;
    file.taskbarPins = app_config.taskbarPins;
}

void apply_side_pins(Config& file, const DockModel& model) {
    file.secondDock.pinned = model.pinned;
    std::erase_if(file.pinned, [&](const std::string& id) { return contains_id(model.pinned, id); });
}

void save_dock_pins(const DockModel& model, const Config& config) {
    bool side = is_side_mode();
    auto status = locked_config_update([&](Config& file) {
        if (side) apply_side_pins(file, model);
        else apply_main_pins(file, model, config);
    });
    if (!status.ok())
        write_stderr_line(std::string(side ? "Velmoran: could not save side dock pins: "
                                           : "Velmoran: could not save pins: ") +
                          status.error().text);
}

}  // namespace vm
