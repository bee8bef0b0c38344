// Under Wine: decodes libbrotli's case-N.br with the program's decoder and compares them with
// case-N.raw, then writes the program's built-in streams as asset-K.br for the host oracle.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/text.h"
#include "brotli.h"
#include "page_assets.h"

// Checks the program's brotli decoder against numbered case files and exports its built-in streams
// for a second decoder to check. The main routine reads case-0, case-1 and so on through slurp
// until a .br file cannot be opened, and exits with 1 at the first wrong result. The asset files
// are written after the cases have passed, so a failed run exports nothing.
static std::string slurp(const std::wstring& path, bool& ok) {
    std::ifstream f(path.c_str(), std::ios::binary);
    ok = bool(f);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring dir = argv[1];
    int n = 0;
    for (;; ++n) {
        bool ok = false;
        const std::string packed = slurp(dir + L"/case-" + std::to_wstring(n) + L".br", ok);
        if (!ok) break;
        const std::string raw = slurp(dir + L"/case-" + std::to_wstring(n) + L".raw", ok);
        auto got = vm::brotli_decompress({reinterpret_cast<const unsigned char*>(packed.data()), packed.size()});
        if (!got.ok() || got.value() != raw) {
            std::fprintf(stderr, "case %d: %s\n", n, got.ok() ? "different bytes" : got.error().full().c_str());
            return 1;
        }
        // A truncated stream is an error, never a short success.
        if (packed.size() > 1) {
            auto cut = vm::brotli_decompress({reinterpret_cast<const unsigned char*>(packed.data()), packed.size() - 1});
            if (cut.ok() && cut.value() == raw && !raw.empty()) {
                std::fprintf(stderr, "case %d: truncated stream accepted\n", n);
                return 1;
            }
        }
    }
    // The loop ends at the first gap, so n is also the number of cases. Zero means case-0.br was
    // not there, and an empty folder must not pass.
    if (n == 0) return 1;
    for (std::size_t k = 0; k < vm::page_asset_table.size(); ++k) {
        const auto& a = vm::page_asset_table[k];
        std::ofstream((dir + L"/asset-" + std::to_wstring(k) + L".br").c_str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(a.data.data()), std::streamsize(a.data.size()));
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
        // name; "a/b.js" gives "b.js".
        const std::string_view name = a.path.substr(a.path.rfind('/') + 1);
        std::ofstream((dir + L"/asset-" + std::to_wstring(k) + L".name").c_str(), std::ios::binary)
            .write(name.data(), std::streamsize(name.size()));
    }
    std::printf("%d cases decoded\n", n);
    return 0;
}
