// The real world of the notification services: Windows' listener, the tick count, the
// listener's wake-up wait, the supervised island, Focus, the shell's notification state and
// quiet hours, shell items, known folders and icons.
#include "notifications/notification_env.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <mutex>

#include "base/text.h"
#include "native_island/island_supervisor.h"
#include "notifications/focus_session.h"
#include "shell/program_icons.h"

namespace vm {

namespace {

// PKEY_Link_TargetParsingPath: the target of a shortcut in the Apps folder.
constexpr PROPERTYKEY kLinkTargetParsingPath = {{0xB9B4B3FC, 0x2B51, 0x4A42, {0xB5, 0xD8, 0x32, 0x41, 0x46, 0xAF, 0xCF, 0x25}}, 2};

// The system's quiet-hours state, read through ntdll by name (absent: not quiet).
bool quiet_hours_on() {
    using QueryWnf = LONG(NTAPI*)(const std::uint64_t*, const void*, const void*, ULONG*, void*, ULONG*);
    // Takes no reference on the module, so there is nothing to release.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return false;
    auto query = reinterpret_cast<QueryWnf>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryWnfStateData")));
    if (!query) return false;
    const std::uint64_t state_name = 0x0D83063EA3BF1C75ull;
    ULONG stamp = 0, value = 0, size = sizeof value;
    LONG status = query(&state_name, nullptr, nullptr, &stamp, &value, &size);
    // The call rewrites size with the length of the state's data. Fewer than four bytes means
    // value was not filled completely, so that counts as not quiet, as does a failing status.
    return status == 0 && size >= 4 && value != 0;
}

bool system_quiet() {
    QUERY_USER_NOTIFICATION_STATE state{};
    // A failed query does not decide anything: it falls through to the quiet-hours test, as do the
    // states not named here.
    if (SUCCEEDED(SHQueryUserNotificationState(&state)) &&
        (state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN || state == QUNS_PRESENTATION_MODE ||
         state == QUNS_QUIET_TIME))
        return true;
    return quiet_hours_on();
}

// Gives nothing when the name does not resolve or the item has no such property, so
// notification_sources simply gets one candidate fewer.
std::optional<std::string> link_target(const std::string& parsing_name) {
    Microsoft::WRL::ComPtr<IShellItem2> item;
    if (FAILED(SHCreateItemFromParsingName(utf8_to_wide(parsing_name).c_str(), nullptr, IID_PPV_ARGS(&item))))
        return std::nullopt;
    PWSTR value = nullptr;
    if (FAILED(item->GetString(kLinkTargetParsingPath, &value)) || !value) return std::nullopt;
    std::string out = wide_to_utf8(value);
    // The string belongs to the caller and is freed only after it has been copied into out.
    CoTaskMemFree(value);
    return out;
}

std::optional<std::string> known_folder(const std::string& guid_text) {
    GUID id{};
    // CLSIDFromString wants the braces that split_known_folder_app_id took off.
    std::wstring braced = L"{" + utf8_to_wide(guid_text) + L"}";
    if (FAILED(CLSIDFromString(braced.c_str(), &id))) return std::nullopt;
    PWSTR path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::string> out;
    if (SUCCEEDED(hr) && path) out = wide_to_utf8(path);
    // Freed on failure too, as SHGetKnownFolderPath asks; a null pointer is harmless here.
    CoTaskMemFree(path);
    return out;
}

std::shared_ptr<const NotificationIcon> shell_icon(const std::string& parsing_name) {
    auto icon = shell_item_icon(parsing_name, 48);
    if (!icon.ok()) return nullptr;
    auto out = std::make_shared<NotificationIcon>();
    // Moves only the pixel buffer out of the result; width and height are still valid when they
    // are read afterwards.
    out->pixels = std::move(icon.value().pixels);
    out->width = icon.value().width;
    out->height = icon.value().height;
    return out;
}

// Creating the item is the test itself; the item is released on return.
bool shell_item_exists(const std::string& parsing_name) {
    Microsoft::WRL::ComPtr<IShellItem> item;
    return SUCCEEDED(SHCreateItemFromParsingName(utf8_to_wide(parsing_name).c_str(), nullptr, IID_PPV_ARGS(&item)));
}

// Leaves open_app empty on purpose of use: open_notification_app takes an empty one as the sign to
// start its own thread.
NotificationEnv real_env() {
    NotificationEnv e;
    e.source = windows_notification_source();
    e.uptime_ms = [] { return static_cast<std::uint64_t>(GetTickCount64()); };
    e.wait = [](std::chrono::nanoseconds d) {
        // Splits the wait into whole seconds and the nanoseconds left over: 1500 ms becomes 1 and
        // 500,000,000.
        auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
        wait_notification_listener(static_cast<std::uint64_t>(s.count()), static_cast<std::uint32_t>((d - s).count()));
    };
    e.now = [] { return NotificationClock::now(); };
    e.sleep = [](std::chrono::milliseconds d) { Sleep(static_cast<DWORD>(d.count())); };
    e.island_pid = [] { return dock_island_supervisor().child_pid(); };
    e.focus_active = [] { return focus_session_active(); };
    e.system_quiet = system_quiet;
    e.link_target = link_target;
    e.known_folder = known_folder;
    e.shell_icon = shell_icon;
    e.shell_item_exists = shell_item_exists;
    return e;
}

// Built on first use. Everyone gets a reference to this one object, so a replaced member also
// shows through references taken earlier.
NotificationEnv& env_cell() {
    static NotificationEnv env = real_env();
    return env;
}

}  // namespace

const NotificationEnv& notification_env() { return env_cell(); }

// An empty member keeps what is in force, which may be an earlier replacement. A member can
// therefore not be emptied this way; open_app becomes empty again only through
// reset_notification_env.
void set_notification_env(NotificationEnv env) {
    NotificationEnv& e = env_cell();
    if (env.source) e.source = env.source;
    if (env.uptime_ms) e.uptime_ms = env.uptime_ms;
    if (env.wait) e.wait = env.wait;
    if (env.now) e.now = env.now;
    if (env.sleep) e.sleep = env.sleep;
    if (env.island_pid) e.island_pid = env.island_pid;
    if (env.focus_active) e.focus_active = env.focus_active;
    if (env.system_quiet) e.system_quiet = env.system_quiet;
    if (env.link_target) e.link_target = env.link_target;
    if (env.known_folder) e.known_folder = env.known_folder;
    if (env.shell_icon) e.shell_icon = env.shell_icon;
    if (env.shell_item_exists) e.shell_item_exists = env.shell_item_exists;
    if (env.open_app) e.open_app = env.open_app;
}

// Assigns over the same object, so references stay valid, but its functions are exchanged under
// anyone calling them at that moment. It must not run beside a listener.
void reset_notification_env() { env_cell() = real_env(); }

}  // namespace vm
