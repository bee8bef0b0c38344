// The island's web text helpers, on texts from the services' answers: encodings and the
// shapers with a length promise. CollapseWhitespace stops once past its limit (limit + 1 units
// at most); TruncateAtWord gives at most limit units and the ellipsis; UTF-8 made from clean
// UTF-16 reads back the same.
#include "web/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const size_t limit = p.ConsumeIntegralInRange<size_t>(0, 200);
    const bool clean = p.ConsumeBool();
    const std::wstring text = clean ? ConsumeCleanText(p, 4096) : ConsumeUnits(p, 4096);

    FUZZ_CHECK(CollapseWhitespace(text, limit).size() <= limit + 1);
    FUZZ_CHECK(TruncateAtWord(text, limit).size() <= limit + 1);

    const std::string utf8 = WideToUtf8(text);
    if (clean) FUZZ_CHECK(Utf8ToWideUntilNul(utf8) == text);
    const std::string encoded = UrlEncode(text);
    for (char c : encoded) FUZZ_CHECK(c > 0x20 && c < 0x7F && c != '/' && c != '?' && c != '#');
    FUZZ_CHECK(WidenAscii(encoded).size() == encoded.size());
    (void)StripHtml(text);
    (void)Utf8ToWideUntilNul(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
