// The pure rules of the system controls, as tables.
#include <gtest/gtest.h>

#include <cstring>

#include "system/runtime_classes.h"
#include "system/system_rules.h"

namespace vm {
namespace {

// These short names let a table row read as a kind and state pair such as {W, Off}. The bare 4 in
// one row below is a kind that is neither Wi-Fi nor Bluetooth.
constexpr int W = kRadioKindWifi, B = kRadioKindBluetooth, On = kRadioStateOn, Off = kRadioStateOff;

// The three numbers of a result are airplane mode, Wi-Fi and Bluetooth, where 2 marks a kind with
// no usable reading. Without a request, airplane mode is inferred only when both kinds are present
// and off. With a request it holds as long as no radio is on: {W, Off} alone gives {0, 0, 2}, but
// {1, 0, 2} once asked for.
TEST(SystemRadios, AirplaneInference) {
    struct Case {
        const char* name;
        std::vector<RadioReading> radios;
        bool requested;
        RadioStates want;
        // The request is an in-out argument: a radio found on clears it, while inferring airplane
        // mode from two radios that are off does not set it.
        bool requested_after;
    };
    const Case cases[] = {
        {"no radios", {}, false, {0, 2, 2}, false},
        {"no radios, airplane asked for", {}, true, {1, 2, 2}, true},
        {"both present and off", {{W, Off}, {B, Off}}, false, {1, 0, 0}, false},
        {"only Wi-Fi, off", {{W, Off}}, false, {0, 0, 2}, false},
        {"only Wi-Fi, off, asked for", {{W, Off}}, true, {1, 0, 2}, true},
        {"a radio on clears the request", {{W, Off}, {B, On}}, true, {0, 0, 1}, false},
        {"the last radio of a kind decides", {{W, On}, {W, Off}, {B, Off}}, false, {1, 0, 0}, false},
        {"unreadable state counts as off", {{W, std::nullopt}}, false, {0, 0, 2}, false},
        {"unreadable kind is skipped", {{std::nullopt, On}, {B, Off}}, false, {0, 2, 0}, false},
        {"other kinds are ignored", {{4, On}}, false, {0, 2, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call may write to the request, so it gets a copy of the const case, and the copy is
        // checked after the call.
        bool requested = c.requested;
        EXPECT_EQ(infer_radio_states(c.radios, requested), c.want);
        EXPECT_EQ(requested, c.requested_after);
    }
}

// The arguments are not in WlanEntry's order: signal comes before profile here, so that most rows
// need only a name and a signal. An empty profile means the entry has none.
WlanEntry entry(std::string ssid, std::uint32_t signal, std::wstring profile = L"", bool secure = true) {
    return WlanEntry{std::move(ssid), std::move(profile), signal, secure};
}

std::vector<std::string> ssids(const std::vector<WifiNetwork>& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(n.ssid);
    return out;
}

TEST(SystemWifi, MergeKeepsStrongestSignalProfileAndConnection) {
    WlanReading r;
    r.current_ssid = "home";
    // The two "home" entries become one network that takes the signal 70 from the second and the
    // profile from the first. It leads the list although "cafe" has 90, because the connected
    // network comes before any stronger one.
    r.entries = {entry("cafe", 90), entry("home", 40, L"home"), entry("home", 70)};
    auto list = build_wifi_list(r);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (WifiNetwork{"home", std::string("home"), 70, true, true}));
    EXPECT_EQ(list[1].ssid, "cafe");
    EXPECT_FALSE(list[1].profile);

    // A network known only through a later entry with a profile takes it.
    r.current_ssid.reset();
    // The length 17 counts the 12 characters of the name, the NUL and "junk". Without it the
    // string would end at the NUL, and the row would no longer show that the profile is cut there.
    r.entries = {entry("work", 60), entry("work", 20, std::wstring(L"work-profile\0junk", 17))};
    list = build_wifi_list(r);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].profile, std::optional<std::string>("work-profile"));
    EXPECT_EQ(list[0].signal, 60u);
}

// The sort keys are connection, then signal from strong to weak, then the name's bytes. Bytes
// compare as unsigned, so "B" (0x42) precedes "b" (0x62) and the two-byte "\xC3\xA9" comes last.
TEST(SystemWifi, Order) {
    struct Case {
        const char* name;
        std::vector<WlanEntry> entries;
        std::optional<std::string> current;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"signal, then name", {entry("b", 80), entry("a", 80), entry("c", 90)}, std::nullopt, {"c", "a", "b"}},
        {"connected first", {entry("strong", 99), entry("mine", 10)}, "mine", {"mine", "strong"}},
        {"shorter prefix first", {entry("ab", 50), entry("a", 50)}, std::nullopt, {"a", "ab"}},
        {"bytes, not letters", {entry("b", 50), entry("B", 50), entry("\xC3\xA9", 50)}, std::nullopt,
         {"B", "b", "\xC3\xA9"}},
        {"hidden networks dropped", {entry("", 90), entry("x", 10)}, std::nullopt, {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WlanReading r;
        r.current_ssid = c.current;
        r.entries = c.entries;
        EXPECT_EQ(ssids(build_wifi_list(r)), c.want);
    }
}

// Decoding replaces an invalid byte with U+FFFD, written EF BF BD in UTF-8, and keeps at most 32
// bytes, the longest SSID that Wi-Fi allows.
TEST(SystemWifi, SsidDecoding) {
    EXPECT_EQ(decode_ssid("plain"), "plain");
    EXPECT_EQ(decode_ssid("caf\xC3\xA9"), "caf\xC3\xA9");
    // The literals are split because a hex escape takes every hex digit that follows, and "b" is
    // one.
    EXPECT_EQ(decode_ssid("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(decode_ssid(std::string(40, 'x')), std::string(32, 'x'));
    // An invalid SSID still matches the current connection decoded the same way.
    WlanReading r;
    r.current_ssid = "net\xFE";
    r.entries = {entry("net\xFE", 30), entry("net\xFF", 90)};
    auto list = build_wifi_list(r);
    ASSERT_EQ(list.size(), 1u);  // both decode to "net" + U+FFFD: one network
    EXPECT_TRUE(list[0].connected);
    EXPECT_EQ(list[0].ssid, "net\xEF\xBF\xBD");
    // No available list: present and empty.
    WlanReading failed;
    // The entry below is there to be ignored: a list that was not read gives an empty result
    // whatever the reading holds.
    failed.list_read = false;
    failed.entries = {entry("x", 1)};
    EXPECT_TRUE(build_wifi_list(failed).empty());
}

// The state is in byte 18: 0x15 is on, 0x13 is off, and other bytes are unknown. A value of 23
// bytes is unknown even though its byte 18 exists, since at least 24 are needed; longer ones are
// accepted.
TEST(SystemDisplay, NightLightBytes) {
    auto value = [](std::size_t size, std::uint8_t at18) {
        std::vector<std::uint8_t> v(size, 0);
        if (size > 18) v[18] = at18;
        return std::optional(v);
    };
    struct Case {
        std::optional<std::vector<std::uint8_t>> value;
        TriState want;
    };
    const Case cases[] = {
        {std::nullopt, 2}, {value(23, 0x15), 2}, {value(24, 0x15), 1}, {value(24, 0x13), 0},
        {value(24, 0x14), 2}, {value(60, 0x15), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(night_light_from_value(c.value), c.want);
}

// A reading holds line status, battery flags, percentage and saver; a result holds source, saver
// and percentage. A missing battery or percentage makes the source 2 even when the line status
// says mains. Otherwise only line status 1 counts as mains, so 255 gives 0.
TEST(SystemDisplay, PowerStatus) {
    struct Case {
        const char* name;
        std::optional<PowerReading> reading;
        PowerStatus want;
    };
    const Case cases[] = {
        {"call failed", std::nullopt, {2, false, 0}},
        {"no system battery", PowerReading{1, 128, 255, 0}, {2, false, 0}},
        {"no percentage", PowerReading{1, 1, 255, 0}, {2, false, 0}},
        {"on mains", PowerReading{1, 8, 80, 0}, {1, false, 80}},
        {"on battery with saver", PowerReading{0, 2, 30, 1}, {0, true, 30}},
        {"line status unknown reads as battery", PowerReading{255, 1, 50, 0}, {0, false, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(power_from_reading(c.reading), c.want);
    }
}

// The DDC level is the position within the monitor's own range: 70 in 20..120 gives (70 - 20) /
// (120 - 20) = 0.5. A current value below the minimum must give 0, though the unsigned subtraction
// would wrap. A range that is empty or reversed has no level.
TEST(SystemDisplay, BrightnessLevels) {
    EXPECT_FLOAT_EQ(wmi_level(40), 0.4f);
    EXPECT_FLOAT_EQ(wmi_level(250), 1.0f);
    struct Case {
        std::uint32_t minimum, current, maximum;
        std::optional<float> want;
    };
    const Case cases[] = {
        {0, 50, 100, 0.5f}, {0, 150, 100, 1.0f}, {20, 10, 120, 0.0f}, {20, 70, 120, 0.5f}, {50, 50, 50, std::nullopt},
        {60, 10, 50, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = ddc_level(c.minimum, c.current, c.maximum);
        // This has to be an ASSERT: the comparison below dereferences the wanted value, relying on
        // both being present together.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.want);
        }
    }
    // The way back rounds to the nearest step: 0.46 of 10..20 is 14.6, so 15. Levels outside 0..1
    // end at the range's limits.
    EXPECT_EQ(ddc_value(0, 100, 0.25f), 25u);
    EXPECT_EQ(ddc_value(10, 20, 0.46f), 15u);
    EXPECT_EQ(ddc_value(10, 20, 2.0f), 20u);
    EXPECT_EQ(ddc_value(10, 20, -1.0f), 10u);
}

// Devices are audio ones unless a case says otherwise; a major class of nullopt stands for one
// that could not be read, which the list treats as not audio.
BluetoothReading classic(std::string name, std::uint64_t address, bool connected = false,
                         std::optional<std::uint32_t> major = kMajorClassAudioVideo) {
    return BluetoothReading{std::move(name), address, connected, major};
}

// Address 1 is in both lists, and the classic entry wins whole: "beta" stays disconnected although
// its LE twin is connected. A device with an empty name or address 0 is dropped. Connected devices
// lead, and the rest follow by lower-cased name, so "Alpha" and "Mouse" sort among the small
// letters.
TEST(SystemBluetooth, ListDeduplicatesAndOrders) {
    auto list = build_bluetooth_list({classic("beta", 1), classic("Zed", 2, true), classic("", 9), classic("nil", 0),
                                      classic("Alpha", 3, false, std::nullopt), classic("Mouse", 5, false, 5)},
                                     {BluetoothReading{"Beta LE", 1, true, std::nullopt},
                                      BluetoothReading{"band", 4, false, std::nullopt}});
    std::vector<BluetoothDeviceEntry> want = {
        {"Zed", 2, true, true, false},     {"Alpha", 3, false, false, false}, {"band", 4, false, false, true},
        {"beta", 1, false, true, false},   {"Mouse", 5, false, false, false},
    };
    EXPECT_EQ(list, want);
    // Names compare lower-cased in full Unicode: "Émile" sorts as "émile", after plain letters.
    auto accents = build_bluetooth_list({classic("\xC3\x89mile", 7), classic("eve", 8)}, {});
    EXPECT_EQ(accents[0].name, "eve");
}

// An address is written as 12 lower-case hex digits, padded with zeros, because it is searched for
// as text in the endpoint's filter.
TEST(SystemBluetooth, AddressAndEndpointMatching) {
    EXPECT_EQ(bluetooth_address_text(0x00001A2B3C4DULL), "00001a2b3c4d");
    EXPECT_EQ(bluetooth_address_text(0xFFFFFFFFFFFFULL), "ffffffffffff");
    const std::string address = "00001a2b3c4d";
    struct Case {
        const char* filter;
        const char* name;
        const char* endpoint;
        bool want;
    };
    // A bthenum filter must contain the address, and an equal name does not make up for it. The
    // bthhfenum filters here carry no address, so the device's name has to occur in the endpoint's
    // name; an empty name, which any text contains, must not match. Other buses never match in
    // these rows, even with equal names.
    const Case cases[] = {
        {"{2}.\\\\?\\bthenum#{0000110b}_vid&0001_00001a2b3c4d#a2dp", "", "", true},
        {"{2}.\\\\?\\bthenum#{0000110b}_1a2b3c4d#a2dp", "phones", "phones", false},  // leading zeros matter
        {"{2}.\\\\?\\bthhfenum#bthhfpaudio#8&1234", "phones", "headset (phones hands-free)", true},
        {"{2}.\\\\?\\bthhfenum#bthhfpaudio#8&1234", "", "headset", false},
        {"{2}.\\\\?\\bthhfenum#bthhfpaudio#8&1234", "phones", "speakers", false},
        {"{2}.\\\\?\\hdaudio#func_01", "phones", "phones", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(endpoint_belongs(c.filter, address, c.name, c.endpoint), c.want);
    }
}

// The id is computed from the signature's text, so a single changed character gives a different
// one. The two cases cover a runtime class, which names its default interface, and an enum, which
// names its underlying type.
TEST(SystemRuntime, ParameterizedIidsAreTheOnesWindowsDerives) {
    // Two handler ids Windows documents, derived from their signatures.
    GUID task = winrt::parameterized_iid(
        "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};rc(Windows.ApplicationModel.StartupTask;"
        "{f75c23c8-b5f2-4f6c-88dd-36cb1d599d17}))");
    GUID want_task = {0x741F7697, 0x2452, 0x5C80, {0x83, 0xC6, 0x3B, 0x6F, 0x82, 0x2B, 0x90, 0x4C}};
    // A GUID is 16 bytes without padding, so memcmp compares exactly its fields.
    EXPECT_EQ(std::memcmp(&task, &want_task, sizeof task), 0);
    GUID state = winrt::parameterized_iid(
        "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};enum(Windows.ApplicationModel.StartupTaskState;i4))");
    GUID want_state = {0x70A0BF67, 0x19E8, 0x5A86, {0xA3, 0x2E, 0x3C, 0x98, 0x63, 0x82, 0x5A, 0x04}};
    EXPECT_EQ(std::memcmp(&state, &want_state, sizeof state), 0);
}

}  // namespace
}  // namespace vm
