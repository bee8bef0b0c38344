// The version the WebView2 runtime's updater records ("pv"), and the installs tried from it:
// four decimal numbers, never all zero; every candidate carries a version that reads.
#include <string>

#include "webview2_runtime.h"
#include "fuzz_support.h"

using namespace vm::wv2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    std::vector<RuntimeInstall> installs;
    while (installs.size() < 3 && p.remaining_bytes() > 0) {
        RuntimeInstall install;
        install.scope = p.ConsumeBool() ? InstallScope::User : InstallScope::Machine;
        install.version = ConsumeUnits(p, 24);
        install.location = ConsumeUnits(p, 40);
        installs.push_back(std::move(install));
    }
    for (const RuntimeInstall& install : installs) {
        const auto v = parse_runtime_version(install.version);
        if (!v) continue;
        FUZZ_CHECK(*v != RuntimeVersion{});
        // Written back without leading zeros, it reads the same.
        std::wstring text;
        for (std::size_t i = 0; i < v->size(); ++i) text += (i ? L"." : L"") + std::to_wstring((*v)[i]);
        FUZZ_CHECK(parse_runtime_version(text) == v && text.size() <= install.version.size());
    }
    const RuntimeFolders folders{L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application",
                                 L"C:\\Users\\u\\AppData\\Local\\Microsoft\\EdgeWebView\\Application"};
    for (const RuntimeCandidate& c : runtime_candidates(installs, folders)) {
        FUZZ_CHECK(parse_runtime_version(c.version).has_value());
        FUZZ_CHECK(c.client.find(c.version) != std::wstring::npos);
    }
    return 0;
}
