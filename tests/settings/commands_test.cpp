// The record on the command channel, the lost-update guard, and the dispatch of the commands.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "base/win.h"
#include "config_commands.h"
#include "notification_access.h"
#include "contact_commands.h"
#include "settings_test_util.h"
#include "support/explorer_ids.h"

namespace vm {
namespace {

using test::call;
using test::read_text;
using test::TempDir;
using test::write_file;

// Checks how the settings commands read, merge and store the configuration record, and how
// dispatch answers the page. JSON snippets pass through parse_page_request as an argument, so the
// record readers see values in the form a command receives. Command tests point APPDATA at a
// temporary folder, issue calls and then load config.json again to see what was stored. Dispatch
// tests collect replies by number, since some arrive from another thread. The later groups cover
// contact links, start with Windows and the JSON of the app lists. Environment variables belong to
// the whole process, so tests that set them clear them again.
json::Value value_of(const std::string& text) {
    auto r = parse_page_request(R"({"id":1,"kind":"command","cmd":"x","args":{"v":)" + text + "}}");
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() && r->args.find("v") ? *r->args.find("v") : json::Value();
}

// The result includes the surrounding quotes and escapes backslashes, so a Windows path can be
// pasted straight into an argument object.
std::string quoted(const std::string& s) {
    json::Writer w(json::Layout::Compact);
    w.string(s);
    return w.finish().value();
}

// Copies strings untouched and drops blanks between tokens: { "a b": 1 } becomes {"a b":1}. It
// tracks whether it is inside a string and whether the previous character was an escaping
// backslash.
std::string without_whitespace_outside_strings(const std::string& s) {
    std::string out;
    bool in_string = false, escaped = false;
    for (char c : s) {
        if (in_string) {
            out.push_back(c);
            // Clearing the flag after one character matters for a string ending in an escaped
            // backslash, as in "C:\\": the second backslash is used up and the quote after it
            // closes the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
            out.push_back(c);
        } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            out.push_back(c);
        }
    }
    return out;
}

TEST(SettingsConfigForm, CompactTextIsTheFileTextWithoutWhitespace) {
    Config c = Config::defaults();
    const std::string compact = write_config_json(c);
    // The file writer and the page writer are separate calls, so this comparison catches a member
    // that is added, renamed or moved in just one of them.
    EXPECT_EQ(compact, without_whitespace_outside_strings(config_to_json(c).value()));
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // prefix test.
    EXPECT_EQ(compact.rfind(R"({"position":"bottom","appearance":{"palette":"system","transparency":true,"opacity":32,)"
                            R"("roundness":36,"shadow":true},"statusClock":false)", 0), 0u);
    // Absent optional values appear as null and an empty map as {}; the keys are not left out.
    for (const char* part : {R"("taskbarPins":null)", R"("weatherLatitude":null)", R"("iconOverrides":{})"}) {
        EXPECT_NE(compact.find(part), std::string::npos) << part;
    }
    // With strings that need escaping and a map in byte order.
    c.islandPosition = "a \"b\"\t\\ é\x01";
    // Entered as "b" then "B", but written with "B" first, because 0x42 sorts before 0x62.
    c.iconOverrides = {{"b", "C:\\x.png"}, {"B", "y"}};
    c.weatherLatitude = -45500;
    EXPECT_EQ(write_config_json(c), without_whitespace_outside_strings(config_to_json(c).value()));
    EXPECT_NE(write_config_json(c).find(R"("iconOverrides":{"B":"y","b":"C:\\x.png"})"), std::string::npos);
    EXPECT_NE(write_config_json(c).find(R"("a \"b\"\t\\ é\u0001")"), std::string::npos);
    // Reading the text back must give an equal record, the negative latitude and the escaped
    // strings included.
    auto back = deserialize_config(value_of(write_config_json(c)));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), c);
}

