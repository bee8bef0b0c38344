// Quick lookup's three web answers (dictionary, wiki dictionary, encyclopedia summary) as the
// sources send them, whatever their status, and the sentence picker on its own. A card keeps
// its texts within their cuts; the summary's sentences are the start of the summary.
#include "lookup/lookup_providers.h"
#include "fuzz_support.h"

namespace {

void CheckCard(const LookupAnswer& answer) {
    if (answer.first != LookupOutcome::Found) {
        FUZZ_CHECK(answer.second.word.empty() && answer.second.definition.empty());
        return;
    }
    const LookupResult& card = answer.second;
    FUZZ_CHECK(!card.word.empty() && !card.definition.empty() && !card.source.empty());
    FUZZ_CHECK(card.definition.size() <= 361);  // 360 units and the ellipsis
    FUZZ_CHECK(card.example.size() <= 203);     // 200, the ellipsis and the two quotes
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);
    const int source = p.ConsumeIntegralInRange(0, 3);
    const int statuses[] = {200, 200, 404, 500};
    const int status = statuses[p.ConsumeIntegralInRange(0, 3)];
    const bool ok = p.ConsumeIntegralInRange(0, 15) != 0;
    std::wstring query = ConsumeCleanText(p, 24);
    if (query.empty()) query = L"word";
    const std::string body = p.ConsumeRemainingBytesAsString();

    int asked = 0;
    const LookupFetch fetch = [&](const std::wstring& host, const std::wstring& path) {
        ++asked;
        FUZZ_CHECK(!host.empty() && !path.empty() && path[0] == L'/');
        for (wchar_t c : path) FUZZ_CHECK(c > 0x20 && c < 0x7F);
        HttpResponse r;
        r.ok = ok;
        r.status = ok ? status : 0;
        r.body = ok ? body : std::string();
        return r;
    };
    switch (source) {
        case 0: CheckCard(LookupDictionary(query, fetch)); break;
        case 1: CheckCard(LookupWiktionary(query, fetch)); break;
        case 2: CheckCard(LookupWikipedia(query, fetch)); break;
        default: {
            CheckCard(RunLookupProviders(query, fetch));
            // Each source asks at most its two titles.
            FUZZ_CHECK(asked >= 1 && asked <= 5);
            const std::wstring text = Utf16Units(body);
            const std::wstring sentences = FirstSentences(text);
            FUZZ_CHECK(sentences.size() <= text.size() && text.compare(0, sentences.size(), sentences) == 0);
            break;
        }
    }
    return 0;
}
