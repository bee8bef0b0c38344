// The file tray's items file ("VTLFT 1"), read back at start. Every item read has its path or
// its text, and the file written from them reads back the same items.
#include "file_tray/tray_rules.h"
#include "state/tray_load.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<TrayItem> items = ParseTrayItemsFile(bytes);
    std::vector<SavedTrayEntry> entries;
    bool clean = true;
    for (const TrayItem& item : items) {
        FUZZ_CHECK(item.kind == 1 ? !item.text.empty() && !item.label.empty() : !item.path.empty());
        (void)IsRemoteTrayPath(item.path);
        clean = clean && IsCleanText(item.kind == 1 ? item.text : item.path) && IsCleanText(item.label);
        entries.push_back({item.kind, item.label, item.kind == 1 ? item.text : item.path});
    }
    if (!clean) return 0;  // a lone surrogate is written as U+FFFD
    const std::vector<TrayItem> again = ParseTrayItemsFile(BuildTrayItemsFile(entries));
    FUZZ_CHECK(again.size() == items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        FUZZ_CHECK(again[i].kind == items[i].kind && again[i].path == items[i].path);
        FUZZ_CHECK(again[i].label == items[i].label && again[i].text == items[i].text);
    }
    return 0;
}
