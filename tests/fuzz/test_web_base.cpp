// The web test switch's value: only "http://127.0.0.1:<port>" is accepted, its port 1..65535
// written in decimal, and a request then goes to the loopback address alone.
#include <string>

#include "web/web_target.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::wstring host = ConsumeUnits(p, 32);
    const std::wstring path = ConsumeUnits(p, 64);
    const std::wstring value = Utf16Units(p.ConsumeRemainingBytesAsString());
    const auto port = ParseTestWebBase(value);
    if (port) {
        FUZZ_CHECK(*port != 0);
        std::wstring digits = value.substr(17);
        digits.erase(0, std::min(digits.find_first_not_of(L'0'), digits.size() - 1));
        FUZZ_CHECK(L"http://127.0.0.1:" + value.substr(17) == value && std::to_wstring(*port) == digits);
    }
    const WebTarget target = WebTargetFor(host, path, port);
    if (port) {
        FUZZ_CHECK(target.host == L"127.0.0.1" && target.port == *port && !target.secure);
        FUZZ_CHECK(target.path.rfind(L"/" + host, 0) == 0 && target.path.ends_with(path));
    } else {
        FUZZ_CHECK(target.host == host && target.port == 443 && target.secure && target.path == path);
    }
    return 0;
}
