// Quick lookup's requests over the island's HTTPS exchange.
#include "lookup/lookup_providers.h"
#include "web/http.h"

LookupFetch DefaultLookupFetch() {
    return [](const std::wstring& host, const std::wstring& path) { return HttpGet(host, path, kLookupUserAgent); };
}
