// Bluetooth banners over a fake platform the tests drive: watchers' events, device lookups,
// the kept battery property and the Low Energy read; retries run inline through the seams.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "bluetooth/bluetooth_devices.h"
#include "state/island_shared.h"
#include "state/live_state.h"
#include "settings/settings_load.h"

namespace {

// Whether Start works is fixed at creation, so a test can have a watcher refused without touching
// the Bluetooth stack.
class FakeWatcher : public BluetoothWatcher {
public:
    explicit FakeWatcher(bool startWorks) : startWorks_(startWorks) {}
    bool Start() override { return startWorks_; }
    bool Stop() override { return true; }

private:
    bool startWorks_;
};

struct SetupEntry {
    std::wstring instanceId;
    DWORD type;
    BYTE value;
};

// An entry with an empty id reports a failed id read, while the property read always succeeds.
// What makes a level unusable here is therefore its type or value, not a failed call.
class FakeSetupList : public BluetoothSetupList {
public:
    explicit FakeSetupList(std::vector<SetupEntry> e) : entries_(std::move(e)) {}
    size_t Count() const override { return entries_.size(); }
    bool InstanceId(size_t i, std::wstring& id) override {
        id = entries_[i].instanceId;
        return !id.empty();
    }
    bool BatteryProperty(size_t i, DWORD& type, BYTE& value) override {
        type = entries_[i].type;
        value = entries_[i].value;
        return true;
    }

private:
    std::vector<SetupEntry> entries_;
};

// The watchers' handlers are kept by selector so that a test can raise their events itself, on its
// own thread. The two counters show whether a lookup or a Low Energy read happened at all, which
// the returned level alone would not tell.
class FakeBluetooth : public BluetoothPlatform {
public:
    std::optional<std::wstring> ClassicSelector() override { return L"classic"; }
    std::optional<std::wstring> LowEnergySelector() override { return L"le"; }
    std::unique_ptr<BluetoothWatcher> CreateWatcher(const std::wstring& selector, BluetoothWatcherHandlers h) override {
        handlers[selector] = std::move(h);
        return std::make_unique<FakeWatcher>(selector != failingStart);
    }
    bool ClassicDevice(const std::wstring& id, ClassicDeviceInfo& info) override {
        ++classicLookups;
        auto it = classic.find(id);
        // An unknown id is a successful lookup with cleared info, different from the failing
        // lookup below.
        if (it == classic.end()) {
            info = {};
            return true;
        }
        // The info is filled in even when the lookup is about to report failure, so code that
        // ignores the return value is caught using it.
        info = it->second;
        return id != failingLookup;
    }
    std::unique_ptr<BluetoothSetupList> PresentBluetoothDevices() override {
        return std::make_unique<FakeSetupList>(setup);
    }
    int ReadLowEnergyBatteryByte(const std::wstring& id) override {
        ++leReads;
        auto& queue = leBytes[id];
        // An id without bytes reads as -1. Otherwise bytes are taken in order and the last one
        // stays: {-1, -1, 55} gives -1, -1, 55 and then 55 on every further read.
        if (queue.empty()) return -1;
        const int b = queue.front();
        if (queue.size() > 1) queue.pop_front();
        return b;
    }

