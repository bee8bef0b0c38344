// The file tray's rules on what the user drops and copies: the list's additions and capacity,
// text items and their labels, the names of dropped virtual files. The list never passes its
// capacity, labels keep their length, names stay safe for the drop folder.
#include "file_tray/tray_rules.h"
#include "state/tray_load.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const int capacity = p.ConsumeIntegralInRange<int>(-2, 12);
    std::vector<TrayItem> items;
    std::vector<SavedTrayEntry> saved;
    while (p.remaining_bytes() > 0 && items.size() < 64) {
        const std::wstring text = ConsumeCleanText(p, 80);
        switch (p.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: {
                TrayItem file;
                file.path = text;
                file.label = TrayLabelForPath(text);
                InsertTrayFileItems(items, {file}, capacity);
                break;
            }
            case 1: {
                TrayItem note;
                if (MakeTrayTextItem(text, note)) {
                    FUZZ_CHECK(!note.text.empty() && note.text.size() <= kTrayTextMax);
                    FUZZ_CHECK(note.label.size() <= kTrayLabelMax + 3);
                    InsertTrayTextItem(items, note, capacity);
                }
                break;
            }
            case 2: (void)RemoveTrayPath(items, text); break;
            default: {
                const std::wstring name = CleanVirtualFileName(text);
                FUZZ_CHECK(!name.empty() && name.size() <= 121);
                FUZZ_CHECK(name.find_first_of(L"<>:\"/\\|?*") == std::wstring::npos);
                std::wstring stem, extension;
                SplitTrayFileName(name, stem, extension);
                FUZZ_CHECK(stem + extension == name);
                FUZZ_CHECK(NumberedTrayFileName(stem, extension, 0) == name);
                break;
            }
        }
        FUZZ_CHECK(items.size() <= size_t(TrayCapacity(capacity)));
        if (!text.empty()) saved.push_back({uint8_t(text.size() % 2), L"label", text});
    }
    (void)TrayCountText(items.size(), L"item", L"items");
    for (const TrayItem& item : items) (void)TrayInfoText(item);
    (void)TrayRowItems(int(items.size()), 1, 3);

    // The items file written from clean texts reads back in full.
    const std::vector<TrayItem> read = ParseTrayItemsFile(BuildTrayItemsFile(saved));
    FUZZ_CHECK(read.size() == saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        FUZZ_CHECK(read[i].kind == saved[i].kind);
        FUZZ_CHECK((saved[i].kind == 1 ? read[i].text : read[i].path) == saved[i].pathOrText);
    }
    return 0;
}