// Reading is separate from sanitising: an iconSize of 1000 is kept here as it is, and a wrong type
// or a number outside the field's range is an error. 4294967296 is one more than 32 unsigned bits
// hold, and 3000000000 is above the signed maximum of 2147483647.
TEST(SettingsConfigForm, PageRecordsReadByTheFileRules) {
    // A null check goes with the cases that must fail; it is called only when success is expected.
    struct Case { std::string text; bool ok; std::function<bool(const Config&)> check; };
    // An array fills the fields by position, so ["top",{},true] sets position, appearance and
    // statusClock. Unknown names are skipped, which is why "IconSize" leaves iconSize at 48. The
    // names autoHide and auto_hide mean the same field, and giving both is refused as a repeat.
    const Case cases[] = {
        {"{}", true, [](const Config& c) { return c == Config::defaults(); }},
        {"[]", true, [](const Config& c) { return c == Config::defaults(); }},
        {R"({"auto_hide":true})", true, [](const Config& c) { return c.autoHide; }},
        {R"({"autoHide":false,"auto_hide":true})", false, nullptr},
        {R"({"IconSize":30})", true, [](const Config& c) { return c.iconSize == 48; }},
        {R"({"unknown":{"deep":[null]}})", true, [](const Config& c) { return c == Config::defaults(); }},
        {R"({"pinned":null})", false, nullptr},
        {R"({"taskbarPins":null})", true, [](const Config& c) { return !c.taskbarPins; }},
        {R"({"taskbarPins":[]})", true, [](const Config& c) { return c.taskbarPins && c.taskbarPins->empty(); }},
        {R"({"weatherLatitude":45500})", true, [](const Config& c) { return c.weatherLatitude == 45500; }},
        {R"({"weatherLatitude":45.5})", false, nullptr},
        {R"({"weatherLatitude":"45500"})", false, nullptr},
        {R"({"weatherLatitude":3000000000})", false, nullptr},
        {R"({"iconSize":-1})", false, nullptr},
        {R"({"iconSize":4294967296})", false, nullptr},
        {R"({"iconSize":48.0})", false, nullptr},
        {R"({"iconSize":1000})", true, [](const Config& c) { return c.iconSize == 1000; }},
        {R"({"language":"fr"})", false, nullptr},
        {R"({"language":"EN"})", false, nullptr},
        {R"({"language":{"es":null}})", true, [](const Config& c) { return c.language == Language::Es; }},
        {R"({"language":{"es":1}})", false, nullptr},
        {R"({"language":{"es":null,"en":null}})", false, nullptr},
        {R"({"style":{"blur":false}})", true, [](const Config& c) { return c.style.indicatorOpacity == 100 && !c.style.blur; }},
        {R"({"theme":null})", false, nullptr},
        {R"({"style":{"tintColor":null}})", true, [](const Config& c) { return !c.style.tintColor; }},
        {R"(["top",{},true])", true, [](const Config& c) { return c.position == DockPosition::Top && c.statusClock; }},
        {"[" + std::string(60 * 5, ' ') + "]", true, [](const Config& c) { return c == Config::defaults(); }},
        {"null", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = deserialize_config(value_of(c.text));
        // This has to stop the test on a mismatch, because the next line reads the value of a
        // result that may hold an error.
        ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? "" : r.error().text);
        if (c.ok) { EXPECT_TRUE(c.check(r.value())); }
    }
    std::string long_array = "[";
    for (int i = 0; i < 61; ++i) long_array += i ? ",null" : "null";
    EXPECT_FALSE(deserialize_config(value_of(long_array + "]")).ok());
}

