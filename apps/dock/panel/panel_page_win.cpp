// What the pure page builder takes from the dock: its language, the centre's list (copied under
// the centre lock) and the system clock.
#include <windows.h>

#include <mutex>

#include "bar/dock_text.h"
#include "panel/panel_page.h"

namespace vm {

PanelContent build_panel_page(PanelPage page, const QuickStatus& status) {
    PanelPageInputs inputs;
    inputs.spanish = dock_language() == 1;
    if (page == PanelPage::Notifications) {
        auto& c = notification_center();
        std::lock_guard guard(c.lock);
        inputs.notifications.reserve(c.center.list.size());
        for (const Notification& n : c.center.list) inputs.notifications.push_back(clone_notification(n));
        inputs.access = c.center.access;
    }
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    inputs.now = static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return build_panel_page(page, status, inputs);
}

}  // namespace vm
