#pragma once
// The three web sources of quick lookup, the order they are asked in, the readers that shape
// an answer into a card, and the in-memory cache of finished lookups. The requests go through
// a fetch function, so tests hand in one that reaches the web bench.
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "web/http_response.h"

struct LookupResult {
    std::wstring word, subtitle, definition, example, source;
};

enum class LookupOutcome : int { Found = 0, NotFound = 1, Failed = 2 };
using LookupAnswer = std::pair<LookupOutcome, LookupResult>;

// The hosts of the sources, and the user agent every lookup request carries.
inline constexpr wchar_t kDictionaryHost[] = L"api.dictionaryapi.dev";
inline constexpr wchar_t kWiktionaryHost[] = L"en.wiktionary.org";
inline constexpr wchar_t kWikipediaHost[] = L"en.wikipedia.org";
inline constexpr wchar_t kLookupUserAgent[] = L"Velmoran/1.1.0 QuickLookup";

// Every text of an answer is cut once as it is read (base/text_cut.h): a title or subtitle
// as one line, a definition or example, which the card wraps over a few lines and the readers
// shorten further at a word, at this many units.
inline constexpr size_t kLookupCardTextMostUnits = 1000;

// One GET of host and path; the default (lookup_providers_win.cpp) sends it through HttpGet with
// the lookup user agent.
using LookupFetch = std::function<HttpResponse(const std::wstring& host, const std::wstring& path)>;
LookupFetch DefaultLookupFetch();

LookupAnswer RunLookupProviders(const std::wstring& query, const LookupFetch& fetch = DefaultLookupFetch());
LookupAnswer LookupDictionary(const std::wstring& query, const LookupFetch& fetch = DefaultLookupFetch());
LookupAnswer LookupWiktionary(const std::wstring& query, const LookupFetch& fetch = DefaultLookupFetch());
LookupAnswer LookupWikipedia(const std::wstring& query, const LookupFetch& fetch = DefaultLookupFetch());

// At most three leading sentences of a summary, the later ones only while they end by 320.
std::wstring FirstSentences(const std::wstring& text);

// The result cache: 40 entries, least recently used first, under its own lock.
extern std::mutex LookupCacheMutex;
inline constexpr size_t kLookupCacheSize = 40;
// A hit becomes the most recently used entry.
bool FindCachedLookup(const std::wstring& key, bool& found, LookupResult& result);
void StoreCachedLookup(const std::wstring& key, bool found, const LookupResult& result);
