// island.ini's text: decoding its bytes (UTF-8, UTF-16 with a mark, the ANSI code page) and
// reading one section by the system's profile rules. Values stay within the profile limit.
#include "settings/ini_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = DecodeIniBytes(bytes, Latin1);
    for (std::wstring_view section : {L"Settings", L"settings", L""}) {
        const IniSection keys = ParseIniSection(text, section);
        for (std::wstring_view key : {L"Theme", L"Position", L"FontFamily", L"", L"a"}) {
            const auto value = keys.Find(key);
            if (value) FUZZ_CHECK(value->size() <= 8191);
        }
    }
    return 0;
}
