// shell/favorites_blob: the taskbar's undocumented "Favorites" value, searched for shortcut
// names and packaged app ids. Positions lie inside the blob; the merged order has no repeats.
#include <set>

#include "shell/favorites_blob.h"
#include "fuzz_support.h"

using namespace vm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const std::string name = p.ConsumeRandomLengthString(64);
    const std::vector<uint8_t> blob = p.ConsumeRemainingBytes<uint8_t>();
    (void)is_shortcut_file_name(name);
    std::vector<PinCandidate> desktop;
    const uint64_t at = shortcut_name_position(blob, name);
    if (at != kNoPinPosition) {
        FUZZ_CHECK(at < blob.size());
        desktop.push_back({at, name});
    }
    std::vector<PinCandidate> packaged = packaged_pin_candidates(blob);
    for (const PinCandidate& c : packaged) {
        FUZZ_CHECK(c.position < blob.size());
        FUZZ_CHECK(is_aumid_run(c.app_id));
    }
    const std::vector<std::string> order = order_taskbar_pins(desktop, packaged);
    FUZZ_CHECK(std::set<std::string>(order.begin(), order.end()).size() == order.size());
    return 0;
}
