// The test switch VELMORAN_TEST_MEDIA, read here once and nowhere else: when it names a file,
// the media thread and the media commands take their sessions from that file, read again on
// every cycle, instead of the system's session manager. Unset, the system's sessions are used.
// File sessions take no commands (the commands then fall back to the media keys).
#include <windows.h>


#include "media/media_source.h"
#include "media/media_test_file.h"

namespace {

// Reads a file in one piece or fails: a size over the limit is refused before the buffer is made,
// and a short read counts as failure. The limits passed here also keep the size within the DWORD
// that ReadFile takes. The wide sharing flags let another program rewrite or replace the file
// while it is open.
bool ReadWhole(const std::wstring& path, std::string& out, std::uint64_t limit) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && std::uint64_t(size.QuadPart) <= limit;
    if (ok) {
        out.resize(size_t(size.QuadPart));
        DWORD read = 0;
        // An empty file is a success with no bytes; ReadFile is not called for it.
        ok = out.empty() || (ReadFile(file, out.data(), DWORD(out.size()), &read, nullptr) && read == out.size());
    }
    CloseHandle(file);
    return ok;
}

class FileSession final : public MediaSession {
public:
    explicit FileSession(TestMediaSession s) : s_(std::move(s)) {}
    bool AppId(std::wstring& out) override {
        out = s_.appId;
        return true;
    }
    bool PlaybackStatus(int& status) override {
        status = s_.playing ? kPlaybackPlaying : 5;  // 5: paused
        return true;
    }
    bool Properties(MediaPropertiesValue& out) override {
        out = {s_.title, s_.artist, s_.album, !s_.coverPath.empty()};
        return true;
    }
    bool Timeline(std::optional<MediaTimelineValue>& out) override {
        if (s_.hasTimeline) out = MediaTimelineValue{s_.position, s_.endTime, s_.updated};
        else out.reset();
        return true;
    }
    ThumbnailRead Thumbnail(std::vector<std::uint8_t>& bytes) override {
        std::string raw;
        // A missing, oversized or empty cover is reported as None, not Failed, because Failed
        // would make the media cycle end early and hold back its session list.
        if (!ReadWhole(s_.coverPath, raw, kMaxThumbnailBytes) || raw.empty()) return ThumbnailRead::None;
        bytes.assign(raw.begin(), raw.end());
        return ThumbnailRead::Bytes;
    }
    bool ChangePlaybackPosition(std::int64_t) override { return false; }
    bool Transport(int) override { return false; }

private:
    TestMediaSession s_;
};

// Manager() reads the file and fills the lists; Sessions() and CurrentSession() answer from what
// it left. It must therefore be called first in each cycle, or the answers stay those of the
// earlier read.
class FileSource final : public MediaSessionSource {
public:
    explicit FileSource(std::wstring path) : path_(std::move(path)) {}
    bool Manager() override {
        // Cleared before the read, so that a file that has gone leaves no sessions of the previous
        // cycle behind.
        sessions_.clear();
        current_.reset();
        std::string raw;
        if (!ReadWhole(path_, raw, 1 << 20)) return false;
        for (TestMediaSession& s : ParseTestMediaBytes(raw)) {
            const bool current = s.current;
            auto session = std::make_shared<FileSession>(std::move(s));
            // When several blocks are marked as current, the first one counts.
            if (current && !current_) current_ = session;
            sessions_.push_back(std::move(session));
        }
        return true;
    }
    bool Sessions(std::vector<MediaSessionRef>& out) override {
        out = sessions_;
        return true;
    }
    bool CurrentSession(MediaSessionRef& out) override {
        out = current_;
        return true;
    }

private:
    std::wstring path_;
    std::vector<MediaSessionRef> sessions_;
    MediaSessionRef current_;
};

const std::wstring& TestMediaFile() {
    // Initialised on the first call and kept, so a later change of the environment variable has no
    // effect in this process.
    static const std::wstring path = [] {
        wchar_t buf[MAX_PATH] = {};
        const DWORD n = GetEnvironmentVariableW(L"VELMORAN_TEST_MEDIA", buf, MAX_PATH);
        // On success n is the length without the terminator. A path that does not fit makes n the
        // size needed, which is at least MAX_PATH, and is treated like an unset variable.
        return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
    }();
    return path;
}

}  // namespace

std::unique_ptr<MediaSessionSource> CreateMediaSessionSource() {
    if (!TestMediaFile().empty()) return std::make_unique<FileSource>(TestMediaFile());
    return CreateSystemMediaSessionSource();
}