    std::map<std::wstring, BluetoothWatcherHandlers> handlers;
    std::map<std::wstring, ClassicDeviceInfo> classic;
    std::vector<SetupEntry> setup;
    std::map<std::wstring, std::deque<int>> leBytes;
    std::wstring failingStart, failingLookup;
    int classicLookups = 0, leReads = 0;
};

// Returns a copy made under the lock, so tests can compare the fields without holding
// LiveStateMutex while events run.
BluetoothDeviceInfo Slot() {
    std::lock_guard guard(LiveStateMutex);
    return SharedLiveState().bluetooth;
}

// The slot, settings, battery cache, flag and window are process-wide, so they are reset both
// before and after each test. BluetoothConnectionGeneration is not reset, which is why tests
// compare it with a value they took earlier.
class Bluetooth : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        fake_ = std::make_shared<FakeBluetooth>();
        context_.platform = fake_;
        // Waits are recorded instead of slept through. onSleep_ runs inside the wait, which lets a
        // test slip in an event between a retry's start and its read.
        context_.sleep = [this](unsigned ms) {
            sleeps_.push_back(ms);
            if (onSleep_) onSleep_();
        };
        // Background jobs are only queued. Nothing retries until a test runs them, so the state
        // before and after a retry can be checked separately.
        context_.startDetached = [this](std::function<void()> job) { jobs_.push_back(std::move(job)); };
        table_ = std::make_shared<BluetoothDeviceTable>();
        // Both watchers share one table and one list, so a device seen by either is known to both.
        StartBluetoothWatcher(context_, L"classic", table_, list_);
        StartBluetoothWatcher(context_, L"le", table_, list_);
        ASSERT_EQ(list_.watchers.size(), 2u);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        {
            // Each lock has its own block, so no two of these mutexes are held together.
            std::lock_guard guard(SettingsMutex);
            PublishedSettings() = IslandSettings{};
        }
        {
            std::lock_guard guard(LiveStateMutex);
            SharedLiveState().bluetooth = {};
        }
        std::lock_guard guard(BluetoothBatteryCacheMutex);
        BluetoothBatteryCache.clear();
        AudioDeviceChanged = false;
        IslandWindow = nullptr;
    }
    static void Switches(bool indicator, bool battery) {
        std::lock_guard guard(SettingsMutex);
        PublishedSettings().bluetoothIndicator = indicator;
        PublishedSettings().bluetoothShowBattery = battery;
    }
    BluetoothWatcherHandlers& Watcher(const wchar_t* which) { return fake_->handlers[which]; }
    // Until both watchers have reported this, added devices count as already present and stay
    // silent.
    void Complete() {
        Watcher(L"classic").enumerationCompleted();
        Watcher(L"le").enumerationCompleted();
    }
    void RunJobs() {
        // The queue is emptied before the jobs run, so a job that queues another does not disturb
        // the loop; the new one waits for the next call. The clear is needed because a moved-from
        // vector has no promised content.
        auto jobs = std::move(jobs_);
        jobs_.clear();
        for (auto& j : jobs) j();
    }

    std::shared_ptr<FakeBluetooth> fake_;
    BluetoothContext context_;
    std::shared_ptr<BluetoothDeviceTable> table_;
    BluetoothWatcherList list_;
    std::vector<std::function<void()>> jobs_;
    std::vector<unsigned> sleeps_;
    std::function<void()> onSleep_;
};

}  // namespace

TEST_F(Bluetooth, DevicesFoundBeforeEnumerationCompletesAreSilent) {
    // A level is ready on purpose: the zero reads checked below then show that a silent device is
    // not asked for its battery.
    fake_->leBytes[L"id-kb"] = {70};
    const std::uint64_t generation = BluetoothConnectionGeneration;
    EXPECT_EQ(Watcher(L"le").added({L"id-kb", L"Logi Keyboard K380"}), S_OK);
    EXPECT_EQ(Watcher(L"le").added({L"id-empty", L""}), S_OK);
    EXPECT_FALSE(Slot().active);
    EXPECT_FALSE(AudioDeviceChanged);
    EXPECT_EQ(BluetoothConnectionGeneration, generation);
    EXPECT_EQ(fake_->leReads, 0);
    {
        std::lock_guard guard(table_->mutex);
        // Only the keyboard is stored; the device with the empty name leaves no entry.
        ASSERT_EQ(table_->devices.size(), 1u);
        EXPECT_EQ(table_->devices[L"id-kb"].kind, int(BluetoothDeviceKind::Keyboard));
    }
    // Its disconnection: name and kind from the table, no battery ever read.
    Complete();
    // Taken before the event, so a banner of four seconds cannot end earlier than this plus 4.
    const double before = SecondsSinceStart();
    EXPECT_EQ(Watcher(L"le").removed(L"id-kb"), S_OK);
    const BluetoothDeviceInfo s = Slot();
    EXPECT_TRUE(s.active);
    EXPECT_FALSE(s.connected);
    EXPECT_EQ(s.name, L"Logi Keyboard K380");
    EXPECT_EQ(s.kind, int(BluetoothDeviceKind::Keyboard));
    EXPECT_EQ(s.battery, -1);
    EXPECT_GE(s.endTime, before + 4.0);
    EXPECT_TRUE(AudioDeviceChanged);
    EXPECT_EQ(BluetoothConnectionGeneration, generation + 1);
}

