/*
 * Asks web sources for a word or phrase and shapes the first usable answer into a card.
 * RunLookupProviders picks the order; each source fetches through the given function, tells a miss
 * from a failure by the HTTP status, pulls strings out of the JSON, then unescapes, cuts and
 * shortens them. Finished answers can be kept in a small cache that has its own lock and is filled
 * and read by the caller, not by the sources.
 */
#include "lookup/lookup_providers.h"

#include <cwctype>
#include <limits>
#include <utility>
#include <vector>

#include "base/text_cut.h"
#include "web/json.h"
#include "web/text.h"

namespace {

constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = wchar_t(std::towlower(wint_t(c)));
    return s;
}

// Collapsed and cut to `most` units (no more is collapsed than that).
std::wstring Treat(const std::string& raw, size_t most = vm::kLineTextMostUnits) {
    // Unescaping comes first, so that line breaks written as JSON escapes are collapsed like other
    // whitespace.
    return vm::cut_for_line(CollapseWhitespace(JsonUnescape(raw), most), most);
}

// A card text that keeps its lines (a Wiktionary sense), cut as the card's texts are.
std::wstring TreatHtml(const std::string& raw) {
    return vm::cut_for_line(StripHtml(JsonUnescape(raw)), kLookupCardTextMostUnits);
}

// Encodes the term for use as one path segment; the encoded text is plain ASCII, so widening it
// loses nothing.
std::wstring Term(const std::wstring& term) { return WidenAscii(UrlEncode(term)); }

// The quotes are characters of their own: marks at the start of the example would stack on the
// opening one past the bound the example's cut kept them to, and a joiner at its end would join
// the closing one to its last cluster.
std::wstring Quoted(const std::wstring& example, size_t limit) {
    if (example.empty()) return {};
    return vm::append_unjoined(vm::cut_for_line(L"\u201C" + TruncateAtWord(example, limit), kNoLimit), L"\u201D");
}

// The subtitle's parts between dots, none joined to a cluster of the part before it (the line's
// cut bounds marks that stack on a dot's space).
std::wstring Subtitle(const std::vector<std::wstring>& parts) {
    std::wstring out;
    for (const std::wstring& p : parts) {
        // Empty parts are passed over, so a card without a phonetic shows its part of speech with
        // no stray dot in front.
        if (p.empty()) continue;
        out = out.empty() ? p : vm::append_unjoined(std::move(out), L"  \u00B7  " + p);
    }
    return vm::cut_for_line(out);
}

// Commas count as gaps, so the walk in ArrayObjects needs no separate step between objects.
bool IsArrayGap(char c) { return c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t'; }

// The objects of the array whose contents start at `at`, until anything but an object.
std::vector<std::string> ArrayObjects(const std::string& json, size_t at, size_t most) {
    std::vector<std::string> out;
    while (out.size() < most) {
        while (at < json.size() && IsArrayGap(json[at])) ++at;
        // The closing bracket of the array ends the loop here, as does a string, a number or the
        // end of the text.
        if (at >= json.size() || json[at] != '{') break;
        std::string object = JsonObjectAt(json, at);
        if (object.empty()) break;
        // Moves on by the length of the object's text, which therefore has to be the unchanged
        // slice of the input.
        at += object.size();
        out.push_back(std::move(object));
    }
    return out;
}

// Sources with two titles: the second is not asked when it equals the first.
template <typename AskOne>
LookupAnswer TryTitles(const std::wstring& first, const std::wstring& second, AskOne ask) {
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && second == first) break;
        LookupAnswer a = ask(i == 0 ? first : second);
        // Only a miss leads to the second title. A failure is returned at once, since asking the
        // same host again would likely fail too.
        if (a.first != LookupOutcome::NotFound) return a;
    }
    return {LookupOutcome::NotFound, {}};
}

}  // namespace

