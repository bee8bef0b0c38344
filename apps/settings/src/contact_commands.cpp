/*
 * Answers the page's requests to open a contact link or bundled document and to read or change
 * start with Windows. Documents and the dock program are looked for in the folder of the running
 * executable, with a web address as the fallback for documents. For a packaged process, the
 * startup task's state is copied into the autostart flag before the flag is read. Failures come
 * back as reply text, built from Windows' own message where there is one.
 */
#include "contact_commands.h"

#include <windows.h>

#include <cstdio>

#include "base/text.h"
#include "base/win.h"
#include "dock_apps.h"
#include "shell_services.h"

namespace vm {

namespace {

// GetModuleFileNameW cannot report the size it needs, so the buffer is doubled until the path
// fits.
Result<std::wstring> own_path() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return last_error("GetModuleFileNameW");
        // On success the count excludes the terminator and is below the buffer size; a count equal
        // to the size means the path was cut off.
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        // Doubling from 260 gives 520, 1040 and so on up to 33280, the first size past this limit,
        // where the search ends with an error.
        if (buf.size() >= 32768) return win_error("GetModuleFileNameW", ERROR_INSUFFICIENT_BUFFER);
        buf.resize(buf.size() * 2);
    }
}

// The separator is kept, so a file name can be appended directly: "C:\Apps\a.exe" gives
// "C:\Apps\". A path without a separator gives an empty folder.
std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool is_regular_file(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Result<std::wstring> dock_exe_path() {
    auto self = own_path();
    if (!self.ok()) return self.error();
    return folder_of(self.value()) + L"velmoran.exe";
}

std::string sibling_document_target(const std::wstring& folder, const std::wstring& name, const std::string& fallback) {
    std::wstring bare = name;
    // "LICENSE.txt" gives the second candidate "LICENSE". The comparison is case-sensitive, and a
    // name that is only ".txt" is left whole so that the candidate is not the bare folder.
    if (bare.size() > 4 && bare.substr(bare.size() - 4) == L".txt") bare.resize(bare.size() - 4);
    // A folder of that name does not count; the first file found is opened, even if that fails.
    for (const std::wstring& candidate : {folder + name, folder + bare}) {
        if (is_regular_file(candidate)) return wide_to_utf8(candidate);
    }
    return fallback;
}

// If the program's own path cannot be found, the fallback is opened instead of reporting that
// error.
ShellOpenStatus open_sibling_document(const std::wstring& name, const std::string& fallback) {
    auto self = own_path();
    return shell_execute(L"open", self.ok() ? sibling_document_target(folder_of(self.value()), name, fallback) : fallback);
}

Reply open_contact(Invocation& inv) {
    auto kind = read_string_arg(inv, "kind");
    if (!kind.ok()) return Reply::error(kind.error().text);
    ShellOpenStatus s;
    const std::string& k = kind.value();
    std::string site = std::string(kMakerSite);
    if (k == "email") {
        s = shell_execute(L"open", "mailto:" + std::string(kFeedbackAddress));
    } else if (k == "website") {
        s = shell_execute(L"open", site);
    } else if (k == "feedback") {
        s = shell_execute(L"open", feedback_mail_link());
    } else if (k == "license") {
        s = open_sibling_document(L"LICENSE.txt", std::string(kLicensePage));
    } else if (k == "notices") {
        // Only the notices fallback drops a trailing slash; the website link is opened with the
        // address as it stands.
        if (!site.empty() && site.back() == '/') site.pop_back();
        s = open_sibling_document(L"THIRD-PARTY-NOTICES.txt", site);
    } else {
        return Reply::error("Unknown contact link");
    }
    return s.ok() ? Reply::null() : Reply::error(s.error().text());
}

Reply get_autostart(Invocation&) {
    // Packaged, Windows' startup task is the truth; record it first (failures leave the flag).
    if (is_packaged_process()) {
        if (auto task = get_startup_task(); task.ok()) {
            if (auto state = task.value()->state(); state.ok()) {
                const int st = state.value();
                if (st == kStartupEnabled || st == kStartupEnabledByPolicy) {
                    (void)write_autostart_flag(true);
                } else if (st == kStartupDisabled || st == kStartupDisabledByUser || st == kStartupDisabledByPolicy) {
                    (void)write_autostart_flag(false);
                }
            }
        }
    }
    // The reply comes from the flag in both cases, so the packaged branch has to update it first.
    // A task state not listed above leaves the flag as it was.
    return Reply::value(autostart_enabled() ? "true" : "false");
}

std::string autostart_failure_text(const Err& error) {
    long code = error.code;
    // Win32 code 5 becomes 0x80070005. Zero, negative values (already failed HRESULTs) and
    // anything above 0xFFFF pass through unchanged.
    if (code > 0 && code <= 0xFFFF) code = long(HRESULT_FROM_WIN32(DWORD(code)));  // a plain Win32 code
    // A cause is Windows' message for the failed call: looked up again from the code, so an error
    // without a message of Windows' own reads as its code alone.
    return error.cause.empty() ? windows_error_text(code, error.text) : windows_error_text(code);
}

Reply set_autostart(Invocation& inv) {
    auto enabled = read_bool_arg(inv, "enabled");
    if (!enabled.ok()) return Reply::error(enabled.error().text);
    auto dock = dock_exe_path();
    // The cause is preferred because the error's text may be just the name of the failed call.
    if (!dock.ok()) return Reply::error(dock.error().cause.empty() ? dock.error().text : dock.error().cause);
    // An empty optional means switch off. The dock's path is resolved beforehand either way, so
    // failing to find it also stops a request to disable.
    Status s = apply_autostart(enabled.value() ? std::optional<std::wstring>(dock.value()) : std::nullopt);
    if (s.ok()) return Reply::null();
    return Reply::error(autostart_failure_text(s.error()));
}

}  // namespace vm