// The readers for single parts must follow the same rules as the full record: missing members get
// defaults, arrays go by position, and names match exactly.
TEST(SettingsConfigForm, PartsReadLikeTheRecordHoldingThem) {
    const Config d = Config::defaults();
    EXPECT_EQ(read_appearance(value_of("{}")).value(), d.appearance);
    EXPECT_EQ(read_appearance(value_of(R"(["dark",false])")).value().palette, Palette::Dark);
    // The array ends after two members, palette and transparency, so opacity comes from the
    // defaults.
    EXPECT_EQ(read_appearance(value_of(R"(["dark",false])")).value().opacity, d.appearance.opacity);
    EXPECT_EQ(read_dock_style(value_of(R"({"iconGap":3})")).value().indicatorOpacity, 100u);
    EXPECT_EQ(read_second_dock(value_of("{}")).value(), d.secondDock);
    // One element reaches the first member, overflow, and the others stay on.
    auto tray = read_system_tray(value_of("[false]")).value();
    EXPECT_FALSE(tray.overflow);
    EXPECT_TRUE(tray.notifications);
    // An empty id is accepted as a key. The map is ordered by bytes, so its first two keys are ""
    // and "A", with "b" last.
    auto icons = read_icon_overrides(value_of(R"({"b":"x","":"e","A":"y"})")).value();
    EXPECT_EQ((std::vector<std::string>{icons.begin()->first, std::next(icons.begin())->first}),
              (std::vector<std::string>{"", "A"}));
    EXPECT_EQ(read_dock_position(value_of(R"("top")")).value(), DockPosition::Top);
    EXPECT_EQ(read_dock_position(value_of(R"({"right":null})")).value(), DockPosition::Right);
    EXPECT_EQ(read_palette(value_of(R"("porcelain")")).value(), Palette::Porcelain);
    EXPECT_EQ(read_border_style(value_of(R"("none")")).value(), BorderStyle::None);
    EXPECT_EQ(read_indicator_style(value_of(R"("line")")).value(), IndicatorStyle::Line);
    EXPECT_EQ(read_dock_side(value_of(R"("right")")).value(), DockSide::Right);
    EXPECT_EQ(visit_language("es").value(), Language::Es);
    const json::Value null_value, one = value_of("1");
    // The second argument is the value from the object form, as in {"left":null}. Null counts as
    // no value and is accepted; the number 1 is refused further down.
    EXPECT_EQ(visit_dock_side("left", &null_value).value(), DockSide::Left);
    // Refused: no record kind, a wrong text or letter case, a one-member object with a value,
    // two members, a map value that is no text.
    EXPECT_FALSE(read_appearance(value_of("null")).ok());
    EXPECT_FALSE(read_system_tray(value_of(R"("x")")).ok());
    EXPECT_FALSE(read_language(value_of(R"("EN")")).ok());
    EXPECT_FALSE(read_language(value_of(R"("fr")")).ok());
    EXPECT_FALSE(visit_language("es", &one).ok());
    EXPECT_FALSE(read_dock_position(value_of(R"({"top":null,"left":null})")).ok());
    EXPECT_FALSE(read_icon_overrides(value_of(R"({"a":1})")).ok());
    EXPECT_FALSE(read_icon_overrides(value_of("[]")).ok());
    EXPECT_FALSE(visit_border_style("Glass").ok());
    EXPECT_FALSE(visit_indicator_style("dots").ok());
    EXPECT_FALSE(visit_palette("").ok());
    // A trailing blank makes it another name, since nothing is trimmed.
    EXPECT_FALSE(visit_dock_position("bottom ").ok());
}

// Commands can write single members of the record, and these must match the full writer byte for
// byte. The expected text is taken from the full record, key by key, instead of being typed out.
TEST(SettingsConfigForm, MemberWritersWriteWhatTheRecordWrites) {
    Config c;
    c.appearance.palette = Palette::Nord;
    c.style.tintColor = "#112233";
    c.secondDock.pinned = {"C:\\b.exe"};
    c.systemTray.volume = false;
    c.iconOverrides = {{"b", "C:\\i\\b.png"}, {"A", "q\"x"}};
    c.language = Language::Es;
    c.taskbarPins = AppIdList{"t"};
    c.pinned = {"p1", "p2"};
    // The order must be that of the write calls below, because the two texts are compared as a
    // whole.
    const char* keys[] = {"appearance", "pinned", "recent", "taskbarPins", "language", "style", "iconOverrides",
                          "secondDock", "systemTray"};
    json::Writer w(json::Layout::Compact);
    w.begin_object();
    write_appearance_field(w, c.appearance);
    write_string_list_field(w, "pinned", c.pinned);
    write_string_list_field(w, "recent", c.recent);
    write_taskbar_pins_field(w, c.taskbarPins);
    write_language_field(w, c.language);
    write_dock_style_field(w, c.style);
    write_icon_overrides_field(w, c.iconOverrides);
    write_second_dock_field(w, c.secondDock);
    write_system_tray_field(w, c.systemTray);
    w.end_object();
    // The complete record is parsed again so that each member can be picked out by name and
    // written in compact form.
    const json::Value whole = json::parse(write_config_json(c)).value();
    json::Writer want(json::Layout::Compact);
    want.begin_object();
    for (const char* k : keys) {
        want.key(k);
        want.value(*whole.find(k));
    }
    want.end_object();
    const std::string text = w.finish().value();
    EXPECT_EQ(text, want.finish().value());
    EXPECT_NE(text.find(R"("iconOverrides":{"A":"q\"x","b":"C:\\i\\b.png"})"), std::string::npos) << text;

    json::Writer absent(json::Layout::Compact);
    absent.begin_object();
    // An absent list is still written as a key with null, which the reader tells apart from an
    // empty list.
    write_taskbar_pins_field(absent, std::nullopt);
    absent.end_object();
    EXPECT_EQ(absent.finish().value(), R"({"taskbarPins":null})");
}

