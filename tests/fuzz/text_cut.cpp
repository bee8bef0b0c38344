// The cut every text from outside passes (base/text_cut.h): titles, names and web answers of
// any units, in UTF-16 and in UTF-8, under any limit, the largest ones included. What comes
// out is a prefix of the text and an ellipsis exactly when something was cut, stays within the
// limit, holds no cluster over the bound, is cut no further by a second cut, and is the same in
// both forms.
#include <cstdint>

#include "base/text.h"
#include "base/text_cut.h"
#include "fuzz_support.h"

namespace {

constexpr wchar_t kEllipsis = 0x2026;

// Units of the longest cluster, by the cut's own rule of what joins the letter before it.
std::size_t LongestCluster(const std::wstring& s) {
    std::size_t most = 0, start = 0;
    bool joined = false;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = s[i];
        std::size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            units = 2;
        }
        if (i == 0 || !(joined || vm::extends_cluster(c))) start = i;
        joined = c == 0x200D;
        i += units;
        most = std::max(most, i - start);
    }
    return most;
}

void CheckWide(const std::wstring& text, std::size_t most) {
    const std::wstring cut = vm::cut_for_line(text, most);
    const bool needs_cut = text.size() > most || LongestCluster(text) > vm::kClusterMostUnits;
    if (!needs_cut) {
        FUZZ_CHECK(cut == text);
        return;
    }
    FUZZ_CHECK(!cut.empty() && cut.back() == kEllipsis);
    const std::size_t kept = cut.size() - 1;
    FUZZ_CHECK(kept < text.size() && kept <= most && text.compare(0, kept, cut, 0, kept) == 0);
    FUZZ_CHECK(LongestCluster(cut) <= vm::kClusterMostUnits);
    FUZZ_CHECK(kept == 0 || cut[kept - 1] != 0x200D);  // the ellipsis joins nothing
    if (IsCleanText(text)) FUZZ_CHECK(IsCleanText(cut));
    FUZZ_CHECK(vm::cut_for_line(cut, most) == cut);
}

void CheckUtf8(const std::string& text, std::size_t most) {
    const std::string cut = vm::cut_for_line_utf8(text, most);
    const std::wstring wide = vm::utf8_to_wide(text);
    // Counted in the wide form's units, whatever the bytes.
    FUZZ_CHECK(vm::utf8_to_wide(cut) == vm::cut_for_line(wide, most));
    if (!vm::is_valid_utf8(text)) return;
    FUZZ_CHECK(vm::is_valid_utf8(cut));
    FUZZ_CHECK(cut == vm::wide_to_utf8(vm::cut_for_line(wide, most)));
    if (cut != text) {
        const std::string_view ellipsis = "\xE2\x80\xA6";
        FUZZ_CHECK(cut.size() >= ellipsis.size() && cut.compare(cut.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0);
        const std::size_t kept = cut.size() - ellipsis.size();
        FUZZ_CHECK(kept < text.size() && text.compare(0, kept, cut, 0, kept) == 0);
    }
    FUZZ_CHECK(vm::cut_for_line_utf8(cut, most) == cut);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    // Limits around the text's length, at the largest sizes and where a limit's count of bytes
    // no longer fits a size.
    const std::size_t near = p.ConsumeIntegralInRange<std::size_t>(0, 40);
    std::size_t most = 0;
    switch (p.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: most = p.ConsumeIntegralInRange<std::size_t>(0, 1100); break;
        case 1: most = SIZE_MAX - near; break;
        case 2: most = SIZE_MAX / 3 - near; break;
        case 3: most = SIZE_MAX / 2 - near; break;
        default: most = p.ConsumeIntegral<std::size_t>(); break;
    }
    const std::string bytes = p.ConsumeRemainingBytesAsString();
    const std::wstring units = Utf16Units(bytes);
    CheckWide(units, most);
    CheckUtf8(bytes, most);
    CheckUtf8(vm::wide_to_utf8(units), most);
    return 0;
}
