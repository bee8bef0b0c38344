// Quick lookup's three web answers (dictionary, wiki dictionary, encyclopedia summary) as the
// sources send them, whatever their status, and the sentence picker on its own. Every request
// gets its own answer from the input, so a lookup can meet a failure, a miss and a page in any
// order. A card keeps its texts within their cuts: title and subtitle as one line (500 units and
// the ellipsis), the definition within 361 units, the example within 203 and quoted; every text
// is well-formed UTF-16 without NUL, and no letter carries more than 32 units of marks. A card
// comes from an answer with status 200; the summary's sentences are the start of the summary.
//
// The input: the source (one byte, 3 for the whole sequence), the query's length in units (one
// byte) and its units, then one answer per request: a byte for the status (0-3 200, 4 404,
// 5 500, 6 429, 7 no answer), its body's length (two bytes, little-endian) and the body. Past the
// input's end a request gets no answer.
#include <cstring>
#include <set>

#include "base/text_cut.h"
#include "lookup/lookup_providers.h"
#include "fuzz_support.h"

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Done() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(size_t n) {
        n = std::min(n, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

// Well-formed UTF-16 without NUL, as the lookup's text entry gives it.
std::wstring CleanQuery(const std::wstring& units) {
    std::wstring out;
    for (wchar_t c : units) {
        if (c == 0) continue;
        if (c >= 0xD800 && c <= 0xDFFF) {
            out += wchar_t(0xD800 | (c & 0x3FF));
            out += wchar_t(0xDC00 | ((c >> 3) & 0x3FF));
        } else {
            out += c;
        }
    }
    return out;
}

// The longest run of units drawn as one stack: a character and what extends it (a mark, or
// anything after a zero-width joiner).
size_t LongestCluster(const std::wstring& text) {
    size_t longest = 0, start = 0;
    bool joined = false;
    for (size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        size_t units = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        if (i == 0 || !(joined || vm::extends_cluster(c))) start = i;
        longest = std::max(longest, i + units - start);
        joined = c == 0x200D;
        i += units;
    }
    return longest;
}

void CheckText(const std::wstring& text, size_t most) {
    FUZZ_CHECK(IsCleanText(text));
    FUZZ_CHECK(LongestCluster(text) <= vm::kClusterMostUnits);
    FUZZ_CHECK(text.size() <= most);
}

// One line's cut: 500 units, or fewer and the ellipsis.
void CheckLine(const std::wstring& text) {
    CheckText(text, vm::kLineTextMostUnits + 1);
    if (text.size() > vm::kLineTextMostUnits) FUZZ_CHECK(text.back() == L'\u2026');
}

const wchar_t* HostOf(const std::wstring& source) {
    if (source == L"Dictionary") return kDictionaryHost;
    if (source == L"Wiktionary") return kWiktionaryHost;
    if (source == L"Wikipedia") return kWikipediaHost;
    return nullptr;
}

void CheckCard(const LookupAnswer& answer, const std::wstring& query, const std::set<std::wstring>& pages) {
    const LookupResult& card = answer.second;
    if (answer.first != LookupOutcome::Found) {
        FUZZ_CHECK(card.word.empty() && card.subtitle.empty() && card.definition.empty() && card.example.empty());
        return;
    }
    const wchar_t* host = HostOf(card.source);
    FUZZ_CHECK(host != nullptr && pages.count(host) == 1);
    FUZZ_CHECK(!card.word.empty() && !card.definition.empty());
    // The title is the answer's, or the query (a wiki dictionary's title is the one asked).
    if (card.word.size() > vm::kLineTextMostUnits) CheckLine(card.word);
    else CheckText(card.word, std::max(vm::kLineTextMostUnits, query.size()));
    CheckLine(card.subtitle);
    CheckText(card.definition, 361);  // 360 units and the ellipsis
    CheckText(card.example, 203);     // 200, the ellipsis and the two quotes
    if (!card.example.empty())
        FUZZ_CHECK(card.example.size() >= 2 && card.example.front() == L'\u201C' && card.example.back() == L'\u201D');
    if (card.source == L"Wikipedia") FUZZ_CHECK(card.example.empty() && card.definition.size() <= 321);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const int source = in.Byte() % 4;
    const size_t units = in.Byte() % 25;
    std::wstring query = CleanQuery(Utf16Units(in.Bytes(units * 2)));
    if (query.empty()) query = L"word";

    int asked = 0;
    std::string lastBody;
    std::set<std::wstring> pages;  // the hosts that answered 200 with a body
    const LookupFetch fetch = [&](const std::wstring& host, const std::wstring& path) {
        ++asked;
        FUZZ_CHECK(!host.empty() && !path.empty() && path[0] == L'/');
        for (wchar_t c : path) FUZZ_CHECK(c > 0x20 && c < 0x7F);
        HttpResponse r;
        if (in.Done()) return r;
        static constexpr int kStatuses[] = {200, 200, 200, 200, 404, 500, 429, 0};
        const int status = kStatuses[in.Byte() % 8];
        const size_t length = in.Byte() | (size_t(in.Byte()) << 8);
        r.ok = status != 0;
        r.status = status;
        r.body = r.ok ? in.Bytes(length) : std::string();
        if (r.status == 200 && !r.body.empty()) pages.insert(host);
        lastBody = r.body;
        return r;
    };
    switch (source) {
        case 0: CheckCard(LookupDictionary(query, fetch), query, pages); break;
        case 1: CheckCard(LookupWiktionary(query, fetch), query, pages); break;
        case 2: CheckCard(LookupWikipedia(query, fetch), query, pages); break;
        default: {
            CheckCard(RunLookupProviders(query, fetch), query, pages);
            // Each source asks at most its two titles.
            FUZZ_CHECK(asked >= 1 && asked <= 5);
            const std::wstring text = Utf16Units(lastBody);
            const std::wstring sentences = FirstSentences(text);
            FUZZ_CHECK(sentences.size() <= text.size() && text.compare(0, sentences.size(), sentences) == 0);
            break;
        }
    }
    return 0;
}