// Uses the first entry of the reply and, within it, the first definition. A 404 is the service's
// way of saying the word is unknown, so it counts as a miss; other bad statuses and an empty body
// count as failures.
LookupAnswer LookupDictionary(const std::wstring& query, const LookupFetch& fetch) {
    const HttpResponse r = fetch(kDictionaryHost, L"/api/v2/entries/en/" + Term(Lower(query)));
    if (!r.ok) return {LookupOutcome::Failed, {}};
    if (r.status == 404) return {LookupOutcome::NotFound, {}};
    if (r.status != 200 || r.body.empty()) return {LookupOutcome::Failed, {}};
    const std::vector<std::string> entries = JsonSplitObjects(r.body);
    if (entries.empty()) return {LookupOutcome::NotFound, {}};
    const std::string& e = entries.front();
    std::string rawWord, rawPhonetic;
    JsonFindString(e, "word", rawWord);
    // When "phonetic" is absent or empty, the first "text" string of the entry stands in for it.
    if (!JsonFindString(e, "phonetic", rawPhonetic) || rawPhonetic.empty()) JsonFindString(e, "text", rawPhonetic);
    const std::string meaningsMarker = "\"meanings\":[";
    const size_t meanings = e.find(meaningsMarker);
    if (meanings == std::string::npos) return {LookupOutcome::NotFound, {}};
    std::string rawPart;
    size_t from = meanings;
    const size_t part = e.find("\"partOfSpeech\":\"", meanings);
    if (part != std::string::npos) {
        // Searching from this position on keeps an equal key earlier in the entry from being
        // picked up.
        JsonFindString(e.substr(part), "partOfSpeech", rawPart);
        from = part;
    }
    const size_t marker = e.find("\"definition\":\"", from);
    if (marker == std::string::npos) return {LookupOutcome::NotFound, {}};
    // Steps back to the brace that opens the definition's own object, so the example read below
    // belongs to this definition and not to a later one that happens to have one.
    const size_t brace = e.rfind('{', marker);
    const std::string object = brace == std::string::npos ? e.substr(marker) : JsonObjectAt(e, brace);
    std::string rawDefinition, rawExample;
    JsonFindString(object, "definition", rawDefinition);
    JsonFindString(object, "example", rawExample);
    const std::wstring definition = Treat(rawDefinition, kLookupCardTextMostUnits);
    // A definition that is empty after treatment makes no card; the result is a miss and the
    // caller moves on to the next source.
    if (definition.empty()) return {LookupOutcome::NotFound, {}};
    LookupResult card;
    card.word = Treat(rawWord);
    if (card.word.empty()) card.word = query;
    card.subtitle = Subtitle({Treat(rawPhonetic), Treat(rawPart)});
    card.definition = TruncateAtWord(definition, 360);
    card.example = Quoted(Treat(rawExample, kLookupCardTextMostUnits), 200);
    card.source = L"Dictionary";
    return {LookupOutcome::Found, card};
}

namespace {

// A Wiktionary definition page: up to three senses of the first English section that has
// any, and up to three distinct parts of speech of all English sections.
bool ReadWiktionary(const std::string& body, const std::wstring& title, LookupResult& card) {
    const std::string marker = "\"en\":[";
    const size_t en = body.find(marker);
    if (en == std::string::npos) return false;
    std::vector<std::wstring> parts, definitions;
    std::wstring example;
    // Each English section is one part of speech. The loop runs on after the senses are found,
    // because later sections can still add their part of speech to the subtitle.
    for (const std::string& section : ArrayObjects(body, en + marker.size(), kNoLimit)) {
        std::string rawPart;
        if (JsonFindString(section, "partOfSpeech", rawPart)) {
            const std::wstring p = Lower(Treat(rawPart));
            bool listed = false;
            for (const std::wstring& q : parts) listed = listed || q == p;
            if (!p.empty() && !listed && parts.size() < 3) parts.push_back(p);
        }
        // The senses come from one section only; the first that yields a sense wins.
        if (!definitions.empty()) continue;
        const std::string defsMarker = "\"definitions\":[";
        const size_t defs = section.find(defsMarker);
        if (defs == std::string::npos) continue;
        // The limit of 3 applies to the objects read, so an object without usable text uses up a
        // place: if the second is blank, two senses are left.
        for (const std::string& object : ArrayObjects(section, defs + defsMarker.size(), 3)) {
            std::string raw;
            if (!JsonFindString(object, "definition", raw)) continue;
            const std::wstring d = TreatHtml(raw);
            if (d.empty()) continue;
            definitions.push_back(d);
            std::string rawExample;
            // The size is 1 only right after the first sense was added, so an example of a later
            // sense is not shown under it.
            if (definitions.size() == 1 && JsonFindString(object, "example", rawExample)) {
                example = TreatHtml(rawExample);
            }
        }
    }
    if (definitions.empty()) return false;
    card.word = title;
    card.subtitle = Subtitle(parts);
    std::wstring joined;
    for (size_t i = 0; i < definitions.size(); ++i) {
        if (i) joined = vm::append_unjoined(std::move(joined), L"\n");
        // Numbers appear only when there is something to count: one sense stays plain, two become
        // "1. " and "2. " on separate lines.
        if (definitions.size() > 1) joined += std::to_wstring(i + 1) + L". ";
        // Each sense is shortened to 170 so that a long first one leaves room for the others;
        // three can still pass 360 together, hence the second cut below.
        joined += TruncateAtWord(definitions[i], 170);
    }
    // A sense that starts with marks would stack them on the space before it.
    card.definition = TruncateAtWord(vm::cut_for_line(joined, kNoLimit), 360);
    card.example = Quoted(example, 200);
    card.source = L"Wiktionary";
    return true;
}

}  // namespace

