#pragma once
// One HTTPS exchange for the island's modules over WinHTTP, and the atomic file replacement.
#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <optional>
#include <string>

#include "web/http_response.h"
#include "web/web_target.h"

HttpResponse HttpGet(const std::wstring& host, const std::wstring& path, const std::wstring& userAgent);
// The same exchange with an already resolved target.
HttpResponse HttpGetAt(const WebTarget& target, const std::wstring& userAgent);

// Where host/path goes: the real host, or the bench of the test web switch.
WebTarget ResolveWebTarget(const std::wstring& host, const std::wstring& path);
// A connection and request to a target; the one way every request of the island opens.
// Closes what it opened on failure.
struct WebRequestHandles {
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    void Close();
    ~WebRequestHandles() { Close(); }
};
bool OpenWebRequest(HINTERNET session, const wchar_t* verb, const WebTarget& target, WebRequestHandles& out);
// The session every module opens: the user agent, the system proxy, the four time-outs.
HINTERNET OpenWebSession(const std::wstring& userAgent);
// One request on an open session (left open): the verb, extra headers (or none) and a body, then
// the status and the answer up to kHttpBodyLimit bytes. Not ok when any step fails.
HttpResponse ExchangeOnSession(HINTERNET session, const wchar_t* verb, const WebTarget& target,
                               const wchar_t* headers, const std::string& payload);

// Writes to target + ".tmp", flushes it to disk, then renames it over the target.
bool AtomicWriteFile(const std::wstring& target, const std::string& content);
