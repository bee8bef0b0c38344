#pragma once
// The sessions file of the test switch VELMORAN_TEST_MEDIA: blocks of "key=value" lines, each
// block opened by a line "[session]"; lines starting with "#" and blank lines are ignored.
// Keys: app, current (1/0), playing (1/0), title, artist, album, position and end (100-ns
// units), updated (FILETIME in 100-ns units; without it the position is taken as it is),
// cover (path of an image file). Unknown keys are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TestMediaSession {
    std::wstring appId;
    bool current = false, playing = false;
    std::wstring title, artist, album;
    std::int64_t position = 0, endTime = 0;
    bool hasTimeline = false;
    std::optional<std::int64_t> updated;
    std::wstring coverPath;
};

std::vector<TestMediaSession> ParseTestMediaFile(const std::wstring& text);
// The file's bytes: UTF-8 with or without a byte-order mark, or UTF-16 with one.
std::vector<TestMediaSession> ParseTestMediaBytes(std::string_view bytes);
