/*
 * Checks which apps the dock shows, how they become slots, and when pins are dropped or taken over
 * from the taskbar. A DockModel is filled through create or by setting its fields, and
 * compose_slots turns it, together with a SlotInputs, into a slot list whose ids are compared in
 * order. The tray texts, the pulse timing and the pin rules are called directly, without a model.
 * Where a test changes one model step by step, each expectation builds on the steps before it, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include "bar/dock_slots.h"
#include "bar/item_identity.h"

namespace vm {
namespace {

// A slot without an id appears as "|", which lets one string comparison cover both the order of
// the apps and the places of the separators.
std::vector<std::string> ids(const std::vector<DockSlot>& slots) {
    std::vector<std::string> out;
    for (const auto& s : slots) out.push_back(s.id.value_or("|"));
    return out;
}

TEST(DockModel, Operations) {
    DockModel m = DockModel::create({"a", "b"}, {"x", "a", "y", "x", "z", "w"});
    // Given order kept, duplicates and pinned ids dropped, cut to 3.
    EXPECT_EQ(m.recent, (std::vector<std::string>{"x", "y", "z"}));

    // Newest goes first and the limit of 3 still holds: w enters at the front of x, y, z and
    // pushes z out.
    m.add_recent("w");
    EXPECT_EQ(m.recent, (std::vector<std::string>{"w", "x", "y"}));
    m.add_recent("a");  // pinned: ignored
    EXPECT_EQ(m.recent.front(), "w");

    m.pin("x");  // leaves recent
    EXPECT_EQ(m.pinned, (std::vector<std::string>{"a", "b", "x"}));
    EXPECT_EQ(m.recent, (std::vector<std::string>{"w", "y"}));

    m.pin_before("y", std::string("b"));
    EXPECT_EQ(m.pinned, (std::vector<std::string>{"a", "y", "b", "x"}));
    // An id that is already pinned is moved, not duplicated: a leaves the front and ends up last.
    m.pin_before("a", std::string("nope"));  // before not pinned: appended
    EXPECT_EQ(m.pinned, (std::vector<std::string>{"y", "b", "x", "a"}));
    m.pin_before("b", std::string("b"));  // before == id: nothing
    EXPECT_EQ(m.pinned, (std::vector<std::string>{"y", "b", "x", "a"}));

    // unpin depends on this state: b is listed as running, so unpinning must keep it visible,
    // while x is not and must vanish from the dock.
    m.running = {"b", "r1"};
    m.unpinned_running = {"r1"};
    m.unpin("b");  // running: first among the running unpinned
    EXPECT_EQ(m.unpinned_running, (std::vector<std::string>{"b", "r1"}));
    m.unpin("x");
    EXPECT_EQ(m.unpinned_running.size(), 2u);
    // Pinned apps come first, then the running unpinned ones; the flag tells whether the app runs.
    EXPECT_EQ(m.visible_apps(), (std::vector<VisibleApp>{
                                    {"y", false}, {"a", false}, {"b", true}, {"r1", true}}));
}

// Turns on what SlotInputs leaves off or empty, so that every section has content. The tray
// numbers are volume 50, not muted, network kind 2 with 0 bars, and notifications waiting.
SlotInputs all_on() {
    SlotInputs in;
    in.show_minimized = true;
    in.minimized_windows = {-5, 1234};
    in.tray_status = {50, 0, 2, 0, true};
    return in;
}

// Fixes the whole order: Start, pinned, running unpinned, recent, minimised windows, tray, with a
// separator before each of the last three. The handle -5 must keep its sign in the id.
TEST(DockSlots, MainDockOrder) {
    DockModel m = DockModel::create({"p"}, {"old"});
    m.running = {"p", "q"};
    m.unpinned_running = {"q"};
    std::vector<DockSlot> s = compose_slots(m, all_on());
    EXPECT_EQ(ids(s), (std::vector<std::string>{
                          "velmoran:start", "p", "q", "|", "old", "|", "velmoran:window:-5",
                          "velmoran:window:1234", "|", "velmoran:tray:overflow",
                          "velmoran:tray:net:wifi1", "velmoran:tray:vol:2:u:50",
                          "velmoran:tray:notif:1", "velmoran:tray:quick"}));
    EXPECT_EQ(s[0].kind, DockSlotKind::Start);
    EXPECT_EQ(s[1].running, 1);
    EXPECT_EQ(s[3].shape, 1);
    EXPECT_EQ(s[3].kind, DockSlotKind::Separator);
    EXPECT_EQ(s[4].running, 0);
    EXPECT_EQ(s[6].kind, DockSlotKind::MinimizedWindow);
    EXPECT_EQ(s[13].kind, DockSlotKind::TrayButton);
    // Tray ids carry their current state, such as "vol:2:u:50", so tray_item_kind has to recognise
    // a button whatever the tail of its id says.
    for (const auto& slot : s)
        if (slot.kind == DockSlotKind::TrayButton) {
            SCOPED_TRACE(*slot.id);
            EXPECT_TRUE(tray_item_kind(*slot.id).has_value());
        }
}

TEST(DockSlots, SectionsAndSideDock) {
    DockModel m = DockModel::create({}, {});
    m.running = {"q"};
    m.unpinned_running = {"q"};
    SlotInputs in = all_on();
    in.show_start = false;
    in.minimized_windows.clear();
    in.tray = {false, false, false, false, false};
    // No Start, empty recent and minimised lists, all tray switches off: no separators.
    EXPECT_EQ(ids(compose_slots(m, in)), (std::vector<std::string>{"q"}));

    // Start alone gets no separator either, since nothing follows it.
    in.show_start = true;
    EXPECT_EQ(ids(compose_slots(DockModel::create({}, {}), in)),
              (std::vector<std::string>{"velmoran:start"}));

    // A side dock shows its pinned apps and nothing else: the running q, the recent r, Start, the
    // windows and the tray are all present in the input and still left out.
    DockModel side = DockModel::create({"p"}, {"r"});
    side.running = {"q"};
    side.unpinned_running = {"q"};
    SlotInputs sin = all_on();
    sin.side_dock = true;
    EXPECT_EQ(ids(compose_slots(side, sin)), (std::vector<std::string>{"p"}));
}

// The rows sit on the edges of the volume steps: 0 gives step 0, 33 still 1, 34 and 66 give 2, 67
// gives 3. Bars are held within 1 to 4, so 0 reads wifi1 and 9 reads wifi4. An unknown network
// kind such as 7 counts as off, and a mute value of 2 means no volume at all.
TEST(DockSlots, TrayTexts) {
    struct Case { TrayStatus st; const char* net; const char* vol; };
    const Case cases[] = {
        {{0, 0, 1, 0, false}, "net:eth", "vol:0:u:0"},
        {{33, 1, 0, 0, false}, "net:off", "vol:1:m:33"},
        {{34, 0, 2, 0, false}, "net:wifi1", "vol:2:u:34"},
        {{66, 0, 2, 3, false}, "net:wifi3", "vol:2:u:66"},
        {{67, 0, 2, 9, false}, "net:wifi4", "vol:3:u:67"},
        {{100, 2, 7, 0, false}, "net:off", "vol:none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vol);
        EXPECT_EQ(tray_network_text(c.st), c.net);
        EXPECT_EQ(tray_volume_text(c.st), c.vol);
    }
}

// Both arguments count together: 1 with 399'999'999 is still recent, 1 with 400'000'000 is not.
// With 2 the answer is no even though the second part is 0, so comparing the second part alone
// would be wrong.
TEST(DockSlots, PulseOnlyOnNotificationsAndOnlyBriefly) {
    EXPECT_TRUE(arrived_recently(0, 999'999'999));
    EXPECT_TRUE(arrived_recently(1, 399'999'999));
    EXPECT_FALSE(arrived_recently(1, 400'000'000));
    EXPECT_FALSE(arrived_recently(2, 0));

    // The pulse comes from its own input, not from the notification state: the id ends in 0 here
    // and the button still pulses.
    SlotInputs in;
    in.notification_pulse = true;
    std::vector<DockSlot> s = compose_slots(DockModel::create({}, {}), in);
    for (const auto& slot : s)
        EXPECT_EQ(slot.pulse, slot.id == std::optional<std::string>("velmoran:tray:notif:0") ? 1 : 0);
}

// b is reset to a before each change, so each inequality rests on a single field. A field left out
// of the comparison would let the dock keep an outdated layout.
TEST(DockSlots, LayoutKeyNoticesEveryInput) {
    LayoutKey a;
    a.slots = compose_slots(DockModel::create({"p"}, {}), SlotInputs{});
    LayoutKey b = a;
    EXPECT_EQ(a, b);
    b.recycle_bin_full = true;
    EXPECT_NE(a, b);
    b = a;
    // Slot 0 is Start, which is shown by default, so this is the pinned p going from stopped to
    // running.
    b.slots[1].running = 1;
    EXPECT_NE(a, b);
    b = a;
    b.style.border_color = "#FFFFFF41";
    EXPECT_NE(a, b);
    b = a;
    b.k = 1.5f;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vm

#include "bar/pin_rules.h"

namespace vm {
namespace {

// A pin is lost for good once pruned, so only "file not found" (2) and "path not found" (3) count
// as missing. 0x80070002 is error 2 wrapped in an HRESULT and must give the same answer; other
// errors leave the target unknown.
TEST(PinPruning, OnlyPlainlyMissingTargetsGo) {
    EXPECT_EQ(pin_target_from_error(2), PinTarget::Missing);
    EXPECT_EQ(pin_target_from_error(3), PinTarget::Missing);
    EXPECT_EQ(pin_target_from_error(0x80070002u), PinTarget::Missing);
    EXPECT_EQ(pin_target_from_error(5), PinTarget::Unknown);     // access denied
    EXPECT_EQ(pin_target_from_error(21), PinTarget::Unknown);    // device not ready
    EXPECT_EQ(pin_target_from_error(0x80070005u), PinTarget::Unknown);

    const std::vector<std::string> pinned = {"c:\\gone.exe", "c:\\locked.exe", "c:\\here.exe",
                                             "shell:AppsFolder\\A!B"};
    // The lookup is passed in, so the pruning is tested without touching the disk. The locked file
    // stays because its state is unknown, not because it was found.
    auto check = [](const std::string& id) {
        if (id == "c:\\gone.exe") return pin_target_from_error(2);
        if (id == "c:\\locked.exe") return pin_target_from_error(5);
        return PinTarget::Present;
    };
    EXPECT_EQ(pins_to_prune(pinned, check), (std::vector<std::string>{"c:\\gone.exe"}));
    EXPECT_TRUE(is_path_pin("C:/x.exe"));
    EXPECT_TRUE(is_path_pin("\\\\server\\share\\x.exe"));
    EXPECT_FALSE(is_path_pin("shell:AppsFolder\\A!B"));
    EXPECT_FALSE(is_path_pin("::{645FF040-5081-101B-9F08-00AA002F954E}"));
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// The second argument is the taskbar list recorded last time, the third the present one. Only
// their difference is applied to the dock, and the result tells whether there was one.
TEST(TaskbarPins, MirroredOnlyWhenTheTaskbarChanged) {
    DockModel m = DockModel::create({"a", "b"}, {});
    // First reading: recorded only.
    EXPECT_FALSE(mirror_taskbar_pins(m, std::nullopt, {"x"}));
    EXPECT_EQ(m.pinned, (std::vector<std::string>{"a", "b"}));
    // Same list: a pin removed on the dock alone is not added back.
    m.unpin("b");
    EXPECT_FALSE(mirror_taskbar_pins(m, std::vector<std::string>{"a", "b"}, {"a", "b"}));
    EXPECT_EQ(m.pinned, (std::vector<std::string>{"a"}));
    // Pinned on the taskbar: appended; unpinned there: unpinned here.
    EXPECT_TRUE(mirror_taskbar_pins(m, std::vector<std::string>{"a", "b"}, {"b", "c"}));
    // From {a, b} to {b, c}: a is gone and gets unpinned, c is new and gets appended. b is in both
    // lists, so it stays off the dock where it was removed earlier.
    EXPECT_EQ(m.pinned, (std::vector<std::string>{"c"}));
}

}  // namespace
}  // namespace vm