// A three-way merge: where the page's value equals what it was served, the file's value stays;
// where it differs, the page's wins. Here autoHide is false in both page and seen, so the file's
// true survives, while iconSize 64 differs from seen and is taken.
TEST(SettingsLostUpdate, OnlyKeysThePageChangedOverrideTheFile) {
    Config seen = Config::defaults();
    Config file = seen;
    file.autoHide = true;              // the dock's menu changed it meanwhile
    // The second dock is merged member by member: side comes from the file and iconSize from the
    // page, in the same saved record.
    file.secondDock.side = DockSide::Right;
    file.pinned = {"a.exe"};
    Config page = seen;
    page.iconSize = 64;                // the page changed only these
    page.secondDock.iconSize = 40;
    page.pinned = {"stale.exe"};       // never taken from the page

    Config saved = merge_page_record(file, page, seen);
    EXPECT_TRUE(saved.autoHide);
    EXPECT_EQ(saved.secondDock.side, DockSide::Right);
    EXPECT_EQ(saved.iconSize, 64u);
    EXPECT_EQ(saved.secondDock.iconSize, 40u);
    EXPECT_EQ(saved.pinned, AppIdList{"a.exe"});

    // A page that never read the record: every key but the file's lists comes from the page.
    Config blind = merge_page_record(file, page, std::nullopt);
    EXPECT_FALSE(blind.autoHide);
    EXPECT_EQ(blind.secondDock.side, DockSide::Left);
    EXPECT_EQ(blind.pinned, AppIdList{"a.exe"});
}

// Gives each test its own empty APPDATA. The Velmoran folder is not created here, so a test that
// writes config.json itself has to create the folder first.
class SettingsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableW(L"APPDATA", dir_.path().c_str());
        config_ = dir_.path() + L"\\Velmoran\\config.json";
    }
    // Passing null removes the variable, so later tests do not point at a deleted folder.
    void TearDown() override { SetEnvironmentVariableW(L"APPDATA", nullptr); }
    Config saved() {
        auto r = load_config(config_);
        EXPECT_TRUE(r.ok() && r.value());
        // A load can succeed and still hold no record. The plain Config lets the test go on and
        // report its other checks instead of reading an empty value.
        return r.ok() && r.value() ? *r.value() : Config{};
    }
    TempDir dir_;
    std::wstring config_;
};

// Reading never fails for the page: a missing or damaged file yields the defaults, and a readable
// one is sanitised before it is sent.
TEST_F(SettingsCommands, GetAndDefaultConfigReplyTheRecord) {
    const std::string defaults = write_config_json(Config::defaults());
    EXPECT_EQ(call("get_config").text, defaults);  // no file
    CreateDirectoryW((dir_.path() + L"\\Velmoran").c_str(), nullptr);
    write_file(config_, "{ not json");
    EXPECT_EQ(call("get_config").text, defaults);  // damaged file
    write_file(config_, R"({"iconSize":500,"language":"es"})");
    // The expected record keeps the default language although the file says "es", and brings the
    // icon size of 500 down to 128.
    Config want = Config::defaults();
    want.iconSize = 128;
    EXPECT_EQ(call("get_config").text, write_config_json(normalize_config(want)));  // loaded and sanitised
    EXPECT_EQ(call("default_config").text, defaults);
}

// The page's lists "X", "Y" and the empty recent are ignored in favour of the file's. Its other
// keys count, since "fresh-page" has not read the record and so nothing marks them as unchanged.
TEST_F(SettingsCommands, SetConfigKeepsTheFilesListsAndSanitises) {
    CreateDirectoryW((dir_.path() + L"\\Velmoran").c_str(), nullptr);
    write_file(config_, R"({"pinned":["B"],"recent":["r"],"secondDock":{"enabled":true,"pinned":["A","B","C"]}})");
    Reply r = call("set_config", R"({"config":{"pinned":["X"],"recent":[],"iconSize":500,"language":"es",)"
                                 R"("secondDock":{"enabled":false,"pinned":["Y"]}}})", "fresh-page");
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text, "null");
    Config c = saved();
    EXPECT_EQ(c.iconSize, 128u);
    EXPECT_EQ(c.language, Language::En);
    EXPECT_EQ(c.recent, AppIdList{"r"});
    // The side dock is off: its pins join the main dock's, skipping ids already there.
    EXPECT_EQ(c.pinned, (AppIdList{"B", "A", "C"}));
    EXPECT_TRUE(c.secondDock.pinned.empty());
}

