/*
 * Turns the bytes or text of a sessions file into TestMediaSession records. The text is cut into
 * trimmed lines; a session line opens a new record and a key line writes into the latest one, so
 * the order of lines decides which session a value belongs to. Lines that do not fit are passed
 * over without an error, and the result may be empty.
 */
#include "media/media_test_file.h"

#include <cwchar>

#include "settings/ini_text.h"

namespace {

std::wstring Trim(const std::wstring& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == L' ' || s[a] == L'\t' || s[a] == L'\r')) ++a;
    while (b > a && (s[b - 1] == L' ' || s[b - 1] == L'\t' || s[b - 1] == L'\r')) --b;
    return s.substr(a, b - a);
}

std::optional<std::int64_t> Number(const std::wstring& v) {
    if (v.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    const long long n = std::wcstoll(v.c_str(), &end, 10);
    // The whole value must be a number: "15s" stops at the "s" and gives nothing, while a leading
    // minus is accepted.
    if (!end || *end) return std::nullopt;
    return std::int64_t(n);
}

}  // namespace

std::vector<TestMediaSession> ParseTestMediaFile(const std::wstring& text) {
    std::vector<TestMediaSession> sessions;
    size_t pos = 0;
    // The test is "<=" because the last line may lack a newline: nl is then the text size and pos
    // ends one past it, which stops the loop. A text that ends in a newline yields one more empty
    // line, which is skipped.
    while (pos <= text.size()) {
        size_t nl = text.find(L'\n', pos);
        if (nl == std::wstring::npos) nl = text.size();
        const std::wstring line = Trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line[0] == L'#') continue;
        if (line == L"[session]") {
            sessions.emplace_back();
            continue;
        }
        const size_t eq = line.find(L'=');
        // Keys before the first session line have no record to go to, and sessions.back() must not
        // be called on an empty list.
        if (eq == std::wstring::npos || sessions.empty()) continue;
        const std::wstring key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        TestMediaSession& s = sessions.back();
        if (key == L"app") s.appId = value;
        else if (key == L"current") s.current = value == L"1";
        else if (key == L"playing") s.playing = value == L"1";
        else if (key == L"title") s.title = value;
        else if (key == L"artist") s.artist = value;
        else if (key == L"album") s.album = value;
        else if (key == L"cover") s.coverPath = value;
        else if (key == L"updated") s.updated = Number(value);
        else if (key == L"position" || key == L"end") {
            if (auto n = Number(value)) {
                (key == L"position" ? s.position : s.endTime) = *n;
                // Either key alone gives the session a timeline; the other value then stays 0. A
                // value that is not a number leaves both the field and this flag as they were.
                s.hasTimeline = true;
            }
        }
    }
    return sessions;
}

std::vector<TestMediaSession> ParseTestMediaBytes(std::string_view bytes) {
    // Decoded as island.ini is, so a mark at the start never joins the first line.
    return ParseTestMediaFile(DecodeIniBytes(bytes, nullptr));
}