TEST_F(Bluetooth, AConnectionIsAnnouncedAndWakesTheIsland) {
    // The window belongs to the test's own thread, so what is posted to it waits in this thread's
    // queue and can be looked at without a message loop.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    IslandWindow = window;
    Complete();
    fake_->leBytes[L"id-buds"] = {160};
    const double before = SecondsSinceStart();
    EXPECT_EQ(Watcher(L"le").added({L"id-buds", L"Galaxy Buds2"}), S_OK);
    const BluetoothDeviceInfo s = Slot();
    EXPECT_TRUE(s.active && s.connected);
    EXPECT_EQ(s.name, L"Galaxy Buds2");
    EXPECT_EQ(s.kind, int(BluetoothDeviceKind::Headphones));
    EXPECT_EQ(s.battery, 100);  // a byte above 100 is capped
    EXPECT_GE(s.endTime, before + 4.0);
    // Together with the check above this brackets the end time: four seconds after some moment
    // between the two clock readings.
    EXPECT_LE(s.endTime, SecondsSinceStart() + 4.0);
    EXPECT_TRUE(AudioDeviceChanged);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, window, WM_NULL, WM_NULL, PM_REMOVE));
    // The level was found at once, so no retry may be queued.
    EXPECT_TRUE(jobs_.empty());
    {
        std::lock_guard guard(BluetoothBatteryCacheMutex);
        EXPECT_EQ(BluetoothBatteryCache[L"id-buds"], 100);
    }
    // Its disconnection carries the cached level.
    EXPECT_EQ(Watcher(L"le").removed(L"id-buds"), S_OK);
    EXPECT_EQ(Slot().battery, 100);
    EXPECT_FALSE(Slot().connected);
    // Cleared before the window goes, so nothing can post to a destroyed handle.
    IslandWindow = nullptr;
    DestroyWindow(window);
}

TEST_F(Bluetooth, EmptyNamesAndUnknownDevices) {
    Complete();
    const std::uint64_t generation = BluetoothConnectionGeneration;
    EXPECT_EQ(Watcher(L"classic").added({L"id-x", L""}), S_OK);
    EXPECT_FALSE(Slot().active);
    EXPECT_FALSE(AudioDeviceChanged);
    // A connection without a name is no announcement: slot, flag and generation all stay as they
    // were.
    EXPECT_EQ(BluetoothConnectionGeneration, generation);
    // Its disconnection: the generic name and the Other kind.
    EXPECT_EQ(Watcher(L"classic").removed(L"id-x"), S_OK);
    const BluetoothDeviceInfo s = Slot();
    EXPECT_EQ(s.name, L"Bluetooth Device");
    EXPECT_EQ(s.kind, int(BluetoothDeviceKind::Other));
    EXPECT_EQ(s.battery, -1);
}

TEST_F(Bluetooth, AnnouncedByBothWatchersTheFirstRetryGivesUp) {
    Complete();
    // Address 0 leaves only the Low Energy read, and that has no bytes yet, so both announcements
    // end without a level and each queues a retry.
    fake_->classic[L"id-m"] = {true, 0, true, 5};
    EXPECT_EQ(Watcher(L"classic").added({L"id-m", L"MX Anywhere"}), S_OK);
    EXPECT_EQ(Watcher(L"le").added({L"id-m", L"MX Anywhere"}), S_OK);
    EXPECT_EQ(Slot().kind, int(BluetoothDeviceKind::Mouse));  // by its class
    ASSERT_EQ(jobs_.size(), 2u);
    const int reads = fake_->leReads;
    // The jobs are run by hand, one at a time, since the two must behave differently: the second
    // announcement moved the generation on, so the first job finds itself outdated after one wait.
    auto first = std::move(jobs_[0]);
    first();
    EXPECT_EQ(sleeps_, std::vector<unsigned>{1500});
    EXPECT_EQ(fake_->leReads, reads);  // gave up before reading
    // The second one's retry finds the level on its third try.
    fake_->leBytes[L"id-m"] = {-1, -1, 55};
    sleeps_.clear();
    auto second = std::move(jobs_[1]);
    second();
    EXPECT_EQ(sleeps_.size(), 3u);
    EXPECT_EQ(Slot().battery, 55);
}