LookupAnswer LookupWiktionary(const std::wstring& query, const LookupFetch& fetch) {
    // The lower-case title goes first: "Cat" asks for "cat" and, on a miss, for "Cat". A query
    // already in lower case is asked once.
    return TryTitles(Lower(query), query, [&](const std::wstring& title) -> LookupAnswer {
        const HttpResponse r = fetch(kWiktionaryHost, L"/api/rest_v1/page/definition/" + Term(title));
        if (!r.ok) return {LookupOutcome::Failed, {}};
        if (r.status == 404) return {LookupOutcome::NotFound, {}};
        if (r.status != 200 || r.body.empty()) return {LookupOutcome::Failed, {}};
        LookupResult card;
        if (ReadWiktionary(r.body, title, card)) return {LookupOutcome::Found, card};
        return {LookupOutcome::NotFound, {}};
    });
}

LookupAnswer LookupWikipedia(const std::wstring& query, const LookupFetch& fetch) {
    std::wstring capitalised = query;
    for (size_t i = 0; i < capitalised.size(); ++i) {
        // Only a space starts a new word here, so "new york" becomes "New York" while a letter
        // after a hyphen keeps its case.
        if (i == 0 || capitalised[i - 1] == L' ') capitalised[i] = wchar_t(std::towupper(wint_t(capitalised[i])));
    }
    // The title is taken by value because its spaces are turned into underscores, the form page
    // titles have in the address. The card falls back on the query, which keeps its spaces.
    return TryTitles(query, capitalised, [&](std::wstring title) -> LookupAnswer {
        for (wchar_t& c : title) {
            if (c == L' ') c = L'_';
        }
        const HttpResponse r = fetch(kWikipediaHost, L"/api/rest_v1/page/summary/" + Term(title));
        if (!r.ok || (r.status != 200 && r.status != 404) || (r.status == 200 && r.body.empty())) {
            return {LookupOutcome::Failed, {}};
        }
        if (r.status == 404) return {LookupOutcome::NotFound, {}};
        std::string rawExtract, rawTitle, rawDescription;
        // A page without an extract has nothing to put on a card, so it is a miss, not a failure.
        if (!JsonFindString(r.body, "extract", rawExtract) || rawExtract.empty()) return {LookupOutcome::NotFound, {}};
        JsonFindString(r.body, "title", rawTitle);
        JsonFindString(r.body, "description", rawDescription);
        const std::wstring extract = Treat(rawExtract, kLookupCardTextMostUnits);
        if (extract.empty()) return {LookupOutcome::NotFound, {}};
        LookupResult card;
        card.word = Treat(rawTitle);
        if (card.word.empty()) card.word = query;
        card.subtitle = Treat(rawDescription);
        // Whole sentences are chosen first; the cut at 320 then matters when the first sentence
        // alone is longer.
        card.definition = TruncateAtWord(FirstSentences(extract), 320);
        card.source = L"Wikipedia";
        return {LookupOutcome::Found, card};
    });
}

// A query with a space is treated as a phrase and skips the dictionary; a single word asks
// Wikipedia last. The first card found ends the search.
LookupAnswer RunLookupProviders(const std::wstring& query, const LookupFetch& fetch) {
    using Provider = LookupAnswer (*)(const std::wstring&, const LookupFetch&);
    const bool phrase = query.find(L' ') != std::wstring::npos;
    const std::vector<Provider> order = phrase ? std::vector<Provider>{LookupWikipedia, LookupWiktionary}
                                               : std::vector<Provider>{LookupWiktionary, LookupDictionary, LookupWikipedia};
    bool failed = false;
    for (Provider p : order) {
        LookupAnswer a = p(query, fetch);
        if (a.first == LookupOutcome::Found) return a;
        // One failed source makes an overall miss uncertain. If Wiktionary fails and the others
        // find nothing, the result is Failed, which the lookup worker does not cache.
        failed = failed || a.first == LookupOutcome::Failed;
    }
    return {failed ? LookupOutcome::Failed : LookupOutcome::NotFound, {}};
}

