// The dock's banner backup (windows-banners.json): a damaged or hand-edited file is written back
// into the registry. What the reader accepts writes out in the file's layout and reads back the
// same; every value fits the registry's 32 bits.
#include "notifications/banner_hiding.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto backup = parse_banner_backup(text);
    if (!backup) return 0;
    // The restore writes back every key it reads: none that the hider leaves alone.
    for (const auto& entry : *backup) FUZZ_CHECK(!banner_key_skipped(entry.first));
    const std::string written = format_banner_backup(*backup);
    const auto again = parse_banner_backup(written);
    FUZZ_CHECK(again.has_value() && *again == *backup);
    FUZZ_CHECK(format_banner_backup(*again) == written);
    FUZZ_CHECK(broken_banner_backup_name(L"f", unsigned(backup->size())).rfind(L"f.invalid", 0) == 0);
    return 0;
}
