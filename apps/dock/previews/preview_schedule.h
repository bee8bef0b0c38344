#pragma once
// When the previews popup opens, switches, stays or goes, as the pointer moves over the dock.
// The popup itself sits behind a small port so that the rule is tested with a recording fake.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "bar/dock_slots.h"
#include "bar/recompose.h"

namespace vm {

class PreviewsPort {
public:
    virtual ~PreviewsPort() = default;
    virtual void cancel() = 0;
    virtual std::optional<PreviewRequest> request_for(const std::string& app_id) = 0;
    // Creates the popup window on first use; false when it cannot be.
    virtual bool ready() = 0;
    // The windows a showing popup shows; none while hidden or closing.
    virtual std::optional<std::vector<HWND>> showing() = 0;
    // Calls off a pending close of the showing popup.
    virtual void keep_open() = 0;
    virtual void show_now(const PreviewRequest& request) = 0;
    // Stores the request and (re)arms the 400 ms open timer.
    virtual void open_later(PreviewRequest request) = 0;
};

// The application id the pointer rests on, when previews may follow it.
std::optional<std::string> hovered_preview_id(bool pointer_inside, bool dragging,
                                              std::optional<std::size_t> hovered_slot,
                                              const std::vector<DockSlot>& slots);

// One pointer change; `enabled` is the setting with the platform's support. `last` is the id
// previews were last asked for.
void schedule_previews(const std::optional<std::string>& hovered, bool enabled, std::optional<std::string>& last,
                       PreviewsPort& port);

}  // namespace vm