TEST_F(Bluetooth, RetriesAtMostSixAndNeverWithBatteryOff) {
    Complete();
    // No bytes are set for this device, so each read gives -1 and the retries run to their limit.
    EXPECT_EQ(Watcher(L"le").added({L"id-s", L"JBL Flip Speaker"}), S_OK);
    EXPECT_EQ(Slot().kind, int(BluetoothDeviceKind::Speaker));
    EXPECT_EQ(Slot().battery, -1);
    ASSERT_EQ(jobs_.size(), 1u);
    const int reads = fake_->leReads;
    RunJobs();
    // Six waits of 1500 ms would be nine seconds; here they only fill the list.
    EXPECT_EQ(sleeps_, std::vector<unsigned>(6, 1500));
    EXPECT_EQ(fake_->leReads, reads + 6);
    EXPECT_EQ(Slot().battery, -1);

    Switches(true, false);
    // A level of 40 is there to be read, so the unchanged read count proves the battery switch
    // stops the read itself, not just its display.
    fake_->leBytes[L"id-p"] = {40};
    const int before = fake_->leReads;
    EXPECT_EQ(Watcher(L"le").added({L"id-p", L"Pixel 8"}), S_OK);
    EXPECT_EQ(Slot().kind, int(BluetoothDeviceKind::Phone));
    EXPECT_EQ(Slot().battery, -1);
    EXPECT_EQ(fake_->leReads, before);
    EXPECT_TRUE(jobs_.empty());

    // With the indicator off a connection only fills the table and raises the flag.
    Switches(false, true);
    // The earlier connections raised the flag, so it is lowered first to show that this one raises
    // it again.
    AudioDeviceChanged = false;
    const std::uint64_t generation = BluetoothConnectionGeneration;
    EXPECT_EQ(Watcher(L"le").added({L"id-q", L"Other Thing"}), S_OK);
    EXPECT_EQ(Slot().name, L"Pixel 8");
    EXPECT_TRUE(AudioDeviceChanged);
    EXPECT_EQ(BluetoothConnectionGeneration, generation);
    EXPECT_EQ(Watcher(L"le").removed(L"id-q"), S_OK);
    // The disconnection still counts as a change of generation, although the slot keeps showing
    // the earlier device.
    EXPECT_EQ(BluetoothConnectionGeneration, generation + 1);
    EXPECT_EQ(Slot().name, L"Pixel 8");
}

TEST_F(Bluetooth, ALateLevelChangesTheSlotWithoutShowingItAgain) {
    Complete();
    EXPECT_EQ(Watcher(L"le").added({L"id-h", L"Headset Pro"}), S_OK);
    ASSERT_EQ(jobs_.size(), 1u);
    // The banner ends before the level arrives.
    {
        std::lock_guard guard(LiveStateMutex);
        // An end time of 1 lies in the past. If the late level restarted the banner, the check for
        // 1.0 below would fail.
        SharedLiveState().bluetooth.endTime = 1;
    }
    fake_->leBytes[L"id-h"] = {33};
    RunJobs();
    const BluetoothDeviceInfo s = Slot();
    EXPECT_EQ(s.battery, 33);
    EXPECT_EQ(s.endTime, 1.0);
    // A level read for a connection that has since been replaced by a disconnection is dropped.
    EXPECT_EQ(Watcher(L"le").added({L"id-h2", L"Headset Two"}), S_OK);
    ASSERT_EQ(jobs_.size(), 1u);
    fake_->leBytes[L"id-h2"] = {12};
    // Another device leaves during the wait, so the slot no longer belongs to id-h2 when its level
    // of 12 arrives. The 33 shown at the end is the cached level of id-h, which the earlier retry
    // had stored.
    onSleep_ = [this] { Watcher(L"le").removed(L"id-h"); };
    RunJobs();
    EXPECT_FALSE(Slot().connected);
    EXPECT_EQ(Slot().name, L"Headset Pro");
    EXPECT_EQ(Slot().battery, 33);
}

