// The sessions file of the media test switch, as bytes (UTF-8 with or without a mark, UTF-16
// with one). One session per "[session]" line at most; every value is one trimmed line.
#include "media/media_test_file.h"
#include "fuzz_support.h"

namespace {

void CheckValue(const std::wstring& v) {
    FUZZ_CHECK(v.find(L'\n') == std::wstring::npos);
    if (v.empty()) return;
    for (wchar_t end : {v.front(), v.back()}) FUZZ_CHECK(end != L' ' && end != L'\t' && end != L'\r');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<TestMediaSession> sessions = ParseTestMediaBytes(bytes);
    // Each session needs its 9 bytes of "[session]" at least (UTF-8; UTF-16 doubles them).
    FUZZ_CHECK(sessions.size() * 9 <= size);
    for (const TestMediaSession& s : sessions) {
        for (const std::wstring* v : {&s.appId, &s.title, &s.artist, &s.album, &s.coverPath}) CheckValue(*v);
        if (!s.hasTimeline) FUZZ_CHECK(s.position == 0 && s.endTime == 0);
    }
    return 0;
}
