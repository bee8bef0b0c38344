// HTTPS through WinHTTP, synchronous. The test switch VELMORAN_TEST_WEB is read here, once, and
// nowhere else in the island.
#include "web/http.h"

#include <cstdio>

namespace {

std::optional<std::uint16_t> TestWebPort() {
    // The static is filled on the first call, once even when threads race for it, so a later
    // change of the variable has no effect and the warning prints at most once.
    static const std::optional<std::uint16_t> port = [] () -> std::optional<std::uint16_t> {
        wchar_t buf[64] = {};
        const DWORD n = GetEnvironmentVariableW(L"VELMORAN_TEST_WEB", buf, 64);
        // Zero means unset or empty, the normal case, so nothing is printed.
        if (n == 0) return std::nullopt;
        // At 64 or more the value did not fit: n is then the size needed and buf is not usable, so
        // the value counts as malformed and requests keep going to the real hosts.
        std::optional<std::uint16_t> parsed = n < 64 ? ParseTestWebBase(buf) : std::nullopt;
        if (!parsed) std::fprintf(stderr, "velmoran-island: VELMORAN_TEST_WEB ignored: only http://127.0.0.1:<port>\n");
        return parsed;
    }();
    return port;
}

}  // namespace

// Closes in the reverse order of opening. Nulling both handles makes a repeated call harmless,
// which matters because OpenWebRequest may close on failure and the destructor closes again.
void WebRequestHandles::Close() {
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    request = connection = nullptr;
}

HINTERNET OpenWebSession(const std::wstring& userAgent) {
    HINTERNET session = WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    // Milliseconds for name resolution, connect, send and receive. A session that refuses them is
    // closed, so a non-null result always carries these limits.
    if (session && !WinHttpSetTimeouts(session, 8000, 8000, 10000, 15000)) {
        WinHttpCloseHandle(session);
        return nullptr;
    }
    return session;
}

WebTarget ResolveWebTarget(const std::wstring& host, const std::wstring& path) {
    return WebTargetFor(host, path, TestWebPort());
}

bool OpenWebRequest(HINTERNET session, const wchar_t* verb, const WebTarget& target, WebRequestHandles& out) {
    // A reused `out` gives up its former handles here; the assignments below would otherwise leak
    // them.
    out.Close();
    out.connection = WinHttpConnect(session, target.host.c_str(), target.port, 0);
    if (!out.connection) return false;
    out.request = WinHttpOpenRequest(out.connection, verb, target.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, target.secure ? WINHTTP_FLAG_SECURE : 0);
    if (!out.request) {
        out.Close();
        return false;
    }
    return true;
}

HttpResponse HttpGet(const std::wstring& host, const std::wstring& path, const std::wstring& userAgent) {
    return HttpGetAt(ResolveWebTarget(host, path), userAgent);
}

HttpResponse ExchangeOnSession(HINTERNET session, const wchar_t* verb, const WebTarget& target,
                               const wchar_t* headers, const std::string& payload) {
    HttpResponse response;
    std::string body;
    int status = 0;
    // Turns true once the status is read and false again if the body breaks off or grows too long,
    // so a partial body is never returned. A 404 read to its end still counts as ok; callers must
    // look at the status.
    bool ok = false;
    {
        // The block ends the request and its connection before the function returns, while the
        // caller's session is still open.
        WebRequestHandles handles;
        void* data = payload.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(payload.data());
        // The length -1 lets WinHTTP measure the null-terminated headers itself. The payload goes
        // out whole with the request, so its length and the total length are the same number.
        if (OpenWebRequest(session, verb, target, handles) &&
            WinHttpSendRequest(handles.request, headers ? headers : WINHTTP_NO_ADDITIONAL_HEADERS,
                               headers ? DWORD(-1L) : 0, data, DWORD(payload.size()), DWORD(payload.size()), 0) &&
            WinHttpReceiveResponse(handles.request, nullptr)) {
            DWORD code = 0, size = sizeof code;
            if (WinHttpQueryHeaders(handles.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                    WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
                status = int(code);
                ok = true;
                for (;;) {
                    DWORD available = 0;
                    if (!WinHttpQueryDataAvailable(handles.request, &available)) {
                        ok = false;
                        break;
                    }
                    if (available == 0) break;
                    const size_t at = body.size();
                    // Grown by what is announced, then cut to what arrived: with 100 bytes held,
                    // 50 announced and 30 read, the size goes to 150 and back to 130.
                    body.resize(at + available);
                    DWORD read = 0;
                    if (!WinHttpReadData(handles.request, body.data() + at, available, &read)) {
                        ok = false;
                        break;
                    }
                    body.resize(at + read);
                    if (body.size() > kHttpBodyLimit) {
                        ok = false;
                        break;
                    }
                }
            }
        }
    }
    if (ok) {
        response.ok = true;
        response.status = status;
        response.body = std::move(body);
    }
    return response;
}

HttpResponse HttpGetAt(const WebTarget& target, const std::wstring& userAgent) {
    HINTERNET session = OpenWebSession(userAgent);
    if (!session) return {};
    HttpResponse response = ExchangeOnSession(session, L"GET", target, nullptr, {});
    WinHttpCloseHandle(session);
    return response;
}

bool AtomicWriteFile(const std::wstring& target, const std::string& content) {
    const std::wstring temp = target + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as a failure too, so a truncated file never replaces the target.
    bool ok = WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) && written == content.size();
    // Flushed before the rename, so a crash cannot leave an empty target.
    ok = ok && FlushFileBuffers(file);
    // Closed before the move, since the file was opened without sharing and cannot be renamed
    // while this handle is open.
    CloseHandle(file);
    if (ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    // Reached on any failure after the file was created: the target keeps its former content and
    // only the temporary file goes.
    DeleteFileW(temp.c_str());
    return false;
}
