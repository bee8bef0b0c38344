#pragma once
// Where an installed Evergreen WebView2 runtime lies, decided from what Windows' updater records
// for it: one entry per install (per machine, per user) with its version and folder. Pure: the
// registry and files are read in webview2_runtime_win.cpp.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::wv2 {

enum class InstallScope { Machine, User };

// One install as recorded: its version ("pv") and, when given, its folder ("location").
struct RuntimeInstall {
    InstallScope scope = InstallScope::Machine;
    std::wstring version;
    std::wstring location;
};

// The updater's standard folders, used when an install records none.
struct RuntimeFolders {
    std::wstring machine;  // ...\Program Files (x86)\Microsoft\EdgeWebView\Application
    std::wstring user;     // ...\AppData\Local\Microsoft\EdgeWebView\Application
};

// A runtime to try: its version text and the full path of its client library.
struct RuntimeCandidate {
    std::wstring version;
    std::wstring client;
    InstallScope scope = InstallScope::Machine;
    bool operator==(const RuntimeCandidate&) const = default;
};

using RuntimeVersion = std::array<std::uint32_t, 4>;

// "120.0.2210.144": four decimal numbers; anything else (and "0.0.0.0", which the updater
// leaves after an uninstall) is no version.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// The client library of the runtime in `folder`, version `version`.
std::wstring runtime_client_path(std::wstring_view folder, std::wstring_view version);

// The installs to try, best first: the newest version; at the same version the per-machine
// install before the per-user one, as Windows' own loader looks. Entries without a valid
// version are left out, and each library path comes once.
std::vector<RuntimeCandidate> runtime_candidates(const std::vector<RuntimeInstall>& installs,
                                                 const RuntimeFolders& folders);

}  // namespace vm::wv2
