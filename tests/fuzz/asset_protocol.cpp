// The settings program's asset protocol: every address the page (or any local program, over
// the loopback host) asks for, served from built-in brotli files (one of them cut short). An
// address always ends at a whole file or a refusal; HTML carries its policy.
#include <brotli/encode.h>

#include "asset_protocol.h"
#include "fuzz_support.h"

using namespace vm;

namespace {

std::vector<unsigned char> Compress(std::string_view text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()));
    size_t size = out.size();
    const bool ok = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                          reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
    FUZZ_CHECK(ok);
    out.resize(size);
    return out;
}

constexpr std::string_view kPage = "<!doctype html><title>Velmoran Settings</title>";
constexpr std::string_view kScript = "console.log('velmoran');";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<unsigned char> page = Compress(kPage), script = Compress(kScript);
    static const std::vector<unsigned char> cut(script.begin(), script.begin() + std::ptrdiff_t(script.size() / 2));
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const PageAsset table[] = {{"/index.html", page}, {"/app.js", script}, {"/style.css", cut}};

    const PageResponse r = serve_page_asset(url, table);
    FUZZ_CHECK(r.status == 200 || r.status == 500);
    if (r.status == 200) {
        FUZZ_CHECK(!r.content_type.empty());
        FUZZ_CHECK((r.content_type == "text/html") == !r.policy.empty());
        if (r.content_type == "text/html") FUZZ_CHECK(r.body == kPage);
        if (r.content_type == "text/javascript") FUZZ_CHECK(r.body == kScript);
    }
    (void)page_asset_key(url);
    return 0;
}