// The last argument of call names the page, and the record served to that page is remembered under
// it. This is what the merge compares with.
TEST_F(SettingsCommands, SetConfigAfterGetConfigKeepsChangesMadeMeanwhile) {
    ASSERT_TRUE(call("get_config", "{}", "page-A").ok);
    CreateDirectoryW((dir_.path() + L"\\Velmoran").c_str(), nullptr);
    write_file(config_, R"({"autoHide":true})");  // the dock's own menu
    // The page sends back the false it was served for autoHide, so this is no change and the
    // file's true stays. Only iconSize is new.
    Reply r = call("set_config", R"({"config":{"autoHide":false,"iconSize":64}})", "page-A");
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_TRUE(saved().autoHide);
    EXPECT_EQ(saved().iconSize, 64u);
    // The page's own later change of that key goes through.
    ASSERT_TRUE(call("set_config", R"({"config":{"autoHide":true,"iconSize":64}})", "page-A").ok);
    write_file(config_, R"({"autoHide":true,"iconSize":64})");
    // The page sent true in the call before, so false is now a change. This works only if the
    // remembered record moves on with each save; compared with the first one, false would look
    // untouched.
    ASSERT_TRUE(call("set_config", R"({"config":{"autoHide":false,"iconSize":64}})", "page-A").ok);
    EXPECT_FALSE(saved().autoHide);
    // Restoring the defaults changes every key that differs from what the page was served.
    ASSERT_TRUE(call("default_config", "{}", "page-A").ok);
    ASSERT_TRUE(call("set_config", R"({"config":{}})", "page-A").ok);
    EXPECT_EQ(saved().iconSize, 48u);
}

