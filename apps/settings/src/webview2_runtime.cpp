/*
 * Turns recorded installs into an ordered list of library paths to try. Each entry must parse as a
 * version, then takes its own folder or the standard one for its scope, and the two are joined
 * into a path. Sorting ranks the entries, and a last pass drops repeated paths. Whether a path
 * exists is not checked here.
 */
#include "webview2_runtime.h"

#include <algorithm>
#include <cwctype>

namespace vm::wv2 {

namespace {

constexpr std::wstring_view kClientLibrary = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";

std::wstring_view trim_separators(std::wstring_view s) {
    while (!s.empty() && (s.back() == L'\\' || s.back() == L'/')) s.remove_suffix(1);
    return s;
}

// Only a drive path ("C:\...") or a UNC path ("\\server\...") names a folder; a relative one
// would make the library's place depend on the current folder.
bool absolute_folder(std::wstring_view s) {
    if (s.size() >= 3 && ((s[0] >= L'A' && s[0] <= L'Z') || (s[0] >= L'a' && s[0] <= L'z')) && s[1] == L':' &&
        (s[2] == L'\\' || s[2] == L'/')) {
        return true;
    }
    return s.size() >= 3 && s[0] == L'\\' && s[1] == L'\\' && s[2] != L'\\';
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
    RuntimeVersion v{};
    size_t part = 0;
    size_t digits = 0;
    for (wchar_t c : text) {
        if (c == L'.') {
            // A dot needs a digit before it, and the fourth dot is refused before `part` can index
            // past the array, so "1.2.3.4." ends here.
            if (digits == 0 || ++part == v.size()) return std::nullopt;
            digits = 0;
        } else if (c >= L'0' && c <= L'9') {
            // Nine digits reach at most 999,999,999, which fits 32 bits, so the sum below cannot
            // wrap; leading zeros count too.
            if (++digits > 9) return std::nullopt;
            v[part] = v[part] * 10 + std::uint32_t(c - L'0');
        } else {
            return std::nullopt;
        }
    }
    // "1.2.3" ends with `part` at 2 and "1.2.3." with no digit after its dot; both fail.
    if (part != v.size() - 1 || digits == 0) return std::nullopt;
    if (v == RuntimeVersion{}) return std::nullopt;
    return v;
}

std::wstring runtime_client_path(std::wstring_view folder, std::wstring_view version) {
    // "C:\" is cut to "C:" and gets exactly one separator back.
    std::wstring path(trim_separators(folder));
    path += L'\\';
    path += version;
    path += L'\\';
    path += kClientLibrary;
    return path;
}

std::vector<RuntimeCandidate> runtime_candidates(const std::vector<RuntimeInstall>& installs,
                                                 const RuntimeFolders& folders) {
    struct Ranked {
        RuntimeVersion version;
        RuntimeCandidate candidate;
    };
    std::vector<Ranked> ranked;
    for (const RuntimeInstall& install : installs) {
        const auto version = parse_runtime_version(install.version);
        if (!version) continue;
        // An empty or relative location falls back to the scope's standard folder; if that is not
        // absolute either, the install is dropped.
        std::wstring_view folder = absolute_folder(install.location)
                                       ? std::wstring_view(install.location)
                                       : std::wstring_view(install.scope == InstallScope::Machine ? folders.machine
                                                                                                  : folders.user);
        if (!absolute_folder(folder)) continue;
        ranked.push_back({*version, {install.version, runtime_client_path(folder, install.version), install.scope}});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.version != b.version) return a.version > b.version;
        return a.candidate.scope == InstallScope::Machine && b.candidate.scope == InstallScope::User;
    });
    std::vector<RuntimeCandidate> out;
    for (Ranked& r : ranked) {
        // Case is ignored, as Windows paths usually do; the best-ranked entry comes first and is
        // kept.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const RuntimeCandidate& c) {
            return std::equal(c.client.begin(), c.client.end(), r.candidate.client.begin(), r.candidate.client.end(),
                              [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
        });
        if (!seen) out.push_back(std::move(r.candidate));
    }
    return out;
}

}  // namespace vm::wv2
