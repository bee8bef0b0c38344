// The WAV file that stands in for the capture device: which formats it accepts.
#include <gtest/gtest.h>

#include <cstring>

#include "song/wav_capture.h"

namespace {

struct WavFormat {
    std::uint16_t tag, channels;
    std::uint32_t rate;
    std::uint16_t bits, blockAlign;
};

std::vector<std::uint8_t> MakeWav(const WavFormat& f, std::size_t dataBytes) {
    std::vector<std::uint8_t> b;
    auto put = [&b](const void* p, std::size_t n) {
        const auto* u = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), u, u + n);
    };
    auto put32 = [&put](std::uint32_t v) { put(&v, 4); };
    auto put16 = [&put](std::uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    put32(std::uint32_t(4 + 8 + 16 + 8 + dataBytes));
    put("WAVEfmt ", 8);
    put32(16);
    put16(f.tag);
    put16(f.channels);
    put32(f.rate);
    put32(f.rate * f.blockAlign);
    put16(f.blockAlign);
    put16(f.bits);
    put("data", 4);
    put32(std::uint32_t(dataBytes));
    b.resize(b.size() + dataBytes, 0x11);
    return b;
}

}  // namespace

// A frame must hold its channels' samples: the capture loop reads them one after the other,
// and a smaller frame size would make it read past the end of the data.
TEST(WavCapture, AFrameSizeThatDoesNotFitTheFormatIsRefused) {
    struct Case {
        const char* name;
        WavFormat format;
        bool accepted;
    };
    const Case cases[] = {
        {"16-bit stereo", {1, 2, 48000, 16, 4}, true},
        {"16-bit stereo, 1-byte frames", {1, 2, 16000, 16, 1}, false},
        {"16-bit stereo, 3-byte frames", {1, 2, 16000, 16, 3}, false},
        {"24-bit mono, 2-byte frames", {1, 1, 44100, 24, 2}, false},
        {"float stereo", {3, 2, 48000, 32, 8}, true},
        {"float stereo, 4-byte frames", {3, 2, 48000, 32, 4}, false},
        {"padded frames", {1, 1, 16000, 16, 4}, true},
        {"no channel count: one", {1, 0, 16000, 16, 2}, true},
        {"no frame size", {1, 1, 16000, 16, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = MakeWav(c.format, 400);
        CaptureFormat format;
        std::size_t offset = 0, size = 0;
        EXPECT_EQ(ParseWav(file, format, offset, size), c.accepted);
        EXPECT_EQ(WavCaptureSource::Create(file, [] { return 0.0; }) != nullptr, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(format.channels, c.format.channels);
            EXPECT_EQ(format.blockAlign, c.format.blockAlign);
            EXPECT_EQ(offset, 44u);
            EXPECT_EQ(size, 400u);
        }
    }
}

// The recording is held and converted at the file's rate, so a rate no device offers (up to
// four billion a second in a header) is refused before anything is sized by it.
TEST(WavCapture, ARateNoDeviceOffersIsRefused) {
    struct Case {
        std::uint32_t rate;
        bool accepted;
    };
    const Case cases[] = {
        {0, false},          {7999, false},       {8000, true},         {44100, true},
        {768000, true},      {768001, false},     {286331154, false},   {4143922560u, false},
        {4144020352u, false}, {4294967295u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::vector<std::uint8_t> file = MakeWav({1, 1, c.rate, 16, 2}, 400);
        CaptureFormat format;
        std::size_t offset = 0, size = 0;
        EXPECT_EQ(ParseWav(file, format, offset, size), c.accepted);
        EXPECT_EQ(WavCaptureSource::Create(file, [] { return 0.0; }) != nullptr, c.accepted);
    }
}