// A damaged file reads as defaults, but writing over it would destroy what the user may still
// repair. Both writing commands therefore refuse and leave its bytes as they were.
TEST_F(SettingsCommands, FailuresChangeNothing) {
    CreateDirectoryW((dir_.path() + L"\\Velmoran").c_str(), nullptr);
    const std::string broken = "{\"iconSize\": 40,,}";
    write_file(config_, broken);
    Reply r = call("set_config", R"({"config":{}})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "`" + wide_to_utf8(config_) + "` is not a valid configuration");
    EXPECT_EQ(read_text(config_), broken);
    r = call("move_app", R"({"id":"a.exe","side":true})");
    EXPECT_EQ(r.text, "`" + wide_to_utf8(config_) + "` is not a valid configuration");
    EXPECT_EQ(read_text(config_), broken);
}

// Types are not converted: neither the text "true" nor the number 1 passes for a boolean. The
// message has to name both the argument and the command in backquotes.
TEST_F(SettingsCommands, ArgumentErrorsNameTheArgumentAndTouchNothing) {
    struct Case { std::string name, args, key; };
    const Case cases[] = {
        {"set_config", "{}", "config"},
        {"set_config", R"({"config":{"iconSize":"big"}})", "config"},
        {"move_app", "{}", "id"},
        {"move_app", R"({"id":"a","side":"true"})", "side"},
        {"move_app", R"({"id":"a","side":1})", "side"},
        {"move_app", R"({"id":5,"side":true})", "id"},
        {"open_contact", R"({"kind":null})", "kind"},
        {"set_autostart", R"({"enabled":"yes"})", "enabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.args);
        Reply r = call(c.name, c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.text.find("`" + c.key + "`"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("`" + c.name + "`"), std::string::npos) << r.text;
    }
    // Arguments are checked before anything is stored, so not even a default file appears.
    EXPECT_FALSE(test::file_exists(config_));
}

TEST_F(SettingsCommands, MoveAppRefusesStartExplorerAndEmpty) {
    wchar_t windir[MAX_PATH] = L"C:\\windows";
    GetEnvironmentVariableW(L"WINDIR", windir, MAX_PATH);
    std::string explorer = wide_to_utf8(windir) + "\\EXPLORER.EXE";
    // The cast matters for bytes above 0x7F in a UTF-8 path: as negative values of a signed char
    // they would be outside what toupper accepts.
    for (auto& ch : explorer) ch = char(toupper(static_cast<unsigned char>(ch)));
    for (const std::string& id : {std::string("velmoran:start"), std::string(""), explorer}) {
        Reply r = call("move_app", R"({"side":true,"id":)" + quoted(id) + "}");
        EXPECT_FALSE(r.ok) << id;
        EXPECT_EQ(r.text, "This app always stays in the main dock.") << id;
    }
    EXPECT_FALSE(test::file_exists(config_));
    // The same text in capitals is just another id.
    ASSERT_TRUE(call("move_app", R"({"id":"VELMORAN:START","side":true})").ok);
    EXPECT_EQ(saved().secondDock.pinned, AppIdList{"VELMORAN:START"});
    // Moving back takes the id out of the side list and puts it into the main one.
    ASSERT_TRUE(call("move_app", R"({"id":"VELMORAN:START","side":false})").ok);
    EXPECT_EQ(saved().pinned, AppIdList{"VELMORAN:START"});
}

// The Explorer id is the dock's for every WINDIR: fully lower-cased, and no folder when WINDIR is
// missing or holds no text.
TEST_F(SettingsCommands, ExplorerPathIsTheDocksIdForEveryWindir) {
    for (const test::ExplorerIdCase& c : test::explorer_id_cases()) {
        SCOPED_TRACE(c.name);
        test::WindirAs windir(c.windir);
        EXPECT_EQ(explorer_path(), c.id);
    }
}

// File Explorer stays in the main dock whatever the letter case its id is written in, capitals
// beyond A to Z too.
TEST_F(SettingsCommands, ExplorerInAnyLetterCaseStaysInTheMainDock) {
    struct Case {
        const char* name;
        std::wstring windir;
        const char* id;  // as JSON text
    };
    const Case cases[] = {
        {"ascii capitals of the file", L"D:\\\u00C4\u00D6", R"(d:\\\u00e4\u00f6\\EXPLORER.exe)"},
        {"capitals of the folder beyond A to Z", L"D:\\\u00C4\u00D6", R"(D:\\\u00c4\u00d6\\explorer.exe)"},
        {"dotted capital I", L"E:\\\u0130", R"(E:\\\u0130\\explorer.exe)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindirAs windir(c.windir);
        // Both directions are refused, even the one that would leave the app in the main dock.
        for (const char* side : {"true", "false"}) {
            Reply r = call("move_app", std::string(R"({"side":)") + side + R"(,"id":")" + c.id + R"("})");
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.text, "This app always stays in the main dock.");
        }
    }
    EXPECT_FALSE(test::file_exists(config_));
}

// Near misses in case, blanks and length must not match. For an unknown name dispatch returns
// false and does not call reply, so the answer is left to the caller.
TEST(SettingsDispatch, OnlyTheExactNamesAreCommands) {
    for (const char* name : {"GET_CONFIG", "get_config ", " get_config", "getconfig", "", "get_configs", "set_app_icon2"}) {
        Invocation inv = test::invocation(name, "{}");
        int replies = 0;
        inv.reply = [&](Reply) { ++replies; };
        EXPECT_FALSE(dispatch_command(inv)) << name;
        EXPECT_EQ(replies, 0) << name;
    }
    EXPECT_EQ(unknown_command_text("nope"), "command nope not found");
}

// Every invocation must be answered exactly once, whether it succeeds, fails on its arguments or
// finishes on another thread.
TEST(SettingsDispatch, EveryCommandRepliesOnce) {
    TempDir dir;
    SetEnvironmentVariableW(L"APPDATA", dir.path().c_str());
    SetEnvironmentVariableW(L"LOCALAPPDATA", dir.path().c_str());
    struct Case { std::string name, args; };
    // The checks below address these by index (4, 8, 9, 10 and 11), so a new case belongs at the
    // end.
    const Case cases[] = {
        {"get_config", "{}"}, {"default_config", "{}"}, {"set_config", R"({"config":{}})"},
        {"move_app", R"({"id":"a","side":false})"}, {"open_contact", R"({"kind":"nope","extra":1})"},
        {"get_autostart", "{}"}, {"list_dock_apps", "{}"}, {"list_dock_pins", "{}"},
        {"set_app_icon", R"({"id":"a","data":"x"})"}, {"set_app_icon", R"({"id":"a"})"},
        {"reset_app_icon", R"({})"}, {"notification_access", "{}"},
    };
    test::Replies replies;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Invocation inv = test::invocation(cases[i].name, cases[i].args);
        inv.reply = replies.sink(i);
        EXPECT_TRUE(dispatch_command(inv)) << cases[i].name;
    }
    // All commands are started before the first wait, so they overlap. Replies are counted in a
    // later loop, after each case has answered at least once.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        ASSERT_TRUE(replies.wait(i)) << cases[i].name;
    }
    for (int i = 0; i < int(std::size(cases)); ++i) EXPECT_EQ(replies.of(i).size(), 1u) << cases[i].name;
    // The kind is what fails here; the extra argument is ignored.
    EXPECT_EQ(replies.of(4)[0].text, "Unknown contact link");
    EXPECT_EQ(replies.of(8)[0].text, "The file could not be read.");
    // Without a settings window there is no UI thread to make the access request on.
    EXPECT_EQ(replies.of(11)[0].text, kLoopEndedText);
    EXPECT_NE(replies.of(9)[0].text.find("`data`"), std::string::npos);
    EXPECT_NE(replies.of(10)[0].text.find("`id`"), std::string::npos);
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
}

TEST(SettingsDispatch, ASlowTaskDoesNotHoldUpOtherCommands) {
    // A manual-reset event, not signalled at first, holds the slow task until the test has seen
    // the quick command answered.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Written by the task and read by the test, which may be on different threads.
    std::atomic<bool> apartment{false};
    test::Replies replies;
    Invocation slow = test::invocation("list_dock_apps", "{}");
    slow.reply = replies.sink(1);
    start_blocking_task(std::move(slow), [&]() -> Result<std::string> {
        // The blocking body runs in a single-threaded apartment of its own.
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // COM returns this code when the thread already belongs to an apartment of another kind.
        // Asking for a multithreaded one and being refused thus shows that the thread is
        // single-threaded.
        apartment = hr == RPC_E_CHANGED_MODE;
        // A successful initialisation needs a matching release, which matters only if the expected
        // refusal does not come.
        if (SUCCEEDED(hr)) CoUninitialize();
        WaitForSingleObject(release, INFINITE);
        return std::string("[]");
    });
    Invocation quick = test::invocation("default_config", "{}");
    quick.reply = replies.sink(2);
    ASSERT_TRUE(dispatch_command(quick));
    // There is no wait before this, so default_config has to reply inside dispatch_command, while
    // the slow task is still blocked.
    EXPECT_EQ(replies.order(), std::vector<int>{2});
    SetEvent(release);
    // Waiting for the reply comes before reading the flag and closing the event, since the task
    // uses both.
    ASSERT_TRUE(replies.wait(1));
    EXPECT_EQ(replies.of(1)[0].text, "[]");
    EXPECT_TRUE(apartment);
    CloseHandle(release);
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// The lookup goes from the exact name to the name without its extension and then to the fallback
// address. The folder is filled step by step, so each call shows the next stage.
TEST(SettingsContact, SiblingDocumentsAndTheirFallback) {
    TempDir dir;
    const std::wstring folder = dir.path() + L"\\";
    const std::string fallback = "https://example.invalid/licence";
    EXPECT_EQ(sibling_document_target(folder, L"LICENSE.txt", fallback), fallback);
    CreateDirectoryW((folder + L"LICENSE.txt").c_str(), nullptr);  // a folder does not count
    EXPECT_EQ(sibling_document_target(folder, L"LICENSE.txt", fallback), fallback);
    // The folder called LICENSE.txt is still there, so the search has to step past it to reach
    // this file.
    write_file(folder + L"LICENSE", "GPL");
    EXPECT_EQ(sibling_document_target(folder, L"LICENSE.txt", fallback), wide_to_utf8(folder + L"LICENSE"));
    // With both names present the one with the extension wins.
    write_file(folder + L"THIRD-PARTY-NOTICES.txt", "n");
    write_file(folder + L"THIRD-PARTY-NOTICES", "n");
    EXPECT_EQ(sibling_document_target(folder, L"THIRD-PARTY-NOTICES.txt", fallback),
              wide_to_utf8(folder + L"THIRD-PARTY-NOTICES.txt"));
}

// The target does not exist. ShellExecute reports failure with a value of 32 or less, and that
// number goes into the message together with the target.
TEST(SettingsContact, ATargetTheShellRefusesGivesItsTextAndCode) {
    TempDir dir;
    const std::string target = wide_to_utf8(dir.path()) + "\\missing.velmoran-none";
    ShellOpenStatus s = shell_execute(L"open", target);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().target, target);
    EXPECT_GE(s.error().code, 0);
    EXPECT_LE(s.error().code, 32);
    EXPECT_EQ(s.error().text(), "no se pudo abrir `" + target + "` (código " + std::to_string(s.error().code) + " del shell)");
}

// Kinds match exactly: another letter case, an empty text or a trailing blank all end in the same
// refusal.
TEST(SettingsContact, UnknownKindsOpenNothing) {
    for (const char* args : {R"({"kind":"Email"})", R"({"kind":""})", R"({"kind":"email "})"}) {
        Reply r = call("open_contact", args);
        EXPECT_FALSE(r.ok) << args;
        EXPECT_EQ(r.text, "Unknown contact link") << args;
    }
}

// The page reads a failed start with Windows as the message and the code only: a failed Windows
// call as Windows' message (never the call's name), a failure of its own as its text.
TEST(SettingsContact, StartWithWindowsFailuresReadAsTheMessageAndTheCode) {
    struct Task final : StartupTask {
        Result<int> enable;
        explicit Task(Result<int> e) : enable(std::move(e)) {}
        Result<int> state() override { return kStartupDisabled; }
        Result<int> request_enable() override { return enable; }
        Status disable() override { return Ok{}; }
    };
    // Win32 error 5 becomes 0x80070005 as an HRESULT (0x80070000 plus 5). The first three cases
    // carry it in different forms and must read the same.
    const std::string denied = system_message(ERROR_ACCESS_DENIED) + " (0x80070005)";
    Err registry = win_error("RegSetValueExW", ERROR_ACCESS_DENIED);
    Err registry_hresult = registry;
    // The same failure with its code stored as an HRESULT; converting it a second time would give
    // another number.
    registry_hresult.code = long(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    // Enabling succeeds as a call but answers that the user has turned the entry off.
    // apply_packaged_autostart has to turn that answer into an error with its own text.
    Task turned_off(kStartupDisabledByUser);
    Task refused(hresult_error("StartupTask.RequestEnableAsync", E_ACCESSDENIED));
    const Status off = apply_packaged_autostart(turned_off, true);
    const Status failed = apply_packaged_autostart(refused, true);
    ASSERT_FALSE(off.ok());
    ASSERT_FALSE(failed.ok());
    struct Case {
        const char* name;
        Err error;
        std::string want;
    } cases[] = {
        {"a registry call, Win32 code", registry, denied},
        {"a registry call, as an HRESULT", registry_hresult, denied},
        {"a Windows Runtime call", failed.error(), denied},
        {"the startup entry turned off", off.error(),
         "Windows has Velmoran's startup entry turned off (Settings > Apps > Startup). (0x80004005)"},
        {"an unknown code", hresult_error("Call", HRESULT(0xA0001234)), "0xA0001234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When Windows has no message for a code, the code stands alone without brackets, as in
        // the last case.
        EXPECT_EQ(autostart_failure_text(c.error), c.want);
    }
}

TEST(SettingsContact, StartWithWindowsNamesTheDockBesideTheProgram) {
    ASSERT_TRUE(call("set_autostart", R"({"enabled":true})").ok);
    EXPECT_EQ(call("get_autostart").text, "true");
    wchar_t run[1024] = {};
    DWORD size = sizeof run;
    // The stored text is examined only if the Run value exists; otherwise the replies alone are
    // checked. The size is in bytes, and RegGetValueW makes sure the text is terminated.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Velmoran", RRF_RT_REG_SZ,
                     nullptr, run, &size) == ERROR_SUCCESS) {
        const std::wstring value = run;
        // The closing quote in the pattern shows that the path is stored in quotes, which a folder
        // name with blanks needs.
        EXPECT_NE(value.find(L"\\velmoran.exe\""), std::wstring::npos);
        EXPECT_EQ(value.find(L"settings"), std::wstring::npos);
    }
    // Checks the way back and leaves start with Windows switched off when the test ends.
    ASSERT_TRUE(call("set_autostart", R"({"enabled":false})").ok);
    EXPECT_EQ(call("get_autostart").text, "false");
}

}  // namespace
}  // namespace vm

