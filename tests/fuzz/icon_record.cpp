// The program-icon cache's records: lengths and sides read from a cache file. A record the
// reader accepts holds its name and exactly its pixels, and builds back to the same bytes.
#include <cstring>

#include "shell/program_icons_record.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // Mostly the record's own stamp, so the reader gets past it; the last byte odd asks with
    // another one, which is refused.
    uint64_t stamp = 0;
    if (size >= 12) std::memcpy(&stamp, data + 4, 8);
    const bool other = size > 0 && (data[size - 1] & 1) && (data[size - 1] & 0x80);
    const auto info = parse_icon_record(bytes, other ? stamp + 1 : stamp);
    if (other) {
        FUZZ_CHECK(!info);
        return 0;
    }
    if (!info) return 0;
    FUZZ_CHECK(uint64_t(info->icon.width) * info->icon.height * 4 == info->icon.pixels.size());
    FUZZ_CHECK(kIconRecordHeader + info->name.size() + info->icon.pixels.size() == size);
    const std::vector<uint8_t> built = build_icon_record(stamp, *info);
    FUZZ_CHECK(built.size() == size && std::memcmp(built.data(), data, size) == 0);
    const std::string file = program_icon_file_name(info->name, "icon", info->icon.width);
    FUZZ_CHECK(file.size() > 21 && file[16] == '-' && file.ends_with(".bin"));
    return 0;
}