namespace {

bool IsClosing(wchar_t c) { return c == L'"' || c == L'\'' || c == L')' || c == 0x2019 || c == 0x201D; }

// Looks at the letters right before the dot. A single letter counts, which covers initials and
// forms such as "e.g."; no letters, as in "1990.", does not.
bool IsAbbreviation(const std::wstring& text, size_t dot) {
    size_t start = dot;
    while (start > 0 && std::iswalpha(wint_t(text[start - 1]))) --start;
    const std::wstring word = Lower(text.substr(start, dot - start));
    if (word.size() == 1) return true;
    static const wchar_t* const kWords[] = {L"mr",  L"mrs", L"ms", L"dr",  L"prof", L"st",  L"jr",  L"sr",
                                            L"vs",  L"inc", L"ltd", L"co", L"no",   L"ca",  L"approx", L"mt",
                                            L"gen", L"col", L"lt",  L"sgt", L"rev", L"fig", L"vol"};
    for (const wchar_t* w : kWords) {
        if (word == w) return true;
    }
    return false;
}

}  // namespace

// Finds up to three sentence ends and cuts after the last one accepted. "Dr. Smith ran. He fell."
// passes over the dot of "Dr", then takes ends at 14 and 23, so both sentences stay.
std::wstring FirstSentences(const std::wstring& text) {
    const size_t n = text.size();
    size_t lastEnd = std::wstring::npos;
    int taken = 0;
    for (size_t i = 0; i < n && taken < 3; ++i) {
        const wchar_t c = text[i];
        if (c != L'.' && c != L'!' && c != L'?') continue;
        size_t j = i + 1;
        while (j < n && IsClosing(text[j])) ++j;
        // Closing quotes and brackets belong to the sentence, so the end is judged after them.
        // With no whitespace following, as in "3.14", the mark ends nothing.
        bool ends = j == n;
        if (!ends && std::iswspace(wint_t(text[j]))) {
            size_t k = j;
            while (k < n && std::iswspace(wint_t(text[k]))) ++k;
            const wchar_t next = k < n ? text[k] : 0;
            ends = k == n || std::iswupper(wint_t(next)) || std::iswdigit(wint_t(next)) || next == L'"' ||
                   next == 0x201C || next == L'(';
        }
        if (ends && c == L'.' && IsAbbreviation(text, i)) ends = false;
        if (!ends) continue;
        // The first sentence is taken at any length, since otherwise a long opening would leave no
        // cut at all.
        if (taken > 0 && j > 320) break;
        lastEnd = j;
        ++taken;
        i = j - 1;
    }
    // Text without a recognised end is returned whole.
    if (lastEnd == std::wstring::npos) return text;
    std::wstring out = text.substr(0, lastEnd);
    while (!out.empty() && std::iswspace(wint_t(out.back()))) out.pop_back();
    return out;
}

std::mutex LookupCacheMutex;

namespace {

// A miss is stored too, with found false and an empty result, so the caller can answer a repeated
// query without asking the web.
struct LookupCacheEntry {
    std::wstring key;
    bool found = false;
    LookupResult result;
};
// Least recently used first.
std::vector<LookupCacheEntry>& LookupResultCache() {
    // Callers hold LookupCacheMutex for as long as they use the returned reference.
    static std::vector<LookupCacheEntry> cache;
    return cache;
}

}  // namespace

bool FindCachedLookup(const std::wstring& key, bool& found, LookupResult& result) {
    std::lock_guard guard(LookupCacheMutex);
    std::vector<LookupCacheEntry>& cache = LookupResultCache();
    // Searches from the most recently used end. On a hit the entry moves to the back; on a miss
    // the two output arguments stay untouched.
    for (size_t i = cache.size(); i-- > 0;) {
        if (cache[i].key != key) continue;
        LookupCacheEntry hit = std::move(cache[i]);
        cache.erase(cache.begin() + std::ptrdiff_t(i));
        // The outputs are copied before the entry is moved back into the cache, which leaves it
        // emptied.
        found = hit.found;
        result = hit.result;
        cache.push_back(std::move(hit));
        return true;
    }
    return false;
}

void StoreCachedLookup(const std::wstring& key, bool found, const LookupResult& result) {
    std::lock_guard guard(LookupCacheMutex);
    std::vector<LookupCacheEntry>& cache = LookupResultCache();
    // Removing the old entry first keeps keys unique and puts the new one at the recent end.
    // Storing a 41st key then drops the one at the front.
    std::erase_if(cache, [&](const LookupCacheEntry& e) { return e.key == key; });
    cache.push_back({key, found, found ? result : LookupResult{}});
    while (cache.size() > kLookupCacheSize) cache.erase(cache.begin());
}