#include "app_records.h"

namespace vm {
namespace {

// Members come in the fixed order id, name, icon, custom, and a missing icon is an empty text, not
// null. Lists keep their order and their repeats: b may stand in both docks, or twice in one list.
TEST(SettingsAppRecords, WrittenInTheirFixedForm) {
    EXPECT_EQ(dock_app_entry_json({"C:\\a.exe", "A \"x\"", "", false}),
              R"({"id":"C:\\a.exe","name":"A \"x\"","icon":"","custom":false})");
    EXPECT_EQ(dock_pins_reply_json({}), R"({"main":[],"side":[]})");
    const DockAppEntry a{"a", "A", "data:image/png;base64,AA==", true}, b{"b", "B", "", false};
    EXPECT_EQ(dock_pins_reply_json({{a, b}, {b}}),
              R"({"main":[{"id":"a","name":"A","icon":"data:image/png;base64,AA==","custom":true},)"
              R"({"id":"b","name":"B","icon":"","custom":false}],"side":[{"id":"b","name":"B","icon":"","custom":false}]})");
    EXPECT_EQ(dock_app_list_json({}), "[]");
    EXPECT_EQ(dock_app_list_json({b, b}), "[" + dock_app_entry_json(b) + "," + dock_app_entry_json(b) + "]");
}

}  // namespace
}  // namespace vm
