// When hovering opens, switches, keeps or cancels the previews, over a recording popup.
#include <gtest/gtest.h>

#include <map>

#include "previews/preview_schedule.h"

namespace vm {
namespace {

// Drives the hover rules without a real popup or any waiting. hovered_preview_id turns a pointer
// state and slot index into an app id or nothing, and schedule_previews compares that id with the
// last one and calls a port, which here writes each command down as text. The tests feed in a
// series of ids and compare the list of commands. The window handles are made-up numbers that are
// only counted and compared, so no window needs to exist.
HWND h(std::intptr_t v) { return reinterpret_cast<HWND>(v); }

// Queries are answered from the fields and leave no trace in calls; only commands are recorded,
// with the number of windows where a request is passed.
class RecordingPort final : public PreviewsPort {
public:
    std::map<std::string, std::vector<HWND>> windows_of;
    // Empty while no popup is up. show_now fills it, so the next hover sees an open popup;
    // open_later leaves it alone, because the wait never runs out here.
    std::optional<std::vector<HWND>> shown;
    bool window_ok = true;
    std::vector<std::string> calls;

    void cancel() override { calls.push_back("cancel"); }
    std::optional<PreviewRequest> request_for(const std::string& id) override {
        auto it = windows_of.find(id);
        // An unknown id gives no request, while a known id with no windows, such as c, gives a
        // request with an empty list.
        if (it == windows_of.end()) return std::nullopt;
        PreviewRequest r;
        r.windows = it->second;
        return r;
    }
    bool ready() override { return window_ok; }
    std::optional<std::vector<HWND>> showing() override { return shown; }
    void keep_open() override { calls.push_back("keep"); }
    void show_now(const PreviewRequest& r) override {
        calls.push_back("show " + std::to_string(r.windows.size()));
        shown = r.windows;
    }
    void open_later(PreviewRequest r) override { calls.push_back("later " + std::to_string(r.windows.size())); }
};

// The cases pick these by index: 2 has no id at all, 3 has an id but is refused for its kind, and
// 9 lies past the five entries.
const std::vector<DockSlot> kSlots{
    {"a", 0, 1, 0, DockSlotKind::Application}, {"b", 0, 1, 0, DockSlotKind::Application},
    {std::nullopt, 0, 0, 0, DockSlotKind::Start},  {"tray", 0, 0, 0, DockSlotKind::TrayButton},
    {"c", 0, 0, 0, DockSlotKind::Application},
};

TEST(PreviewsSchedule, HoveredIdOnlyOverApplicationSlotsWithoutADrag) {
    struct Case {
        const char* name;
        bool inside, dragging;
        std::optional<std::size_t> slot;
        std::optional<std::string> want;
    } cases[] = {
        {"app", true, false, 0, "a"},
        {"outside", false, false, 0, std::nullopt},
        {"during a drag", true, true, 0, std::nullopt},
        {"no slot", true, false, std::nullopt, std::nullopt},
        {"past the list", true, false, 9, std::nullopt},
        {"start", true, false, 2, std::nullopt},
        {"tray", true, false, 3, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hovered_preview_id(c.inside, c.dragging, c.slot, kSlots), c.want);
    }
}

TEST(PreviewsSchedule, PointerSequences) {
    using Ids = std::vector<std::optional<std::string>>;
    struct Case {
        const char* name;
        bool enabled;
        bool shown_a;  // the popup shows a's windows from the start
        Ids hovers;
        std::vector<std::string> want;
    } cases[] = {
        {"resting on an app waits 400 ms", true, false, {"a", "a", "a"}, {"later 2"}},
        {"moving along restarts the wait", true, false, {"a", "b", "a"}, {"later 2", "later 1", "later 2"}},
        {"leaving before the wait opens nothing", true, false, {"a", std::nullopt}, {"later 2", "cancel"}},
        {"an app without windows cancels", true, false, {"c"}, {"cancel"}},
        {"a shown popup switches at once", true, true, {"b"}, {"show 1"}},
        {"back onto the first app switches at once", true, true, {"b", "a"}, {"show 1", "show 2"}},
        {"the same list stays open", true, true, {"a"}, {"keep"}},
        {"the start item cancels", true, true, {"a", std::nullopt}, {"keep", "cancel"}},
        {"previews off schedule nothing", false, false, {"a", "b", std::nullopt}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort port;
        port.windows_of = {{"a", {h(1), h(2)}}, {"b", {h(3)}}, {"c", {}}};
        // An exact copy of a's list, so hovering a finds the same windows on show and keeps them,
        // while b's list differs and replaces them.
        if (c.shown_a) port.shown = port.windows_of["a"];
        // Carried from one hover to the next. With a, a, a only the first is a change, hence a
        // single "later 2"; with a, b, a all three are changes, hence three requests.
        std::optional<std::string> last;
        for (const auto& id : c.hovers) schedule_previews(id, c.enabled, last, port);
        EXPECT_EQ(port.calls, c.want);
    }
}

TEST(PreviewsSchedule, SwitchingPreviewsOffCancelsWhatWasAsked) {
    RecordingPort port;
    port.windows_of = {{"a", {h(1)}}};
    std::optional<std::string> last;
    schedule_previews(std::string("a"), true, last, port);
    schedule_previews(std::string("a"), false, last, port);  // same id: nothing
    // The id changes from a to nothing, and the earlier request is cancelled even though previews
    // are now off. In the table's case with previews off from the start nothing was asked for, so
    // no cancel is expected there.
    schedule_previews(std::nullopt, false, last, port);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"later 1", "cancel"}));
    EXPECT_FALSE(last);
}

TEST(PreviewsSchedule, NoPopupWindowDropsTheRequest) {
    RecordingPort port;
    port.windows_of = {{"a", {h(1)}}};
    // The app has a window to show, so the missing popup alone must stop the request, and not even
    // a cancel is sent.
    port.window_ok = false;
    std::optional<std::string> last;
    schedule_previews(std::string("a"), true, last, port);
    EXPECT_TRUE(port.calls.empty());
}

}  // namespace
}  // namespace vm