TEST_F(Bluetooth, KindByNameInOrderThenByClass) {
    struct Case { const wchar_t* name; int majorClass; bool known; int want; };
    // The names are matched in any letter case, and the first rule that fits wins. The class
    // counts only when no name fits: major class 2 gives a phone (4), 4 headphones (0) and 5 a
    // mouse (2), while a computer's class 1 stays Other (5).
    for (const Case& c : {Case{L"Galaxy Buds Pro", 0, false, 0},  // buds before galaxy
                          {L"AirPods Pro", 0, false, 0},
                          {L"Bose HEADPHONES 700", 0, false, 0},
                          {L"Soundbar 300", 0, false, 1},
                          {L"Keyboard and Mouse", 0, false, 2},  // mouse before keyboard
                          {L"MX Keys Keyboard", 0, false, 3},
                          {L"iPhone", 0, false, 4},
                          {L"Galaxy S23", 0, false, 4},
                          {L"Car Kit", 2, true, 4},
                          {L"WH-1000", 4, true, 0},
                          {L"Trackball", 5, true, 2},
                          {L"Laptop", 1, true, 5},
                          {L"Gadget", 0, false, 5}}) {
        // Without this a case with no known class would inherit the one set by the case before it.
        fake_->classic.clear();
        if (c.known) fake_->classic[L"id"] = {true, 0, true, c.majorClass};
        EXPECT_EQ(DeviceKindFromName(*fake_, {L"id", c.name}), c.want) << std::string(c.name, c.name + wcslen(c.name));
    }
    fake_->classic[L"id"] = {true, 0, false, 2};  // the class could not be read
    EXPECT_EQ(DeviceKindFromName(*fake_, {L"id", L"Car Kit"}), 5);
    fake_->classic[L"id"] = {true, 0, true, 2};
    // The fake still fills in class 2 here, so a result of 5 shows that a failed lookup discards
    // the info.
    fake_->failingLookup = L"id";
    EXPECT_EQ(DeviceKindFromName(*fake_, {L"id", L"Car Kit"}), 5);
}

TEST_F(Bluetooth, BatteryPropertyScanByLowerCasedAddress) {
    fake_->classic[L"id-c"] = {true, 0x00AABBCCDDEEull, false, 0};  // no class: the level still reads
    // If the scan missed its match, the answer would be this 9 instead of 100.
    fake_->leBytes[L"id-c"] = {9};
    fake_->setup = {{L"", 3, 10},                                               // id unreadable: skipped
                    {L"BTHENUM\\{0000110B}_VID\\7&1&0&00AABBCCDDEE_C00000000", 3, 0xFF},  // unknown level
                    {L"BTHENUM\\{0000111E}_VID\\7&1&0&00AABBCCDDEE_C00000000", 7, 50},    // not a byte
                    {L"BTHENUM\\{00001108}_VID\\7&1&0&001122334455_C00000000", 3, 20},    // another device
                    {L"bthenum\\{0000110e}_vid\\7&1&0&00aabbccddee_c00000000", 3, 230},
                    {L"BTHENUM\\{0000110C}_VID\\7&1&0&00AABBCCDDEE_C00000000", 3, 40}};
    // The fifth entry is the first usable one: its address matches although its letters are lower
    // case, and 230 is capped to 100. The 40 after it would show up if the scan went on past the
    // first match.
    EXPECT_EQ(ReadBluetoothBattery(*fake_, L"id-c"), 100);
    EXPECT_EQ(fake_->leReads, 0);
    // No match: the Low Energy read; address 0: straight to it; a failing lookup: -1 at once.
    fake_->setup.resize(4);
    EXPECT_EQ(ReadBluetoothBattery(*fake_, L"id-c"), 9);
    fake_->classic[L"id-c"].address = 0;
    fake_->leBytes[L"id-c"] = {11};
    EXPECT_EQ(ReadBluetoothBattery(*fake_, L"id-c"), 11);
    fake_->failingLookup = L"id-c";
    const int reads = fake_->leReads;
    EXPECT_EQ(ReadBluetoothBattery(*fake_, L"id-c"), -1);
    EXPECT_EQ(fake_->leReads, reads);
    std::lock_guard guard(BluetoothBatteryCacheMutex);
    // The failed lookup returned -1 but did not overwrite the last level that was read.
    EXPECT_EQ(BluetoothBatteryCache[L"id-c"], 11);
}

TEST_F(Bluetooth, AWatcherThatDoesNotStartIsLeftOut) {
    fake_->failingStart = L"bad";
    // A list of its own, since the fixture's list already holds two watchers.
    BluetoothWatcherList list;
    StartBluetoothWatcher(context_, L"bad", table_, list);
    EXPECT_TRUE(list.watchers.empty());
    StartBluetoothWatcher(context_, L"good", table_, list);
    EXPECT_EQ(list.watchers.size(), 1u);
}
