// Shell links through IShellLinkW; every failure means "no target".
#include "shell/shortcut.h"

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "base/text.h"

namespace vm {

// The calling thread must have COM initialized; otherwise CoCreateInstance fails and the link
// looks like one without a target.
std::optional<std::string> resolve_shortcut(std::string_view path) {
    Microsoft::WRL::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.GetAddressOf()))))
        return std::nullopt;
    Microsoft::WRL::ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file))) return std::nullopt;
    std::wstring wide = utf8_to_wide(path);
    if (FAILED(file->Load(wide.c_str(), STGM_READ))) return std::nullopt;
    wchar_t buf[1024] = {};
    // Compared with S_OK rather than tested with FAILED, because GetPath answers S_FALSE, a
    // success code, when the link has no path.
    if (link->GetPath(buf, 1024, nullptr, 0) != S_OK) return std::nullopt;
    std::wstring_view target(buf, 1024);
    size_t nul = target.find(L'\0');
    // An empty path and one without a terminator in the buffer both count as no target.
    if (nul == std::wstring_view::npos || nul == 0) return std::nullopt;
    return wide_to_utf8(target.substr(0, nul));
}

}  // namespace vm
