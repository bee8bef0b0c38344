// Both docks write their pin lists back with a locked read-modify-write of config.json, so the
// other dock and the settings program never lose each other's changes.
#include <algorithm>

#include "base/latest_worker.h"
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

namespace {

// The locked read-modify-write flushes config.json and may wait for the settings program's
// lock: it runs on its own thread, so the dock's window answers meanwhile. Each save carries
// the whole pin list, so a newer one replaces a save that has not begun.
LatestWorker& pin_writer() {
    static LatestWorker* writer = new LatestWorker();  // never destroyed: the dock may end with a save under way
    return *writer;
}

}  // namespace

void save_dock_pins(const DockModel& model, const Config& config) {
    const bool side = is_side_mode();
    DockModel saved_model;
    saved_model.pinned = model.pinned;
    saved_model.recent = model.recent;
    Config saved_config;
    saved_config.taskbarPins = config.taskbarPins;
    pin_writer().post([side, saved_model = std::move(saved_model), saved_config = std::move(saved_config)] {
        auto status = locked_config_update([&](Config& file) {
            if (side) apply_side_pins(file, saved_model);
            else apply_main_pins(file, saved_model, saved_config);
        });
        if (!status.ok())
            write_stderr_line(std::string(side ? "Velmoran: could not save side dock pins: "
                                               : "Velmoran: could not save pins: ") +
                              status.error().text);
    });
}

void wait_for_pin_saves() { pin_writer().wait_idle(); }

}  // namespace vm
